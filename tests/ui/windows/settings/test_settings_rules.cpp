/*
 * Checks the decisions behind the settings window as plain functions, with no window or network:
 * port checks, frame rate, zoom, server actions, the salt and the list of written keys. Most cases
 * are tables of inputs and expected results. The functions build on each other in places:
 * number_from_digits turns an empty box into 0, which check_ports then lets pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/windows/settings/settings_rules.h"

namespace {

using namespace ui::settings;

TEST(SettingsPorts, SaveChecksInOrder) {
  struct Case {
    const char* name;
    double app, raw;
    bool raw_on;
    PortProblem problem;
    double port;
  };
  // With both servers on 29521 two rules apply, and Same wins over TwitchPages. The raw port takes
  // part only while raw_on is true.
  const std::vector<Case> cases = {
      {"both usable", 9425, 80, true, PortProblem::None, 0},
      {"65535 passes", 65535, 80, true, PortProblem::None, 0},
      {"app above 65535", 65536, 80, false, PortProblem::TooHigh, 65536},
      {"raw above 65535 while on", 9425, 99999, true, PortProblem::TooHigh, 99999},
      {"same ports while raw on", 9425, 9425, true, PortProblem::Same, 9425},
      {"same before 29521", 29521, 29521, true, PortProblem::Same, 29521},
      {"app on 29521", 29521, 80, false, PortProblem::TwitchPages, 29521},
      {"raw on 29521 while on", 9425, 29521, true, PortProblem::TwitchPages, 29521},
      // A disabled raw server's stored port blocks nothing: no box edits it.
      {"raw off above 65535", 9425, 70000, false, PortProblem::None, 0},
      {"raw off same port", 9425, 9425, false, PortProblem::None, 0},
      {"raw off on 29521", 9425, 29521, false, PortProblem::None, 0},
      // An empty port box reads as port 0 and passes every check.
      {"empty app port", 0, 80, true, PortProblem::None, 0},
      {"empty app port, raw off", 0, 80, false, PortProblem::None, 0},
  };
  for (const Case& c : cases) {
    const PortCheck check = check_ports(c.app, c.raw, c.raw_on);
    EXPECT_EQ(check.problem, c.problem) << c.name;
    // The port means something only beside a problem; the 0 in the None rows is a filler and is
    // not compared.
    if (c.problem != PortProblem::None) {
      EXPECT_EQ(check.port, c.port) << c.name;
    }
  }
}

TEST(SettingsPorts, DigitsReadAsNumbers) {
  EXPECT_EQ(number_from_digits(""), 0);
  EXPECT_EQ(number_from_digits("09425"), 9425);
  EXPECT_EQ(number_from_digits("99999"), 99999);
  // The leading zero is lost in reading, so "09425" collides with 9425 although the texts differ.
  EXPECT_EQ(check_ports(number_from_digits("09425"), 9425, true).problem, PortProblem::Same);
}

TEST(SettingsFrameRate, ClampedTo10Through1000) {
  // An empty box gives the lower bound, not 0.
  EXPECT_EQ(frame_rate_from_text(""), 10);
  EXPECT_EQ(frame_rate_from_text("5"), 10);
  EXPECT_EQ(frame_rate_from_text("144"), 144);
  EXPECT_EQ(frame_rate_from_text("999"), 999);
  EXPECT_EQ(frame_rate_from_text("5000"), 1000);
}

TEST(SettingsZoom, TenthsToTheEvenNeighbour) {
  EXPECT_EQ(zoom_of(1), 10);
  EXPECT_EQ(zoom_of(2), 20);
  EXPECT_EQ(zoom_of(0.5), 5);
  // 1.25 * 10 = 12.5 lies halfway and goes to the even 12; rounding halves up would give 13.
  EXPECT_EQ(zoom_of(1.25), 12);
  EXPECT_EQ(zoom_of(3), 30);
}

TEST(SettingsServers, OpenCloseTable) {
  struct Case {
    bool on;
    double id, window_port, in_force;
    ServerAction action;
  };
  // An id of -1 means that no server is open. The ports matter only for a server that is on and
  // open: equal keeps it, different reopens it. Switched off, it closes whatever the ports say.
  const std::vector<Case> cases = {
      {true, -1, 9425, 9425, ServerAction::Open},
      {true, -1, 9000, 9425, ServerAction::Open},
      {true, 3, 9425, 9425, ServerAction::Keep},
      {true, 3, 9000, 9425, ServerAction::Reopen},
      {false, 3, 9425, 9425, ServerAction::Close},
      {false, 3, 9000, 9425, ServerAction::Close},
      {false, -1, 9000, 9425, ServerAction::Nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(server_action(c.on, c.id, c.window_port, c.in_force), c.action)
        << c.on << " " << c.id << " " << c.window_port << " " << c.in_force;
}

TEST(SettingsSalt, FortyUpperHexDigits) {
  double next = 0;
  // Yields 0, 1.5, 3, 4.5 and so on, starting again at 0 before the bound. Fractions are cut off,
  // not rounded, which gives the digits 0, 1, 3, 4.
  const std::string salt = new_salt([&next](double bound) {
    const double r = next;
    next = next + 1.5 >= bound ? 0 : next + 1.5;
    return r;
  });
  ASSERT_EQ(salt.size(), 40u);
  EXPECT_EQ(salt.substr(0, 4), "0134");
  for (const char c : salt) EXPECT_NE(std::string("0123456789ABCDEF").find(c), std::string::npos);
  // Cutting off also keeps 15.999 at F; rounded, it would be 16, which has no single digit.
  EXPECT_EQ(new_salt([](double) { return 15.999; }), std::string(40, 'F'));
}

TEST(SettingsReset, EveryTenthPressSwitchesDeveloperMode) {
  ResetCount count;
  std::vector<int> switches;
  for (int press = 1; press <= 25; ++press)
    if (count.press()) switches.push_back(press);
  EXPECT_EQ(switches, (std::vector<int>{10, 20}));
  // The count starts again after each switch: 25 presses less the 20 used up leave 5.
  EXPECT_EQ(count.count_click, 5);
}

TEST(SettingsKeys, FifteenInOrder) {
  EXPECT_EQ(kWrittenKeys.front(), "open_tuvimpanel");
  // Fixed places catch a shift: a key inserted earlier in the list would move the language off
  // index 8.
  EXPECT_EQ(kWrittenKeys[8], "language");
  EXPECT_EQ(kWrittenKeys[12], "tuvimpanel_password");
  EXPECT_EQ(kWrittenKeys.back(), "fps_speed");
}

TEST(SettingsKeys, EveryKeySaveWritesButTheLanguageIsARowOfTheSettingsTable) {
  for (const std::string_view key : kWrittenKeys) {
    if (key == "language") continue;
    EXPECT_NO_THROW(integrations::setting_default(key)) << key;
  }
}

}  // namespace
