#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

void option_number_field(FieldCall& call) { one_line_fallback_field(call); }
void option_text_field(FieldCall& call) { one_line_fallback_field(call); }
void extension_command_field(FieldCall& call) { one_line_fallback_field(call); }

}  // namespace ui::command_editor::parameters
