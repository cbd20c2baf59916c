// Toast alerts, in their least form until the widgets are drawn: an alert is
// kept in a list that tests and the coming alert widget read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/utils/alerts.h"

namespace ui {

class AlertState final : public core::Alerts {
 public:
  // Shows a toast alert with the text while the window is visible; does
  // nothing while it is hidden.
  void scr_alert(std::string_view text) override;

  // False while the main window is hidden to the tray; alerts are then dropped.
  bool window_visible = true;
  // The texts of the alerts shown, oldest first.
  std::vector<std::string> alerts;
};

}  // namespace ui
