// The built program on its own X server with the fake Twitch chat: the
// trigger editor opened on a button from the deck editor's button menu, a
// chat trigger and a hotkey trigger added by real mouse and keys from its
// add menu and key menu, Save, the deck editor's Save; then a line from the
// fake chat starts the button, and so does the real key. The button writes
// a file, which is what the test sees of a run from outside.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/hashing/scramble.h"
#include "peers/loopback_peers.h"
#include "peers/twitch_chat_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/paths.h"
#include "ui/frame/tool_window.h"
#include "ui/menus/menu_state.h"
#include "ui/windows/deck_editor/deck_geometry.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/side_menu.h"
#include "ui/windows/trigger_editor/trigger_editor.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
namespace mw = ui::main_window;
namespace menus = ui::menus;
namespace te = ui::trigger_editor;
using namespace std::chrono_literals;
using namespace ui_test::x11;

constexpr const char* kAlpha = "20240101120000100000001";
// What the button writes when it runs: [runs] ran="1" in runs.ini.
constexpr const char* kWriteRun = R"([{"pos": 0, "cmd": 126, "ms": 0, "b0": "runs", "b1": "runs", "b2": "ran", "b3": "1"}])";

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The fixture's deck file with Alpha's ID1 writing the run file.
void give_first_button_its_command(const std::string& home) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::string path = home + "json/decks_data.json";
  const rt::Handle file = rt::json::decode(runtime, file_text(path));
  const rt::Handle decks = maps.find(file, "default").handle();
  for (std::size_t d = 0; d < lists.size(decks); ++d) {
    const rt::Handle deck = lists.get(decks, d).handle();
    if (maps.find(deck, "unique_id").to_text() != kAlpha) continue;
    const rt::Handle button = lists.get(maps.find(deck, "button_list").handle(), 0).handle();
    const rt::Handle wrapper = rt::json::decode(runtime, kWriteRun);
    maps.set_list(button, "command_list", maps.take(wrapper, "default"));
    maps.destroy(wrapper);
  }
  write(path, rt::json::encode_map(runtime, file));
}

class XvfbTriggerEditor : public ProgramOnX {
 protected:
  XvfbTriggerEditor() : ProgramOnX("xvfb_trigger_editor") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    fs::copy(fs::path(test_support::fixture_dir()) / "app" / "main_window_xvfb", home.path(),
             fs::copy_options::recursive);
    give_first_button_its_command(home.path());
    write(home.path() + "settings.ini", "[settings]\r\nauto_connect_twitch_chat=\"1.000000\"\r\n"
                                        "twitch_chat_host=\"localhost\"\r\ntwitch_chat_port=\"" +
                                            std::to_string(chat.port()) + ".000000\"\r\n");
    write(home.path() + "json/twitch.json",
          R"({"1001": {"login": "streamer", "display_name": "Streamer", "token": ")" + scrambled("good-token") +
              R"(", "default_chat": true, "join_channel": true, "expire": 99999}})");
    // The program trusts the fake chat's certificate as it would a CA's.
    setenv("SSL_CERT_FILE", certificate.certificate_pem().c_str(), 1);
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }

  bool pixel_is(double window_x, double window_y, std::uint32_t colour) {
    const rt::Image image = x->read_window(window, width, height);
    const std::size_t at = static_cast<std::size_t>(window_y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(window_x);
    return image.pixels[at] == colour;
  }
  bool ran() { return fs::exists(home.path() + "runs.ini"); }
  // A right tap that opens a menu under the pointer, again until it shows: a
  // window that has just opened takes no clicks for its first frames, and
  // the deck editor's canvas does not light under the pointer to say it
  // hears. A tap while the menu is open changes nothing.
  bool menu_opened_by_right_tap(double window_x, double window_y) {
    const auto below = [&](const rt::Image& image) {
      std::vector<std::uint32_t> pixels;
      for (int y_at = static_cast<int>(window_y) + 5; y_at < static_cast<int>(window_y) + 40; ++y_at)
        for (int x_at = static_cast<int>(window_x); x_at < static_cast<int>(window_x) + 60; ++x_at)
          pixels.push_back(image.pixels[static_cast<std::size_t>(y_at * width + x_at)]);
      return pixels;
    };
    const std::vector<std::uint32_t> closed = below(x->read_window(window, width, height));
    return wait_until(
        [&] {
          tap(window_x, window_y, 3);
          return wait_until([&] { return below(x->read_window(window, width, height)) != closed; }, 5s);
        },
        kPatience * 2);
  }
  // A key by its X key code, down and up at once.
  void press_key(int keycode) {
    x->key(keycode, true);
    x->key(keycode, false);
    x->sync();
    std::this_thread::sleep_for(kBetweenEvents);
  }

  test_peers::TestCertificate certificate;
  test_peers::TwitchChatPeer chat{certificate};
};

TEST_F(XvfbTriggerEditor, AChatAndAHotkeyTriggerAddedByRealInputStartTheButton) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settled()) << shot("start");
  const mw::TileAnchor alpha = mw::tile_anchor(width, 0, 0, 0);
  const auto menu_row = [](double menu_y, int row, int separators) {
    return menu_y - menus::kAbovePointer + menus::kTopSpace + row * menus::kItemRow + separators * menus::kSeparatorRow +
           menus::kRowHitDrop + menus::kItemRow / 2;
  };
  {
    SCOPED_TRACE("the deck editor opens from Alpha's menu");
    const double menu_x = alpha.x + 80, menu_y = alpha.y + 100;
    tap(menu_x, menu_y, 3);
    tap(menu_x, menu_row(menu_y, 0, 0));
    ASSERT_TRUE(wait_until([&] { return pixel_is(5, height / 2.0, rt::pack_rgba(0x88, 0x88, 0x88, 255)); }))
        << druvo.output() << shot("editor");
  }
  const double cx = ui::frame::centred(width, te::kWidth), cy = ui::frame::centred(height, te::kHeight);
  const double list_top = cy + te::kFirstRowTop;
  const std::uint32_t add_row = rt::pack_rgba(0x22, 0x22, 0x22, 255);
  // The add row's fill, with the pointer away from it.
  const auto add_row_at = [&](double top) {
    move(cx - 5, cy + 300);
    return wait_until([&] { return pixel_is(cx + 100, top + 12, add_row); });
  };
  {
    SCOPED_TRACE("the trigger editor opens from the button's menu");
    const ui::deck_editor::Canvas canvas{static_cast<double>(width), static_cast<double>(height)};
    const ui::deck_editor::PixelRect id1 = canvas.rect_of({0, 0, 0.1, 0.1});
    const double button_x = (id1.left + id1.right) / 2, button_y = (id1.top + id1.bottom) / 2;
    ASSERT_TRUE(menu_opened_by_right_tap(button_x, button_y)) << shot("button menu");
    tap(button_x, menu_row(button_y, 2, 0));  // triggers
    ASSERT_TRUE(add_row_at(list_top)) << druvo.output() << shot("triggers");
  }
  // The add menu is longer than a menu shows at once: it opens with its
  // scroll row above the entries.
  const auto add_entry = [&](double add_top, double entries_above) {
    const double menu_x = cx + 100, menu_y = add_top + 10;
    // The editor hears again a frame after the last menu closed.
    ASSERT_TRUE(tap_lit(menu_x, menu_y)) << shot("add row unlit");
    const double first = menu_y - menus::kAbovePointer + menus::kItemRow + menus::kTopSpace;
    tap(menu_x, first + entries_above + 12);
  };
  {
    SCOPED_TRACE("a Twitch Chat trigger from the add menu");
    // Above it: three group titles and ten entries.
    add_entry(list_top, 3 * menus::kLabelRow + 10 * menus::kItemRow);
    ASSERT_TRUE(add_row_at(list_top + 84)) << shot("chat added");
  }
  {
    SCOPED_TRACE("a Hotkey trigger, its key pressed while the key menu is open");
    add_entry(list_top + 84, menus::kLabelRow);
    ASSERT_TRUE(add_row_at(list_top + 84 + 41)) << shot("hotkey added");
    ASSERT_TRUE(tap_lit(cx + 200, list_top + 84 + 15)) << shot("key box unlit");  // the key box
    press_key(x->keycode('h'));
  }
  ASSERT_TRUE(tap_lit(cx + 632, cy + 570)) << shot("save unlit");  // Save
  ASSERT_TRUE(wait_until([&] { return !pixel_is(cx + 100, list_top + 84 + 41 + 12, add_row); })) << shot("saved");
  // The deck editor's Save.
  ASSERT_TRUE(tap_lit(width - 130 + 50, 30 + 15)) << shot("deck save unlit");
  ASSERT_TRUE(wait_until([&] {
    const std::string stored = file_text(home.path() + "json/decks_data.json");
    return stored.find(R"("trg": 0.0, "message": "*")") != std::string::npos &&
           stored.find(R"("trg": 7.0, "key": 72.0)") != std::string::npos;
  })) << druvo.output() << shot("stored");

  {
    SCOPED_TRACE("a chat line starts the button");
    ASSERT_TRUE(wait_until([&] { return !chat.received_starting("JOIN").empty(); })) << druvo.output();
    EXPECT_FALSE(ran());
    chat.send("@user-id=43;room-id=1001 :bob!bob@bob.tmi.twitch.tv PRIVMSG #streamer :hello\r\n");
    ASSERT_TRUE(wait_until([&] { return ran(); })) << druvo.output();
  }
  {
    SCOPED_TRACE("the real key starts it again");
    fs::remove(home.path() + "runs.ini");
    // Held as a hand holds it: the hotkey check reads the key's state once a
    // frame, and a busy machine may draw few of them.
    x->key(x->keycode('h'), true);
    x->sync();
    const bool started = wait_until([&] { return ran(); });
    x->key(x->keycode('h'), false);
    x->sync();
    ASSERT_TRUE(started) << druvo.output() << shot("hotkey");
  }
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(kPatience), 0) << druvo.output();
}

}  // namespace
