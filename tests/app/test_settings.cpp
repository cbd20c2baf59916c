// settings.ini at start-up: every key with its default, the readings of
// numbers, the page paths, the password, and damaged or unreadable files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/subsystems.h"
#include "app/settings.h"
#include "core/hashing/scramble.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;

// What start-up made of each key, as the settings window would read it back.
rt::Value stored_value(app::Subsystems& g, std::string_view key, rt::Runtime& runtime) {
  // The table is built anew on each call, so it shows the subsystems as they stand at that moment.
  // The values come from four places: the settings, the shared context, the integrations and the
  // runtime's frame rate. The record flags are turned into 1 or 0 so that they can be compared as
  // numbers with their defaults.
  const std::map<std::string_view, rt::Value> values = {
      {"tuvimpanel_port", g.settings.tuvimpanel_port},
      {"server_port", g.settings.server_port},
      {"tuvimpanel_password", g.settings.tuvimpanel_password},
      {"interface_zoom", g.context.interface_zoom},
      {"minimize_totray", g.settings.minimize_totray},
      {"auto_connect_twitch_chat", g.settings.auto_connect_twitch_chat},
      // autoRestart is not here: the harness turns it off after the start, so
      // that a crash never starts the test executable again.
      {"autoWrap", g.settings.autoWrap},
      {"autoCheckUpdates", g.settings.autoCheckUpdates},
      {"autoCheckUpdatesLast", g.settings.autoCheckUpdatesLast},
      {"dev_mode", g.settings.dev_mode},
      {"enhancedProtection", g.settings.enhancedProtection},
      {"bridge_path", g.settings.bridge_path},
      {"sprite_resize_length", g.settings.sprite_resize_length},
      {"shadows", g.context.shadows},
      {"record_twitchchat", g.settings.record_twitchchat ? 1 : 0},
      {"record_http", g.settings.record_http ? 1 : 0},
      {"record_pubsub", g.settings.record_pubsub ? 1 : 0},
      {"record_bridge", g.settings.record_bridge ? 1 : 0},
      {"record_obs", g.settings.record_obs ? 1 : 0},
      {"twitch_client_id", g.integrations.twitch_client_id},
      {"update_address", g.settings.update_address},
      {"update_file_limit_mb", g.settings.update_file_limit_mb},
      {"token_service_address", g.integrations.youtube_settings.token_service_base},
      {"token_service_api_key", g.integrations.youtube_settings.token_service_api_key},
      {"youtube_api_address", g.integrations.youtube_settings.data_api_base},
      {"youtube_signing_key", g.integrations.youtube_settings.signing_key},
      {"youtube_signing_cut_at", static_cast<double>(g.integrations.youtube_settings.signing_cut_at)},
      {"youtube_signing_cut_length", static_cast<double>(g.integrations.youtube_settings.signing_cut_length)},
      {"youtube_signing_swaps", g.integrations.youtube_settings.signing_swaps},
      {"tuvimpanel_salt", g.settings.tuvimpanel_salt},
      {"fps_speed", runtime.instances().frame_rate()},
  };
  // A key outside the table gives a default-made value, which the caller sees as undefined and
  // passes over. A key added to setting_defaults() is therefore compared only once it has a row
  // here too.
  auto found = values.find(key);
  return found == values.end() ? rt::Value() : found->second;
}

// The expected values come from setting_defaults() itself, so the loop proves that start-up
// carried each listed default to the place where the program reads it. The fixed numbers after the
// loop guard the defaults table: changing the default port there would pass the loop but fail
// against 9425.
TEST(SettingsTest, WithoutAFileEveryKeyTakesItsDefault) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  // Keys that only pass through start-up (the servers' switches, the
  // marker, the older logging switch) are checked where they act.
  for (const integrations::SettingDefault& s : integrations::setting_defaults()) {
    const rt::Value value = stored_value(g, s.key, harness.runtime());
    if (value.is_undefined()) continue;
    // A folder without a page gets the shipped one (below).
    if (std::string_view(s.key) == "bridge_path") {
      // The default text is not what start-up ends with here. The harness folder has no page, so
      // the path points at the page that start-up put there, and the general comparison below has
      // to be left out.
      EXPECT_EQ(value.string(), harness.path("bridge/bridge.html"));
      continue;
    }
    // is_text decides which of the two default fields counts, s.text or s.number. Comparing the
    // wrong one would test a field that the key does not use.
    if (s.is_text)
      EXPECT_EQ(value.string(), s.text) << s.key;
    else
      EXPECT_DOUBLE_EQ(value.real(), s.number) << s.key;
  }
  EXPECT_EQ(g.settings.tuvimpanel_port, 9425);
  EXPECT_EQ(g.settings.server_port, 80);
  EXPECT_EQ(harness.runtime().instances().frame_rate(), 60);
  EXPECT_EQ(g.network.tuvimpanel_socket, -1);  // servers closed by default
  EXPECT_EQ(g.network.server_socket, -1);
  EXPECT_EQ(g.integrations.twitch_client_id, integrations::kDefaultTwitchClientId);
  // There was no file before the start, so this line also shows that start-up creates
  // settings.ini, with numbers in six decimals and CRLF line ends.
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("already_running=\"1.000000\"\r\n"));
  EXPECT_TRUE(harness.alerts().empty());
}

TEST(SettingsTest, NumbersAreReadByTheirLeadingNumberAndTheFrameRateIsClamped) {
  // The frame rate is held between 10 and 1000: 5 becomes 10, 5000 becomes 1000 and 144 stays. The
  // port has no such lower bound, since 2 stays 2. "7abc" gives 7, and "abc" gives port 0. A frame
  // rate of "abc" ends at 10 and not at the default 60, so a key with unreadable text is not
  // treated like a missing key.
  const struct {
    const char* fps;
    const char* port;
    double frame_rate;
    double tuvimpanel_port;
  } cases[] = {
      {"5", "2.000000", 10, 2},
      {"5000", "7abc", 1000, 7},
      {"abc", "9425.000000", 10, 9425},
      {"144.000000", "abc", 144, 0},
  };
  for (const auto& c : cases) {
    // Settings are read during start(), so each row needs its own harness with its file written
    // first.
    ProgramHarness harness;
    harness.write_file("settings.ini", std::string("[settings]\r\nfps_speed=\"") + c.fps + "\"\r\ntuvimpanel_port=\"" +
                                           c.port + "\"\r\n");
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.runtime().instances().frame_rate(), c.frame_rate) << c.fps;
    EXPECT_EQ(harness.subsystems().settings.tuvimpanel_port, c.tuvimpanel_port) << c.port;
  }
}

TEST(SettingsTest, PagePathsFollowTheSettingThenTheDefaultPages) {
  {  // a setting naming an existing file sets both
    ProgramHarness harness;
    // The page has to exist before start(), because a setting that names no file is passed over in
    // favour of the default page, as the last block shows. The space in the name checks that the
    // path is read whole from between its quotes.
    harness.write_file("pages/my bridge.html", "<!--Bridge V1-->");
    harness.write_file("settings.ini", "[settings]\r\nbridge_path=\"" + harness.path("pages/my bridge.html") + "\"\r\n");
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.subsystems().settings.bridge_path, harness.path("pages/my bridge.html"));
    EXPECT_EQ(harness.subsystems().settings.zentrovaxil_path, harness.path("pages/my bridge.html"));
  }
  {  // an empty setting and both default pages present
    ProgramHarness harness;
    // With no settings.ini the setting is empty, and each path takes its own default page. In the
    // block above one setting decided both paths.
    harness.write_file("bridge/bridge.html", "b");
    harness.write_file("zentrovaxil/zentrovaxil.html", "z");
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.subsystems().settings.bridge_path, harness.path("bridge/bridge.html"));
    EXPECT_EQ(harness.subsystems().settings.zentrovaxil_path, harness.path("zentrovaxil/zentrovaxil.html"));
  }
  {  // a setting naming no file, and no default page: the folder gets the
     // shipped Bridge page for this run, and the setting is kept for the next
    ProgramHarness harness;
    harness.write_file("settings.ini", "[settings]\r\nbridge_path=\"/no/such/page.html\"\r\n");
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.subsystems().settings.bridge_path, harness.path("bridge/bridge.html"));
    EXPECT_TRUE(harness.file_exists("bridge/bridge.html"));
    // The two paths part here: bridge_path falls back to the page in the folder, while
    // zentrovaxil_path keeps the configured text although no such file exists.
    EXPECT_EQ(harness.subsystems().settings.zentrovaxil_path, "/no/such/page.html");
    // The fallback must stay in memory only. Writing it back would replace the user's path, and a
    // page that reappears there later would no longer be found.
    EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("bridge_path=\"/no/such/page.html\""));
  }
}

// Two keys feed the single flag record_bridge, and either one at 1 is enough. The last row sets
// both to 0, so a key that is merely present must not switch the log on.
TEST(SettingsTest, EitherLoggingKeyOfTheAppClientsSwitchesItsLogOn) {
  const struct {
    const char* lines;
    bool record_bridge;
  } cases[] = {
      {"record_zentrovaxil=\"1.000000\"\r\n", true},
      {"record_bridge=\"1.000000\"\r\n", true},
      {"record_zentrovaxil=\"0.000000\"\r\nrecord_bridge=\"0.000000\"\r\n", false},
  };
  for (const auto& c : cases) {
    ProgramHarness harness;
    harness.write_file("settings.ini", std::string("[settings]\r\n") + c.lines);
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.subsystems().settings.record_bridge, c.record_bridge) << c.lines;
  }
}

TEST(SettingsTest, TheAppServerPasswordIsUnscrambledOnceAndAnEmptyOneStaysEmpty) {
  std::string scrambled;
  {
    // Scrambling needs the buffers of a runtime. This one lives only inside the block and is gone
    // before the harness starts its own; the result is kept in the string declared outside.
    rt::Runtime runtime;
    scrambled = core::scr_hide_password(runtime.buffers(), "hunter2", true);
  }
  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\ntuvimpanel_password=\"" + scrambled + "\"\r\n");
  ASSERT_TRUE(harness.start());
  // The plain text comes back only if start-up undoes the scrambling exactly once. Leaving it out
  // or doing it twice would give some other text.
  EXPECT_EQ(harness.subsystems().settings.tuvimpanel_password, "hunter2");
  // The file keeps the scrambled form.
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr(scrambled));
  EXPECT_THAT(harness.read_file("settings.ini"), ::testing::Not(HasSubstr("hunter2")));

  // An empty password takes its own harness, and must come out empty and not as the result of
  // unscrambling nothing.
  ProgramHarness empty;
  empty.write_file("settings.ini", "[settings]\r\ntuvimpanel_password=\"\"\r\n");
  ASSERT_TRUE(empty.start());
  EXPECT_EQ(empty.subsystems().settings.tuvimpanel_password, "");
}

TEST(SettingsTest, TheTwitchClientIdIsASettingThatReachesTheGlobalVariables) {
  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\ntwitch_client_id=\"abc123\"\r\n");
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.subsystems().integrations.twitch_client_id, "abc123");
  // The setting has two readers: the integrations field checked above, and the map behind the
  // global_variable handle. Both have to be filled by the same start.
  EXPECT_EQ(harness.runtime().maps().find(harness.subsystems().runs.global_variable, "twitch_client_id").string(), "abc123");
}

TEST(SettingsTest, ADamagedFileIsKeptAsACopyBeforeTheMarkerIsWritten) {
  ProgramHarness harness;
  // A hex escape takes in every hex digit that follows it. \x02 ends where it should because g is
  // not one; a word starting with a to f would be swallowed into the escape. The readable key
  // stands before the damaged line, so the test can tell that reading did not give up on the whole
  // file.
  const std::string damaged = "[settings]\r\nfps_speed=\"30\"\r\n\x01\x02garbage line\r\n; my note\r\n";
  harness.write_file("settings.ini", damaged);
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.runtime().instances().frame_rate(), 30);  // what could be read is used
  // The copy is compared with the whole original text, unreadable line and note included. It has
  // to be made before the marker is written, since that write changes settings.ini.
  EXPECT_EQ(harness.read_file("settings.ini.damaged"), damaged);
  ASSERT_EQ(harness.alerts().size(), 1u);
  EXPECT_THAT(harness.alerts()[0], HasSubstr("settings.ini.damaged"));
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("already_running=\"1.000000\""));

  // A second damaged start keeps the first copy too.
  ProgramHarness again;
  again.write_file("settings.ini", damaged);
  // The first copy's name is already taken, so the new copy must go to a name ending in -2.
  // Overwriting would lose the older contents.
  again.write_file("settings.ini.damaged", "older copy");
  ASSERT_TRUE(again.start());
  EXPECT_EQ(again.read_file("settings.ini.damaged"), "older copy");
  EXPECT_EQ(again.read_file("settings.ini.damaged-2"), damaged);
}

TEST(SettingsTest, ASettingsFileThatCannotBeReadGivesTheDefaultsAndAMessage) {
  ProgramHarness harness;
  // A folder under the file's name exists but cannot be opened and read as a file, which sets this
  // case apart from a missing settings.ini.
  std::filesystem::create_directories(harness.path("settings.ini"));  // a folder in its place
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.runtime().instances().frame_rate(), 60);
  // This has to stop the test when no alert was given, because back() on an empty list is
  // undefined.
  ASSERT_FALSE(harness.alerts().empty());
  EXPECT_THAT(harness.alerts().back(), HasSubstr("settings.ini"));
  // Start-up writes its marker to settings.ini in the other tests; here it must leave the folder
  // alone. The three frames that follow show that the failure did not end the program.
  EXPECT_TRUE(std::filesystem::is_directory(harness.path("settings.ini")));
  EXPECT_EQ(harness.step_frames(3), 3);
}

}  // namespace
