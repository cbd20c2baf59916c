/*
 * Draws the deck grid with the parts around it and takes the grid's mouse input in the same pass.
 * draw_main_window collects what the pass reads and hands it to state.picture with the pass as a
 * callback. build_main_window resets the pass's fields in the shared state, walks the tiles, then
 * draws the side menu, status, scroll bar and bottom bar. The tile position travels by reference
 * through the walk into after_walk.
 */
#include <string>

#include "core/core_state.h"
#include "runtime/containers/lists.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/frame/picture.h"
#include "ui/paint/colour.h"
#include "ui/widgets/scroll_bar.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/main_window/bottom_bar.h"
#include "ui/windows/main_window/deck_list.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_draw.h"

namespace ui::main_window {

namespace {

constexpr Colour kBackground = Colour::rgb(0x342834);
constexpr Colour kDropGap = Colour::rgb(0x131313);

// The tiles in rows; false when a tile ended the pass.
bool walk_tiles(Context& context, MainWindowState& state, MainWindowServices& services, double& tile_x,
                double& tile_y) {
  rt::Display& display = context.display();
  rt::ListStore& lists = services.runtime().lists();
  const rt::Handle decks = services.main_json();
  const std::size_t count = lists.exists(decks) ? lists.size(decks) : 0;
  const double width = context.window_width;
  const double height = context.window_height;
  const double left = grid_left(state);
  for (std::size_t i = 0; i < count; ++i) {
    state.count = static_cast<double>(i);
    const double index = static_cast<double>(i);
    // Rows are 220 apart, so a tile at -220 or less lies wholly above the window. It is neither
    // drawn nor hit, but still takes its place below, which keeps later tiles in position.
    if (tile_y > -220 && tile_y < height) {
      draw_slot(display, tile_x, tile_y);
      // The far edges count, the near ones do not.
      const HitBox tile{{tile_x - 20, tile_x + 180, Edge::Exclusive, Edge::Inclusive},
                        {tile_y, tile_y + 205, Edge::Exclusive, Edge::Inclusive}};
      const bool in_hit_box =
          hovers(context, main_caller(state), tile) && pointer_over(context, above_bottom_bar(context));
      // No gap opens before the dragged deck or the one after it, as a drop there would keep the
      // order: with deck 2 dragged, tiles 2 and 3 open none.
      if (in_hit_box && state.drag_x != -1 && state.selected_deck != index && state.selected_deck != index - 1) {
        state.drop_at = index;
        display.set_colour(kDropGap.runtime());
        display.draw_rectangle(tile_x - 15, tile_y, tile_x + 23, tile_y + 204, false);
        tile_x += 40;
        state.extra = 40;
        draw_slot(display, tile_x, tile_y);
      }
      if (lists.is_map(decks, static_cast<std::ptrdiff_t>(i)) &&
          !deck_tile(context, state, services, lists.get(decks, static_cast<std::ptrdiff_t>(i)).handle(), tile_x,
                     tile_y, in_hit_box))
        return false;
    }
    tile_x += 200;
    // With a width of 1280 and bigger 0, tiles start at 80 and the sixth, at 1080, still fits;
    // 1280 then wraps. A gap shifts the rest of its row by 40 and lifts the limit to 1120, so the
    // row keeps six tiles.
    if (tile_x > width - 200 + state.extra) {
      tile_y += 220;
      tile_x = left;
      // Only the gap's own row is widened: a wider limit on the rows after
      // it would take a tile more than fits the window.
      state.extra = 0;
    }
  }
  state.count = static_cast<double>(count);
  return true;
}

void draw_grid_scroll_bar(Context& context, MainWindowState& state) {
  const double width = context.window_width;
  const double height = context.window_height;
  if (state.total_height > rows_that_fit(height)) {
    const double range = scroll_range(state.total_height, height);
    // The result is scaled by the range: 0.5 of 400 stores 200 pixels. This pass has already
    // placed its tiles, so the new position moves them in the next drawn one.
    state.position_y = scr_scroll_bar(context, main_caller(state), widget_ids::kDeckListScrollBar, width - 15, 0, 15,
                                      height - 36, range, height - 40, state.position_y, true) *
                       range;
    state.textOffset = 15;
  } else {
    state.textOffset = 0;
  }
}

// Everything the pass reads besides the interface state every window shares.
frame::PictureInputs picture_inputs(const Context& context, MainWindowState& state, MainWindowServices& services) {
  // A value the pass draws but that is not added here could change without the picture being built
  // again.
  frame::PictureInputs in(state.picture);
  in.add(state.selected_deck, state.previously_selected_deck, state.allow_click, state.drag_x, state.drag_y,
         state.drop_at, state.bigger, state.total_height, state.position_y, state.textOffset, state.count, state.extra,
         state.deck_picture);
  in.add(state.but_array).add(state.bottom_option);
  in.add(state.bottom_icon);
  rt::Runtime& runtime = services.runtime();
  const MainWindowServices::Status status = services.status();
  in.add(static_cast<int>(runtime.instances().fps()), status.connected[0], status.connected[1], status.connected[2],
         status.connected[3], status.pending_http_requests);
  in.add(status.version);
  add_tile_inputs(context, state, services, in);
  return in;
}

void build_main_window(Context& context, MainWindowState& state, MainWindowServices& services) {
  rt::Display& display = context.display();
  const double width = context.window_width;
  // Taken before the press below clears selected_deck; afterwards it would read -1 and a second
  // press on a tile would look like a first.
  state.previously_selected_deck = state.selected_deck;
  display.clear(kBackground.runtime());
  // The frame rate in the top right corner; it changes about once a second
  // at most, and then only its own few pixels are drawn again.
  display.set_colour(kWhite.runtime());
  display.draw_text(width - 40, 0, std::to_string(static_cast<int>(services.runtime().instances().fps())));
  double tile_x = grid_left(state);
  // At position 0 the first row starts at 20; at 220 it starts at -200 and the second row stands
  // at 20.
  double tile_y = 20 - state.position_y;
  state.count = 0;
  state.drop_at = -1;
  state.extra = 0;
  if (left_pressed(context) && hovers(context, main_caller(state), above_bottom_bar(context, 34 + 130 * state.bigger)))
    state.selected_deck = -1;
  if (!walk_tiles(context, state, services, tile_x, tile_y)) return;
  after_walk(context, state, services, tile_x, tile_y);
  services.draw_side_menu();
  draw_connection_status(context, state, services);
  // Comes before the bottom bar because it sets textOffset, which moves the bar's texts.
  draw_grid_scroll_bar(context, state);
  draw_bottom_bar(context, state, services);
}

}  // namespace

void draw_main_window(Context& context, MainWindowState& state, MainWindowServices& services) {
  if (!context.update_visual) return;
  state.picture.draw(context, picture_inputs(context, state, services),
                     [&] { build_main_window(context, state, services); }, state.allow_click != 0);
}

}  // namespace ui::main_window
