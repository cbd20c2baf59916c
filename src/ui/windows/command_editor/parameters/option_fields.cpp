// The option lists: a shown box with the current choice and a menu of the
// declared options, kept as their number or their text, and the list that
// turns an extension row into another command of its client.
#include <cmath>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

namespace {

constexpr int kShownStyle = 4;
// An option of this text is not offered; the divider in its place keeps
// the numbers of the options after it.
constexpr std::string_view kNotOffered = "-Empty-";

}  // namespace

// The declared options by number, 0 to n - 1, n the map's size.
menus::MenuList option_menu(const rt::MapStore& maps, rt::Handle options) {
  menus::MenuList list;
  if (!maps.exists(options)) return list;
  const std::size_t n = maps.size(options);
  for (std::size_t j = 0; j < n; ++j) {
    const rt::Value text = maps.find(options, static_cast<double>(j));
    if (text.is_undefined()) continue;
    if (text.is_string() && text.string() == kNotOffered)
      list.separator();
    else
      list.add(text.to_text(), static_cast<double>(j));
  }
  return list;
}

namespace {

// The shown box and, on a press in its zone, the menu.
void option_list(FieldCall& call, rt::Handle shown_map, const rt::KeyView& shown_key, MenuExpect expect) {
  const FieldBox& b = call.box;
  draw_label(call);
  draw_shown_box(call, shown_map, shown_key, {b.x + 2, b.y + 20, b.w - 4, 23}, kShownStyle);
  const DropDownZone zone{HitBox::open(b.x + 5, b.y + 20, b.x + b.w - 7, b.y + 42), b.x + 1, b.y + 20, b.x + b.w - 4,
                          b.y + 43};
  if (!drop_down_zone(call.ui(), call.caller(), zone)) return;
  open_menu(call, expect, call.parameter.value_key, option_menu(call.ui().runtime().maps(), call.parameter.options));
}

}  // namespace

// The box shows the text of the stored number.
void option_number_field(FieldCall& call) {
  option_list(call, call.parameter.options, stored_value(call), MenuExpect::OptionNumber);
}

void option_text_field(FieldCall& call) {
  option_list(call, call.record, call.parameter.value_key, MenuExpect::OptionText);
}

void extension_command_field(FieldCall& call) {
  option_list(call, call.record, call.parameter.value_key, MenuExpect::ExtensionCommand);
}

}  // namespace ui::command_editor::parameters
