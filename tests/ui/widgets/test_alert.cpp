#include "ui/widgets/alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ScrAlert, ShowsAlertsInOrderOnlyWhileTheWindowIsVisible) {
  ui::AlertState state;
  ui::AlertStateScope scope(state);
  ui::scr_alert("first");
  state.window_visible = false;
  ui::scr_alert("while hidden to the tray");
  state.window_visible = true;
  ui::scr_alert("second");
  EXPECT_EQ(state.alerts, (std::vector<std::string>{"first", "second"}));
}

TEST(ScrAlert, DoesNothingWithoutAnAlertStateAndScopesRestoreTheOuterOne) {
  EXPECT_EQ(ui::alert_state(), nullptr);
  ui::scr_alert("nowhere to go");  // never fails

  ui::AlertState outer;
  ui::AlertStateScope outer_scope(outer);
  {
    ui::AlertState inner;
    ui::AlertStateScope inner_scope(inner);
    ui::scr_alert("inner");
    EXPECT_EQ(inner.alerts.size(), 1u);
  }
  ui::scr_alert("outer");
  EXPECT_EQ(outer.alerts, (std::vector<std::string>{"outer"}));
}

}  // namespace
