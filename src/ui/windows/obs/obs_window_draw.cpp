// The OBS connections window's drawn frame, after the common frame: the
// scroll bar, up to five rows (band, labels, boxes, check boxes, then the
// row's actions), the add row and the two buttons at the bottom.
#include <array>
#include <cmath>
#include <string_view>

#include "integrations/integrations.h"
#include "integrations/obs/obs_connection_records.h"
#include "model/connections/obs_connection_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/obs/obs_window.h"

namespace ui::obs_window {

namespace {

namespace keys = model::obs_connection_keys;

constexpr double kEvenBand = 0.2, kOddBand = 0.3;

// Every printable ASCII character but the space.
constexpr std::string_view kPasswordCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

struct FieldLabel {
  const char* key;  // in section OBS; null for the fixed "IP"
  double x, y;
};
constexpr std::array<FieldLabel, 5> kLabels{{
    {"name", 177, 45},
    {"protocol", 445, 45},
    {nullptr, 177, 71},
    {"port", 445, 71},
    {"password", 178, 97},
}};

// A row's boxes: ten box numbers a record (the name box is the row
// actions' number 0), so the focus stays with the record as the list
// scrolls. Places from the row's corner (x, y + slot x pitch).
struct RowBox {
  int field;
  const char* key;
  PlacedField place;
  bool editable;
  int style;
};
constexpr std::array<RowBox, 4> kRowBoxes{{
    {1, keys::protocol_type, {.x = kProtocolBoxX, .y = 42, .width = kNarrowBoxWidth}, false, 4},
    {2, keys::ip, {.x = 270, .y = 68, .width = kWideBoxWidth}, true, 0},
    {3, keys::port, {.x = kProtocolBoxX, .y = 68, .width = kNarrowBoxWidth, .rule = TextRule::Digits, .max_chars = 5},
     true, 0},
    // No space: the forbidden set keeps it out as well.
    {4, keys::password,
     {.x = 270, .y = 94, .width = kWideBoxWidth, .forbidden_chars = "\n ", .allowed_chars = kPasswordCharacters}, true,
     6},
}};

struct FlagBox {
  const char* key;
  const char* label_key;  // in section OBS
  double y;
};
constexpr std::array<FlagBox, 3> kFlagBoxes{{
    {keys::auto_connect, "autoConnect", 50},
    {keys::nonblocking, "nonBlocking", 76},
    {keys::get_source_data, "fetchData", 102},
}};

double band_alpha(double index) { return std::fmod(std::floor(index), 2) == 0 ? kEvenBand : kOddBand; }

// A name as the rows read it: its kind and what it holds.
void add_obs_value(frame::PictureInputs& in, const rt::Value& v) {
  in.add(static_cast<int>(v.kind()));
  if (v.is_string())
    in.add(v.string());
  else if (v.is_int64())
    in.add(v.int64_value());
  else if (v.is_real() || v.is_bool())
    in.add(v.real());
  else
    in.add(v.to_text());
}

}  // namespace

// Everything the pass reads besides the interface state every window shares
// and the frame's place, size and name: the scroll, each connection's
// record by its revision, the names they had when the window opened and how
// each of those is linked now.
bool ObjObsConnectionData::picture_inputs(frame::PictureInputs& in) const {
  const rt::MapStore& maps = s_.obs.runtime.maps();
  const std::size_t n = connection_count();
  in.add(position_y, box_height, n);
  for (std::size_t i = 0; i < n; ++i) {
    const rt::Handle record = record_at(i);
    in.add(record, maps.revision(record));
  }
  in.add(old_name.size());
  for (const rt::Value& name : old_name) {
    add_obs_value(in, name);
    in.add(integrations::obs::obs_link(s_.obs, name));
  }
  return true;
}

text_box::BoxLayout ObjObsConnectionData::row_box(const PlacedField& place, double index, int field, int slot,
                                                  int style, bool editable) const {
  return placed_box(place, static_cast<int>(std::floor(index)) * 10 + field, x, y + box_height * slot,
                    {.height = kBoxHeight, .style = style, .editable = editable});
}

void ObjObsConnectionData::draw_content() {
  Context& ui = context();
  if (const Assets* assets = ui.assets()) ui.display().set_font(assets->font(FontId::normal));
  boxes_.allow_click = allow_click;
  const std::size_t n = connection_count();
  // With fewer than two connections: no bar, and the first at the top.
  position_y = scroll_rows(ui, caller(), rows_view(), static_cast<double>(n) - 1, position_y);
  count = 0;
  while (count < kVisibleRows && count + position_y < static_cast<double>(n)) {
    if (!draw_row(count, count + position_y)) break;
    ++count;
  }
  if (count < kVisibleRows) draw_add_row(count, count + position_y);
  (void)draw_cancel_and_save();
}

void ObjObsConnectionData::draw_row_band(int slot, double index) const {
  rt::Display& d = context().display();
  const double top = y + kRowTop + slot * box_height;
  const double bottom = y + kRowTop - kRowBottomGap + box_height + slot * box_height;
  d.set_colour(kBlack.runtime());
  d.set_alpha(band_alpha(index));
  d.draw_rectangle(x + kRowLeft, top, x + kRowRight, bottom, false);
  d.set_alpha(1);
  d.draw_rectangle(x + kRowLeft + 1, top + 1, x + kRowRight + 1, bottom + 1, true);
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(x + kRowLeft, top, x + kRowRight, bottom, true);
}

bool ObjObsConnectionData::draw_row(int slot, double index) {
  draw_row_band(slot, index);
  const rt::Handle record = record_at(static_cast<std::size_t>(index));
  // Only a list changed behind the window's back holds something else.
  if (record == rt::kNoHandle) return true;
  draw_row_fields(slot, index, record);
  return draw_row_actions(slot, index, record);
}

void ObjObsConnectionData::draw_row_fields(int slot, double index, rt::Handle record) {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = s_.obs.runtime.maps();
  const double r = box_height * slot;
  d.set_colour(palette::kText.runtime());
  d.set_alpha(1);
  for (const FieldLabel& label : kLabels)
    d.draw_text(x + label.x, y + label.y + r, label.key ? text("OBS", label.key) : std::string("IP"));

  for (const RowBox& field : kRowBoxes) {
    const text_box::BoxLayout layout = row_box(field.place, index, field.field, slot, field.style, field.editable);
    // A number stays a number as it is typed.
    const text_box::MapForm form =
        maps.find(record, field.key).is_number() ? text_box::MapForm::Number : text_box::MapForm::Text;
    text_box::scr_text_box_from_map(ui, boxes_, record, field.key, layout, form);
  }

  for (const FlagBox& flag : kFlagBoxes) {
    const rt::Value stored = maps.find(record, flag.key);
    const double shown =
        draw_checkbox(ui, caller(), x + kCheckboxX, y + flag.y + r, stored.truthy() ? 1 : 0, text("OBS", flag.label_key));
    // The key holds the box's number from the first frame on, written only
    // when it changes: the record's revision is the window's picture input.
    if (!stored.is_real() || stored.real() != shown) maps.set(record, flag.key, shown);
  }
}

void ObjObsConnectionData::draw_add_row(int slot, double index) {
  draw_row_band(slot, index);
  const double icon_y = y + kAddIconTop + std::trunc(box_height / 2) + box_height * slot;
  if (!draw_icon(context(), caller(), x + kAddIconX, icon_y, kAddIcon, kWhite, "")) return;
  (void)integrations::obs::add_obs_connection(s_.obs);
  old_name.emplace_back();
}

bool ObjObsConnectionData::draw_cancel_and_save() {
  Context& ui = context();
  const double top = y + w_height - kBottomButtonsUp;
  if (draw_basic_button(ui, caller(), x + kCancelX, top, kBottomButtonWidth, kBottomButtonHeight,
                        text("Menu", "cancel"))) {
    close();
    return true;
  }
  if (!draw_basic_button(ui, caller(), x + kSaveX, top, kBottomButtonWidth, kBottomButtonHeight, text("Menu", "save")))
    return false;
  if (integrations::obs::check_obs_connections(s_.obs, s_.tuvimpanel_port) != integrations::obs::ObsSaveRefusal::None)
    return false;
  save_and_close();
  return true;
}

}  // namespace ui::obs_window
