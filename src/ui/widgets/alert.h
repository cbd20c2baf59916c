// Toast alerts, in their least form until the widgets are drawn: an alert is
// kept in a list that tests and the coming alert widget read, and leaves it
// when its toast would be gone, drawn or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/alerts.h"

namespace ui {

class AlertState final : public core::Alerts {
 public:
  // A toast stays 7 s and fades for 2 s.
  static constexpr std::int64_t kLifetimeMs = 9000;
  // More toasts than this cannot stand on the screen at once; the oldest go
  // first. A text longer than a window could show is cut.
  static constexpr std::size_t kMaxAlerts = 64;
  static constexpr std::size_t kMaxTextBytes = 16384;

  // Shows a toast alert with the text while the window is visible; does
  // nothing while it is hidden.
  void scr_alert(std::string_view text) override;
  // Drops the toasts whose time is up; runs every frame.
  void step();

  // The program's millisecond clock. Without one toasts leave only when
  // newer ones push them out.
  std::function<std::int64_t()> now_ms;
  // False while the main window is hidden to the tray; alerts are then dropped.
  bool window_visible = true;
  // The texts of the toasts still shown, oldest first.
  std::vector<std::string> alerts;

 private:
  // When each toast of `alerts` was made.
  std::vector<std::int64_t> shown_at_;
};

}  // namespace ui
