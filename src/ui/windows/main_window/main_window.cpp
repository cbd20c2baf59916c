/*
 * Computes where the deck grid's tiles stand and how far it scrolls, and handles obj_main's
 * resize, wheel, press, release and thumbnail events. size_alarm stores the logical window size in
 * the Context, and the scroll limits work from that height. The wheel and the resize both change
 * position_y and then pass it through limit_scroll. A release reads the drag and drop position
 * from the state, reorders main_json and deck_picture together, then saves and reinitialises the
 * decks.
 */
#include "ui/windows/main_window/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "model/decks/deck_share_checks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/frame/window.h"
#include "ui/widgets/alert.h"
#include "ui/windows/main_window/main_window_state.h"

namespace ui::main_window {

namespace {

// Keys in section "sideMenu", slot by slot.
constexpr const char* kSideLabels[kSideEntries] = {"editDeck", "addNewDeck", "deleteDeck", "moveLeft",
                                                   "moveRight", "copyDeck",  "pasteDeck",  "tuvimPanel",
                                                   "bridge",   "duplicate", "backup",     "about"};

constexpr double kWheelStep = 50;
constexpr int kDoubleTapFrames = 30;

// Truncated toward zero, held within the 64-bit range; not a number is 0.
std::int64_t whole(double value) {
  // std::clamp lets NaN through, and converting that to an integer is undefined; the bounds lie
  // just inside the 64-bit limits for the same reason.
  if (std::isnan(value)) return 0;
  return static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

// Each call checks only the bound its move can cross: zero when scrolling up, the range when
// scrolling down or resizing. The last test must stay last, because the range is negative when the
// rows fit easily: one row in a height of 700 gives -420, which it sets back to 0.
void limit_scroll(MainWindowState& state, double window_height, bool keep_above_zero) {
  const double range = scroll_range(state.total_height, window_height);
  if (keep_above_zero && state.position_y < 0) state.position_y = 0;
  if (!keep_above_zero && state.position_y > range) state.position_y = range;
  if (state.total_height <= rows_that_fit(window_height)) state.position_y = 0;
}

// FNV-1a: tells a rewritten thumbnail from the one loaded.
std::uint64_t bytes_hash(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

}  // namespace

// The division is on whole numbers: a width of 1280 with bigger = 1 leaves 880, and 880 / 200 + 1
// gives 5 columns.
std::int64_t tiles_per_row(double window_width, double bigger) {
  const std::int64_t columns = whole(window_width - (80 + 120 * bigger) - 200) / 200 + 1;
  // Narrower than one tile or zoomed far out: one column, never a division by zero.
  return columns < 1 ? 1 : columns;
}

// The added row makes room for the add tile: at 5 per row, 4 decks give 1 row with the add tile in
// its last slot, and 5 decks give 2.
double grid_rows(double window_width, double bigger, std::size_t deck_count) {
  return static_cast<double>(static_cast<std::int64_t>(deck_count) / tiles_per_row(window_width, bigger) + 1);
}

// With 5 per row, bigger = 1 and position_y = 50, index 7 is column 2 of row 1, so x = 200 + 400 =
// 600 and y = 20 - 50 + 220 = 190.
TileAnchor tile_anchor(double window_width, double bigger, double position_y, std::size_t index) {
  const auto per_row = static_cast<std::size_t>(tiles_per_row(window_width, bigger));
  return {80 + 120 * bigger + 200 * static_cast<double>(index % per_row),
          20 - position_y + 220 * static_cast<double>(index / per_row)};
}

// Three rows in a height of 700 give 660 - 700 + 60 = 20. The result can be negative; limit_scroll
// deals with that.
double scroll_range(double total_height, double window_height) { return total_height * 220 - window_height + 60; }

double rows_that_fit(double window_height) { return static_cast<double>(whole(window_height - 55) / 220); }

void size_alarm(Context& context, MainWindowState& state, AlertState& alerts) {
  rt::Display& display = context.display();
  const int width = display.window_width();
  const int height = display.window_height();
  const double zoom = context.interface_zoom;
  const double logical_width = std::nearbyint(width * zoom);
  const double logical_height = std::nearbyint(height * zoom);
  // The stored size is the rounded one, so the rounded values are compared; everything below runs
  // only when the size has changed.
  if (logical_width == context.window_width && logical_height == context.window_height) return;
  // Minimised: the last size stands.
  if (width <= 0 || height <= 0) return;
  context.window_width = logical_width;
  context.window_height = logical_height;
  // A surface keeps the size it was created with, so an existing one is replaced; none is created
  // where there was none.
  if (display.surface_exists(context.text_surface)) {
    display.surface_free(context.text_surface);
    context.text_surface = display.surface_create(static_cast<int>(logical_width), static_cast<int>(logical_height));
  }
  context.runtime().instances().user_event_all(frame::kRefitEvent);
  // A logical width of 820 still gets the narrow layout, with empty side labels; 821 gets the wide
  // one, whose grid starts 120 further right.
  state.bigger = logical_width > 820 ? 1 : 0;
  for (int i = 0; i < kSideEntries; ++i)
    state.but_array[i] = state.bigger > 0 ? context.text("sideMenu", kSideLabels[i]) : "";
  // A taller window shortens the range, so the old offset may now lie past its end.
  limit_scroll(state, logical_height, false);
  alerts.window_resized(logical_height);
}

void scroll_wheel(Context& context, MainWindowState& state, bool up) {
  if (state.allow_click <= 0.5) return;
  state.position_y += up ? -kWheelStep : kWheelStep;
  limit_scroll(state, context.window_height, up);
}

// A press while the alarm is still running counts as a double tap. Each press arms the full 30
// frames again, so a third quick press counts too.
int left_press_double_tap(Context& context, int alarm_frames_left) {
  if (alarm_frames_left > 0) context.LMBDoubleTap = true;
  return kDoubleTapFrames;
}

void left_release(MainWindowState& state, MainWindowServices& services) {
  const double selected = state.selected_deck;
  double drop_at = state.drop_at;
  // In both fields -1 means none: without a drag or an open gap the list stays as it is.
  if (state.drag_x != -1 && drop_at != -1) {
    rt::ListStore& lists = services.runtime().lists();
    const rt::Handle decks = services.main_json();
    const std::int64_t count = lists.exists(decks) ? static_cast<std::int64_t>(lists.size(decks)) : 0;
    const std::int64_t from = whole(selected);
    if (from >= 0 && from < count && lists.is_map(decks, from)) {
      // drop_at counts places with the dragged deck still in the list, and taking it out moves
      // later places down by one. Dragging deck 1 to gap 4 therefore inserts at 3, and gap 2
      // becomes 1, its own place, so nothing is saved.
      if (drop_at > selected) drop_at -= 1;
      const std::int64_t to = whole(drop_at);
      if (to >= 0 && to < count && to != from) {
        // Must come before the list changes, as running buttons keep their commands at this point.
        services.keep_commands_of_runs();
        const rt::Handle deck = lists.take(decks, from);
        lists.insert(decks, to, deck);
        lists.mark_map(decks, to);
        // The picture moves by the same two indexes, so the tile keeps its thumbnail.
        if (lists.exists(state.deck_picture) && static_cast<std::int64_t>(lists.size(state.deck_picture)) > from) {
          const rt::Value picture = lists.get(state.deck_picture, from);
          lists.remove(state.deck_picture, from);
          lists.insert(state.deck_picture, to, picture);
        }
        state.selected_deck = static_cast<double>(to);
        services.save_project();
        services.reinit_decks();
      }
    }
  }
  // Reached on each path, so a drop that was refused also ends the drag.
  state.drag_x = -1;
  state.drag_y = -1;
}

// Sprites are cached by deck id in state.thumbnails. Entries still in use move to kept, which
// replaces the cache at the end; whatever stays behind in the old one is freed.
void load_deck_thumbnails(rt::Runtime& runtime, MainWindowState& state, rt::Handle main_json) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  rt::Display& display = runtime.display();
  rt::Files& files = runtime.files();
  if (!lists.exists(state.deck_picture)) state.deck_picture = lists.create();
  // Drops only the handles; the cache still holds the sprites, so unchanged ones can be used
  // again.
  lists.clear(state.deck_picture);
  std::unordered_map<std::string, MainWindowState::Thumbnail> kept;
  const std::size_t count = lists.exists(main_json) ? lists.size(main_json) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    rt::Handle sprite = -1;
    if (lists.is_map(main_json, i)) {
      const rt::Handle deck = lists.get(main_json, i).handle();
      // An id from the file names a thumbnail only when it is a plain name.
      const std::string id = maps.find(deck, "unique_id").to_text();
      const std::string path = files.program_directory() + "thumbnail/" + id + ".png";
      std::optional<std::string> bytes;
      // An id already in kept is not read from disk a second time.
      if (model::is_safe_unique_id(id) && !kept.contains(id) && files.file_exists(path)) bytes = files.read_file(path);
      if (const auto done = kept.find(id); done != kept.end()) {
        sprite = done->second.sprite;  // a second deck with the same id
      } else if (bytes) {
        const std::uint64_t hash = bytes_hash(*bytes);
        const auto old = state.thumbnails.find(id);
        if (old != state.thumbnails.end() && old->second.bytes_hash == hash && display.sprite_exists(old->second.sprite)) {
          sprite = old->second.sprite;
          // Taken out of the old cache so that the clean-up loop below does not delete a sprite
          // that is still shown.
          state.thumbnails.erase(old);
        } else {
          sprite = display.sprite_add(path, 1, 0, 0);
        }
        // A failed load is not cached, so the next call tries the file again.
        if (sprite >= 0) kept[id] = {sprite, hash};
      }
    }
    // Each entry of main_json gets a picture, even one that is not a map, so that an index means
    // the same deck in both lists.
    lists.add(state.deck_picture, sprite < 0 ? -1 : sprite);
  }
  // What no deck shows any more, or was loaded anew.
  for (const auto& [id, thumbnail] : state.thumbnails)
    if (thumbnail.sprite >= 0 && display.sprite_exists(thumbnail.sprite)) display.sprite_delete(thumbnail.sprite);
  state.thumbnails = std::move(kept);
}

}  // namespace ui::main_window
