/*
 * Drives the settings window through a SettingsWorld: a test puts running settings, a settings.ini
 * or both in place, opens the window, changes its fields or clicks in it, and saves or leaves. The
 * outcome is read back from the written file, the running settings, the recorded servers, dialogs
 * and alerts, and the frame's draw log. What is set up before open() decides what the window
 * starts with; box texts are set after it, since opening fills them. A save that passes closes the
 * window, so later checks read the world and not the window. Most worlds are built anew per case,
 * which keeps their records apart.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/frame/instances.h"
#include "ui/golden.h"
#include "ui/windows/settings/settings_world.h"

namespace {

using settings_test::SettingsWorld;
using ui::settings::kWrittenKeys;

// The keys of settings.ini in the order the file holds them, and one value.
std::vector<std::string> keys_of(const std::string& file) {
  // Each line is cut at its first '=', so a value may hold further ones. Section lines such as
  // [settings] are passed over, and the order of the file is kept for the comparison with
  // kWrittenKeys.
  std::vector<std::string> keys;
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && !line.empty() && line[0] != '[') keys.push_back(line.substr(0, eq));
  }
  return keys;
}
std::string value_of(const std::string& file, const std::string& key) {
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) {
      std::string value = line.substr(key.size() + 1);
      // The file's lines end in \r\n and getline cuts only at \n. The \r has to go before the
      // quotes, or the cut below would take it for the closing quote: "144"\r becomes "144" and
      // then 144.
      if (!value.empty() && value.back() == '\r') value.pop_back();
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  return "<none>";
}

TEST(SettingsWindow, OpensWithDefaultsWithoutAFile) {
  SettingsWorld s;
  // No file exists here, so the password box can only get its text from the running settings.
  s.settings.tuvimpanel_password = "running-secret";
  // The window counts the zoom in tenths: 1.25 is 12.5 tenths and is held as 12, as checked at the
  // end.
  s.world.context().interface_zoom = 1.25;
  ui::settings::ObjSettings& w = s.open();
  EXPECT_EQ(w.w_width, 440);
  EXPECT_EQ(w.w_height, 550);
  EXPECT_EQ(w.open_tuvimpanel, 0);
  EXPECT_EQ(w.boxes.text_box[ui::settings::kPortBox], "9425");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kRawPortBox], "80");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kFrameRateBox], "60");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kPasswordBox], "running-secret");
  EXPECT_EQ(w.autoRestart, 1);
  EXPECT_EQ(w.enhancedProtection, 1);
  EXPECT_EQ(w.kv_language, "en");
  EXPECT_EQ(w.shown_language, "English");
  EXPECT_EQ(w.zoom, 12);
}

// The ports, the frame rate, autoRestart, enhancedProtection and the app server's switch are
// stored with values other than the defaults checked above, so a file that was not read would
// show.
TEST(SettingsWindow, ReadsTheStoredOptions) {
  SettingsWorld s;
  s.folder.write("settings.ini",
                 "[settings]\r\nopen_tuvimpanel=\"1\"\r\nopen_server=\"1\"\r\ntuvimpanel_port=\"9000\"\r\n"
                 "server_port=\"8080\"\r\nfps_speed=\"5\"\r\nminimize_totray=\"1\"\r\nautoRestart=\"0\"\r\n"
                 "autoCheckUpdates=\"0\"\r\nautoWrap=\"0\"\r\nenhancedProtection=\"0\"\r\n");
  ui::settings::ObjSettings& w = s.open();
  EXPECT_EQ(w.open_tuvimpanel, 1);
  EXPECT_EQ(w.open_server, 1);
  EXPECT_EQ(w.boxes.text_box[ui::settings::kPortBox], "9000");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kRawPortBox], "8080");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kFrameRateBox], "5");
  EXPECT_EQ(w.minimize_totray, 1);
  EXPECT_EQ(w.autoRestart, 0);
  EXPECT_EQ(w.autoCheckUpdates, 0);
  EXPECT_EQ(w.autoWrap, 0);
  EXPECT_EQ(w.enhancedProtection, 0);
  EXPECT_EQ(w.currentEnhancedProtection, 0);
}

TEST(SettingsWindow, SaveWritesTheFifteenKeysInOrder) {
  SettingsWorld s;
  s.settings.tuvimpanel_password = "old";
  // The password box opens with the running password and is left alone, so the save has to carry
  // this salt over instead of making a new one.
  s.settings.tuvimpanel_salt = "SALT";
  ui::settings::ObjSettings& w = s.open();
  w.boxes.text_box[ui::settings::kFrameRateBox] = "144";
  s.press_save();
  ASSERT_FALSE(s.open_now());
  const std::string file = s.settings_file();
  EXPECT_EQ(keys_of(file), std::vector<std::string>(kWrittenKeys.begin(), kWrittenKeys.end()));
  EXPECT_EQ(std::stod(value_of(file, "fps_speed")), 144);
  EXPECT_EQ(value_of(file, "tuvimpanel_salt"), "SALT");  // the password did not change
  // The new rate also takes effect in the running program, not just in the file.
  EXPECT_EQ(s.world.instances().frame_rate(), 144);
}

TEST(SettingsWindow, ANewPasswordGetsANewSaltAndIsNeverStoredOrDrawnInTheClear) {
  SettingsWorld s;
  s.settings.tuvimpanel_password = "old";
  s.settings.tuvimpanel_salt = "SALT";
  ui::settings::ObjSettings& w = s.open();
  w.boxes.text_box[ui::settings::kPasswordBox] = "Sesame-42";
  s.world.step();
  // Looks for a part of the password in each draw call, so a text that was cut short or joined
  // with others is caught too.
  for (const rt::DrawCall& call : s.world.draw_log()) EXPECT_EQ(call.text.find("Sesame"), std::string::npos);
  s.press_save();
  const std::string file = s.settings_file();
  // Searches the whole file, so the clear text may not turn up under another key either.
  EXPECT_EQ(file.find("Sesame-42"), std::string::npos);
  EXPECT_NE(value_of(file, "tuvimpanel_password"), "");
  EXPECT_EQ(s.settings.tuvimpanel_password, "Sesame-42");
  // The running settings keep the clear password but get a new salt of 40 characters. The file and
  // the network's app settings must carry that same salt.
  ASSERT_EQ(s.settings.tuvimpanel_salt.size(), 40u);
  EXPECT_EQ(value_of(file, "tuvimpanel_salt"), s.settings.tuvimpanel_salt);
  EXPECT_EQ(s.network.app_settings.salt, s.settings.tuvimpanel_salt);
}

TEST(SettingsWindow, TheSwitchOpensAndClosesTheAppServerOnSave) {
  SettingsWorld s;
  s.open();
  // The toggle changes the window's field; the server itself is looked at after the save. A socket
  // of 0 or more means open, -1 closed.
  s.toggle_app_server();
  EXPECT_EQ(s.window->open_tuvimpanel, 1);
  s.press_save();
  ASSERT_EQ(s.opened.size(), 1u);
  EXPECT_EQ(s.opened[0].kind, net::LocalServer::AppServer);
  EXPECT_EQ(s.opened[0].port, 9425);
  EXPECT_GE(s.network.tuvimpanel_socket, 0);

  s.world.step(2);
  s.open();
  EXPECT_EQ(s.window->open_tuvimpanel, 1);
  s.toggle_app_server();
  s.press_save();
  EXPECT_EQ(s.network.tuvimpanel_socket, -1);
  // Still the one opening from the first save: switching off closes the socket and opens nothing.
  EXPECT_EQ(s.opened.size(), 1u);
}

TEST(SettingsWindow, AServerThatCannotOpenIsToldWithItsPort) {
  SettingsWorld s;
  s.servers_fail = true;
  s.open();
  s.toggle_app_server();
  s.press_save();
  EXPECT_EQ(s.network.tuvimpanel_socket, -1);
  // ASSERT ends the test here if no alert came, since back() must not be called on an empty list.
  ASSERT_FALSE(s.alerts.alerts.empty());
  EXPECT_EQ(s.alerts.alerts.back(), "The server could not be opened on port 9425.");
}

TEST(SettingsWindow, FailedPortChecksKeepTheWindowOpen) {
  struct Case {
    const char* file;
    const char* message;
  };
  // None of the files switches the app server on, yet its port is checked: the first clashes with
  // its default 9425, and the third names a port that is refused by itself. In the second, 70000
  // is above the highest port, 65535.
  const std::vector<Case> cases = {
      {"[settings]\r\nopen_server=\"1\"\r\nserver_port=\"9425\"\r\n", "Server and DRUVO Deck Port can't be the same."},
      {"[settings]\r\nopen_server=\"1\"\r\nserver_port=\"70000\"\r\n", "Invalid port number, must be below 65536."},
      {"[settings]\r\ntuvimpanel_port=\"29521\"\r\n", "Failed to use port 29521."},
  };
  for (const Case& c : cases) {
    SettingsWorld s;
    s.folder.write("settings.ini", c.file);
    s.open();
    s.press_save();
    EXPECT_TRUE(s.open_now()) << c.message;
    ASSERT_FALSE(s.dialogs->asked().empty()) << c.message;
    EXPECT_EQ(s.dialogs->asked().back().text, c.message);
  }
}

// An empty port box is port 0: it passes the checks and is saved and used.
TEST(SettingsWindow, AnEmptyPortBoxCountsAsZeroAndSaves) {
  SettingsWorld s;
  // The stored port is 9425, so a 0 further down can only come from the emptied box.
  s.folder.write("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1\"\r\ntuvimpanel_port=\"9425\"\r\n");
  s.open();
  // Set directly, because the box takes typing in developer mode alone.
  s.window->boxes.text_box[ui::settings::kPortBox] = "";
  s.press_save();
  EXPECT_FALSE(s.open_now());
  EXPECT_TRUE(s.dialogs->asked().empty());
  // The file must hold a number, as stod would throw on an empty text.
  EXPECT_EQ(std::stod(value_of(s.settings_file(), "tuvimpanel_port")), 0);
  ASSERT_EQ(s.opened.size(), 1u);
  EXPECT_EQ(s.opened[0].port, 0);
}

// The same port 70000 that keeps the window open with open_server at 1 passes with it at 0, and is
// written back unchanged instead of being corrected or dropped.
TEST(SettingsWindow, ADisabledRawServersBadPortDoesNotBlockSave) {
  SettingsWorld s;
  s.folder.write("settings.ini", "[settings]\r\nopen_server=\"0\"\r\nserver_port=\"70000\"\r\n");
  s.open();
  s.press_save();
  EXPECT_FALSE(s.open_now());
  EXPECT_EQ(std::stod(value_of(s.settings_file(), "server_port")), 70000);
}

TEST(SettingsWindow, AFileThatCannotBeSavedIsReported) {
  SettingsWorld s;
  s.folder.write("settings.ini/keep", "");  // a folder in the file's place
  s.open();
  s.press_save();
  ASSERT_FALSE(s.alerts.alerts.empty());
  // rfind from position 0 tests the beginning only; the reason after the colon is left open.
  EXPECT_EQ(s.alerts.alerts.back().rfind("settings.ini could not be saved: ", 0), 0u) << s.alerts.alerts.back();
}

TEST(SettingsWindow, CancelAndEscapeSaveNothingAndPutTheSizeBack) {
  for (const bool escape : {false, true}) {
    SettingsWorld s;
    // Set before open(), as this is the size the window has to return to.
    s.world.context().interface_zoom = 1;
    ui::settings::ObjSettings& w = s.open();
    s.world.context().interface_zoom = 1.5;  // as the slider applies it
    w.zoom = 15;
    if (escape) {
      s.world.key(rt::vk::kEscape);
      s.world.step();
    } else {
      // The pointer is read in interface units: window pixels times the zoom.
      s.world.click(static_cast<int>((w.x + 70) / 1.5), static_cast<int>((w.y + 506) / 1.5));
      s.world.step();
    }
    EXPECT_FALSE(s.open_now());
    EXPECT_EQ(s.world.context().interface_zoom, 1);
    // No file was there at the start, so an empty text means that none was written.
    EXPECT_EQ(s.settings_file(), "");
    EXPECT_TRUE(s.opened.empty());
  }
}

// The interface size follows the slider only once its button is up; in that
// frame nothing below the slider is drawn (the window's size changes under it).
TEST(SettingsWindow, TheSizeSliderAppliesOnTheReleaseAndDrawsNothingBelowItThen) {
  SettingsWorld s;
  s.world.context().interface_zoom = 1;
  ui::settings::ObjSettings& w = s.open();
  ASSERT_EQ(w.zoom, 10);
  // True only for a text call with exactly this text, in the draw log as it stands when asked.
  const auto drawn = [&](const std::string& text) {
    for (const rt::DrawCall& call : s.world.draw_log())
      if (call.call == "text" && call.text == text) return true;
    return false;
  };
  s.world.step();
  ASSERT_TRUE(drawn("50%"));
  // From the knob at zoom 10 to the right end, zoom 20.
  const double knob_x = w.x + 40 + (10.0 - 5) / 15 * 360;
  s.world.press(static_cast<int>(knob_x), static_cast<int>(w.y + 385));
  s.world.move(static_cast<int>(w.x + 40 + 360), static_cast<int>(w.y + 385));
  s.world.step(2);
  EXPECT_EQ(w.zoom, 20);
  EXPECT_EQ(s.world.context().interface_zoom, 1) << "not while the button is down";
  s.world.release();
  // Read right after release() with no step() between, so the log still belongs to the frame of
  // the release.
  EXPECT_EQ(s.world.context().interface_zoom, 2);
  EXPECT_FALSE(drawn("50%"));
  EXPECT_FALSE(drawn("200%"));
  s.world.step();
  EXPECT_TRUE(drawn("50%"));
}

// The app server's port box takes typing in developer mode alone.
TEST(SettingsWindow, ThePortBoxTakesTypingOnlyInDeveloperMode) {
  for (const double dev_mode : {0.0, 1.0}) {
    SCOPED_TRACE(dev_mode);
    SettingsWorld s;
    s.settings.dev_mode = dev_mode;
    s.folder.write("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1\"\r\ntuvimpanel_port=\"9425\"\r\n");
    ui::settings::ObjSettings& w = s.open();
    ASSERT_EQ(w.boxes.text_box[ui::settings::kPortBox], "9425");
    s.click_at(150, 75);
    s.type_keys("7");
    // Where the 7 lands depends on the caret, so only its presence is asked for.
    if (dev_mode > 0.5)
      EXPECT_NE(w.boxes.text_box[ui::settings::kPortBox].find('7'), std::string::npos);
    else
      EXPECT_EQ(w.boxes.text_box[ui::settings::kPortBox], "9425");
  }
}

TEST(SettingsWindow, ResetEachPressDeveloperModeEveryTenth) {
  SettingsWorld s;
  s.open();
  // Nine presses reset nine times and leave developer mode off. The tenth switches it on and still
  // counts as a reset.
  for (int press = 0; press < 9; ++press) s.press_reset();
  EXPECT_EQ(s.resets, 9);
  EXPECT_EQ(s.settings.dev_mode, 0);
  s.press_reset();
  EXPECT_EQ(s.resets, 10);
  EXPECT_EQ(s.settings.dev_mode, 1);
  EXPECT_EQ(s.alerts.alerts.back(), "Developer mode has been enabled.");
}

TEST(SettingsWindow, UpdateCheckAskedOnEachPress) {
  SettingsWorld s;
  s.open();
  s.click_at(300, 458);
  s.click_at(300, 458);
  EXPECT_EQ(s.update_checks, 2);
}

TEST(SettingsWindow, ALanguageChangeAsksForARestartOnSaveOnly) {
  SettingsWorld s;
  s.folder.write("languages/de.ini", "[language]\r\ndropdown=\"Deutsch\"\r\n");
  ui::settings::ObjSettings& w = s.open();
  // Two entries from one file: English is offered without a file of its own.
  ASSERT_EQ(w.lan_dropDown.size(), 2u);
  // Picking the language already in use is no change and must not lead to a restart question.
  w.choose_language("en");
  EXPECT_FALSE(w.language_changed);
  w.choose_language("de");
  EXPECT_TRUE(w.language_changed);
  EXPECT_EQ(w.shown_language, "Deutsch");
  s.press_save();
  EXPECT_EQ(value_of(s.settings_file(), "language"), "de");
  EXPECT_FALSE(s.lan_restart.is_undefined());
}

}  // namespace

namespace {

// With a password set the note for an empty password box stays out of this picture.
TEST(SettingsWindowGolden, DefaultsWithTheAppServerOn) {
  settings_test::SettingsWorld s;
  s.folder.write("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1\"\r\n");
  s.settings.tuvimpanel_password = "secret";
  s.open();
  s.world.step();
  EXPECT_TRUE(ui_test::matches_golden(s.world.screen(), "settings_window", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

namespace {

// The app server's clients go when they could keep rights the new settings
// would not give: a changed password, a closed or moved server.
TEST(SettingsWindow, AppClientsAreClosedWhenThePasswordOrTheServerChanges) {
  struct Case {
    const char* name;
    bool server_open;       // open on 9425 before the save
    bool switch_on;         // the switch at the save
    const char* password;   // typed; the old one is "old"
    const char* port;       // typed into the port box
    // A save closes the clients at most once: a moved server with a new password still gives 1. A
    // new password counts even when no server is open.
    int closes;
  };
  const std::vector<Case> cases = {
      {"nothing changed", true, true, "old", "9425", 0},
      {"password changed", true, true, "new", "9425", 1},
      {"password cleared", true, true, "", "9425", 1},
      {"server switched off", true, false, "old", "9425", 1},
      {"server moved", true, true, "old", "9500", 1},
      {"moved with a new password", true, true, "new", "9500", 1},
      {"no server, new password", false, false, "new", "9425", 1},
  };
  for (const Case& c : cases) {
    settings_test::SettingsWorld s;
    s.settings.tuvimpanel_password = "old";
    // Any number from 0 up marks the server as open; the port box then starts at the default 9425,
    // so only 9500 is a move.
    if (c.server_open) s.network.tuvimpanel_socket = 7;
    s.folder.write("settings.ini", std::string("[settings]\r\nopen_tuvimpanel=\"") + (c.switch_on ? "1" : "0") + "\"\r\n");
    ui::settings::ObjSettings& w = s.open();
    w.boxes.text_box[ui::settings::kPasswordBox] = c.password;
    w.boxes.text_box[ui::settings::kPortBox] = c.port;
    s.press_save();
    EXPECT_FALSE(s.open_now()) << c.name;
    EXPECT_EQ(s.client_closes, c.closes) << c.name;
  }
}

TEST(SettingsWindow, InfoTipsOpenOnTheirIcons) {
  settings_test::SettingsWorld s;
  s.open();
  // The icon's corner is at 404, 37; the 4 more put the press inside it.
  s.click_at(404 + 4, 37 + 4);  // tip 1, the app-server switch
  bool shown = false;
  for (const rt::DrawCall& call : s.world.draw_log())
    shown = shown || call.text.find("This will open the port") != std::string::npos;
  EXPECT_TRUE(shown);
}

}  // namespace

namespace {

TEST(SettingsWindow, ThePasswordBoxTakesPrintableAsciiOnlyWhileTheSwitchIsOn) {
  settings_test::SettingsWorld s;
  ui::settings::ObjSettings& w = s.open();
  s.click_at(200, 108);
  s.type_keys("abc");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kPasswordBox], "") << "switched off: not editable";
  s.toggle_app_server();
  // The box needs a new click: the first one came while it was not editable.
  s.click_at(200, 108);
  // The space and both bytes of the é are dropped. '!' and '~', codes 33 and 126, are the two ends
  // of the accepted range and stay.
  s.type_keys("Se same~\xC3\xA9!");
  EXPECT_EQ(w.boxes.text_box[ui::settings::kPasswordBox], "Sesame~!");
}

}  // namespace

namespace {

TEST(SettingsWindow, SwitchingProtectionOffAsksOnceAndNoTicksItAgain) {
  for (const bool yes : {false, true}) {
    settings_test::SettingsWorld s;
    ui::settings::ObjSettings& w = s.open();
    // The answer has to be queued before the click that brings up the question.
    s.dialogs->push_answer({yes, ""});
    s.click_at(30, 268);  // Enable enhanced protection mode
    // The further frames would bring up a second question if the window asked again; the count
    // must stay at 1.
    s.world.step(3);
    EXPECT_EQ(s.dialogs->asked().size(), 1u) << yes;
    EXPECT_EQ(w.enhancedProtection, yes ? 0 : 1);
    EXPECT_EQ(w.currentEnhancedProtection, yes ? 0 : 1);
    // After a no the box is ticked again already, so only the yes case has something to tick.
    if (!yes) continue;
    s.click_at(30, 268);  // ticking it again asks nothing
    EXPECT_EQ(s.dialogs->asked().size(), 1u);
    EXPECT_EQ(w.enhancedProtection, 1);
  }
}

}  // namespace

namespace {

// The note under an empty password box keeps to the room between the box
// and the separator below it, and to the separator's right end.
TEST(SettingsWindow, ThePasswordNoteStaysAboveTheSeparatorAndInsideTheWindow) {
  settings_test::SettingsWorld s;
  s.folder.write("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1\"\r\n");
  ui::settings::ObjSettings& w = s.open();
  s.world.step();
  // Points into the draw log, so no frame may run before the last check below.
  const rt::DrawCall* note = nullptr;
  for (const rt::DrawCall& call : s.world.draw_log())
    if (call.call.find("text") != std::string::npos &&
        call.text == "Without a password only programs on this computer and local pages can connect.")
      note = &call;  // the last copy: the text over its shadow
  ASSERT_NE(note, nullptr);
  // Taking off w.x and w.y gives places within the window: the note has to fit between 140 and 420
  // across and between 121 and 130 down, only 9 pixels high.
  EXPECT_GE(note->x - w.x, 140);
  EXPECT_GE(note->y - w.y, 121);
  EXPECT_LE(note->x - w.x + note->width, 420);
  EXPECT_LE(note->y - w.y + note->height, 130);
}

}  // namespace
