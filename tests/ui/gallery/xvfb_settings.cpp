// The built program on a private X server, driven by real mouse and key
// events (XTest): the settings window opened from the bottom bar, the app
// server switched on and a password typed, Save; a real WebSocket client
// must then answer the challenge with that password. Through it a button
// that waits an hour is started, and its stop icon in the ongoing buttons
// window, opened from the bottom bar too, ends the run.
//
// Where to click comes from the geometry the program draws with; every wait
// polls what can be seen from outside (settings.ini, the server's answers,
// the window) up to a generous time.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/ws_test_client.h"
#include "core/texts/english_texts.h"
#include "net/app_server/app_server.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/frame/tool_window.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/windows/main_window/main_window_state.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

using namespace ui_test::x11;

constexpr const char* kPassword = "sesame42";

// One deck with one button: it waits an hour, then sets a variable.
constexpr const char* kWaitingDeck = R"({"default": [{
  "deck_name": "Waits", "unique_id": "20240101120000100000001", "background_color": 4210752, "on": true,
  "grid_x": 10, "grid_y": 10, "snap_grid": true, "adaptive_resizing": true, "background_image": "",
  "stretch": false, "kv_version": "2022.4.0.alpha",
  "button_list": [{"button_id": "ID1", "text": "long", "color": 0, "x": 0, "y": 0, "width": 0.1, "height": 0.1,
    "image": "", "border": 2, "group_id": "", "persistent": false, "functions": 0, "triggers": [],
    "command_list": [{"cmd": 190, "ms": 0, "pos": 0, "b0": "3600000"},
                     {"cmd": 15, "ms": 0, "pos": 1, "b0": "done", "b1": "=", "b2": "1"}],
    "release_list": []}]}]})";

// The value of a key of settings.ini, or "" while it has none.
std::string ini_value(const std::string& ini, const std::string& key) {
  const std::string marker = "\n" + key + "=\"";
  const auto at = ini.find(marker);
  if (at == std::string::npos) return {};
  const auto from = at + marker.size();
  return ini.substr(from, ini.find('"', from) - from);
}

std::string json_field(const std::string& json, std::string_view key) {
  const std::string marker = "\"" + std::string(key) + "\": \"";
  const auto at = json.find(marker);
  if (at == std::string::npos) return {};
  const auto from = at + marker.size();
  return json.substr(from, json.find('"', from) - from);
}

// Where the bottom bar puts the icons of its options, as the program lays
// them out with its own fonts and English labels: the x of each slot, or -1
// for one that went into "More".
std::array<double, ui::main_window::kBottomEntries> bottom_option_x(double window_width) {
  rt::Runtime runtime;
  runtime.display().open_window(64, 64, "layout");
  ui::Assets assets;
  assets.load(runtime.display(), ui::program_asset_dir());
  ui::Context context(runtime, &assets);
  context.texts = [](std::string_view section, std::string_view key) {
    for (const core::EnglishText& entry : core::english_texts())
      if (std::string_view(entry.section) == section && std::string_view(entry.key) == key) return std::string(entry.text);
    return std::string(key);
  };
  ui::main_window::MainWindowState state;
  state.open(context);
  runtime.display().set_font(assets.font(ui::FontId::normal));
  std::array<double, ui::main_window::kBottomEntries> at;
  at.fill(-1);
  double x = 5;
  for (int i = 0; i < ui::main_window::kBottomEntries; ++i) {
    if (i == 1) continue;  // the slot never shown
    const double label_width = runtime.display().string_width(state.bottom_option[i]);
    if (x + label_width + 37 > window_width - 90) break;
    at[static_cast<std::size_t>(i)] = x;
    x += label_width + 37;
  }
  return at;
}

class XvfbSettings : public ProgramOnX {
 protected:
  XvfbSettings() : ProgramOnX("xvfb_settings") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    test_support::HeldPort free;
    port = free.port();
    free.release();
    fs::create_directories(home.path() + "json");
    std::ofstream(home.path() + "json/decks_data.json") << kWaitingDeck;
    std::ofstream(home.path() + "settings.ini")
        << "[settings]\r\nopen_tuvimpanel=\"0\"\r\ntuvimpanel_port=\"" << port << "\"\r\n";
  }

  // The rectangle of the window changed from `before` and then holds still
  // (the top-right corner, where the frame rate stands, left out).
  bool region_changed_and_settled(const rt::Image& before, double rx, double ry, double rw, double rh) {
    const auto region = [&](const rt::Image& image) {
      std::vector<std::uint32_t> pixels;
      for (int y_at = std::max(0, static_cast<int>(ry)); y_at < std::min(height, static_cast<int>(ry + rh)); ++y_at)
        for (int x_at = std::max(0, static_cast<int>(rx)); x_at < std::min(width, static_cast<int>(rx + rw)); ++x_at)
          pixels.push_back(image.pixels[static_cast<std::size_t>(y_at * width + x_at)]);
      return pixels;
    };
    const std::vector<std::uint32_t> old = region(before);
    return wait_until([&] {
      const std::vector<std::uint32_t> first = region(x->read_window(window, width, height));
      std::this_thread::sleep_for(300ms);
      return first != old && first == region(x->read_window(window, width, height));
    });
  }

  int port = 0;
};

// The next message that answers the request of `id`; keep-alive pings on
// the way are answered.
std::optional<std::string> answer_to(app_test::WsTestClient& client, std::string_view id) {
  const std::string marker = "\"id\": \"" + std::string(id) + "\"";
  for (int i = 0; i < 20; ++i) {
    const std::optional<std::string> message = client.receive(600);
    if (!message) return std::nullopt;
    if (message->find(R"("upd":"Ping")") != std::string::npos || message->find(R"("upd": "Ping")") != std::string::npos)
      client.send(R"({"rq":"Pong","id":"pong"})");
    if (message->find(marker) != std::string::npos) return message;
  }
  return std::nullopt;
}

bool ongoing_holds(app_test::WsTestClient& client, bool running) {
  return wait_until([&] {
    client.send(R"({"rq":"GetOngoingButtons","id":"ongoing"})");
    const std::optional<std::string> reply = answer_to(client, "ongoing");
    return reply && (reply->find(R"("ButtonId": "ID1")") != std::string::npos) == running;
  });
}

TEST_F(XvfbSettings, APasswordAndTheServerSetByRealInputAreAnsweredAndTheOngoingWindowStopsARun) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;
  const auto options = bottom_option_x(width);
  ASSERT_GE(options[0], 0);
  ASSERT_GE(options[6], 0) << "the ongoing buttons entry went into More";
  // The bottom bar's icons stand 29 px above the window's bottom edge.
  const double option_y = height - 29 + ui::kIconSize / 2;
  // Until the window shows the bottom bar, a click there finds nothing.
  ASSERT_TRUE(wait_until([&] {
    const rt::Image image = x->read_window(window, width, height);
    return image.pixels[static_cast<std::size_t>((height - 35) * width + width / 2)] ==
           rt::pack_rgba(0xAA, 0xAA, 0xAA, 255);
  })) << shot("start");

  const double sx = ui::frame::centred(width, 440), sy = ui::frame::centred(height, 550);
  {
    SCOPED_TRACE("the settings window: the server on, a password, Save");
    rt::Image before = x->read_window(window, width, height);
    tap(options[0] + ui::kIconSize / 2, option_y);
    ASSERT_TRUE(region_changed_and_settled(before, sx, sy, 440, 550)) << shot("settings") << druvo.output();
    // Allow DRUVO Deck and Bridge, drawn at (26, 38) in the window.
    const ui::HitBox allow = ui::checkbox_hit_box(sx + 26, sy + 38);
    // The window takes clicks a few frames after it shows.
    ASSERT_TRUE(hover((allow.x.low + allow.x.high) / 2, (allow.y.low + allow.y.high) / 2)) << shot("allow unlit");
    before = x->read_window(window, width, height);
    press(1, true);
    press(1, false);
    ASSERT_TRUE(region_changed_and_settled(before, sx, sy, 440, 60)) << shot("allow");
    // The password box: (140, 96), 220 x 25.
    tap(sx + 140 + 110, sy + 96 + 12);
    type(kPassword);
    // Save: 120 in from the right edge, 57 up from the bottom, 100 x 27.
    ASSERT_TRUE(tap_lit(sx + 440 - 120 + 50, sy + 550 - 57 + 13)) << shot("save unlit");
    ASSERT_TRUE(wait_until([&] { return ini_value(file_text(home.path() + "settings.ini"), "open_tuvimpanel").starts_with("1"); }))
        << file_text(home.path() + "settings.ini") << shot("save") << druvo.output();
    EXPECT_EQ(file_text(home.path() + "settings.ini").find(kPassword), std::string::npos);
  }

  // The window writes the file before it opens the server, so the first
  // connects may come too early.
  std::optional<app_test::WsTestClient> connected;
  ASSERT_TRUE(wait_until([&] {
    connected.emplace(port, [] { std::this_thread::sleep_for(50ms); });
    return connected->open();
  })) << druvo.output();
  app_test::WsTestClient& client = *connected;
  {
    SCOPED_TRACE("the WebSocket client answers the challenge");
    client.send(R"({"rq":"Authentication","Name":"Tool","id":"hello"})");
    const std::optional<std::string> challenge = answer_to(client, "hello");
    ASSERT_TRUE(challenge);
    const std::string asked = json_field(*challenge, "Challenge");
    ASSERT_FALSE(asked.empty()) << *challenge;
    const std::string salt = ini_value(file_text(home.path() + "settings.ini"), "tuvimpanel_salt");
    ASSERT_FALSE(salt.empty());
    client.send(R"({"rq":"Authenticate","Name":"Tool","id":"answer","Enigma":")" +
                net::app_expected_answer(kPassword, salt, asked) + R"("})");
    const std::optional<std::string> reply = answer_to(client, "answer");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find(R"("success": true)"), std::string::npos) << *reply;
  }
  {
    SCOPED_TRACE("the waiting button started through the client");
    client.send(R"({"rq":"TriggerButton","ButtonId":"ID1","id":"press"})");
    ASSERT_TRUE(ongoing_holds(client, true)) << druvo.output();
  }
  {
    SCOPED_TRACE("its stop icon in the ongoing buttons window");
    const double ox = ui::frame::centred(width, 820), oy = ui::frame::centred(height, 520);
    const rt::Image before = x->read_window(window, width, height);
    tap(options[6] + ui::kIconSize / 2, option_y);
    // The list's left part, away from the time left that changes.
    ASSERT_TRUE(region_changed_and_settled(before, ox, oy, 300, 100)) << shot("ongoing") << druvo.output();
    // The first row's stop icon: (15, 35) in the window.
    ASSERT_TRUE(tap_lit(ox + 15 + ui::kIconSize / 2, oy + 35 + ui::kIconSize / 2)) << shot("stop unlit");
    EXPECT_TRUE(ongoing_holds(client, false)) << shot("stopped") << druvo.output();
  }
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
}

}  // namespace
