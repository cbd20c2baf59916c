/*
 * Turns an entry's declared keys into cached descriptors, hands each parameter of a row to the
 * function of its kind, and gives those functions their common drawing, storing and menu helpers.
 * draw_parameter builds a FieldCall from the descriptor; the field function then works through
 * that call, and value changes made by the helpers end in the history's changed mark. A menu takes
 * two steps: open_menu notes in FieldEditorState which row and key are waiting, and parameter_pick
 * later joins that note with the answer. The state holds a single note, so opening another menu
 * replaces it.
 */
#include "ui/windows/command_editor/parameters/parameter_field.h"

#include <algorithm>
#include <cmath>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/parameter_view.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/frame/window.h"
#include "ui/menus/popup_menu.h"
#include "ui/paint/palette.h"

namespace ui::command_editor::parameters {

namespace {

constexpr double kMostRowExtension = 400;
// Gone entries are looked for once this many are held.
constexpr std::size_t kDescriptorSweep = 256;

// Malformed declarations leave a member at its empty default instead of failing. An empty
// value_key then makes stored_value return undefined, store_value do nothing and draw_edit_box
// refuse edits.
ParameterDescriptor describe(const rt::MapStore& maps, rt::Handle entry, int i) {
  namespace pk = model::parameter_keys;
  const model::ParameterView view(maps, entry);
  ParameterDescriptor d;
  d.kind = view.kind(i);
  d.label = maps.find(entry, pk::label(i)).to_text();
  // A key that is no value slot would let a definition write over the
  // record's own bookkeeping ("cmd", "ms", ...).
  const rt::Value slot = view.slot(i);
  if (slot.is_string() && model::is_slot_key(slot.string())) d.value_key = slot.string();
  const rt::Value width = maps.find(entry, pk::width(i));
  // Text, NaN or an infinite width counts as 0, so no such value reaches the layout arithmetic.
  d.width = width.is_number() && std::isfinite(width.real()) ? width.real() : 0;
  // Only the handle is kept, so the options stay in the declaration's own map.
  if (maps.is_map(entry, pk::options(i))) d.options = maps.find(entry, pk::options(i)).handle();
  // A default that is a nested map or list is no value a field can hold.
  if (view.has_default(i) && !maps.is_map(entry, pk::fallback(i)) && !maps.is_list(entry, pk::fallback(i)))
    d.fallback = view.default_value(i);
  return d;
}

}  // namespace

// The returned reference outlives later calls for other entries: unordered_map keeps its elements
// in place when it grows, and the sweep erases only entries whose map is gone.
const EntryParameters& ParameterDescriptors::of(const rt::MapStore& maps, rt::Handle entry) {
  if (const auto found = entries_.find(entry); found != entries_.end()) return found->second;
  // Only a miss gets here. If all the held entries still exist, nothing is dropped and the table
  // grows past the limit.
  if (entries_.size() >= kDescriptorSweep)
    std::erase_if(entries_, [&](const auto& held) { return !maps.exists(held.first); });
  EntryParameters parameters;
  const int count = model::ParameterView(maps, entry).count();
  parameters.parameters.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) parameters.parameters.push_back(describe(maps, entry, i));
  return entries_.emplace(entry, std::move(parameters)).first->second;
}

bool FieldEditorState::follow_height_drag(rt::Runtime& runtime, rt::Handle commands, double m_y) {
  if (!expanding_box) return false;
  // The row is looked up by position on each call; once no record is there, the drag ends.
  const rt::Handle record = model::command_at(runtime.lists(), commands, modify_command);
  if (record == rt::kNoHandle) {
    expanding_box = false;
    return false;
  }
  // With drag_y at 120, a mouse at 300 gives 180, one at 100 gives 0 and one at 700 gives 400.
  const rt::Value height = std::clamp(m_y - drag_y, 0.0, kMostRowExtension);
  if (runtime.maps().find(record, model::command_keys::xpan) == height) return false;
  runtime.maps().set(record, model::command_keys::xpan, height);
  return true;
}

void FieldEditorState::release(rt::Runtime& runtime) {
  if (runtime.maps().exists(smooth_type)) runtime.maps().destroy(smooth_type);
  // Cleared so that the next easing field makes a new table instead of using a destroyed handle.
  smooth_type = rt::kNoHandle;
}

void draw_parameter(FieldFrame& frame, std::ptrdiff_t count, rt::Handle record, int i, const FieldBox& box,
                    rt::Handle entry, const std::string* label, std::optional<std::int64_t> row_key) {
  const rt::MapStore& maps = frame.ui.runtime().maps();
  if (i < 0 || !maps.exists(entry) || !maps.exists(record)) return;
  const EntryParameters& declared = frame.state.descriptors.of(maps, entry);
  if (static_cast<std::size_t>(i) >= declared.parameters.size()) return;
  const ParameterDescriptor& parameter = declared.parameters[static_cast<std::size_t>(i)];
  if (!parameter.kind) return;
  // Without a row_key, parameter 2 of row 3 gets the field id 3 * 100 + 10 + 2 = 312. Ids of
  // neighbouring rows stay apart while i is below 100.
  FieldCall call{frame, count, record, i, box, entry, parameter, label ? *label : parameter.label, row_key.value_or(count)};
  field_function(*parameter.kind)(call);
}

void draw_label(FieldCall& call) {
  Context& ui = call.ui();
  rt::Display& d = ui.display();
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::label));
  // The dark copy goes first; drawn second, it would cover parts of the bright text.
  d.set_colour(kBlack.runtime());
  d.draw_text(call.box.x + 5, call.box.y + 4, call.label);
  d.set_colour(palette::kBrightText.runtime());
  d.draw_text(call.box.x + 4, call.box.y + 3, call.label);
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
}

rt::Value stored_value(const FieldCall& call) {
  if (call.parameter.value_key.empty()) return {};
  return call.ui().runtime().maps().find(call.record, call.parameter.value_key);
}

void store_value(FieldCall& call, const rt::Value& value) {
  if (call.parameter.value_key.empty()) return;
  rt::MapStore& maps = call.ui().runtime().maps();
  if (maps.find(call.record, call.parameter.value_key) == value) return;
  maps.set(call.record, call.parameter.value_key, value);
  call.frame.history.mark_changed();
}

void draw_edit_box(FieldCall& call, text_box::BoxLayout layout) {
  FieldEditorState& state = call.frame.state;
  Context& ui = call.ui();
  // One BoxOwner serves the boxes of all fields, so the click permission is set anew before each
  // box.
  state.boxes.allow_click = call.caller().allow_click;
  layout.box_index = static_cast<int>(call.field_id());
  // Without a value key there is nothing to edit.
  layout.editable = layout.editable && !call.parameter.value_key.empty();
  // Only the box with the keyboard focus edits; it alone is compared.
  const bool focused = ui.text_box_id == text_box::box_key(state.boxes.window_id, layout.box_index);
  // Has to be read before the text box runs, because that call writes the edit straight into the
  // record.
  const rt::Value before = focused ? stored_value(call) : rt::Value();
  text_box::scr_text_box_from_map(ui, state.boxes, call.record, call.parameter.value_key, layout);
  if (focused && !(stored_value(call) == before)) call.frame.history.mark_changed();
}

// `top` is an absolute y, unlike the horizontal place, which is taken from the field's box.
void draw_line_box(FieldCall& call, double top, int style, bool editable, std::optional<double> width) {
  text_box::BoxLayout layout;
  layout.x = call.box.x + 2;
  layout.y = top;
  layout.width = width.value_or(call.box.w - 4);
  layout.height = 23;
  layout.editable = editable;
  layout.style = style;
  layout.forbidden_chars = "\n";
  draw_edit_box(call, layout);
}

// `place` is absolute too. Map and key need not belong to the record: the easing field passes its
// name table and the stored number, so 3 shows "In/Out".
void draw_shown_box(FieldCall& call, rt::Handle map, const rt::KeyView& key, const FieldBox& place, int style,
                    std::string_view forbidden) {
  FieldEditorState& state = call.frame.state;
  state.boxes.allow_click = call.caller().allow_click;
  text_box::BoxLayout layout;
  layout.box_index = static_cast<int>(call.field_id());
  layout.x = place.x;
  layout.y = place.y;
  layout.width = place.w;
  layout.height = place.h;
  layout.editable = false;
  layout.style = style;
  layout.forbidden_chars = forbidden;
  // A table that is not there shows nothing.
  static const rt::Value nothing;
  if (!call.ui().runtime().maps().exists(map))
    text_box::scr_text_box_from_map(call.ui(), state.boxes, call.record, nothing, layout);
  else
    text_box::scr_text_box_from_map(call.ui(), state.boxes, map, key, layout);
}

menus::ObjShowMenu& open_menu(FieldCall& call, MenuExpect expect, rt::Value box, menus::MenuList list) {
  FieldEditorState& state = call.frame.state;
  state.show_menu_expect = expect;
  // The height drag uses modify_command as well, to find its row.
  state.modify_command = call.count;
  state.modify_box = std::move(box);
  menus::ObjShowMenu& menu = call.frame.asks.open(call.ui(), call.frame.window, kParameterMenuField, std::move(list));
  state.inst = menu.id();
  // Returned so that the caller can adjust the open menu, as the keyboard key field does with
  // set_keyboard_type.
  return menu;
}

// The state is only read, so the pending exchange stays set after the pick is taken.
std::optional<MenuPick> parameter_pick(const FieldEditorState& state, const DropDownAnswer& answer) {
  if (answer.field != kParameterMenuField || state.show_menu_expect == MenuExpect::None) return std::nullopt;
  MenuPick pick;
  pick.show_menu_expect = state.show_menu_expect;
  pick.modify_command = state.modify_command;
  pick.modify_box = state.modify_box;
  const double* code = std::get_if<double>(&answer.code);
  // A code that is not a number becomes -1, which matches no declared option, as those count from
  // 0; the text is passed on either way.
  pick.option = code ? *code : -1;
  pick.text = answer.text;
  return pick;
}

}  // namespace ui::command_editor::parameters
