/*
 * Holds the settings window's calculations and decisions, free of drawing; apart from ResetCount,
 * which keeps its count between presses, the functions work only from their arguments.
 */
#include "ui/windows/settings/settings_rules.h"

#include <algorithm>
#include <cmath>

#include "ui/widgets/click.h"

namespace ui::settings {

namespace {
namespace settings_table = integrations::settings_table;
}

double number_from_digits(std::string_view digits) {
  double value = 0;
  for (const char c : digits) {
    // Reading stops at the first other character, so 80a1 gives 80.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The first failing test decides: with both servers on 29521 the answer is Same, not TwitchPages.
// The app server's port is tested even while that server is switched off.
PortCheck check_ports(double app_port, double raw_port, bool raw_on) {
  if (app_port > settings_table::tuvimpanel_port.highest) return {PortProblem::TooHigh, app_port};
  if (raw_on && raw_port > settings_table::server_port.highest) return {PortProblem::TooHigh, raw_port};
  if (raw_on && app_port == raw_port) return {PortProblem::Same, app_port};
  if (app_port == kTwitchPagesPort || (raw_on && raw_port == kTwitchPagesPort)) return {PortProblem::TwitchPages, kTwitchPagesPort};
  return {};
}

double frame_rate_from_text(std::string_view digits) {
  return std::clamp(number_from_digits(digits), settings_table::fps_speed.lowest, settings_table::fps_speed.highest);
}

// A scale of 1.25 gives 12.5 and so 12.
double zoom_of(double interface_zoom) { return round_half_even(interface_zoom * 10); }

ServerAction server_action(bool switched_on, double server_id, double window_port, double port_in_force) {
  // An id of 0 counts as open.
  const bool open = server_id >= 0;  // below 0: not open
  if (switched_on) {
    if (!open) return ServerAction::Open;
    return window_port == port_in_force ? ServerAction::Keep : ServerAction::Reopen;
  }
  return open ? ServerAction::Close : ServerAction::Nothing;
}

std::string new_salt(const std::function<double(double)>& draw) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string salt;
  salt.reserve(kSaltLength);
  for (int i = 0; i < kSaltLength; ++i) {
    // The clamp matters when draw returns exactly 16, which would index one past the last digit;
    // 11.7 becomes 11, the digit B.
    const double r = std::clamp(std::floor(draw(16)), 0.0, 15.0);
    salt += kDigits[static_cast<std::size_t>(r)];
  }
  return salt;
}

bool ResetCount::press() {
  ++count_click;
  if (count_click < 10) return false;
  count_click = 0;
  return true;
}

}  // namespace ui::settings
