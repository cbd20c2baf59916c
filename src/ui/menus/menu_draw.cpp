/*
 * Draws an open menu as a stack of layers, from layer 0 to the current one, and finds the entry
 * under the pointer on the way. draw_layers moves a running slide on, keeps the keyboard focus on
 * the menu's own text box, then draws the panel, heading, scroll marks and rows of each layer.
 * Painting and hit testing share one row walk, so an entry can be hit only while its row shows.
 * The result is left in state.clickable.
 */
#include <algorithm>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_state.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"

namespace ui::menus {

namespace {

constexpr Colour kHighlight = Colour::bgr(0x556633);
constexpr Colour kMarkOff = Colour::bgr(0x555555);
constexpr double kSubMenuMark = 22;
constexpr double kOuterLayerDimming = 0.3;

void line(rt::Display& display, double x1, double y, double x2, Colour colour) {
  display.set_colour(colour.runtime());
  display.draw_line(x1, y, x2, y);
}

// A label's text with its two-tone rule beneath, rule_y the dark line.
void draw_label(Context& context, MenuState& state, const Layer& layer, double text_y, double rule_y,
                const std::string& text) {
  rt::Display& display = context.display();
  use_font(context, true);
  // The text starts 14 in and is fitted to the width less 24, so it ends no later than the rule
  // does: in a layer 200 wide it gets 176 and stops by xx + 190.
  paint::drop_shadow_text(context, layer.xx + 14, text_y, state.advances.fit(context, text, layer.width - 24),
                          palette::kLightText);
  line(display, layer.xx + 10, rule_y, layer.xx + layer.width - 10, palette::kDarkLine);
  line(display, layer.xx + 10, rule_y - 1, layer.xx + layer.width - 10, palette::kLightLine);
  // Puts back the font that draw_layers chose, which the rows after this label are fitted and
  // drawn in.
  use_font(context, false);
}

// Both triangles are drawn whatever the position; one turns grey when there is nothing further to
// scroll to on its side.
void draw_scroll_marks(rt::Display& display, const Layer& layer) {
  const double middle = layer.xx + layer.width / 2;
  display.set_colour((layer.position > 0 ? palette::kRowText : kMarkOff).runtime());
  display.draw_triangle(middle, layer.yy + 4, middle - 40, layer.yy + 18, middle + 40, layer.yy + 18, false);
  display.set_colour((layer.at_max ? kMarkOff : palette::kRowText).runtime());
  const double bottom = layer.yy + layer.height;
  display.draw_triangle(middle, bottom - 4, middle - 40, bottom - 18, middle + 40, bottom - 18, false);
}

void highlight(rt::Display& display, const Layer& layer, double top) {
  display.set_colour(kHighlight.runtime());
  display.draw_rectangle(layer.xx, top, layer.xx + layer.width, top + kItemRow, false);
}

// Walks the rows of layer j that show, from its scroll position on, while
// they fit: visit(slot, entry, kind, top).
template <typename Visit>
void walk_rows(const MenuState& state, int j, const MenuList& list, Visit visit) {
  const Layer& layer = state.layers[static_cast<std::size_t>(j)];
  const double rows_top = layer.yy + (layer.scrollable ? kItemRow : 0);
  const auto count = static_cast<long long>(list.size());
  double yyy = kTopSpace;
  // The row pass handles its first entry before it tests the end: an empty
  // list or a position past the end shows no row.
  for (long long slot = layer.position; slot < count; ++slot) {
    const MenuEntry& entry = list.entries[static_cast<std::size_t>(slot)];
    const RowKind kind = entry.kind();
    // A row shows only if its whole height fits, and the walk ends at the first that does not,
    // even if a shorter one follows. yyy leaves out the scroll mark's row, so the limit is the
    // same for scrollable layers.
    if (yyy + row_height(kind) > kMaxRows) break;
    visit(slot, entry, kind, rows_top + yyy);
    yyy += row_height(kind);
  }
}

// Rows of layer j from its scroll position on, while they fit.
void draw_rows(Context& context, MenuState& state, int j, const MenuList& list) {
  rt::Display& display = context.display();
  const int k = state.menu_layer_position;
  const Layer& layer = state.layers[static_cast<std::size_t>(j)];
  // Only the innermost layer is hit tested. In the others -1 matches no slot, so the pointer
  // lights none of their rows.
  const long long under = j == k ? entry_under_pointer(context, state) : -1;
  if (under >= 0) state.clickable = under;
  walk_rows(state, j, list, [&](long long slot, const MenuEntry& entry, RowKind kind, double top) {
    if (kind == RowKind::Item || kind == RowKind::SubMenu) {
      // An outer layer keeps the entry named by its menu_layer lit, except while there are search
      // results.
      if (j < k && static_cast<std::size_t>(slot) == layer.menu_layer) {
        if (state.search_list.empty()) highlight(display, layer, top);
      } else if (slot == under) {
        highlight(display, layer, top);
      }
      // A text longer than the layer's room (the window bounds it) ends in an ellipsis.
      const std::string shown = state.advances.fit(context, entry.text, layer.width - kRowTextPadding);
      if (kind == RowKind::Item) {
        paint::drop_shadow_text(context, layer.xx + 6, top + 1, shown, palette::kRowText);
      } else {
        // The text starts 18 further in than an item's to leave room for the mark, and stays there
        // when the assets are not loaded and no mark is drawn.
        paint::drop_shadow_text(context, layer.xx + 24, top + 1, shown, palette::kRowText);
        if (const Assets* assets = context.assets(); assets && assets->loaded()) {
          display.set_colour(kWhite.runtime());
          display.draw_sprite(assets->sprite(SpriteId::icon), kSubMenuMark, layer.xx - 1, top);
        }
      }
    } else if (kind == RowKind::Label) {
      draw_label(context, state, layer, top - 2, top + 16, entry.text);
    } else {
      line(display, layer.xx + 10, top + 4, layer.xx + layer.width - 10, palette::kDarkLine);
      line(display, layer.xx + 10, top + 3, layer.xx + layer.width - 10, palette::kLightLine);
    }
  });
}

void draw_layer(Context& context, MenuState& state, int j) {
  rt::Display& display = context.display();
  const MenuList& list = layer_list(state, j);
  const Layer& layer = state.layers[static_cast<std::size_t>(j)];
  draw_menu_panel(context, layer.xx, layer.yy, layer.xx + layer.width, layer.yy + layer.height);
  const double rows_top = layer.yy + (layer.scrollable ? kItemRow : 0);
  // A label scrolled out of view stays as the heading of the rows under it.
  if (layer.position > 0 && is_label_or_separator(list, layer.position - 1)) {
    // With position 5 and a label in slot 4, that label is drawn just above the first row. An
    // entry with empty text gives no heading.
    const MenuEntry& above = list.entries[static_cast<std::size_t>(layer.position - 1)];
    if (!above.text.empty()) draw_label(context, state, layer, rows_top - 15, rows_top, above.text);
  }
  if (layer.scrollable) draw_scroll_marks(display, layer);
  draw_rows(context, state, j, list);
  // Laid over the finished layer, so panel and text darken together. The alpha must go back to 1,
  // or the layers drawn next would be translucent too.
  if (j != state.menu_layer_position) {
    display.set_colour(kBlack.runtime());
    display.set_alpha(kOuterLayerDimming);
    display.draw_rectangle(layer.xx, layer.yy, layer.xx + layer.width, layer.yy + layer.height, false);
    display.set_alpha(1);
  }
}

// Moves the layers by one step per call, left when a layer is being opened and right when going
// back, until state.move is used up.
void slide_step(Context& context, MenuState& state) {
  const int k = state.menu_layer_position;
  for (int j = 0; j <= k; ++j) state.layer(j).xx += state.back ? kSlideStep : -kSlideStep;
  state.move -= kSlideStep;
  if (state.move > 0) return;
  // Every layer opened or returned to starts without a search.
  state.set_search_text("");
  clear_results(state);
  state.last_search.clear();
  // A distance that is no multiple of kSlideStep ends below 0, and draw_layers takes only exactly
  // 0 as being at rest.
  state.move = 0;
  if (state.back) {
    state.back = false;
  } else {
    // Going forward, the position rises only now: during the slide the old layer still counts as
    // the innermost, undimmed and hit tested. The new one is laid out once the outer layers have
    // stopped. Going back leaves the position as it is.
    ++state.menu_layer_position;
    layout_layer(context, state);
  }
}

}  // namespace

// Gives the slot in the layer's list, not the row on screen, or -1 when nothing can be picked:
// search results are present, the position names no layer, or the pointer is over a label, a
// separator or no row.
long long entry_under_pointer(const Context& context, const MenuState& state) {
  if (!state.search_list.empty()) return -1;
  const int k = state.menu_layer_position;
  if (k < 0 || static_cast<std::size_t>(k) >= state.layers.size()) return -1;
  const Layer& layer = state.layers[static_cast<std::size_t>(k)];
  long long found = -1;
  walk_rows(state, k, layer_list(state, k), [&](long long slot, const MenuEntry&, RowKind kind, double top) {
    if ((kind == RowKind::Item || kind == RowKind::SubMenu) &&
        pointer_over(context,
                     HitBox::half_open(layer.xx, top + kRowHitDrop, layer.xx + layer.width, top + kRowHitDrop + kItemRow)))
      found = slot;
  });
  return found;
}

void draw_menu_panel(Context& context, double left, double top, double right, double bottom) {
  rt::Display& display = context.display();
  display.set_alpha(1);
  display.set_colour(0x777777);
  // Darkens what lies behind the panel and its margin of 10 instead of covering it. The normal
  // mode must be back before the outline and the fill, which are meant to show in their own
  // colours.
  display.set_blend_mode(rt::BlendMode::Subtractive);
  display.draw_rectangle(left - 10, top - 10, right + 10, bottom + 10, false);
  display.set_blend_mode(rt::BlendMode::Normal);
  display.set_colour(0x888888);
  display.draw_rectangle(left - 10, top - 10, right + 10, bottom + 10, true);
  display.set_colour(0x333333);
  display.draw_rectangle(left, top, right, bottom, false);
  display.draw_rectangle_colour(left + 3, top + 3, right - 3, bottom - 3, 0x444444, 0x333333, 0x252525, 0x333333,
                                false);
}

void draw_layers(Context& context, MenuState& state) {
  if (state.move != 0) slide_step(context, state);
  // Tested again rather than as an else, because slide_step may just have ended the slide; the box
  // then gets the focus in the same frame. While the menu rests, focus that went elsewhere is
  // taken back here, with both cursor values made equal.
  if (state.move == 0) {
    const std::int64_t own = text_box::box_key(kMenuWindowId, 0);
    if (context.text_box_id != own) {
      context.text_box_id = own;
      context.text_cursor[1] = context.text_cursor[0];
    }
  }
  // Cleared on every pass, since draw_rows writes it only when an entry is hit; otherwise the last
  // hit would stay clickable after the pointer left.
  state.clickable = -1;
  use_font(context, false);
  for (int j = 0; j <= state.menu_layer_position; ++j) draw_layer(context, state, j);
}

}  // namespace ui::menus
