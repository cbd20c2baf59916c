// The OBS connections window in the running program against a real OBS
// Studio, driven by the pointer and the keyboard as a user would: the main
// window's OBS icon opens it, a connection is added, named, pointed at OBS
// and saved, then connected from its row; a button's OBS command reaches
// OBS through the connection's new name, and Disconnect ends it for good.
#include <gtest/gtest.h>

#include <string>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "integrations/obs/obs_connection_records.h"
#include "peers/real_obs.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "ui/assets.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/obs/obs_window.h"

namespace {

using test_support::ProgramHarness;
using test_support::step_until;
using ui::obs_window::ObjObsConnectionData;

struct WindowProgram {
  explicit WindowProgram(const char* fixture) : harness(fixture) {}

  rt::Input& input() { return harness.runtime().input(); }
  ObjObsConnectionData* window() { return harness.runtime().instances().first<ObjObsConnectionData>(); }
  // A left click as a hand makes it: the pointer there, down, up.
  void click(double x, double y) {
    input().inject_mouse_move(static_cast<int>(x), static_cast<int>(y));
    harness.step_frames(1);
    input().inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input().inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(1);
  }
  void key(int code) {
    input().inject_key_down(code);
    harness.step_frames(1);
    input().inject_key_up(code);
    harness.step_frames(1);
  }
  // Each character with a key down under it, as the system delivers typing.
  void type(const std::string& text) {
    for (char c : text) {
      input().inject_key_down(kTypingKey);
      input().inject_text(std::string(1, c));
      harness.step_frames(1);
      input().inject_key_up(kTypingKey);
      harness.step_frames(1);
    }
  }
  static constexpr int kTypingKey = 75;

  // The bottom bar's OBS icon: after Settings and the slot kept free.
  void click_obs_icon() {
    ui::Context& context = harness.subsystems().context;
    rt::Display& display = harness.runtime().display();
    display.set_font(context.assets()->font(ui::FontId::normal));
    const auto& labels = harness.subsystems().interface.main_window.bottom_option;
    const double x = 5 + display.string_width(labels[0]) + 37;
    click(x + 11, context.window_height - 29 + 11);
  }
  // A place in the open window, in a row's slot.
  void click_in_window(double dx, double dy, int slot = 0) {
    ObjObsConnectionData* w = window();
    ASSERT_NE(w, nullptr);
    click(w->x + dx, w->y + dy + slot * ui::obs_window::kRowPitch);
  }
  void replace_text(double dx, double dy, int slot, const std::string& text) {
    click_in_window(dx, dy, slot);
    for (int i = 0; i < 12; ++i) key(rt::vk::kBackspace);
    type(text);
  }
  rt::Value status(const char* name, const char* key) {
    const rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle globals = harness.subsystems().runs.global_variable;
    return maps.is_map(globals, name) ? maps.find(maps.find(globals, name).handle(), key) : rt::Value();
  }

  ProgramHarness harness;
};

TEST(ObsWindowProgram, AConnectionAddedNamedAndSavedInTheWindowConnectsToARealObsAndRunsAButtonsCommand) {
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";

  WindowProgram p("app/obs_window");
  ASSERT_TRUE(p.harness.start());
  p.harness.step_frames(3);
  p.click_obs_icon();
  ASSERT_NE(p.window(), nullptr) << ::testing::PrintToString(p.harness.alerts());
  p.harness.step_frames(2);

  // Added below "Main", named, pointed at OBS.
  p.click_in_window(417, 85, 1);
  ASSERT_EQ(p.harness.runtime().lists().size(p.harness.subsystems().integrations.obs_connection_data), 2u);
  p.replace_text(420, 53, 1, "studio");
  p.replace_text(600, 79, 1, std::to_string(obs.port()));
  p.replace_text(420, 105, 1, "stream-pw");
  // Not saved yet: Connect only tells to save first.
  p.click_in_window(100, 97, 1);
  EXPECT_EQ(p.harness.alerts().back(), "Please hit the Save button first before attempting to connect to OBS.");
  p.click_in_window(740, 544);
  ASSERT_EQ(p.window(), nullptr) << ::testing::PrintToString(p.harness.alerts());

  // The file holds the connection as typed, its password scrambled.
  rt::Runtime& runtime = p.harness.runtime();
  const rt::Handle file = rt::json::decode(runtime, p.harness.read_file("json/obsinfo.json"));
  ASSERT_NE(file, rt::kNoHandle);
  const rt::Handle stored = runtime.lists().get(runtime.maps().find(file, "default").handle(), 1).handle();
  EXPECT_EQ(runtime.maps().find(stored, "name"), rt::Value("studio"));
  EXPECT_EQ(runtime.maps().find(stored, "port"), rt::Value(obs.port()));
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), runtime.maps().find(stored, "password").string(), false),
            "stream-pw");
  EXPECT_EQ(runtime.maps().find(stored, "renamed"), rt::Value(1));
  runtime.maps().destroy(file);

  // Opened again, the row connects; OBS identifies the program.
  p.harness.step_frames(2);
  p.click_obs_icon();
  ASSERT_NE(p.window(), nullptr);
  p.harness.step_frames(2);
  p.click_in_window(100, 97, 1);
  ASSERT_TRUE(step_until(p.harness, [&] { return p.status("studio", "obs_websocket_version").is_string(); }, 2000))
      << ::testing::PrintToString(p.harness.alerts());
  EXPECT_EQ(p.status("studio", "connected"), rt::Value(true));
  EXPECT_EQ(integrations::obs::obs_link(*p.harness.subsystems().integrations.obs_services, "studio"),
            integrations::obs::ObsLink::Live);

  // A button's OBS command on the connection's name reaches OBS.
  p.harness.triggers().scr_trigger_button("studio-to-scene-b", rt::kNoHandle, rt::Value(-1), false,
                                          rt::Side::Streamer);
  EXPECT_TRUE(step_until(p.harness, [&] { return p.status("studio", "current_scene") == rt::Value("Scene B"); }, 2000))
      << ::testing::PrintToString(p.harness.alerts());

  // Disconnect, with Auto Connect ticked: not live, and not coming back by itself.
  p.click_in_window(632, 58, 1);
  const rt::Handle record = runtime.lists().get(p.harness.subsystems().integrations.obs_connection_data, 1).handle();
  EXPECT_EQ(runtime.maps().find(record, "auto_connect"), rt::Value(true));
  p.click_in_window(100, 97, 1);
  EXPECT_TRUE(step_until(p.harness, [&] { return p.status("studio", "connected") == rt::Value(false); }));
  p.harness.advance_ms(20000);
  p.harness.step_frames(5);
  EXPECT_EQ(p.status("studio", "connected"), rt::Value(false));
  for (const std::string& alert : p.harness.alerts()) EXPECT_EQ(alert.find("OBS error"), std::string::npos) << alert;
}

// The menu entry ("more" at the end of the bottom bar) opens it as the icon
// does, with no "not available yet".
TEST(ObsWindowProgram, TheMenuEntryOpensTheWindowAndItGivesTheInputBack) {
  WindowProgram p("");
  ASSERT_TRUE(p.harness.start());
  p.harness.step_frames(3);
  ui::main_window::MainWindowState& main_window = p.harness.subsystems().interface.main_window;
  // A pick from a menu arrives with the input taken.
  main_window.allow_click = 0;
  p.harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kObsWindow);
  p.harness.main().user_event(app::ObjMainEvent::MenuAction);
  ASSERT_NE(p.window(), nullptr);
  for (const std::string& alert : p.harness.alerts()) EXPECT_EQ(alert.find("not available"), std::string::npos);
  p.harness.step_frames(3);
  EXPECT_EQ(main_window.allow_click, 0);
  p.key(rt::vk::kEscape);
  EXPECT_EQ(p.window(), nullptr);
  p.harness.step_frames(1);
  EXPECT_EQ(main_window.allow_click, 1);
}

// A connection that waits to try again after a failed connect is deleted:
// the try that comes finds nothing to connect, and says nothing of it.
TEST(ObsWindowProgram, AConnectionDeletedWhileItWaitsToReconnectIsNotTriedAgain) {
  int refused = 0;
  {
    const test_support::HeldPort port;
    refused = port.port();
  }
  WindowProgram p("");
  p.harness.write_file("json/obsinfo.json",
                       R"({ "default": [ { "name": "Main", "renamed": true }, { "name": "gone", "ip": "127.0.0.1", "port": )" +
                           std::to_string(refused) +
                           R"(, "auto_connect": true, "nonblocking": false, "renamed": true } ] })");
  ASSERT_TRUE(p.harness.start());
  // Start-up's connect fails and schedules the next.
  p.harness.advance_ms(2000);
  p.harness.step_frames(3);
  ASSERT_FALSE(p.harness.alerts().empty());
  EXPECT_NE(p.harness.alerts().back().find("will attempt to reconnect"), std::string::npos) << p.harness.alerts().back();

  p.click_obs_icon();
  ASSERT_NE(p.window(), nullptr);
  p.harness.step_frames(2);
  p.click_in_window(100, 57, 1);  // Delete
  p.click_in_window(740, 544);    // Save
  ASSERT_EQ(p.window(), nullptr);
  const std::size_t alerts = p.harness.alerts().size();
  p.harness.advance_ms(400000);
  p.harness.step_frames(5);
  for (std::size_t i = alerts; i < p.harness.alerts().size(); ++i)
    EXPECT_EQ(p.harness.alerts()[i].find("gone"), std::string::npos) << p.harness.alerts()[i];
  EXPECT_EQ(p.harness.read_file("json/obsinfo.json").find("gone"), std::string::npos);
  EXPECT_TRUE(p.harness.running());
}

}  // namespace
