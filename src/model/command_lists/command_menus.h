// The editor's menu choices that change its list: a new command from the
// add-command menu (at a place, at the end of a block part, or as a new
// type for a row), and the choices of a row's parameter menus.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

class CommandHistory;
struct CommandSources;

// The uses of the add-command menu, by their menu numbers.
enum class AddCommandMenu : int {
  AtPosition = 0,  // a new command at `place`: the blocks holding that place grow
  EndOfBlock = 5,  // a new last row of the first part of the block command at `place`
  EndOfElse = 6,   // a new last row of the else part of the If at `place`
  ChangeType = 7,  // the row at `place` becomes a new command; its "ms" stays
};

// The OBS websocket 5 request texts a new OBS Custom Packet (type 1) and
// Send OBS Request (type 65) start with when their OBS connection speaks
// protocol 5.
extern const char* const kObsCustomPacketTemplate;
extern const char* const kSendObsRequestTemplate;

// Applies a pick of the add-command menu: `choice` is a command type id or
// 100000 + n for pair n of `extension_commands`. One undo step. Returns the
// new row's index; nothing, and no change, for a place or a choice that
// does not exist.
std::optional<std::ptrdiff_t> apply_add_command(rt::Runtime& runtime, CommandHistory& history,
                                                const CommandSources& sources, rt::Handle extension_commands,
                                                AddCommandMenu menu, std::ptrdiff_t place, double choice);

// A pick of a row's parameter menu, by the editor's menu numbers.
struct ParameterChoice {
  int menu = -1;             // 1 to 4, 8 to 13, 15, 16
  std::ptrdiff_t row = -1;   // the row's index
  rt::Value box;             // a parameter number (1, 2, 4, 9, 16) or a value key (any menu)
  double option = 0;         // the picked entry's code
  std::string text;          // the picked entry's text
};

enum class ParameterChoiceResult {
  Unchanged,          // nothing to do (the same value, code 0 in menu 9, no such row or key)
  Changed,            // written in place: the list counts as changed
  ChangedWithUndo,    // written after an undo step (menus 3, 4, 8)
  TooManyConditions,  // menu 3 on a row with kMostConditions: "Too many statements."
};

// `twitch_connection` (the linked Twitch accounts, for the reward menu 13)
// may be kNoHandle.
ParameterChoiceResult apply_parameter_choice(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue,
                                             const ParameterChoice& choice, rt::Handle twitch_connection = rt::kNoHandle);

}  // namespace model
