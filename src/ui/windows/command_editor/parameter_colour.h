// The command editor's side of the colour picker: the colour the picker
// hands back goes into one colour parameter of one command of the list
// being edited. Everything is looked up when the colour comes back, since
// the list, the catalogue and the Bridge's definitions may have changed
// while the picker was open.
#pragma once

#include "runtime/value.h"

namespace ui {
class Context;
}

namespace ui::command_editor {

struct ParameterColourTarget {
  // The command editor's list of commands being edited, kNoHandle once it closed.
  rt::Handle commands = rt::kNoHandle;
  // The command catalogue: one entry map per command type id.
  rt::Handle command_list = rt::kNoHandle;
  // The app clients by name (tuvimpanel_connection): the DRUVO Bridge's
  // entry holds the definitions of the extension commands.
  rt::Handle app_clients = rt::kNoHandle;
  // The command's position in the list, and the parameter's number (as in "ud_t2").
  double row = 0;
  double parameter = 0;
};

// Writes the colour under the parameter's key; a target that is gone writes
// nothing and, where the user should know, says so in a toast.
void apply_parameter_colour(Context& context, const ParameterColourTarget& target, double colour);

}  // namespace ui::command_editor
