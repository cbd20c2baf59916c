#include "ui/widgets/alert.h"

#include <gtest/gtest.h>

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

}  // namespace
