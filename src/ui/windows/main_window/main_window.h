// The main window, in its least form until it is drawn: the size watcher
// (alarm 0 of obj_main) and the deck thumbnails (user event 0).
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui {
class AlertState;
class Context;
}

namespace ui::main_window {

struct MainWindowState;

// Alarm 0 of obj_main (every 2 frames): takes the window's logical size
// (client pixels times interface_zoom) into the Context's window_width and
// window_height; the toasts keep their distance from the bottom edge.
void size_alarm(Context& context, MainWindowState& state, AlertState& alerts);

// User event 0 of obj_main: one thumbnail per deck of main_json in
// deck_picture, from thumbnail/<unique_id>.png where that file exists, else
// the placeholder (-1).
void load_deck_thumbnails(rt::Runtime& runtime, MainWindowState& state, rt::Handle main_json);

}  // namespace ui::main_window
