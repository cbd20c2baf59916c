// The end of the main window's pass: the connection status with its two
// banners in the lower left corner, and the bottom bar with the options
// that open the tool windows, the "More" overflow, the pending HTTP
// requests and the version.
#pragma once

namespace ui {
class Context;
}

namespace ui::main_window {

struct MainWindowState;
class MainWindowServices;

void draw_connection_status(Context& context, MainWindowState& state, MainWindowServices& services);
void draw_bottom_bar(Context& context, MainWindowState& state, MainWindowServices& services);

}  // namespace ui::main_window
