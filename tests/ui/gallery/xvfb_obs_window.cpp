// The built program on a private X server against a real OBS Studio, its
// OBS connections window driven by real mouse and key events (XTest): a
// connection is added below "Main", renamed from the name it comes with,
// pointed at OBS and saved; opened again, it is connected from its row and
// its button turns to a live Disconnect; saved again while live, its open
// socket stays with it, and a deck button's OBS command on the new name,
// pressed by its hotkey, switches OBS's scene, which the test asks OBS
// itself through a WebSocket of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ws_test_client.h"
#include "core/hashing/scramble.h"
#include "integrations/obs/obs_connections.h"
#include "peers/real_obs.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/frame/tool_window.h"
#include "ui/ui_world.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/obs/obs_window.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

namespace ow = ui::obs_window;
using namespace std::chrono_literals;

constexpr const char* kPassword = "stagepw";
constexpr const char* kName = "stage";
// Where the row's boxes stand from its corner: the name box (and the
// password box below it) at 270, 42; the port box in the protocol column.
constexpr double kNameBoxX = 270, kNameBoxY = 42, kPortBoxY = 68, kPasswordBoxY = 94;
// Long enough for the program to have drawn a frame since the last event
// even on a busy machine: the text boxes take one key a frame.
constexpr auto kBetweenEvents = 400ms;

// A WebSocket of the test's own on OBS, identified with the password.
class ObsObserver {
 public:
  ObsObserver(int port, const std::string& password)
      : client_(port, [] { std::this_thread::sleep_for(5ms); }) {
    if (!client_.open()) return;
    const std::optional<std::string> hello = client_.receive(4000);
    if (!hello) return;
    const rt::Handle message = rt::json::decode(runtime_, *hello);
    rt::MapStore& maps = runtime_.maps();
    if (!maps.exists(message)) return;
    const rt::Handle auth = maps.find(maps.find(message, "d").handle(), "authentication").handle();
    const std::string proof = integrations::obs::obs_authentication_string(
        password, maps.find(auth, "salt").to_text(), maps.find(auth, "challenge").to_text());
    client_.send(R"({"op":1,"d":{"rpcVersion":1,"eventSubscriptions":0,"authentication":")" + proof + R"("}})");
    const std::optional<std::string> identified = client_.receive(4000);
    identified_ = identified && identified->find(R"("op":2)") != std::string::npos;
  }
  bool identified() const { return identified_; }

  // The scene OBS shows now; empty when it did not answer.
  std::string program_scene() {
    const std::string id = "scene" + std::to_string(++requests_);
    client_.send(R"({"op":6,"d":{"requestType":"GetCurrentProgramScene","requestId":")" + id + R"("}})");
    for (int i = 0; i < 8; ++i) {
      const std::optional<std::string> answer = client_.receive(4000);
      if (!answer) return {};
      if (answer->find(id) == std::string::npos) continue;
      rt::MapStore& maps = runtime_.maps();
      const rt::Handle message = rt::json::decode(runtime_, *answer);
      if (!maps.exists(message)) return {};
      const rt::Handle data = maps.find(maps.find(message, "d").handle(), "responseData").handle();
      const std::string scene = maps.exists(data) ? maps.find(data, "currentProgramSceneName").to_text() : "";
      maps.destroy(message);
      return scene;
    }
    return {};
  }

 private:
  rt::Runtime runtime_;
  app_test::WsTestClient client_;
  bool identified_ = false;
  int requests_ = 0;
};

struct StoredConnection {
  std::string name, password;
  double port = 0;
  bool renamed = false;
};

// The connections json/obsinfo.json holds now; empty while it does not read.
std::vector<StoredConnection> stored_connections(const std::string& home) {
  rt::Runtime runtime;
  std::vector<StoredConnection> stored;
  const rt::Handle file = rt::json::decode(runtime, ui_test::x11::file_text(home + "json/obsinfo.json"));
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(file)) return stored;
  const rt::Handle list = maps.find(file, "default").handle();
  for (std::size_t i = 0; lists.exists(list) && i < lists.size(list); ++i) {
    if (!lists.is_map(list, static_cast<std::ptrdiff_t>(i))) return {};
    const rt::Handle record = lists.get(list, static_cast<std::ptrdiff_t>(i)).handle();
    StoredConnection connection;
    connection.name = maps.find(record, "name").to_text();
    connection.password =
        core::scr_hide_password(runtime.buffers(), maps.find(record, "password").to_text(), false);
    connection.port = maps.find(record, "port").real();
    connection.renamed = maps.find(record, "renamed").truthy();
    stored.push_back(std::move(connection));
  }
  return stored;
}

// How many pixels of the part of the picture are light grey or lighter: a
// button's label drawn at full strength has many, a faded one none.
int bright_pixels(const rt::Image& image, int left, int top, int width, int height) {
  int bright = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const rt::Rgba pixel = rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y * image.width + x)]);
      if (pixel.r > 0xA0 && pixel.g > 0xA0 && pixel.b > 0xA0) ++bright;
    }
  return bright;
}

class XvfbObsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ui_test::x11::druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
    if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
    if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
    // This process measures texts off the screen; only the program draws
    // on the server.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::filesystem::create_directories(home.path() + "json");
    // One deck, its button switching the scene on the connection's new
    // name when K goes down.
    std::ofstream(home.path() + "json/decks_data.json") << R"({"default": [
  {"deck_name": "OBS", "unique_id": "20240101120000100000001", "on": true, "button_list": [
    {"button_id": "stage-to-scene-b", "triggers": [{"trg": 7, "key": 75, "extrakeys": 0}],
     "command_list": [{"pos": 0, "cmd": 43, "ms": 0, "obsid": "stage", "b0": "Scene B"}]}]}
], "crc_list": {}, "image_list": []})";
    x = std::make_unique<ui_test::x11::XClient>(server.display());
  }

  void wait_for_window(ui_test::x11::DruvoProcess& druvo) {
    ASSERT_GT(druvo.pid(), 0);
    ASSERT_TRUE(ui_test::x11::wait_until([&] { return (window = x->window_of(druvo.pid())) != 0 || !druvo.running(); }))
        << "no window from the program\n"
        << druvo.output();
    ASSERT_NE(window, 0u) << druvo.output();
    // No window manager gives it the focus; without it the window draws
    // (and takes input) only twice a second.
    x->focus(window);
    x->origin(window, left, top);
    ASSERT_TRUE(settled()) << "the window never settled; " << shot("start");
  }
  // The window holds a steady picture at a steady size (the program may
  // size it once after it opened).
  bool settled() {
    return ui_test::x11::wait_until([&] {
      x->size(window, width, height);
      const rt::Image first = x->read_window(window, width, height);
      std::this_thread::sleep_for(300ms);
      int now_width = 0, now_height = 0;
      x->size(window, now_width, now_height);
      return now_width == width && now_height == height &&
             first.pixels == x->read_window(window, width, height).pixels;
    });
  }
  std::string shot(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "golden-failures";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / ("xvfb_obs_window_" + name + ".png")).string();
    return rt::save_png_file(path, x->read_window(window, width, height), nullptr) ? "the window: " + path : "";
  }

  void move(double window_x, double window_y) {
    x->move_pointer(left + static_cast<int>(std::floor(window_x)), top + static_cast<int>(std::floor(window_y)));
    std::this_thread::sleep_for(kBetweenEvents);
  }
  void click(double window_x, double window_y) {
    move(window_x, window_y);
    x->button(1, true);
    std::this_thread::sleep_for(kBetweenEvents);
    x->button(1, false);
    std::this_thread::sleep_for(kBetweenEvents);
  }
  // A window takes no clicks for its first frames, which a busy machine
  // draws long after the picture shows; what it hears lights under the
  // pointer. Moves there, waits until what lies around the pointer changed,
  // then clicks; false when nothing lit.
  bool click_lit(double window_x, double window_y) {
    const int cx = static_cast<int>(std::floor(window_x)), cy = static_cast<int>(std::floor(window_y));
    const auto around = [&](const rt::Image& image) {
      std::vector<std::uint32_t> pixels;
      for (int y_at = std::max(0, cy - 4); y_at <= std::min(height - 1, cy + 4); ++y_at)
        for (int x_at = std::max(0, cx - 4); x_at <= std::min(width - 1, cx + 4); ++x_at)
          pixels.push_back(image.pixels[static_cast<std::size_t>(y_at * width + x_at)]);
      return pixels;
    };
    const std::vector<std::uint32_t> unlit = around(x->read_window(window, width, height));
    move(window_x, window_y);
    if (!ui_test::x11::wait_until([&] { return around(x->read_window(window, width, height)) != unlit; }))
      return false;
    click(window_x, window_y);
    return true;
  }
  void key(int code) {
    x->key(code, true);
    std::this_thread::sleep_for(kBetweenEvents);
    x->key(code, false);
    std::this_thread::sleep_for(kBetweenEvents);
  }
  // Clicks into a box of a row, takes back what it held from its end and
  // types the text.
  void replace_text(double box_x, double box_width, double box_y, int slot, const std::string& held,
                    const std::string& text) {
    click(obs_x() + box_x + box_width - 4, obs_y() + box_y + ow::kBoxHeight / 2 + slot * ow::kRowPitch);
    key(x->keycode(ui_test::x11::Key::End));
    for (std::size_t i = 0; i < held.size(); ++i) key(x->keycode(ui_test::x11::Key::Backspace));
    for (const char c : text) key(x->keycode(c));
  }

  // The bottom bar's OBS icon: after Settings and its label.
  void click_obs_icon() {
    ui_test::UiWorld world;
    ui::main_window::MainWindowState state;
    state.open(world.context());
    world.display().set_font(world.assets().font(ui::FontId::normal));
    const double icon_x = 5 + world.display().string_width(state.bottom_option[0]) + 37;
    click(icon_x + ui::kIconSize / 2, height - 29 + ui::kIconSize / 2);
  }
  // The OBS window's body, where its refit puts it.
  double obs_x() const { return ui::frame::centred(width, ow::kWidth) - 2; }
  double obs_y() const { return ui::frame::centred(height, ow::kHeight) - 10; }
  bool click_row_button(int slot, double button_y) {
    return click_lit(obs_x() + ow::kButtonX + ow::kButtonWidth / 2,
                     obs_y() + button_y + ow::kButtonHeight / 2 + slot * ow::kRowPitch);
  }
  void click_save() {
    click(obs_x() + ow::kSaveX + ow::kBottomButtonWidth / 2,
          obs_y() + ow::kHeight - ow::kBottomButtonsUp + ow::kBottomButtonHeight / 2);
  }
  // The light pixels of a row's Connect or Disconnect button, as the window
  // shows it now.
  int connect_button_brightness(int slot) {
    const rt::Image image = x->read_window(window, width, height);
    return bright_pixels(image, static_cast<int>(obs_x() + ow::kButtonX),
                         static_cast<int>(obs_y() + ow::kConnectY + slot * ow::kRowPitch),
                         static_cast<int>(ow::kButtonWidth), static_cast<int>(ow::kButtonHeight));
  }
  ui_test::x11::XvfbServer server{1280, 1024};
  ui_test::x11::TempFolder home, scratch;
  std::unique_ptr<ui_test::x11::XClient> x;
  std::uint64_t window = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

TEST_F(XvfbObsWindow, AConnectionAddedRenamedAndSavedByRealInputGoesLiveAndCarriesAHotkeyButtonsSceneSwitch) {
  const test_peers::RealObs obs(kPassword);
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  ObsObserver observer(obs.port(), kPassword);
  ASSERT_TRUE(observer.identified());
  ASSERT_EQ(observer.program_scene(), "Scene A");

  ui_test::x11::DruvoProcess druvo(home.path(), server.display(), scratch.path());
  wait_for_window(druvo);
  if (HasFatalFailure()) return;

  {
    SCOPED_TRACE("added, renamed, pointed at OBS and saved");
    click_obs_icon();
    ASSERT_TRUE(settled()) << shot("opened");
    // The add row stands below "Main".
    ASSERT_TRUE(click_lit(obs_x() + ow::kAddIconX + ui::kIconSize / 2,
                          obs_y() + ow::kAddIconTop + std::trunc(ow::kRowPitch / 2) + ow::kRowPitch + ui::kIconSize / 2))
        << shot("add unlit");
    // It comes as "obs1", on port 4444 without a password.
    replace_text(kNameBoxX, ow::kWideBoxWidth, kNameBoxY, 1, "obs1", kName);
    replace_text(ow::kProtocolBoxX, ow::kNarrowBoxWidth, kPortBoxY, 1, "4444", std::to_string(obs.port()));
    replace_text(kNameBoxX, ow::kWideBoxWidth, kPasswordBoxY, 1, "", kPassword);
    click_save();
    ASSERT_TRUE(ui_test::x11::wait_until([&] { return stored_connections(home.path()).size() == 2; }))
        << druvo.output() << shot("saved");
    const std::vector<StoredConnection> stored = stored_connections(home.path());
    EXPECT_EQ(stored[0].name, "Main");
    EXPECT_EQ(stored[1].name, kName);
    EXPECT_EQ(stored[1].port, obs.port());
    EXPECT_EQ(stored[1].password, kPassword);
    EXPECT_TRUE(stored[1].renamed);
    EXPECT_EQ(ui_test::x11::file_text(home.path() + "json/obsinfo.json").find("obs1"), std::string::npos);
  }
  {
    SCOPED_TRACE("opened again and connected from its row");
    ASSERT_TRUE(settled()) << shot("closed");
    click_obs_icon();
    ASSERT_TRUE(settled()) << shot("reopened");
    // Both rows offer Connect alike before the press.
    ASSERT_GT(connect_button_brightness(0), 0) << shot("before-connect");
    ASSERT_EQ(connect_button_brightness(1), connect_button_brightness(0)) << shot("before-connect");
    ASSERT_TRUE(click_row_button(1, ow::kConnectY)) << shot("connect unlit");
    // Off the buttons, which light up under the pointer.
    move(obs_x() + ow::kRowRight - 60, obs_y() + ow::kRowTop + 10);
    // Live: Disconnect, a longer label than Main's Connect, at full
    // strength (on its way it is faded).
    ASSERT_TRUE(ui_test::x11::wait_until([&] {
      return connect_button_brightness(1) > connect_button_brightness(0) * 5 / 4;
    })) << druvo.output() << shot("connect");
  }
  {
    SCOPED_TRACE("saved while live, then the hotkey's button switches OBS's scene");
    click_save();
    ASSERT_TRUE(settled()) << shot("saved-live");
    EXPECT_EQ(stored_connections(home.path()).size(), 2u);
    x->key(x->keycode('k'), true);
    const bool switched = ui_test::x11::wait_until([&] { return observer.program_scene() == "Scene B"; });
    x->key(x->keycode('k'), false);
    EXPECT_TRUE(switched) << druvo.output() << shot("hotkey");
  }
  {
    SCOPED_TRACE("closing the window ends the program");
    x->close(window);
    EXPECT_EQ(druvo.wait_for_exit(ui_test::x11::kPatience), 0) << druvo.output();
  }
}

}  // namespace
