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

// The command editor's menus, by the numbers it opens them under
// (`show_menu_expect`): four uses of the add-command menu, the others a
// row's parameters. A pick names its menu so the edit it makes is known.
enum class CommandMenu : int {
  None = -1,              // no menu open
  AtPosition = 0,         // a new command at `place`: the blocks holding that place grow
  ParameterOption = 1,    // keys, easings: the pick's code
  ParameterText = 2,      // operators: the pick's text
  AddCondition = 3,       // a new condition of a condition row, joined by the picked connector
  ConditionConnector = 4, // the connector of one condition
  EndOfBlock = 5,         // a new last row of the first part of the block command at `place`
  EndOfElse = 6,          // a new last row of the else part of the If at `place`
  ChangeType = 7,         // the row at `place` becomes a new command; its "ms" stays
  ObsConnection = 8,      // the row's OBS connection
  ObsScene = 9,           // a scene or filter name (code 0: none)
  OptionNumber = 10,      // an option list's pick: its code
  OptionText = 11,        // an option list's pick: its text
  PullData = 12,          // a pull data name, lower case with underscores
  TwitchReward = 13,      // a channel points reward: its id
  ExtensionCommand = 14,  // another command of an extension row's client
  YouTubeCategory = 15,   // a category: its code as text
  ObsSource = 16,         // a source by name or by id
};

// The OBS websocket 5 request texts a new OBS Custom Packet (type 1) and
// Send OBS Request (type 65) start with when their OBS connection speaks
// protocol 5.
extern const char* const kObsCustomPacketTemplate;
extern const char* const kSendObsRequestTemplate;

// Applies a pick of the add-command menu (`menu` one of its four uses):
// `choice` is a command type id or 100000 + n for pair n of
// `extension_commands`. One undo step. Returns the new row's index; nothing,
// and no change, for another menu or a place or a choice that does not exist.
std::optional<std::ptrdiff_t> apply_add_command(rt::Runtime& runtime, CommandHistory& history,
                                                const CommandSources& sources, rt::Handle extension_commands,
                                                CommandMenu menu, std::ptrdiff_t place, double choice);

// A pick of a row's parameter menu.
struct ParameterChoice {
  CommandMenu menu = CommandMenu::None;
  std::ptrdiff_t row = -1;   // the row's index
  rt::Value box;             // a parameter number (the menus that write a parameter's slot) or a value key (any menu)
  double option = 0;         // the picked entry's code
  std::string text;          // the picked entry's text
};

enum class ParameterChoiceResult {
  Unchanged,          // nothing to do (the same value, code 0 of ObsScene, no such row or key, not a parameter menu)
  Changed,            // written in place: the list counts as changed
  ChangedWithUndo,    // written after an undo step (AddCondition, ConditionConnector, ObsConnection)
  TooManyConditions,  // AddCondition on a row with kMostConditions: "Too many statements."
};

// `twitch_connection` (the linked Twitch accounts, for TwitchReward)
// may be kNoHandle.
ParameterChoiceResult apply_parameter_choice(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue,
                                             const ParameterChoice& choice, rt::Handle twitch_connection = rt::kNoHandle);

}  // namespace model
