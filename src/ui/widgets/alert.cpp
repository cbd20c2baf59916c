#include "ui/widgets/alert.h"

#include <algorithm>

namespace ui {

void AlertState::scr_alert(std::string_view text) {
  if (!window_visible) return;
  step();
  if (alerts.size() >= kMaxAlerts) {
    const auto drop = static_cast<std::ptrdiff_t>(alerts.size() - kMaxAlerts + 1);
    alerts.erase(alerts.begin(), alerts.begin() + drop);
    shown_at_.erase(shown_at_.begin(), shown_at_.begin() + drop);
  }
  alerts.emplace_back(core::cut_text(text, kMaxTextBytes));
  shown_at_.push_back(now_ms ? now_ms() : 0);
}

void AlertState::step() {
  // Readers only read the list; should one have changed it, its toasts count
  // from now.
  if (shown_at_.size() != alerts.size()) shown_at_.assign(alerts.size(), now_ms ? now_ms() : 0);
  if (!now_ms || alerts.empty()) return;
  const std::int64_t now = now_ms();
  const auto kept = std::find_if(shown_at_.begin(), shown_at_.end(),
                                 [&](std::int64_t shown) { return now - shown <= kLifetimeMs; });
  const auto gone = kept - shown_at_.begin();
  alerts.erase(alerts.begin(), alerts.begin() + gone);
  shown_at_.erase(shown_at_.begin(), kept);
}

}  // namespace ui
