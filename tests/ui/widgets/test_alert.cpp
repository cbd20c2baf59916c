#include "ui/widgets/alert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(ScrAlert, ShowsAlertsInOrderOnlyWhileTheWindowIsVisible) {
  ui::AlertState state;
  core::Alerts& alerts = state;
  alerts.scr_alert("first");
  state.window_visible = false;
  alerts.scr_alert("while hidden to the tray");
  state.window_visible = true;
  alerts.scr_alert("second");
  EXPECT_EQ(state.alerts, (std::vector<std::string>{"first", "second"}));
}

// A name in a toast made to add lines the box was not measured for and to
// turn the toast's words round: the toast keeps its own lines, the name
// stays on its one, and a family, a flag and a Persian word are as written.
TEST(ScrAlert, ANameInAToastAddsNoLineAndTurnsNoWordRound) {
  ui::AlertState state;
  state.scr_alert("Third Party Mallory\u2028\u0085\u202E\u200Bevil connected to DRUVO Core.\nSee the log.\r\n");
  const std::string written = "\U0001F468\u200D\U0001F469\u200D\U0001F467 "
                              "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F "
                              "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";
  state.scr_alert("Third Party " + written + " connected to DRUVO Core.");
  ASSERT_EQ(state.toasts().size(), 2u);
  EXPECT_EQ(state.alerts[0], "Third Party Mallory evil connected to DRUVO Core.\nSee the log.\n");
  EXPECT_EQ(state.toasts()[0].line_count, 3);
  EXPECT_EQ(state.alerts[1], "Third Party " + written + " connected to DRUVO Core.");
  EXPECT_EQ(state.toasts()[1].line_count, 1);
}

}  // namespace

namespace {

struct TimedAlerts {
  TimedAlerts() {
    state.now_ms = [this] { return now; };
  }
  std::int64_t now = 1000;
  ui::AlertState state;
};

TEST(ScrAlert, AToastIsGoneNineSecondsAfterItWasShownDrawnOrNot) {
  TimedAlerts t;
  t.state.scr_alert("first");
  t.now += 5000;
  t.state.scr_alert("second");
  t.now += 4000;
  t.state.step();
  EXPECT_EQ(t.state.alerts, (std::vector<std::string>{"first", "second"})) << "fading until 9 s have passed";
  t.now += 1;
  t.state.step();
  EXPECT_EQ(t.state.alerts, std::vector<std::string>{"second"});
  t.now += 5000;
  t.state.scr_alert("third");
  EXPECT_EQ(t.state.alerts, std::vector<std::string>{"third"}) << "a new toast clears the expired ones too";
}

TEST(ScrAlert, TheListIsBoundedAndLongTextsAreCut) {
  TimedAlerts t;
  for (std::size_t i = 0; i < ui::AlertState::kMaxAlerts + 10; ++i) t.state.scr_alert(std::to_string(i));
  ASSERT_EQ(t.state.alerts.size(), ui::AlertState::kMaxAlerts);
  EXPECT_EQ(t.state.alerts.front(), "10") << "the oldest went first";
  EXPECT_EQ(t.state.alerts.back(), std::to_string(ui::AlertState::kMaxAlerts + 9));

  // A two-byte character straddles the limit: it goes whole.
  const std::string text = std::string(ui::AlertState::kMaxTextBytes - 1, 'a') + "\xC3\xA9" + std::string(1 << 20, 'b');
  t.state.scr_alert(text);
  EXPECT_EQ(t.state.alerts.back(), std::string(ui::AlertState::kMaxTextBytes - 1, 'a'));
}

TEST(CutText, KeepsWholeCharactersWithinTheLimit) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string cut;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly", 7, "exactly"},
      {"abcdef", 3, "abc"},
      {"ab\xE2\x82\xAC", 4, "ab"},          // a three-byte character is not split
      {"ab\xE2\x82\xAC", 5, "ab\xE2\x82\xAC"},
      {"\xF0\x9F\x99\x82x", 3, ""},         // nor a four-byte one
      {"\x80\x80\x80\x80\x80", 4, "\x80"},  // ill-formed bytes are cut all the same
  };
  for (const Case& c : cases) EXPECT_EQ(core::cut_text(c.text, c.limit), c.cut) << c.text << " " << c.limit;
}

}  // namespace
