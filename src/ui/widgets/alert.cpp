#include "ui/widgets/alert.h"

namespace ui {

namespace {
AlertState* g_alert_state = nullptr;
}

AlertState* alert_state() { return g_alert_state; }

AlertStateScope::AlertStateScope(AlertState& s) : previous_(g_alert_state) { g_alert_state = &s; }

AlertStateScope::~AlertStateScope() { g_alert_state = previous_; }

void scr_alert(std::string_view text) {
  AlertState* state = g_alert_state;
  if (!state || !state->window_visible) return;
  state->alerts.emplace_back(text);
}

}  // namespace ui
