/*
 * Searches a popup menu's entries and shows the matches in a panel over the innermost layer.
 * draw_search drives it from the draw event: it draws the box, runs the search again when the text
 * differs from last_search, then draws the results. The search covers the innermost layer's list
 * and the lists nested in it. Drawing and pointer test both take their width from results_width,
 * so they agree on the panel. Results point into the menu's tree and must be cleared before that
 * tree is freed.
 */
#include <algorithm>
#include <cctype>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_state.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"
#include "ui/widgets/placed_fields.h"

namespace ui::menus {

namespace {

constexpr Colour kResultHighlight = Colour::bgr(0x556633);
constexpr double kResultMark = 20;
// Added to a sub-menu result's measured width and taken off again when its text is cut, to leave
// room for the mark before it.
constexpr double kSubMenuIndent = 22;
constexpr double kClimb = 15;
// The layout places no layer above this; a climbing results panel stops there too.
constexpr double kHighestLayer = 40;

// The placeholder starts 4 px into the search box (20 px wider than the
// layer) and stops 4 px before its end.
constexpr double kPlaceholderRoom = 12;

// The results panel's text width: the widest result, but never past the
// window's right edge.
double results_width(const Context& context, const MenuState& state) {
  if (state.layers.empty()) return state.max_length;
  const std::size_t k = std::min(static_cast<std::size_t>(std::max(state.menu_layer_position, 0)), state.layers.size() - 1);
  const Layer& layer = state.layers[k];
  // With the layer at 500 in a window 800 wide the text gets at most 270; the panel's content then
  // ends at 500 + 270 + 20 = 790, which leaves 10 px for its border.
  return std::max(0.0, std::min(state.max_length, context.window_width - layer.xx - 30));
}

std::string lower(std::string text) {
  // The character goes through unsigned char because std::tolower is undefined for negative
  // values, which bytes outside ASCII can have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether text, lower-cased, holds needle (lower case already); no copy made.
bool holds(const std::string& text, const std::string& needle) {
  const auto lower_equal = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(), lower_equal) != text.end();
}

// The comparison is exact, case included, so "Copy" and "copy" are listed as two results. The list
// is short enough to scan for every match.
bool listed(const MenuState& state, const std::string& text) {
  return std::any_of(state.search_list.begin(), state.search_list.end(),
                     [&](const SearchResult& result) { return result.entry->text == text; });
}

bool full(const MenuState& state) { return state.search_list.size() >= kMaxResults; }

void run_search(Context& context, MenuState& state) {
  // Recorded even if nothing matches, so a search without results does not run again on each drawn
  // frame.
  state.last_search = state.search_text();
  clear_results(state);
  state.max_length = 0;
  scr_search_showmenu(context, state, layer_list(state, state.menu_layer_position), lower(state.search_text()),
                      true);
}

void draw_results(Context& context, MenuState& state, int c) {
  rt::Display& display = context.display();
  Layer& layer = state.layer(c);
  const auto n = static_cast<double>(state.search_list.size());
  // Keeps the results inside the window, a step a drawn frame, but never
  // above where the layout would place a layer.
  if (layer.yy + kItemRow * n > context.window_height && layer.yy > kHighestLayer)
    layer.yy = std::max(layer.yy - kClimb, kHighestLayer);
  // Read after the climb above, so that the panel and the pointer test below use the same place.
  // The climb moves the layer itself: 20 results at 300 in a window 600 high rise over 8 drawn
  // frames to 180, where 180 + 420 just fits.
  const double x = layer.xx, y = layer.yy, r = results_width(context, state);
  const long long under = result_under_pointer(context, state);
  display.set_colour(kBlack.runtime());
  // Dims the layer behind the results; full alpha must be back before the panel is drawn.
  display.set_alpha(0.5);
  display.draw_rectangle(x, y, x + layer.width, y + layer.height, false);
  display.set_alpha(1);
  draw_menu_panel(context, x + 10, y - 7, x + r + 20, y - 5 + kItemRow * n);
  const Assets* assets = context.assets();
  for (std::size_t i = 0; i < state.search_list.size(); ++i) {
    const double row = static_cast<double>(i);
    const double top = y - 7 + kItemRow * row;
    if (static_cast<long long>(i) == under) {
      display.set_colour(kResultHighlight.runtime());
      display.draw_rectangle(x + 10, top, x + r + 20, top + kItemRow, false);
      state.clickable = static_cast<long long>(i);
    }
    display.set_colour(palette::kRowText.runtime());
    const MenuEntry& entry = *state.search_list[i].entry;
    if (entry.sub) {
      paint::drop_shadow_text(context, x + 34, top + 1, state.advances.fit(context, entry.text, r - kSubMenuIndent),
                              palette::kRowText);
      if (assets && assets->loaded()) {
        display.set_colour(kWhite.runtime());
        display.draw_sprite(assets->sprite(SpriteId::icon), kResultMark, x + 12, top);
        display.set_colour(palette::kRowText.runtime());
      }
    } else {
      paint::drop_shadow_text(context, x + 16, top + 1, state.advances.fit(context, entry.text, r), palette::kRowText);
    }
  }
}

}  // namespace

long long result_under_pointer(const Context& context, const MenuState& state) {
  const int k = state.menu_layer_position;
  // The state is const here, so a missing layer cannot be made as layer() would; it counts as no
  // result.
  if (k < 0 || static_cast<std::size_t>(k) >= state.layers.size()) return -1;
  const Layer& layer = state.layers[static_cast<std::size_t>(k)];
  const double x = layer.xx, y = layer.yy, r = results_width(context, state);
  long long found = -1;
  for (std::size_t i = 0; i < state.search_list.size(); ++i) {
    // For a layer at 100, the third result is drawn from 135 to 156.
    const double row = static_cast<double>(i);
    // The tested band lies 2 px below the drawn one.
    if (pointer_over(context, HitBox::open(x + 10, y - 5 + kItemRow * row, x + r + 20, y + 16 + kItemRow * row)))
      found = static_cast<long long>(i);
  }
  return found;
}

void scr_search_showmenu(Context& context, MenuState& state, const MenuList& source, const std::string& text,
                         bool with_sub_menus) {
  // Depth first: a sub-menu item is tested before its contents, and of entries with equal texts
  // the first one met stays.
  for (const MenuEntry& entry : source.entries) {
    const RowKind kind = entry.kind();
    if (kind == RowKind::SubMenu) {
      if (with_sub_menus && holds(entry.text, text) && !listed(state, entry.text)) {
        state.max_length = std::max(
            state.max_length, state.advances.bounded_width(context, entry.text, widest_layer_text(context)) + kSubMenuIndent);
        state.search_list.push_back({&entry});
        if (full(state)) return;
      }
      // Sub-menu items deeper down are not listed, since left_press looks for a chosen sub-menu
      // only in the innermost layer's own list. Their contents are still searched.
      scr_search_showmenu(context, state, *entry.sub, text, false);
    } else if (kind == RowKind::Item && holds(entry.text, text) && !listed(state, entry.text)) {
      state.max_length =
          std::max(state.max_length, state.advances.bounded_width(context, entry.text, widest_layer_text(context)));
      state.search_list.push_back({&entry});
    }
    // Also ends the outer loops once a nested call has filled the list.
    if (full(state)) return;
  }
}

void draw_search(Context& context, MenuState& state) {
  const int k = state.menu_layer_position;
  const Layer& layer = state.layer(k);
  if (!state.keyboard_type) {
    // Above the layer, a little wider than it.
    const PlacedField search_field{.x = -10, .y = -38, .width = layer.width + 20};
    text_box::scr_text_box(context, state.search_box,
                           placed_box(search_field, 0, layer.xx, layer.yy, {.height = 24, .style = 2}));
  }
  // Run when the text changes, not on each frame, because the search walks the whole subtree and
  // measures its matches.
  if (!state.search_text().empty() && state.search_text() != state.last_search) {
    use_font(context, false);  // widths are those of the rows
    run_search(context, state);
  }
  if (state.search_text().empty()) {
    use_font(context, true);
    // Fitted to the search box, which a narrow menu makes narrower than the text.
    paint::drop_shadow_text(context, layer.xx - 6, layer.yy - 34,
                            state.advances.fit(context, context.text("generalAlerts", "typeToSearch"), layer.width + kPlaceholderRoom),
                            palette::kDimText);
    use_font(context, false);
    // Happens once after the text is emptied. Resetting last_search lets the same word be searched
    // again later.
    if (!state.last_search.empty()) {
      clear_results(state);
      state.last_search.clear();
    }
  }
  // Drawn last, so the panel lies over what was drawn before it.
  if (!state.search_list.empty()) draw_results(context, state, k);
}

}  // namespace ui::menus
