#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

void keyboard_key_field(FieldCall& call) { one_line_fallback_field(call); }
void comparison_operator_field(FieldCall& call) { one_line_fallback_field(call); }
void assignment_operator_field(FieldCall& call) { one_line_fallback_field(call); }
void easing_field(FieldCall& call) { one_line_fallback_field(call); }

}  // namespace ui::command_editor::parameters
