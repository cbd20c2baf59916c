// The tray: obj_main's handler of the tray's System events ({"Type": n}).
// It hides the window to the tray and shows it again, shows the version,
// starts an update check, opens the documentation and quits, asking first
// while a deck is being edited.
//
// Where the desktop has no tray the same events still arrive (the window's
// close button is Type 4) and the hidden/shown state is kept the same way,
// so the program behaves alike on every desktop.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "runtime/value.h"

namespace ui {
class AlertState;
class Context;
}  // namespace ui

namespace ui::main_window {

// The fixed title of the tray's balloons.
inline constexpr const char* kBalloonTitle = "DRUVO Core";

// Whether the window is hidden to the tray, and what every instance's
// visibility was when it was hidden.
struct TrayState {
  double window_visible = 1;
  std::unordered_map<std::int64_t, bool> prev_visibility;
};

struct TrayServices {
  TrayServices(Context& context_, AlertState& toasts_, TrayState& state_)
      : context(context_), toasts(toasts_), state(state_) {}

  // Texts, dialogs, the launcher and the desktop.
  Context& context;
  // The toasts, which are made only while the window is shown.
  AlertState& toasts;
  TrayState& state;
  // settings.ini: the close button and a click on the icon hide to the tray
  // (the close only where a desktop's tray holds the icon).
  double minimize_totray = 0;
  std::string version;
  std::string documentation_address = "https://druvo.app/docs";
  // Whether the deck editor is open; unset: it never is.
  std::function<bool()> deck_editor_open;
  // obj_main's user event 3.
  std::function<void()> shutdown;
  // Sends the update check of start-up.
  std::function<void()> check_for_updates;
};

// The asynchronous System event of the tray. A Type not in the table, or
// none, does nothing.
void tray_event(TrayServices& services, rt::Handle event_map);

// The Quit procedure: asks first while the deck editor is open.
void tray_quit(TrayServices& services);

}  // namespace ui::main_window
