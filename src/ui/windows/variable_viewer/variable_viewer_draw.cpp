#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/text/bidi.h"
#include "runtime/text/text.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/rows_view.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/variable_viewer/value_text.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace ui::variable_viewer {

namespace {

// Frames of the icon strip.
constexpr double kIconCross = 3, kIconInfo = 4, kIconEnter = 10, kIconCollapse = 11, kIconCopy = 12,
                 kIconDelete = 14;

constexpr Colour kGlobalEntry = Colour::bgr(3364317);
constexpr Colour kStripe[2] = {Colour::bgr(0x333333), Colour::bgr(0x3B3B3B)};
constexpr Colour kIconColumn[2] = {Colour::bgr(0x2C2C2C), Colour::bgr(0x343434)};

constexpr double kLine = 21;
constexpr double kTopEntryPitch = 26;
// A row's stripe begins this far above its text line's y; rows stand 4 px
// apart beyond their lines.
constexpr double kRowLead = 6;
constexpr double kWheelStep = 45;
// The fixed English of the top level and of the info marks.
constexpr const char* kGlobalEntryText = "Global Variable";
constexpr const char* kCopyPathTip = "Click this button to\ncopy the variable path.";
constexpr const char* kCopyValueTip = "Click this button to\ncopy the variable value.";

void shadowed(rt::Display& d, double x, double y, const std::string& text, Colour colour) {
  d.set_colour(kBlack.runtime());
  d.draw_text(x + 1, y + 1, text);
  d.set_colour(colour.runtime());
  d.draw_text(x, y, text);
}

// Where a row's text goes, cut at the icon column and the band.
struct RowText {
  double x, y;  // the text's line, the shadow one pixel further
  double clip_right, clip_top, clip_bottom;
  double band_top, band_bottom, band_right;
};

// The first `bytes` of one line of a row's text drawn again, over the very
// pixels the line drew them on. A line that holds right-to-left text is
// drawn in another order than it is stored: a Hebrew or Arabic name stands
// at the right of its value, a name of both scripts in two places. There
// the line itself is drawn again, seen only where those characters are: a
// piece drawn alone could be shaped otherwise (a letter joined to the next).
void draw_line_start(rt::Display& d, const RowText& at, double y, const std::string& line, std::size_t bytes) {
  if (bytes >= line.size()) {
    d.draw_text(at.x, y, line);
    return;
  }
  const std::vector<rt::TextCharPlace> places = d.char_places(line);
  if (places.empty()) {
    // Drawn as stored: its start stands at its left end.
    d.draw_text(at.x, y, line.substr(0, bytes));
    return;
  }
  std::vector<std::pair<double, double>> spans;
  for (std::size_t b = 0, c = 0; b < bytes && c < places.size(); b += rt::text::char_size(line, b), ++c)
    spans.emplace_back(places[c].left, places[c].right);
  std::sort(spans.begin(), spans.end());
  for (std::size_t k = 0; k < spans.size();) {
    const double left = spans[k].first;
    double right = spans[k].second;
    for (++k; k < spans.size() && spans[k].first <= right; ++k) right = std::max(right, spans[k].second);
    const double from = at.x + left, to = std::min(at.x + right, at.clip_right);
    if (to <= from) continue;
    d.set_clip(from, at.clip_top, to - from, at.clip_bottom - at.clip_top);
    d.draw_text(at.x, y, line);
  }
  d.set_clip(0, at.clip_top, at.clip_right, at.clip_bottom - at.clip_top);
}

// The name part, the first `bytes` of a row's text, over the text's own
// drawing of it, line by line as the text is laid out.
void draw_name_part(rt::Display& d, const RowText& at, const std::string& text, std::size_t bytes, bool wraps,
                    double wrap_width) {
  // The common row, one line drawn as stored, needs no layout: the name
  // stands at its left end.
  const std::string_view first = std::string_view(text).substr(0, text.find_first_of("\r\n"));
  if (!wraps && first.size() >= bytes && !rt::text::bidi::needs_reordering(first)) {
    d.draw_text(at.x, at.y, text.substr(0, bytes));
    return;
  }
  const double step = wraps ? kLine : d.string_height("M");
  std::size_t begin = 0;
  double y = at.y;
  for (const std::string& line : d.text_lines(text, wraps ? wrap_width : -1)) {
    if (begin >= bytes || text.compare(begin, line.size(), line) != 0) return;
    draw_line_start(d, at, y, line, bytes - begin);
    // On past the line and what ends it: a line break, or the space a wrap
    // breaks at.
    begin += line.size();
    if (begin < text.size()) begin += text.compare(begin, 2, "\r\n") == 0 ? 2 : 1;
    y += step;
  }
}

void draw_row_text(rt::Display& d, const RowText& at, const std::string& text, const std::string& name,
                   Colour colour, bool wraps, double wrap_width) {
  d.set_clip(0, at.clip_top, at.clip_right, at.clip_bottom - at.clip_top);
  d.set_colour(kBlack.runtime());
  if (wraps) {
    d.draw_text_ext(at.x + 1, at.y + 1, text, kLine, wrap_width);
    d.set_colour(palette::kBrightText.runtime());
    d.draw_text_ext(at.x, at.y, text, kLine, wrap_width);
  } else {
    d.draw_text(at.x + 1, at.y + 1, text);
    d.set_colour(palette::kBrightText.runtime());
    d.draw_text(at.x, at.y, text);
  }
  // The name part again in the type colour; a map's whole text is its name.
  d.set_colour(colour.runtime());
  if (colour == Colour::bgr(colour::kMap))
    d.draw_text(at.x, at.y, text);
  else
    draw_name_part(d, at, text, std::min(text.size(), name.size() + 2), wraps, wrap_width);
  d.set_clip(0, at.band_top, at.band_right, at.band_bottom - at.band_top);
}

// A freed map reads as no entries.
const rt::MapStore::Items& no_items() {
  static const rt::OrderedMap empty;
  static const rt::MapStore::Items items(empty);
  return items;
}

bool same_number(const rt::Value& a, const rt::Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_int64()) return a.int64_value() == b.int64_value();
  return std::bit_cast<std::uint64_t>(a.real()) == std::bit_cast<std::uint64_t>(b.real());
}

bool plain_number(const rt::MapStore::Item& item) {
  return item.mark == rt::Mark::None && (item.value.is_real() || item.value.is_int64() || item.value.is_bool());
}

bool listed_in(const std::vector<rt::Value>& keys, const rt::Value& key) {
  return std::any_of(keys.begin(), keys.end(),
                     [&key](const rt::Value& k) { return k.kind() == key.kind() && k == key; });
}

}  // namespace

void ObjVariableWindow::note_moving_numbers() {
  const rt::MapStore& maps = runtime().maps();
  moving_numbers_ = std::move(moving_drawn_);
  moving_drawn_.clear();
  if (maps.exists(object)) {
    for (const ShownNumber& shown : still_numbers_) {
      const std::optional<rt::MapStore::Item> item = maps.find_item(object, shown.key);
      if (item && plain_number(*item) && !same_number(item->value, shown.value)) moving_numbers_.push_back(shown.key);
    }
  }
  still_numbers_.clear();
}

double ObjVariableWindow::string_lines(const std::string& name, const rt::Value& value, bool whole, double width,
                                       const std::string* made) {
  if (width != wrapped_width_) {
    wrapped_.clear();
    wrapped_width_ = width;
  }
  const auto kept = wrapped_.find(name);
  if (kept != wrapped_.end() && kept->second.whole == whole &&
      (kept->second.value.held_text() == value.held_text() || kept->second.value.string() == value.string())) {
    kept->second.frame = drawn_frames_;
    return kept->second.lines;
  }
  std::string own;
  if (!made) {
    own = scalar_row(name, value, whole).text;
    made = &own;
  }
  rt::Display& d = context().display();
  // The runtime measures the first line at the font's height and each
  // further one at the separation.
  const double lines =
      1 + std::max(0.0, std::round((d.string_height_ext(*made, kLine, width) - d.string_height("M")) / kLine));
  WrappedText measured{value, whole, lines, drawn_frames_};
  if (kept != wrapped_.end())
    kept->second = std::move(measured);
  else
    wrapped_.emplace(name, std::move(measured));
  return lines;
}

double ObjVariableWindow::plain_lines(const rt::Value& key, const std::optional<rt::MapStore::Item>& item) const {
  // A number key's text has no line break; a text key's may.
  const std::string* text = key.held_text();
  const double name_lines =
      text && text->find('\n') != std::string::npos ? static_cast<double>(line_count(*text)) : 1;
  if (!item) return name_lines;  // shown as "undefined"
  if (item->mark == rt::Mark::Map) return name_lines;
  if (item->mark == rt::Mark::List) {
    if (view_array == key_text(key)) return 0;
    // "Array (n) [" and the note: the count has no line break.
    return name_lines + static_cast<double>(rt::text::count("\n", hidden_note_));
  }
  const rt::Value& value = item->value;
  if (value.is_real() || value.is_int64() || value.is_bool()) return name_lines;
  return 0;
}

bool ObjVariableWindow::picture_inputs(frame::PictureInputs& in) const {
  // The button's map opens by itself once it is there: looked for in
  // every frame until then.
  if (fromCommandWin) return false;
  const rt::MapStore& maps = runtime().maps();
  const rt::ListStore& lists = runtime().lists();
  in.add(object, maps.layout(object), variable_level, position_y, sortByType, amount, variable_list.size());
  in.add(variable_view).add(search()).add(view_array).add(view_string);
  in.add(boxes.window_id, boxes.allow_click, boxes.text_box.size());
  if (object == rt::kNoHandle) {
    // The top level: which persistent buttons it lists.
    for (const rt::Value& id : varNameArray)
      in.add(button_listed(maps, lists, handle(services_.button_id_list), handle(services_.main_json), id));
    return true;
  }
  // The program writes some globals in every frame (its clock): a number's
  // or a boolean's row is drawn anew from the map where the picture is
  // shown, and is as high as its key, as a map's or a folded list's is.
  in.add(kinds_and_texts());
  // A map freed meanwhile is left by the pass before anything is read.
  if (!maps.exists(object)) return true;
  for (const ShownNumber& shown : still_numbers_) {
    const std::optional<rt::MapStore::Item> item = maps.find_item(object, shown.key);
    if (!item || !plain_number(*item)) {
      in.add(false);
      continue;
    }
    const rt::Value& v = item->value;
    in.add(static_cast<int>(v.kind()), v.is_int64() ? v.int64_value() : std::bit_cast<std::int64_t>(v.real()));
  }
  for (const rt::Handle list : shown_lists_) in.add(list, lists.size_if_exists(list));
  in.add(expanded_list_);
  if (lists.exists(expanded_list_)) {
    in.add(lists.size(expanded_list_));
    for (const rt::ListElement& element : lists.elements(expanded_list_)) {
      const rt::Value& v = element.value;
      in.add(static_cast<int>(element.mark), static_cast<int>(v.kind()));
      if (v.is_string())
        in.add(v.string());
      else if (v.is_int64())
        in.add(v.int64_value());
      else if (v.is_real() || v.is_bool())
        in.add(v.real());
      else
        in.add(v.to_text());
    }
  }
  return true;
}

void ObjVariableWindow::draw_content() {
  // Measures not used in the last frame are let go.
  ++drawn_frames_;
  std::erase_if(wrapped_, [this](const auto& entry) { return entry.second.frame + 1 < drawn_frames_; });
  shown_lists_.clear();
  note_moving_numbers();
  expanded_list_ = rt::kNoHandle;
  hidden_note_ = text("VariableViewer", "contentHidden");
  Context& ui = context();
  // The search box keeps the keyboard while the viewer is open.
  const std::int64_t focus = text_box::box_key(box_window_id(), 0);
  if (ui.text_box_id != focus) {
    ui.text_box_id = focus;
    const double end = static_cast<double>(rt::text::length(search()));
    ui.text_cursor = {end, end};
  }
  boxes.allow_click = allow_click;
  if (!draw_toolbar()) return;
  draw_list();
}

bool ObjVariableWindow::draw_toolbar() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  const double w = w_width, h = w_height;
  if (assets) d.set_font(assets->font(FontId::normal));
  d.set_colour(kBlack.runtime());
  d.draw_text(x + 31, y + 17, variable_view);
  const std::string search_label = text("VariableViewer", "search");
  d.draw_text(x + w - 310, y + h - 69, search_label);
  d.set_colour(palette::kBrightText.runtime());
  d.draw_text(x + 30, y + 16, variable_view);
  d.draw_text(x + w - 310, y + h - 70, search_label);

  if (!variable_view.empty()) {
    if (assets) {
      d.set_font(assets->font(FontId::label));
      d.set_colour(kWhite.runtime());
      d.draw_sprite(assets->sprite(SpriteId::icon), kIconInfo, x + w - 82, y + 16);
      d.draw_sprite(assets->sprite(SpriteId::icon), kIconInfo, x + w - 106, y + 16);
    }
    draw_info(ui, caller(), 0, x + w - 80, y + 18, kCopyPathTip);
    draw_info(ui, caller(), 1, x + w - 104, y + 18, kCopyValueTip);
    const double copy_x = x + 32 + 11 * static_cast<double>(rt::text::length(variable_view));
    if (draw_basic_button(ui, caller(), copy_x, y + 18, 50, 17, text("VariableViewer", "copy")))
      copy(variable_view, "pathCopied");
    if (assets) d.set_font(assets->font(FontId::normal));

    // A map freed while shown is left before anything of it is read.
    if (!runtime().maps().exists(object)) {
      object = rt::kNoHandle;
      variable_level = 0;
      rebuild();
      return false;
    }
    if (draw_basic_button(ui, caller(), x + 29, y + h - 54, 140, 27, text("VariableViewer", "copyJson")))
      ui.clipboard().set_text(copy_json_text(runtime(), object));
    if (draw_basic_button(ui, caller(), x + 209, y + h - 54, 60, 27, text("Menu", "back"))) {
      climb();
      boxes.text_box[0].clear();
    }
  }
  if (draw_basic_button(ui, caller(), x + w - 87, y + h - 54, 60, 27, text("Menu", "done"))) {
    close();
    return false;
  }
  if (variable_level != 0) {
    if (assets) d.set_font(assets->font(FontId::label));
    if (draw_basic_button(ui, caller(), x + w - 260, y + 18, 130, 17, text("VariableViewer", sortVarsButton())))
      toggle_sort();
    if (assets) d.set_font(assets->font(FontId::normal));
  }
  text_box::BoxLayout layout;
  layout.box_index = 0;
  layout.x = x + w - 320;
  layout.y = y + h - 50;
  layout.width = 200;
  layout.height = 25;
  layout.style = 2;
  layout.forbidden_chars = "\n";
  text_box::scr_text_box(ui, boxes, layout);
  return true;
}

RowsView ObjVariableWindow::list_view() const {
  const double w = w_width, h = w_height;
  // The band spans the whole window: the enter icons stand left of the frame.
  return RowsView{.left = 0,
                  .top = y + 46,
                  .right = context().window_width,
                  .bottom = y + h - 80,
                  .bar = {widget_ids::kVariableViewerScrollBar, x + w - 26, y + 45, 15, h - 121},
                  .page = h - 125,
                  .wheel_step = kWheelStep};
}

double ObjVariableWindow::next_yy(const RowWalk& rows) const { return y + 50 - position_y + rows.content_height(); }

void ObjVariableWindow::draw_list() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const double w = w_width, h = w_height;
  // A press over the bottom toolbar has been served; the rows never see it.
  if (ui.m_y > y + h - 80) ui.text_left_click = 0;
  const RowsView view = list_view();
  // A row's place begins 6 px above its text line (its stripe's top).
  RowWalk rows(ui, caller(), view, y + 50 - position_y - kRowLead);
  const bool whole = object == rt::kNoHandle ? draw_top_level(rows) : draw_map_rows(rows);
  // A row that entered a map or deleted ended the frame: the next one shows it.
  if (!whole) return;
  const double content = rows.end();
  position_y = scroll_rows(ui, caller(), view, y + content - (h - 140), position_y);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 31, y + 47, x + w - 29, y + h - 78, true);
  d.set_colour(palette::kLightText.runtime());
  d.draw_rectangle(x + 30, y + 46, x + w - 30, y + h - 79, true);
}

bool ObjVariableWindow::draw_top_level(RowWalk& rows) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const rt::MapStore& maps = runtime().maps();
  const rt::Handle persistent = handle(services_.persistent_local);
  const auto button_map = [&](const rt::Value& id) {
    if (!maps.exists(persistent) || !maps.has(persistent, id)) return rt::kNoHandle;
    const rt::Handle map = maps.find(persistent, id).handle();
    return maps.exists(map) ? map : rt::kNoHandle;
  };
  if (fromCommandWin) {
    if (const rt::Handle map = button_map(fromButtonID); map != rt::kNoHandle) {
      enter(map, key_text(fromButtonID));
      fromCommandWin = false;
      return false;
    }
  }
  const double global_yy = next_yy(rows);
  if (draw_icon(ui, rows.row_caller(), x + 5, global_yy - 4, kIconEnter, kWhite, "")) {
    const rt::Handle global = handle(services_.global_variable);
    if (maps.exists(global)) {
      enter(global, "global");
      return false;
    }
  }
  shadowed(d, x + 35, global_yy - 4, kGlobalEntryText, kGlobalEntry);
  rows.next(kTopEntryPitch);
  for (const rt::Value& id : varNameArray) {
    const std::string name = key_text(id);
    if (!button_listed(maps, runtime().lists(), handle(services_.button_id_list), handle(services_.main_json), id) ||
        !search_matches(name, search()))
      continue;
    const double yy = next_yy(rows);
    if (rows.next(kTopEntryPitch).shows) {
      if (draw_icon(ui, rows.row_caller(), x + 5, yy - 4, kIconEnter, kWhite, "")) {
        if (const rt::Handle map = button_map(id); map != rt::kNoHandle) {
          enter(map, name);
          return false;
        }
      }
      shadowed(d, x + 35, yy - 4, name, palette::kBrightText);
    }
  }
  return true;
}

bool ObjVariableWindow::draw_map_rows(RowWalk& rows) {
  const rt::MapStore& maps = runtime().maps();
  // A key added or removed anywhere shows from the first frame it counts.
  if (maps.size(object) != amount) rebuild();
  if (object == rt::kNoHandle) return true;
  // The rows' heights of the last walk hold while nothing they follow
  // changed: the rows outside the band are then placed by them alone.
  std::string heights_of = heights_key();
  const bool kept = !heights_of.empty() && heights_of == heights_key_ && heights_.size() == variable_list.size();
  heights_key_.clear();
  heights_.resize(variable_list.size());
  // A row that enters a map or deletes ends the walk at once, so the keys
  // are read in place; the row drawn holds its own key.
  const bool searched = !search().empty();
  for (std::size_t count = 0; count < variable_list.size(); ++count) {
    if (kept) {
      const double height = heights_[count];
      if (height == 0) continue;
      if (!rows.next_shows(height)) {
        rows.next(height);
        continue;
      }
    } else if (searched && !search_matches(key_text(variable_list[count]), search())) {
      heights_[count] = 0;
      continue;
    }
    if (!draw_row(rows, count, variable_list[count], heights_[count])) return false;
  }
  heights_key_ = std::move(heights_of);
  return true;
}

std::string ObjVariableWindow::heights_key() const {
  const rt::MapStore& maps = runtime().maps();
  // The expanded array's height follows its elements: measured each time.
  if (!view_array.empty() || !maps.exists(object)) return {};
  std::string key;
  const auto put = [&key](const auto& number) { key.append(reinterpret_cast<const char*>(&number), sizeof number); };
  const auto put_text = [&](std::string_view text) {
    put(text.size());
    key.append(text);
  };
  put(object);
  put(list_builds_);
  put(maps.layout(object));
  put(w_width);
  put(variable_list.size());
  put_text(search());
  put_text(view_string);
  put_text(hidden_note_);
  put(kinds_and_texts());
  return key;
}

std::uint64_t ObjVariableWindow::kinds_and_texts() const {
  const rt::MapStore& maps = runtime().maps();
  const std::uint64_t revision = maps.revision(object);
  const std::uint64_t layout = maps.layout(object);
  const std::uint64_t changes = maps.changes_beside_reals();
  KindsAndTexts& kept = kinds_and_texts_;
  // The program's clock rewrites reals in place every frame: a map changed
  // by nothing else keeps its kinds and texts.
  if (kept.object == object && revision != 0 && kept.layout == layout &&
      (kept.revision == revision || kept.changes_beside_reals == changes)) {
    kept.revision = revision;
    return kept.number;
  }
  const bool same_map = kept.object == object;
  kept.object = object;
  kept.revision = revision;
  kept.layout = layout;
  kept.changes_beside_reals = changes;
  std::string bytes;
  // A row of a number, a boolean, a map or a folded list is as high as its
  // key; a text's follows its text.
  for (const rt::MapStore::Item item : maps.exists(object) ? maps.items(object) : no_items()) {
    const rt::Value& v = item.value;
    bytes += static_cast<char>(static_cast<int>(v.kind()) | static_cast<int>(item.mark) << 4);
    if (item.mark != rt::Mark::None || v.is_real() || v.is_int64() || v.is_bool()) continue;
    const std::string text = v.is_string() ? std::string() : v.to_text();
    const std::string_view shown = v.is_string() ? std::string_view(v.string()) : std::string_view(text);
    const std::size_t size = shown.size();
    bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
    bytes.append(shown);
  }
  // Compared here once per change, not as an input in every frame.
  if (!same_map || bytes != kept.bytes) {
    kept.bytes = std::move(bytes);
    ++kept.number;
  }
  return kept.number;
}

bool ObjVariableWindow::draw_row(RowWalk& walk, std::size_t count, const rt::Value& listed_key, double& placed) {
  const rt::MapStore& maps = runtime().maps();
  {
    // A row outside the band costs its height only.
    const std::optional<rt::MapStore::Item> item = maps.find_item(object, listed_key);
    double lines = plain_lines(listed_key, item);
    if (lines == 0 && item && item->value.is_string() && item->mark == rt::Mark::None) {
      const std::string name = key_text(listed_key);
      lines = string_lines(name, item->value, view_string == name, w_width - 124, nullptr);
    }
    if (lines > 0 && !walk.next_shows(kLine * lines + 4)) {
      placed = kLine * lines + 4;
      walk.next(placed);
      return true;
    }
  }
  const rt::Value key = listed_key;
  Context& ui = context();
  const Caller& rows = walk.row_caller();
  const double yy = next_yy(walk);
  rt::Display& d = ui.display();
  const rt::ListStore& lists = runtime().lists();
  const double w = w_width;
  const std::string name = key_text(key);
  // Icons of a long array's elements outside the window are neither seen
  // nor pressed there.
  const auto on_screen = [&ui](double icon_y) { return icon_y + kIconSize > 0 && icon_y < ui.window_height; };
  const std::optional<rt::MapStore::Item> item = maps.find_item(object, key);
  const rt::Value value = item ? item->value : rt::Value();
  const rt::Mark mark = item ? item->mark : rt::Mark::None;

  std::string str;
  Colour colour;
  ArrayRow array;
  // A number or a boolean: as high as its key whatever its value.
  const bool plain_value = item && plain_number(*item);
  if (mark == rt::Mark::Map) {
    if (draw_icon(ui, rows, x + 5, yy - 4, kIconEnter, kWhite, "")) {
      const rt::Handle child = value.handle();
      if (maps.exists(child)) {
        enter(child, child_path(variable_view, name));
        return false;
      }
    }
    str = name;
    colour = Colour::bgr(colour::kMap);
  } else if (mark == rt::Mark::List) {
    const bool open = view_array == name;
    if (draw_icon(ui, rows, x + 5, yy - 4, open ? kIconCollapse : kIconEnter, kWhite, ""))
      view_array = open ? std::string() : name;
    const rt::Handle list = value.handle();
    if (view_array == name)
      expanded_list_ = list;
    else
      shown_lists_.push_back(list);
    array = array_row(lists, list, name, view_array == name, hidden_note_);
    for (std::size_t e = 0; e < array.element_is_map.size(); ++e) {
      if (!array.element_is_map[e]) continue;
      const double line = static_cast<double>(array.element_lines[e]);
      if (!on_screen(yy - 4 + kLine * line)) continue;
      if (draw_icon(ui, rows, x + 5, yy - 4 + kLine * line, kIconEnter, kWhite, "")) {
        const rt::Handle child = lists.get(list, static_cast<std::ptrdiff_t>(e)).handle();
        if (maps.exists(child)) {
          enter(child, element_path(variable_view, name, e));
          return false;
        }
      }
    }
    str = clean_array_text(array.text);
    colour = Colour::bgr(colour::kArray);
  } else {
    const bool whole = view_string == name;
    ScalarRow row = scalar_row(name, value, whole);
    if (row.long_string && draw_icon(ui, rows, x + 5, yy - 4, whole ? kIconCollapse : kIconEnter, kWhite, "")) {
      if (whole)
        view_string.clear();
      else if (rt::text::length(value.string()) <= kAskAbove ||
               ui.dialogs().show_question(text("VariableViewer", "longString")))
        view_string = name;
    }
    str = std::move(row.text);
    colour = Colour::bgr(row.colour);
  }

  const bool wraps = colour == Colour::bgr(colour::kString);
  const double wrap_width = w - 124;
  double lines = static_cast<double>(line_count(str));
  if (wraps) lines = string_lines(name, value, view_string == name, wrap_width, &str);
  const double h = kLine * lines;
  placed = h + 4;
  if (walk.next(h + 4).shows) {
    const std::size_t parity = count % 2;
    d.set_colour(kStripe[parity].runtime());
    d.draw_rectangle(x + 30, yy - 6, x + w - 54, yy - 3 + h, false);
    // Text that runs on is cut where the icon column begins.
    const double band_top = y + 46, band_bottom = y + w_height - 80;
    const double clip_top = std::max(band_top, yy - 6), clip_bottom = std::min(band_bottom, yy - 3 + h);
    if (clip_bottom > clip_top) {
      const RowText at{x + 40, yy - 4, x + w - 84, clip_top, clip_bottom, band_top, band_bottom, ui.window_width};
      if (plain_value && ui.picture_in_pass && listed_in(moving_numbers_, key)) {
        // The program's clock changes in every frame: its text is made
        // again from the map where the kept picture is shown, and the pass
        // runs only when something else moved.
        moving_drawn_.push_back(key);
        ui.picture_in_pass->live(ui, [&maps, at, colour, object = object, key, name](Context& now) {
          const std::optional<rt::MapStore::Item> item =
              maps.exists(object) ? maps.find_item(object, key) : std::nullopt;
          const ScalarRow row = scalar_row(name, item ? item->value : rt::Value(), false);
          draw_row_text(now.display(), at, row.text, name, colour, false, 0);
        });
      } else {
        if (plain_value) still_numbers_.push_back({key, value});
        draw_row_text(d, at, str, name, colour, wraps, wrap_width);
      }
    }
    d.set_colour(kIconColumn[parity].runtime());
    d.draw_rectangle(x + w - 84, yy - 6, x + w - 30, yy - 3 + h, false);
    if (draw_icon(ui, rows, x + w - 82, yy - 4, kIconCopy, kWhite, ""))
      copy(child_path(variable_view, name), "nameCopied");
    if (draw_icon(ui, rows, x + w - 106, yy - 4, kIconCopy, kWhite, ""))
      copy(copy_value_text(value), "valueCopied");
    if (draw_icon(ui, rows, x + w - 58, yy - 4, kIconDelete, kWhite, "")) {
      delete_entry(key);
      return false;
    }
    // The elements of the expanded array, each with its delete mark.
    for (std::size_t e = 0; e < array.element_lines.size(); ++e) {
      const double line = static_cast<double>(array.element_lines[e]);
      if (!on_screen(yy + kLine * line - 3)) continue;
      if (draw_icon(ui, rows, x + 40, yy + kLine * line - 3, kIconCross, kWhite, "")) {
        delete_element(key, e);
        break;
      }
    }
  }
  return true;
}

}  // namespace ui::variable_viewer
