// What the sections of the main window's pass share.
#pragma once

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/widgets/click.h"
#include "ui/windows/main_window/main_window_state.h"

namespace ui::main_window {

// The pass reads allow_click anew for every widget: a menu or window opened
// earlier in the pass takes the input at once.
inline Caller main_caller(const MainWindowState& state) { return Caller{0, state.allow_click > 0.5}; }

// The part of the window above the bottom bar, right of `left`: the deck
// grid takes the mouse only there.
inline HitBox above_bottom_bar(const Context& context, double left = -kFarAway) {
  return {{left, kFarAway, Edge::Exclusive, Edge::Exclusive},
          {-kFarAway, context.window_height - 35, Edge::Exclusive, Edge::Exclusive}};
}

// The deck grid's first anchor.
inline double grid_left(const MainWindowState& state) { return 80 + 120 * state.bigger; }

// A font of the assets, where they are loaded.
inline void use_font(const Context& context, FontId font) {
  if (const Assets* assets = context.assets()) context.display().set_font(assets->font(font));
}

}  // namespace ui::main_window
