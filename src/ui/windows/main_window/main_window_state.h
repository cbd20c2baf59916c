// The main window's own state: the selected deck, dragging a deck, the
// bottom bar, whether it takes clicks, the deck grid and its thumbnails.
// The program owns one; tests build a fresh one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/value.h"
#include "ui/frame/picture.h"
#include "ui/windows/main_window/main_window_keys.h"
#include "ui/windows/main_window/tray.h"

namespace ui {
class Context;
}

namespace ui::main_window {

inline constexpr int kBottomEntries = 7;
inline constexpr int kSideEntries = 12;

struct MainWindowState {
  // Position of the selected deck in main_json, or -1.
  double selected_deck = -1;
  // selected_deck as the current drawn pass found it: a second press on the
  // same tile is a double click.
  double previously_selected_deck = -1;
  // 0 while a menu or a window in front holds the clicks.
  double allow_click = 1;
  std::string paste_deck_string;
  // The press point's offset from the dragged tile, or -1 when no deck is
  // dragged; where it would land if released now, or -1.
  double drag_x = -1, drag_y = -1, drop_at = -1;
  // The side menu's labels: filled in the wide layout, empty otherwise.
  std::array<std::string, kSideEntries> but_array{};
  // The bottom bar: labels in the loaded language (see open) and icons.
  std::array<std::string, kBottomEntries> bottom_option{};
  std::array<int, kBottomEntries> bottom_icon{29, 33, 15, 28, 39, 34, 27};

  // 1 when the window is wide enough for the wider side menu.
  double bigger = 0;
  // Rows of the deck grid.
  double total_height = 1;
  double position_y = 0;
  // 15 while the grid's scroll bar shows: the bottom bar's texts move left.
  double textOffset = 0;
  // Set by each drawn pass: the tile being drawn (after the walk, the
  // number of decks), and the row's widening once a drop gap opened.
  double count = 0;
  double extra = 0;
  // List of thumbnails in deck order; -1 for the placeholder.
  rt::Handle deck_picture = rt::kNoHandle;
  // The loaded thumbnails by unique_id with a hash of their file's bytes: a
  // reload decodes only the files that changed.
  struct Thumbnail {
    rt::Handle sprite = -1;
    std::uint64_t bytes_hash = 0;
  };
  std::unordered_map<std::string, Thumbnail> thumbnails;
  // Each tile's deck map and its revision as the tiles' inputs last read
  // them, with the map store's count of changes then: while no map has
  // changed since, a deck at the same handle is as it was, and the frame
  // reads its revision from here rather than from the map.
  struct TileRevisions {
    std::uint64_t changes = 0;
    std::vector<std::pair<rt::Handle, std::uint64_t>> by_tile;
  } tile_revisions;
  // The last drawn pass, shown again while nothing it shows changed.
  frame::Picture picture;

  // Takes the bottom bar's labels from the loaded texts.
  void open(const Context& context);

  // ---- The tray ----
  TrayState tray;
};

}  // namespace ui::main_window
