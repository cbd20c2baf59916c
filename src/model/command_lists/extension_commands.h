// The commands that connected app clients (DRUVO Bridge and others) offer:
// their numbering as add-menu codes (100000 + n), the menu category that
// lists them, turning an extension row into another command of its client,
// and the check of a definition a client sends.
#pragma once

#include <string_view>

#include "core/utils/result.h"
#include "runtime/value.h"

namespace rt {
class MapStore;
class Runtime;
}  // namespace rt

namespace model {

class CommandHistory;
struct CommandSources;

// Most parameters one extension command definition may have.
inline constexpr int kMostExtensionParameters = 64;

// A command record key that may hold a parameter's value: "b" or "v" and
// one to three digits.
bool is_slot_key(std::string_view key);

// A definition as a client sends it, before it is stored: every parameter
// "ud" + i up to the first one missing has a kind the catalogue knows, its
// value key "ud_t" + i, where it names one, is a slot key, and there are at
// most kMostExtensionParameters of them.
core::Result<> check_extension_definition(const rt::MapStore& maps, rt::Handle definition);

// Numbers the offered commands: the clients of `tuvimpanel_connection` by
// their text keys in map order (the number keys name the same clients),
// each client's commands in map order, hidden ones too. `extension_commands`
// is emptied and gets the pair (client key, command name) of each, so that
// pair n is code 100000 + n. When `category` is a list it gets, per client
// with commands, the pair (client name, nested list of (command name, code)
// of its commands that are not hidden), or the one pair ("Empty", -1) when
// no client offers any.
void number_extension_commands(rt::Runtime& runtime, rt::Handle tuvimpanel_connection, rt::Handle extension_commands,
                               rt::Handle category);

// The choice of a list parameter on an extension row: when `command` names
// another command of the row's own client, the row becomes that command
// (one undo step; "ms" and its place kept, every other key at the new
// command's defaults). False, and nothing changed, otherwise, and while no
// DRUVO Bridge is connected.
bool change_extension_command(rt::Runtime& runtime, CommandHistory& history, const CommandSources& sources,
                              rt::Handle extension_commands, std::ptrdiff_t index, const rt::Value& command);

}  // namespace model
