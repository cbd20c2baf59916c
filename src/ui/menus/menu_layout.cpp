/*
 * Sizes and places the innermost open layer of a popup menu, steps its scroll position, and
 * measures and cuts the texts of its rows. layout_layer finds the layer's list by following the
 * entry each outer layer has opened, derives width, height and scrollability from the entries,
 * then fits the rectangle into the window. The scroll steps read the scrollable flag the layout
 * leaves in the Layer, so a layer must be laid out before it can scroll. CharAdvances caches
 * widths for the font the display has set, so callers select the font before they measure.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// layer_list returns a reference, so its empty answer needs an object that outlives the call.
const MenuList kNoEntries;

// Lists up to this long are measured entry by entry by the font.
constexpr std::size_t kExactlyMeasured = 64;

// The list a scroll step works over: the results while a search shows any.
long long step_length(const MenuState& state) {
  if (!state.search_list.empty()) return static_cast<long long>(state.search_list.size());
  return static_cast<long long>(layer_list(state, state.menu_layer_position).size());
}

// A position outside the list counts as not skipped, so the scroll steps may ask about -1 or one
// past the end.
bool skipped_at(const MenuState& state, long long position) {
  if (!state.search_list.empty()) return false;  // results are never labels
  return is_label_or_separator(layer_list(state, state.menu_layer_position), position);
}

// The position is not checked against the list: callers keep it from 0 to step_length - 1.
double height_at(const MenuState& state, long long position) {
  if (!state.search_list.empty()) return kItemRow;
  return row_height(layer_list(state, state.menu_layer_position).entries[static_cast<std::size_t>(position)].kind());
}

// Steps are refused while a slide between layers is still running.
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
  // search_text() reads element 0 unchecked, so the box must hold one string from the start.
  search_box.text_box.assign(1, std::string());
}

// A first request for a deeper layer may reallocate the vector and leave references to other
// layers dangling; asking for an outer or existing layer does not. A negative j gives layer 0.
Layer& MenuState::layer(int j) {
  const auto index = static_cast<std::size_t>(std::max(j, 0));
  if (layers.size() <= index) layers.resize(index + 1);
  return layers[index];
}

// Layer 2, for example, shows the sub-list of entry layers[1].menu_layer within the sub-list of
// entry layers[0].menu_layer. Layers 0 to j - 1 must exist already, and their menu_layer must be
// set before the position moves deeper.
const MenuList& layer_list(const MenuState& state, int j) {
  const MenuList* list = &state.main_list;
  for (int i = 0; i < j; ++i) {
    const std::size_t e = state.layers[static_cast<std::size_t>(i)].menu_layer;
    if (e >= list->size() || !list->entries[e].sub) return kNoEntries;
    list = list->entries[e].sub.get();
  }
  return *list;
}

// In a window 800 wide this gives 722: with the padding the layer is 750 wide, and from its
// leftmost place at 40 it ends at 790, the edge margin away from the window's edge.
double widest_layer_text(const Context& context) {
  return context.window_width - kNearestEdge - kEdgeMargin - kTextPadding;
}

double CharAdvances::of(Context& context, std::string_view character) {
  rt::Display& display = context.display();
  // Cached widths hold for one font only, so a change of font drops them all.
  if (display.font() != font_) {
    font_ = display.font();
    std::fill(ascii_.begin(), ascii_.end(), -1);
    others_.clear();
  }
  if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 128) {
    // A negative width marks a character not measured yet in this font.
    double& width = ascii_[static_cast<unsigned char>(character[0])];
    if (width < 0) width = display.string_width(std::string(character));
    return width;
  }
  for (const auto& [text, width] : others_)
    if (text == character) return width;
  // A few hundred characters at most: older ones are measured again.
  if (others_.size() >= 256) others_.erase(others_.begin());
  others_.emplace_back(std::string(character), display.string_width(std::string(character)));
  return others_.back().second;
}

namespace {
// Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte character moves the index
// by 2. The step is at least one byte even on malformed text, which lets the loops over a text
// end.
std::size_t next_character(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}
}  // namespace

// A result above cap only says that the text is too wide, since the rest of it was not added.
double CharAdvances::width_up_to(Context& context, std::string_view text, double cap) {
  double width = 0;
  for (std::size_t at = 0; at < text.size() && width <= cap;) {
    const std::size_t next = next_character(text, at);
    width += of(context, text.substr(at, next - at));
    at = next;
  }
  return width;
}

// The margin over cap allows for the advances differing from the font's measure: with a cap of
// 400, only a text whose advances pass 528 is taken as too wide without asking the font.
double CharAdvances::bounded_width(Context& context, const std::string& text, double cap) {
  const double near = cap + cap / 4 + kTextPadding;
  if (width_up_to(context, text, near) > near) return cap;
  return std::min(context.display().string_width(text), cap);
}

std::string CharAdvances::fit(Context& context, const std::string& text, double room) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // The advances stand in for the font's own measure only to spare it a
  // text far too long; kerning makes them differ a little.
  const double near = room + room / 4 + 8;
  if (width_up_to(context, text, near) <= near && context.display().string_width(text) <= room) return text;
  // The ellipsis gets its room first. With a room of 100 and an ellipsis of 12, whole characters
  // are kept up to 88; if not even the ellipsis fits, it is returned alone.
  const double left = room - of(context, kEllipsis);
  double width = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = next_character(text, at);
    const double advance = of(context, std::string_view(text).substr(at, next - at));
    if (width + advance > left) break;
    width += advance;
    at = next;
  }
  return text.substr(0, at) + std::string(kEllipsis);
}

// Until the assets are loaded the display keeps the font it has.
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
  // The lower bound also keeps the clamps below valid in a tiny window, as std::clamp needs its
  // low limit not to exceed its high one.
  const double widest = std::clamp(widest_layer_text(context), kNarrowestText, kWidestText);
  // A long list is sized by its characters' advances, which cost what a row
  // can show; only its widest few are measured by the font itself.
  const bool long_list = list.size() > kExactlyMeasured;
  std::vector<std::pair<double, const std::string*>> estimates;
  for (const MenuEntry& entry : list.entries) {
    const RowKind kind = entry.kind();
    if (kind == RowKind::Item || kind == RowKind::SubMenu) {
      if (long_list)
        estimates.emplace_back(state.advances.width_up_to(context, entry.text, widest + 1), &entry.text);
      else
        layer.width = std::max(layer.width, std::clamp(display.string_width(entry.text), kNarrowestText, widest));
    }
    layer.height += row_height(kind);
  }
  // Kerning can make a text with a slightly smaller estimate the widest in fact, so up to 64
  // leading candidates are measured instead of just the first. Labels and separators have no
  // estimate, so there may be fewer.
  if (long_list) {
    const std::size_t exact = std::min(estimates.size(), kExactlyMeasured);
    std::partial_sort(estimates.begin(), estimates.begin() + static_cast<std::ptrdiff_t>(exact), estimates.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < exact; ++i) {
      const double width = estimates[i].first > widest ? widest : display.string_width(*estimates[i].second);
      layer.width = std::max(layer.width, std::clamp(width, kNarrowestText, widest));
    }
  }
  // 19 plain rows take 2 + 19 * 21 = 401 and fit; 20 take 422, so the layer scrolls and gets the
  // fixed height 406 + 42 = 448.
  layer.scrollable = layer.height > kMaxRows;
  if (layer.scrollable) layer.height = kMaxRows + 2 * kItemRow;
  layer.at_max = false;
  // With force_size 10 the reserve is 212, so a layer of three items, 65 high, gets an extra_y of
  // 147. It only lifts the layer off the bottom edge and is not part of its height.
  const double forced = state.force_size * kItemRow + kTopSpace;
  state.extra_y = layer.height < forced ? forced - layer.height : 0;
  layer.menu_layer = 0;
  layer.position = 0;
  // The lower limit matters for a list without items, whose text width stays 0; any item already
  // makes the layer at least 118 wide.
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

// A step passes over one label or separator at most. If entry 0 is a label, the step from 1 goes
// to 0, then to -1, and is brought back to 0.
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
  // Every remaining row fits, so this is the end, and a step too far is taken back. With 30 plain
  // items, position 11 leaves 19 rows, 401 px, and stays; a further step to 12 leaves 380 px,
  // which has one free row, and returns to 11.
  layer.at_max = true;
  const auto free_rows = static_cast<long long>(std::floor((kMaxRows - sum) / kItemRow));
  if (free_rows >= 1) {
    layer.position -= free_rows;
    if (skipped_at(state, layer.position)) --layer.position;
  }
  if (layer.position < 0) layer.position = 0;
}

// last_search stays as it is, so the same text is not searched again until it changes or is
// emptied.
void clear_results(MenuState& state) { state.search_list.clear(); }

}  // namespace ui::menus
