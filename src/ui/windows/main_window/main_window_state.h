// The main window's own state: the selected deck, dragging a deck, the
// bottom bar, whether it takes clicks, the deck grid and its thumbnails.
// The program owns one; tests build a fresh one.
#pragma once

#include <array>
#include <string>

#include "runtime/value.h"
#include "ui/windows/main_window/main_window_keys.h"
#include "ui/windows/main_window/tray.h"

namespace core {
struct CoreState;
}

namespace ui::main_window {

inline constexpr int kBottomEntries = 7;

struct MainWindowState {
  // Position of the selected deck in main_json, or -1.
  double selected_deck = -1;
  double previously_selected_deck = -1;
  // 0 while a window in front (the patch notes) holds the clicks.
  double allow_click = 1;
  std::string paste_deck_string;
  // The deck being dragged and where it would land, or -1.
  double drag_x = -1, drag_y = -1, drop_at = -1;
  std::array<std::string, 9> but_array{};
  // The bottom bar: labels in the loaded language (see open) and icons.
  std::array<std::string, kBottomEntries> bottom_option{};
  std::array<int, kBottomEntries> bottom_icon{29, 33, 15, 28, 39, 34, 27};

  // 1 when the window is wide enough for the wider side menu.
  double bigger = 0;
  // Rows of the deck grid.
  double total_height = 1;
  double position_y = 0;
  // List of thumbnails in deck order.
  rt::Handle deck_picture = rt::kNoHandle;

  // Takes the bottom bar's labels from the loaded texts.
  void open(core::CoreState& core);

  // ---- The tray and the keys ----
  TrayState tray;
  VariableViewerStandIn variable_viewer;
};

}  // namespace ui::main_window
