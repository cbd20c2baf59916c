// The settings window in the running program: a password typed and the app
// server switched on by real input, saved, and a real WebSocket client that
// then has to answer the challenge with that password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/obj_main.h"
#include "app/window_openers.h"
#include "app/ws_test_client.h"
#include "net/app_server/app_server.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "platform/desktop.h"
#include "platform/tray_icon.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/program_harness.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/ongoing_buttons/ongoing_buttons.h"
#include "ui/windows/settings/settings.h"

namespace {

using ::testing::HasSubstr;

// Starts a program whose app server is switched off and has a port of its own, and offers the
// steps a user would take in the settings window. The result of start() is kept in a field because
// a gtest ASSERT cannot be used in a constructor; each test checks it first.
struct SettingsProgram {
  SettingsProgram() {
    // The port is let go before the program starts, as the app server could not listen on it while
    // it is still held here.
    test_support::HeldPort free;
    port = free.port();
    free.release();
    // The port must be in the file before start(), which is when settings are read. The server is
    // left off so that a test can see it open through the window.
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"0\"\r\ntuvimpanel_port=\"" + std::to_string(port) +
                                           "\"\r\n");
    started = harness.start();
  }
  // The window is looked up on every call, and the result is null when none is open. Don't keep
  // the pointer across frames, since a click on Save or the Escape key closes the window.
  ui::settings::ObjSettings* window() { return harness.runtime().instances().first<ui::settings::ObjSettings>(); }
  // The offsets count from the window's corner: with the window at 100, 50, a click at 30, 42
  // lands on 130, 92. The window must be open, because w is used without a null check.
  void click(double dx, double dy) {
    ui::settings::ObjSettings* w = window();
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(static_cast<int>(w->x + dx), static_cast<int>(w->y + dy));
    // Press and release are given to separate frames, so the program sees the button down in one
    // frame and up in the next. After the first frame w is no longer used, as the click may have
    // closed the window.
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(1);
  }
  // A plain text search, not a JSON reader: it needs exactly one space after the colon and stops
  // at the next quote, escaped or not. In {"Challenge": "abc"} the marker starts at 1 and is 14
  // long, so the value runs from 15 to the quote at 18 and gives abc. A missing key gives an empty
  // string.
  std::string field(const std::string& json, std::string_view key) {
    const std::string marker = "\"" + std::string(key) + "\": \"";
    const auto at = json.find(marker);
    if (at == std::string::npos) return {};
    const auto from = at + marker.size();
    return json.substr(from, json.find('"', from) - from);
  }

  test_support::ProgramHarness harness;
  int port = 0;
  bool started = false;
};

TEST(SettingsProgram, APasswordSetAndTheServerSwitchedOnByInputMustBeAnswered) {
  SettingsProgram p;
  ASSERT_TRUE(p.started);
  // A negative socket means that the server is closed. Checking it first proves that the open
  // socket seen after Save came from the click.
  ASSERT_LT(p.harness.subsystems().network.tuvimpanel_socket, 0);
  ASSERT_TRUE(app::open_menu_window(p.harness.main(), p.harness.core(), p.harness.subsystems(),
                                    ui::main_window::menu_code::kSettings));
  p.harness.runtime().input().inject_focus(true);
  p.harness.step_frames(3);
  ASSERT_NE(p.window(), nullptr);

  p.click(30, 42);    // Allow DRUVO Deck and Bridge
  p.click(200, 108);  // the password box
  // Typed as a keyboard types: the text comes with a key held down.
  rt::Input& input = p.harness.runtime().input();
  input.inject_key_down('S');
  input.inject_text("Sesame-42");
  p.harness.step_frames(1);
  input.inject_key_up('S');
  p.harness.step_frames(1);
  p.click(370, 506);  // Save
  p.harness.step_frames(1);
  // Save closes the window, so its absence shows that the click reached the button. The checks
  // below rely on the new settings having been taken over.
  ASSERT_EQ(p.window(), nullptr);
  EXPECT_GE(p.harness.subsystems().network.tuvimpanel_socket, 0);
  EXPECT_EQ(p.harness.subsystems().settings.tuvimpanel_password, "Sesame-42");
  const std::string saved = p.harness.read_file("settings.ini");
  // The plain password is held in memory only; the file must not contain it.
  EXPECT_EQ(saved.find("Sesame-42"), std::string::npos);
  // The closing quote is left out on purpose, so both 1 and 1.000000 match.
  EXPECT_THAT(saved, HasSubstr("open_tuvimpanel=\"1"));

  // Server and client share this process, so the callback runs a frame of the program while the
  // client waits; otherwise nothing would answer it. It holds p by reference, which works because
  // client is declared later and destroyed first.
  app_test::WsTestClient client(p.port, [&p] { p.harness.step_frames(1); });
  ASSERT_TRUE(client.open());
  client.send(R"({"rq":"Authentication","Name":"Tool"})");
  const std::optional<std::string> challenge = client.receive(200);
  ASSERT_TRUE(challenge);
  const std::string asked = p.field(*challenge, "Challenge");
  ASSERT_FALSE(asked.empty()) << *challenge;
  // The answer depends on the typed password, the program's current salt and the challenge just
  // received, so it cannot be prepared before the challenge arrives.
  const std::string answer =
      net::app_expected_answer("Sesame-42", p.harness.subsystems().settings.tuvimpanel_salt, asked);
  client.send(R"({"rq":"Authenticate","Name":"Tool","Enigma":")" + answer + R"("})");
  const std::optional<std::string> reply = client.receive(200);
  ASSERT_TRUE(reply);
  EXPECT_THAT(*reply, HasSubstr(R"("success": true)"));
}

}  // namespace

namespace {

// The main menu's entries open both windows from the program's table; no
// "not available yet" is told, and Escape closes each without saving.
TEST(SettingsProgram, TheMenuEntriesOpenTheSettingsAndOngoingWindows) {
  SettingsProgram p;
  ASSERT_TRUE(p.started);
  // Taken after the start, because start-up writes its marker to the file. The comparison at the
  // end then finds only what the windows changed.
  const std::string before = p.harness.read_file("settings.ini");
  rt::InstanceSystem& instances = p.harness.runtime().instances();
  for (const int code : {ui::main_window::menu_code::kSettings, ui::main_window::menu_code::kOngoingButtons}) {
    SCOPED_TRACE(code);
    // The menu event carries no code of its own; the chosen entry is passed through
    // show_menu_option, which must be set before the event is sent.
    p.harness.subsystems().context.show_menu_option = static_cast<double>(code);
    p.harness.main().user_event(app::ObjMainEvent::MenuAction);
    p.harness.step_frames(3);
    const bool open = code == ui::main_window::menu_code::kSettings
                          ? instances.exists<ui::settings::ObjSettings>()
                          : instances.exists<ui::ongoing_buttons::ObjOngoingButtons>();
    EXPECT_TRUE(open);
    p.harness.runtime().input().inject_key_down(rt::vk::kEscape);
    p.harness.step_frames(1);
    p.harness.runtime().input().inject_key_up(rt::vk::kEscape);
    p.harness.step_frames(2);
    EXPECT_FALSE(instances.exists<ui::settings::ObjSettings>());
    EXPECT_FALSE(instances.exists<ui::ongoing_buttons::ObjOngoingButtons>());
  }
  for (const std::string& alert : p.harness.alerts()) EXPECT_EQ(alert.find("not available yet"), std::string::npos) << alert;
  EXPECT_EQ(p.harness.read_file("settings.ini"), before);
}

}  // namespace

namespace {

// Check for Updates, from the settings window and from the tray, where no
// update host is set: the user is told so, as a failed check is told, and
// nothing is sent.
TEST(SettingsProgram, CheckForUpdatesWithoutAnUpdateHostSaysSo) {
  // Each way in gets a program of its own, so the single dialog expected below can only come from
  // the way being tested.
  for (const bool from_tray : {false, true}) {
    SCOPED_TRACE(from_tray ? "tray" : "settings window");
    SettingsProgram p;
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.harness.subsystems().settings.update_address.empty());
    if (from_tray) {
      p.harness.runtime().desktop().tray_choice(platform::TrayChoice::CheckUpdates);
      p.harness.step_frames(2);
    } else {
      ASSERT_TRUE(app::open_menu_window(p.harness.main(), p.harness.core(), p.harness.subsystems(),
                                        ui::main_window::menu_code::kSettings));
      p.harness.runtime().input().inject_focus(true);
      p.harness.step_frames(3);
      ASSERT_NE(p.window(), nullptr);
      p.click(340, 458);  // Check for Updates
    }
    const std::vector<rt::DialogRequest>& asked = p.harness.dialogs().asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, rt::DialogKind::Message);
    EXPECT_EQ(asked[0].text, "Updates can't be checked: no update host is set. Set its address as update_address in "
                             "settings.ini.");
    // Nothing may be under way and nothing may be noted as waiting for a reply, so both the HTTP
    // system and the demands map are checked.
    EXPECT_EQ(p.harness.runtime().http().active(), 0u);
    EXPECT_EQ(p.harness.runtime().maps().size(p.harness.subsystems().network.http_demands), 0u);
  }
}

}  // namespace
