// The pickers whose value changes only through a menu: the keyboard key
// (picked from the key list or captured), the comparison and assignment
// operators and the easing. Each menu's pick is written under the value key
// its field hands over, so a field an extension definition declares writes
// where the definition says.
#include <array>
#include <string_view>

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/command_editor/add_command_menu.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

namespace {

constexpr int kDarkStyle = 2;
constexpr int kGreyStyle = 4;

struct Choice {
  std::string_view text;
  double code;
};

constexpr std::array<Choice, 6> kComparisons = {{{"==", 0}, {"!=", 1}, {">", 2}, {"<", 3}, {">=", 4}, {"<=", 5}}};
constexpr std::array<Choice, 13> kAssignments = {{{"=", 0},
                                                  {"+=", 1},
                                                  {"-=", 2},
                                                  {"*=", 3},
                                                  {"/=", 4},
                                                  {"mod", 5},
                                                  {"div", 6},
                                                  {"concat", 7},
                                                  {"&=", 8},
                                                  {"^=", 9},
                                                  {"|=", 10},
                                                  {"<<", 11},
                                                  {">>", 12}}};
// The menu spells 3 "In/out"; the field shows the stored 3 as "In/Out".
constexpr std::array<Choice, 4> kEasings = {{{"None", 0}, {"Out", 1}, {"In", 2}, {"In/out", 3}}};
constexpr std::array<std::string_view, 4> kEasingNames = {"None", "Out", "In", "In/Out"};

template <std::size_t N>
menus::MenuList choice_menu(const std::array<Choice, N>& choices) {
  menus::MenuList list;
  for (const Choice& choice : choices) list.add(std::string(choice.text), choice.code);
  return list;
}

// The hover light over the picker and, on a press, true.
bool picked(FieldCall& call, HitBox zone, double left, double top, double right, double bottom) {
  return drop_down_zone(call.ui(), call.caller(), DropDownZone{zone, left, top, right, bottom});
}

rt::Handle smooth_type(FieldCall& call) {
  rt::MapStore& maps = call.ui().runtime().maps();
  rt::Handle& names = call.frame.state.smooth_type;
  if (maps.exists(names)) return names;
  names = maps.create();
  for (std::size_t n = 0; n < kEasingNames.size(); ++n) maps.set(names, static_cast<double>(n), kEasingNames[n]);
  return names;
}

}  // namespace

void keyboard_key_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  const rt::Value code = stored_value(call);
  draw_shown_box(call, call.frame.services.key_names.keyboard_buttons, code, {b.x + 1, b.y + 20, b.w - 4, 25},
                 kDarkStyle, "");
  if (!picked(call, HitBox::open(b.x + 3, b.y + 20, b.x + b.w - 3, b.y + b.h - 2), b.x + 1, b.y + 20, b.x + b.w - 4,
              b.y + 45))
    return;
  rt::Runtime& runtime = call.ui().runtime();
  menus::MenuList keys = extension_layer(runtime, call.frame.services.key_names.keypress_list);
  // The key list, or the next key pressed while it is open.
  open_menu(call, MenuExpect::ParameterOption, call.parameter.value_key, std::move(keys)).set_keyboard_type(true);
}

void comparison_operator_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  draw_shown_box(call, call.record, call.parameter.value_key, {b.x + 2, b.y + b.h - 24, b.w - 2, 21}, kGreyStyle);
  if (picked(call, HitBox::open(b.x + 3, b.y + b.h - 24, b.x + b.w - 3, b.y + b.h - 3), b.x + 1, b.y + b.h - 24,
             b.x + b.w - 4, b.y + b.h - 3))
    open_menu(call, MenuExpect::ParameterText, call.parameter.value_key, choice_menu(kComparisons));
}

void assignment_operator_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  draw_shown_box(call, call.record, call.parameter.value_key, {b.x + 2, b.y + 20, b.w - 2, 21}, kGreyStyle);
  if (picked(call, HitBox::open(b.x + 6, b.y + b.h - 27, b.x + b.w, b.y + b.h - 6), b.x + 4, b.y + b.h - 32,
             b.x + b.w - 1, b.y + b.h - 11))
    open_menu(call, MenuExpect::ParameterText, call.parameter.value_key, choice_menu(kAssignments));
}

void easing_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  draw_shown_box(call, smooth_type(call), stored_value(call), {b.x + 2, b.y + 20, b.w - 4, 23}, kGreyStyle);
  if (picked(call, HitBox::open(b.x + 3, b.y + 20, b.x + b.w - 3, b.y + 43), b.x + 1, b.y + 20, b.x + b.w - 4,
             b.y + 43))
    open_menu(call, MenuExpect::ParameterOption, call.parameter.value_key, choice_menu(kEasings));
}

}  // namespace ui::command_editor::parameters
