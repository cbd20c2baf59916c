// Which layout the main window shows in a picture of it, read from where
// the side bar's light edge line stands: 0 narrow, 1 wide, -1 neither (the
// decks are not shown yet).
#pragma once

#include <cstddef>

#include "runtime/graphics/image.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/side_menu.h"

namespace ui_test::x11 {

inline double main_window_layout(const rt::Image& image) {
  double found = -1;
  for (const double wide : {0.0, 1.0}) {
    ui::main_window::MainWindowState state;
    state.bigger = wide;
    const int x = static_cast<int>(ui::main_window::side_menu_edge(state));
    const std::size_t at = static_cast<std::size_t>(image.height / 2) * static_cast<std::size_t>(image.width) +
                           static_cast<std::size_t>(x);
    if (x < image.width && image.pixels[at] == rt::pack_rgba(0xAA, 0xAA, 0xAA, 255)) found = wide;
  }
  return found;
}

}  // namespace ui_test::x11
