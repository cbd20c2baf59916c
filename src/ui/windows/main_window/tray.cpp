/*
 * Turns the tray's events into hiding, showing or quitting the program. tray_event reads the
 * event's Type and hands it to one helper per choice. Hiding saves each instance's visibility in
 * TrayState and showing restores it, while set_window_visible keeps the state, the toasts and the
 * desktop window in step. Every quit from here goes through tray_quit, which may ask first.
 */
#include "ui/windows/main_window/tray.h"

#include <cmath>

#include "ui/context.h"
#include "platform/desktop.h"
#include "platform/launcher.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/system/open_url.h"
#include "ui/widgets/alert.h"

namespace ui::main_window {

namespace {

using platform::TrayChoice;

void hide_all(TrayServices& s) {
  s.state.prev_visibility.clear();
  s.context.runtime().instances().each<rt::Instance>([&](rt::Instance& instance) {
    s.state.prev_visibility[instance.id()] = instance.visible();
    instance.set_visible(false);
  });
}

// An instance made while the window was hidden has no saved visibility and
// is shown.
void show_all(TrayServices& s) {
  // An instance that was already invisible before the hiding stays invisible, since its saved
  // false is put back.
  s.context.runtime().instances().each<rt::Instance>([&](rt::Instance& instance) {
    auto found = s.state.prev_visibility.find(instance.id());
    instance.set_visible(found == s.state.prev_visibility.end() || found->second);
  });
  s.state.prev_visibility.clear();
}

// window_hide is passed the wanted visibility, 1 to show and 0 to hide, whatever its name
// suggests.
void set_window_visible(TrayServices& s, double visible) {
  s.state.window_visible = visible;
  s.toasts.window_visible = visible != 0;
  s.context.runtime().desktop().window_hide(visible);
}

void minimized_balloon(TrayServices& s) {
  s.context.runtime().desktop().ShowBubbleInfo(kBalloonTitle, s.context.text("generalAlerts", "minimizedToTray"));
}

void bring_to_front(TrayServices& s) {
  platform::Desktop& desktop = s.context.runtime().desktop();
  desktop.window_top(desktop.window_handle());
}

void show_window(TrayServices& s) {
  // show_all must not run while the window is shown: the saved map is empty then, and instances
  // that are invisible on purpose would all appear.
  if (s.state.window_visible == 0) {
    show_all(s);
    set_window_visible(s, 1);
  }
  bring_to_front(s);
}

void toggle(TrayServices& s) {
  if (s.minimize_totray == 0) return;
  const double now = s.state.window_visible != 0 ? 0 : 1;
  set_window_visible(s, now);
  if (now != 0) {
    show_all(s);
  } else {
    hide_all(s);
    minimized_balloon(s);
  }
  bring_to_front(s);
}

// Hidden where no tray holds the icon, the window could not be shown
// again: then the close quits as it does without minimize_totray.
void close(TrayServices& s) {
  if (s.minimize_totray == 0 || !s.context.runtime().desktop().icon_on_desktop()) return tray_quit(s);
  hide_all(s);
  set_window_visible(s, 0);
  minimized_balloon(s);
}

}  // namespace

void tray_quit(TrayServices& s) {
  // With no editor open, or no callback set, the question is skipped. Answering no leaves the
  // program running.
  if (s.deck_editor_open && s.deck_editor_open() &&
      !s.context.dialogs().show_question(s.context.text("generalAlerts", "quitWithoutSaving"), rt::QuestionDefault::No))
    return;
  if (s.shutdown) s.shutdown();
}

void tray_event(TrayServices& s, rt::Handle event_map) {
  const rt::Value type = s.context.runtime().maps().find(event_map, "Type");
  if (!type.is_number()) return;
  const double value = type.real();
  // Checked before the cast, as converting NaN or an out-of-range double to int is undefined. The
  // negated comparison also rejects NaN, and floor rejects fractions such as 3.5. Whole numbers
  // without a case fall through the switch.
  if (!(value >= 0 && value <= 100) || value != std::floor(value)) return;
  switch (static_cast<TrayChoice>(static_cast<int>(value))) {
    case TrayChoice::Toggle: return toggle(s);
    case TrayChoice::Close: return close(s);
    case TrayChoice::Information:
      s.context.dialogs().show_message_async(s.context.text("generalAlerts", "info", s.version),
                                             rt::Side::Program);
      return;
    case TrayChoice::Quit: return tray_quit(s);
    case TrayChoice::CheckUpdates:
      // Toasts are made only while the window is shown, so it is shown before the check starts.
      show_window(s);
      s.check_for_updates();
      return;
    case TrayChoice::Documentation:
      // An empty refusal means the address may be opened; otherwise the choice does nothing.
      if (rt::url_refusal(s.documentation_address).empty()) s.context.launcher().open(s.documentation_address);
      return;
    case TrayChoice::Show: return show_window(s);
  }
}

}  // namespace ui::main_window
