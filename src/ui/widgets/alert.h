// Toast alerts, in their least form until the widgets are drawn: an alert is
// kept in a list that tests and the coming alert widget read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct AlertState {
  // False while the main window is hidden to the tray; alerts are then dropped.
  bool window_visible = true;
  // The texts of the alerts shown, oldest first.
  std::vector<std::string> alerts;
};

// The alert state of the running program; null when none is current.
AlertState* alert_state();

// Makes an alert state current for a scope (the program, each test).
class AlertStateScope {
 public:
  explicit AlertStateScope(AlertState& s);
  ~AlertStateScope();
  AlertStateScope(const AlertStateScope&) = delete;
  AlertStateScope& operator=(const AlertStateScope&) = delete;

 private:
  AlertState* previous_;
};

// Shows a toast alert with the text while the window is visible; does nothing
// while it is hidden or when no alert state is current. Never fails.
void scr_alert(std::string_view text);

}  // namespace ui
