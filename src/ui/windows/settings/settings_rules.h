// The settings window's rules apart from its drawing: the ports Save
// accepts, the frame rate and interface size it applies, the keys it
// writes in their order, and what happens to each local server.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/texts/languages.h"
#include "integrations/settings.h"

namespace ui::settings {

// The Twitch window serves its sign-in pages on this port.
inline constexpr double kTwitchPagesPort = 29521;
inline constexpr int kZoomSteps = 15;  // 16 positions: zoom 5 .. 20
inline constexpr int kSaltLength = 40;

// The number a box's digits read as; an empty box reads 0 and leading
// zeros do not count.
double number_from_digits(std::string_view digits);

// Why Save refused, in the order Save tests.
// An empty box reads as port 0, which passes.
enum class PortProblem {
  None,
  TooHigh,      // above 65535
  Same,         // both servers on one port
  TwitchPages,  // 29521
};
struct PortCheck {
  PortProblem problem = PortProblem::None;
  double port = 0;  // the port the message names
};
// The raw TCP server's port (no box edits it) takes part only while that
// server is switched on, so a bad stored port cannot block every Save.
PortCheck check_ports(double app_port, double raw_port, bool raw_on);

// The frame rate a box's text gives: empty reads 10, clamped to 10..1000.
double frame_rate_from_text(std::string_view digits);

// The slider's zoom in tenths for an interface scale, to the nearest whole
// number (a half to the even neighbour).
double zoom_of(double interface_zoom);

// What Save does with one local server.
enum class ServerAction {
  Open,     // switched on, none open: open on the window's port
  Keep,     // switched on and open on that port
  Reopen,   // switched on and open on another port
  Close,    // switched off and open
  Nothing,  // switched off and closed
};
ServerAction server_action(bool switched_on, double server_id, double window_port, double port_in_force);

// The 15 keys Save writes, in their order.
inline const std::array<std::string_view, 15> kWrittenKeys = {
    integrations::settings_table::open_tuvimpanel.key,     integrations::settings_table::open_server.key,
    integrations::settings_table::tuvimpanel_port.key,     integrations::settings_table::server_port.key,
    integrations::settings_table::minimize_totray.key,     integrations::settings_table::interface_zoom.key,
    integrations::settings_table::dev_mode.key,            integrations::settings_table::autoRestart.key,
    core::kLanguageSetting,                                integrations::settings_table::autoCheckUpdates.key,
    integrations::settings_table::autoWrap.key,            integrations::settings_table::enhancedProtection.key,
    integrations::settings_table::tuvimpanel_password.key, integrations::settings_table::tuvimpanel_salt.key,
    integrations::settings_table::fps_speed.key};

// A new salt: 40 upper-case hexadecimal digits, each from draw(16), a real
// in 0 .. 16.
std::string new_salt(const std::function<double(double)>& draw);

// Reset presses: every tenth switches developer mode and starts the count
// again.
struct ResetCount {
  int count_click = 0;
  // Counts one press; true when this press switches developer mode.
  bool press();
};

}  // namespace ui::settings
