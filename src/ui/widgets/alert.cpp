#include "ui/widgets/alert.h"

namespace ui {

void AlertState::scr_alert(std::string_view text) {
  if (!window_visible) return;
  alerts.emplace_back(text);
}

}  // namespace ui
