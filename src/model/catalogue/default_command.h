// Making a new command in a command list being edited, with every parameter
// at the default its catalogue entry gives.
#pragma once

#include <cstddef>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace model {

// What a new command's defaults are read from.
struct CommandSources {
  rt::Handle command_list = rt::kNoHandle;  // the catalogue
  // The app clients by name, with the extension commands they offer.
  rt::Handle tuvimpanel_connection = rt::kNoHandle;
  // The OBS connections; the first one's name is the default connection.
  rt::Handle obs_connection_data = rt::kNoHandle;
};

// Menu codes from this value on name the editor's extension commands:
// kExtensionChoice + k is the k-th pair of its extension_commands list.
inline constexpr long kExtensionChoice = 100000;

// Makes element `position` of `list` (a list of command_record maps) a new
// command of the menu choice `choice`: a command type id, or
// kExtensionChoice + k. A position equal to the list's size appends a new
// command that starts with the `ms` of the last one; a position past the end
// re-makes the last command (or appends to an empty list). Keys of a former
// type that the new one does not set stay. An extension command whose client
// or definition is gone becomes type 0 with `ext` and `extcmd` and no
// parameters. `extension_commands` is the editor's flat list of client and
// command names. A negative position changes nothing.
void scr_set_default_command(rt::Runtime& runtime, const CommandSources& sources, rt::Handle extension_commands,
                             rt::Handle list, std::ptrdiff_t position, long choice);

}  // namespace model
