#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

void trigger_pull_field(FieldCall& call) { one_line_fallback_field(call); }

}  // namespace ui::command_editor::parameters
