// The main window's share of obj_main, in its least form until the main
// window lands: the size watcher (alarm 0), the deck thumbnails (user event
// 0) and the quit requests of the tray.
#pragma once

namespace rt {
class Instance;
}
namespace app {
struct Globals;
}

namespace ui {

// Alarm 0 of obj_main: takes the window's logical size (client pixels times
// interface_zoom) into window_width/window_height and sets itself again to
// 2 frames.
void main_window_size_alarm(app::Globals& globals, rt::Instance& obj_main);

// User event 0 of obj_main: one thumbnail per deck of main_json in
// deck_picture, from thumbnail/<unique_id>.png where that file exists, else
// the placeholder (-1).
void load_deck_thumbnails(app::Globals& globals);

}  // namespace ui
