// The main window's share of obj_main, in its least form until the main
// window lands: the size watcher (alarm 0), the deck thumbnails (user event
// 0) and the quit requests of the tray.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui {

struct InterfaceState;

// Alarm 0 of obj_main (every 2 frames): takes the window's logical size
// (client pixels times interface_zoom) into window_width/window_height.
void main_window_size_alarm(rt::Runtime& runtime, InterfaceState& state);

// User event 0 of obj_main: one thumbnail per deck of main_json in
// deck_picture, from thumbnail/<unique_id>.png where that file exists, else
// the placeholder (-1).
void load_deck_thumbnails(rt::Runtime& runtime, InterfaceState& state, rt::Handle main_json);

}  // namespace ui
