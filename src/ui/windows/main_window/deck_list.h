// The deck list's share of the main window's pass: the rest of each deck
// tile once the walk has placed it, then the end slot, the add tile and the
// dragged copy of a deck.
#pragma once

#include "runtime/value.h"

namespace rt {
class Display;
}
namespace ui {
class Context;
namespace frame {
class PictureInputs;
}
}  // namespace ui

namespace ui::main_window {

struct MainWindowState;
class MainWindowServices;

// A deck tile anchored at (x, y) draws its enable box as a checkbox at
// (x + kEnableBoxX, y + kEnableBoxY).
inline constexpr double kEnableBoxX = -2;
inline constexpr double kEnableBoxY = 180;

// The empty slot of a tile anchored at (x, y).
void draw_slot(rt::Display& display, double x, double y);

// Hover, menu, selection and drag, double click, glow, thumbnail, name, the
// off overlay, the enable box and the lock of the deck at state.count;
// in_hit_box was tested at the anchor before a drop gap moved it. False
// when the pass ends here (the deck's unlock prompt ran).
bool deck_tile(Context& context, MainWindowState& state, MainWindowServices& services, rt::Handle deck, double x,
               double y, bool in_hit_box);

// After the walk, at its last anchor: the end slot, the add tile and the
// dragged tile.
void after_walk(Context& context, MainWindowState& state, MainWindowServices& services, double x, double y);

// What the tiles the pass may draw show: the decks in view (with a row to
// spare on each side, where a drop gap may move them) and the dragged one.
void add_tile_inputs(const Context& context, MainWindowState& state, MainWindowServices& services,
                     frame::PictureInputs& inputs);

}  // namespace ui::main_window
