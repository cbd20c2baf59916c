// The end of the main window's pass: the connection status with its two
// banners in the lower left corner, and the bottom bar with the options
// that open the tool windows, the "More" overflow, the pending HTTP
// requests and the version.
#pragma once

#include <array>

#include "ui/windows/main_window/main_window_state.h"

namespace ui {
class Context;
}

namespace ui::main_window {

struct MainWindowState;
class MainWindowServices;

void draw_connection_status(Context& context, MainWindowState& state, MainWindowServices& services);
// Where the bottom bar's icons stand in this frame's window: each option's
// left edge (-1 for the reserved slot and for the options under "More"),
// the first option that did not fit (kBottomEntries when all did) and the
// left edge of "More" after them. The icons' top edge is the window's
// height less kBottomIconRise.
inline constexpr double kBottomIconRise = 29;
struct BottomBarPlaces {
  std::array<double, kBottomEntries> option_x{};
  int first_missing = kBottomEntries;
  double more_x = 0;
};
BottomBarPlaces bottom_bar_places(Context& context, const MainWindowState& state);

void draw_bottom_bar(Context& context, MainWindowState& state, MainWindowServices& services);

}  // namespace ui::main_window
