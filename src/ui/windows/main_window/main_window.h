// The main window of obj_main, drawn and polled in one immediate-mode pass
// each drawn frame: the deck grid with its add tile and the dragged tile,
// the side menu, the connection status, the grid's scroll bar and the
// bottom bar. What it does beyond its own state goes through the services.
//
//   ui::main_window::draw_main_window(context, state, services);  // obj_main's draw
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui {
class AlertState;
class Context;
namespace menus {
struct MenuList;
}
}  // namespace ui

namespace ui::main_window {

struct MainWindowState;

// The two outside pages the status panel's banners open.
enum class LinkPage { Donation, CommunityChat };

// What the main window reaches beyond itself. The program implements it over
// its subsystems; tests record.
class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  virtual rt::Runtime& runtime() = 0;
  // `main_json`, the list of decks, and `disabled_deck_list`.
  virtual rt::Handle main_json() = 0;
  virtual rt::Handle disabled_deck_list() = 0;

  // Changing the deck list: running buttons keep their commands first; the
  // store is written and the decks reinitialised after.
  virtual void keep_commands_of_runs() = 0;
  virtual void save_project() = 0;
  virtual void reinit_decks() = 0;
  // "SIDeckDisableStatus" to the clients that stay informed.
  virtual void deck_disable_status(const std::string& unique_id, bool disabled) = 0;

  // obj_main's menu answer event with show_menu_option set to code.
  virtual void dispatch(double code) = 0;
  // A popup menu at the pointer with obj_main as its opener.
  virtual void show_menu(menus::MenuList list) = 0;
  // The deck editor for the deck with this unique_id; the main window has
  // already given up its input.
  virtual void open_deck_editor(const std::string& unique_id) = 0;
  // The password prompt of a protected deck, which may unlock it.
  virtual void unlock_deck(const std::string& unique_id) = 0;
  virtual void open_page(LinkPage page) = 0;

  // The side menu's section of the pass; nothing where it has none.
  virtual void draw_side_menu() {}

  // The status panel's connections, the pending HTTP requests, the version:
  // read together, as every drawn frame reads them all.
  struct Status {
    // The bridge, Twitch chat, Twitch PubSub, the main OBS.
    std::array<bool, 4> connected{};
    std::size_t pending_http_requests = 0;
    std::string_view version;  // lives as long as the services
  };
  virtual Status status() = 0;
};

// obj_main's draw event: nothing in a frame that is not drawn.
void draw_main_window(Context& context, MainWindowState& state, MainWindowServices& services);

// obj_main's wheel events; while the window takes input.
void scroll_wheel(Context& context, MainWindowState& state, bool up);

// obj_main's global left press, with the double-click alarm's frames left
// (alarm 10): sets LMBDoubleTap. Returns the frames to arm it with.
int left_press_double_tap(Context& context, int alarm_frames_left);

// obj_main's global left release: drops a dragged deck where the last drawn
// pass showed its gap, and ends the drag.
void left_release(MainWindowState& state, MainWindowServices& services);

// Deck tiles in one row of the grid: at least one.
std::int64_t tiles_per_row(double window_width, double bigger);
// `total_height`: rows of the grid that the decks and the add tile fill.
double grid_rows(double window_width, double bigger, std::size_t deck_count);
// Where the pass anchors tile `index` (a deck's, or the add tile after the
// last) while no drop gap is open: the slot spans x - 15 .. x + 175 and
// y .. y + 205.
struct TileAnchor {
  double x = 0, y = 0;
};
TileAnchor tile_anchor(double window_width, double bigger, double position_y, std::size_t index);
// The scroll range R and the rows that fit F for the window's height.
double scroll_range(double total_height, double window_height);
double rows_that_fit(double window_height);

// Alarm 0 of obj_main (every 2 frames): takes the window's logical size
// (client pixels times interface_zoom) into the Context's window_width and
// window_height, lays out every window again (frame::kRefitEvent), switches the
// layout, fills the side labels, clamps the scroll offset; the toasts keep
// their distance from the bottom edge.
void size_alarm(Context& context, MainWindowState& state, AlertState& alerts);

// User event 0 of obj_main: one thumbnail per deck of main_json in
// deck_picture, from thumbnail/<unique_id>.png where that file exists, else
// the placeholder (-1).
void load_deck_thumbnails(rt::Runtime& runtime, MainWindowState& state, rt::Handle main_json);

}  // namespace ui::main_window
