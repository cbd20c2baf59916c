#include <algorithm>
#include <cmath>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_state.h"

namespace ui::menus {

namespace {

constexpr double kNarrowestText = 90;
constexpr double kWidestText = 2999;
constexpr double kTextPadding = 28;
constexpr double kNarrowestLayer = 65;
constexpr double kNearestEdge = 40;
constexpr double kEdgeMargin = 10;  // the panel's border

const MenuList kNoEntries;

// The list a scroll step works over: the results while a search shows any.
long long step_length(const MenuState& state) {
  if (!state.search_list.empty()) return static_cast<long long>(state.search_list.size());
  return static_cast<long long>(layer_list(state, state.menu_layer_position).size());
}

bool skipped_at(const MenuState& state, long long position) {
  if (!state.search_list.empty()) return false;  // results are never labels
  return is_label_or_separator(layer_list(state, state.menu_layer_position), position);
}

double height_at(const MenuState& state, long long position) {
  if (!state.search_list.empty()) return kItemRow;
  return row_height(layer_list(state, state.menu_layer_position).entries[static_cast<std::size_t>(position)].kind());
}

bool scrolls_now(MenuState& state) {
  return state.move == 0 && state.layer(state.menu_layer_position).scrollable;
}

}  // namespace

double row_height(RowKind kind) {
  switch (kind) {
    case RowKind::Label: return kLabelRow;
    case RowKind::Separator: return kSeparatorRow;
    default: return kItemRow;
  }
}

MenuState::MenuState() {
  search_box.window_id = kMenuWindowId;
  // The menu's own input flag is never raised: its search box takes no mouse.
  search_box.allow_click = false;
  search_box.text_box.assign(1, std::string());
}

Layer& MenuState::layer(int j) {
  const auto index = static_cast<std::size_t>(std::max(j, 0));
  if (layers.size() <= index) layers.resize(index + 1);
  return layers[index];
}

const MenuList& layer_list(const MenuState& state, int j) {
  const MenuList* list = &state.main_list;
  for (int i = 0; i < j; ++i) {
    const std::size_t e = state.layers[static_cast<std::size_t>(i)].menu_layer;
    if (e >= list->size() || !list->entries[e].sub) return kNoEntries;
    list = list->entries[e].sub.get();
  }
  return *list;
}

void use_font(Context& context, bool label_font) {
  if (const Assets* assets = context.assets(); assets && assets->loaded())
    context.display().set_font(assets->font(label_font ? FontId::label : FontId::normal));
}

void layout_layer(Context& context, MenuState& state) {
  const int k = state.menu_layer_position;
  const double m_x = context.m_x, m_y = context.m_y;
  use_font(context, false);
  rt::Display& display = context.display();
  const MenuList& list = layer_list(state, k);
  Layer& layer = state.layer(k);
  layer.height = kTopSpace;
  layer.width = 0;
  for (const MenuEntry& entry : list.entries) {
    const RowKind kind = entry.kind();
    if (kind == RowKind::Item || kind == RowKind::SubMenu)
      layer.width = std::max(layer.width, std::clamp(display.string_width(entry.text), kNarrowestText, kWidestText));
    layer.height += row_height(kind);
  }
  layer.scrollable = layer.height > kMaxRows;
  if (layer.scrollable) layer.height = kMaxRows + 2 * kItemRow;
  layer.at_max = false;
  const double forced = state.force_size * kItemRow + kTopSpace;
  state.extra_y = layer.height < forced ? forced - layer.height : 0;
  layer.menu_layer = 0;
  layer.position = 0;
  layer.width = std::max(layer.width + kTextPadding, kNarrowestLayer);
  layer.xx = m_x - kLeftOfPointer;
  layer.yy = m_y - kAbovePointer;
  // A nested layer stands with its middle just above the pointer.
  if (k != 0) layer.yy -= std::floor(layer.height / 2);
  layer.xx = std::max(layer.xx, kNearestEdge);
  layer.yy = std::max(layer.yy, kNearestEdge);
  // After the top and left bounds: a window too small pushes the layer off them.
  if (layer.yy + layer.height + state.extra_y > context.window_height - kEdgeMargin)
    layer.yy = context.window_height - layer.height - state.extra_y - kEdgeMargin;
  if (layer.xx + layer.width > context.window_width - kEdgeMargin)
    layer.xx = context.window_width - layer.width - kEdgeMargin;
}

void scroll_up(MenuState& state) {
  if (!scrolls_now(state)) return;
  Layer& layer = state.layer(state.menu_layer_position);
  --layer.position;
  if (skipped_at(state, layer.position)) --layer.position;
  layer.at_max = false;
  if (layer.position <= 0) layer.position = 0;
}

void scroll_down(MenuState& state) {
  if (!scrolls_now(state)) return;
  Layer& layer = state.layer(state.menu_layer_position);
  ++layer.position;
  if (skipped_at(state, layer.position)) ++layer.position;
  layer.at_max = false;
  // Counts the rows from the new position as the drawing fills them.
  const long long length = step_length(state);
  double sum = kTopSpace;
  for (long long p = std::max(layer.position, 0LL); p < length; ++p) {
    sum += height_at(state, p);
    if (sum > kMaxRows) return;
  }
  layer.at_max = true;
  const auto free_rows = static_cast<long long>(std::floor((kMaxRows - sum) / kItemRow));
  if (free_rows >= 1) {
    layer.position -= free_rows;
    if (skipped_at(state, layer.position)) --layer.position;
  }
  if (layer.position < 0) layer.position = 0;
}

void clear_results(MenuState& state) { state.search_list.clear(); }

}  // namespace ui::menus
