// The fields of the plain kinds, the key, operator and easing pickers,
// the option lists and the pull-data picker, by family file.
#pragma once

#include "ui/windows/command_editor/parameters/parameter_field.h"

namespace ui::command_editor::parameters {

// text_fields.cpp
void one_line_fallback_field(FieldCall& call);  // a kind without a field of its own
void text_area_field(FieldCall& call);          // 0
void bottom_text_line_field(FieldCall& call);   // 1
void toggle_field(FieldCall& call);             // 2
void volume_slider_field(FieldCall& call);      // 11
void bottom_value_line_field(FieldCall& call);  // 13
void text_line_field(FieldCall& call);          // 14
void value_line_field(FieldCall& call);         // 15
void note_field(FieldCall& call);               // 30

// key_fields.cpp
void keyboard_key_field(FieldCall& call);         // 7
void comparison_operator_field(FieldCall& call);  // 8
void assignment_operator_field(FieldCall& call);  // 9
void easing_field(FieldCall& call);               // 16

// option_fields.cpp
// The declared options by number, 0 to n - 1, n the map's size; "-Empty-" a divider.
menus::MenuList option_menu(const rt::MapStore& maps, rt::Handle options);
void option_number_field(FieldCall& call);       // 18
void option_text_field(FieldCall& call);         // 19
void extension_command_field(FieldCall& call);   // 25

// pull_data_field.cpp
void trigger_pull_field(FieldCall& call);  // 21
// "Trigger Type", then a sub-menu of data names per trigger source.
menus::MenuList pull_data_menu();

}  // namespace ui::command_editor::parameters
