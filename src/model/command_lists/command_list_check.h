// The one check of a command list that comes from outside the editor's own
// edits: a loaded or imported deck, a button opened in the editor, rows
// pasted from the clipboard. After it, every entry is a command map and
// every block lies inside the list and inside the block part that holds
// its command, so the block walks find what they expect.
#pragma once

#include <cstddef>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

struct CommandListRepairs {
  std::size_t dropped = 0;  // entries that were no command map, removed
  std::size_t sizes = 0;    // block sizes set to a whole number in range
  bool any() const { return dropped != 0 || sizes != 0; }
};

// Removes every entry that is not a map, and sets each block size that is
// not a whole number fitting its surroundings to the nearest one that
// fits: a missing or negative size becomes 0, a fraction is cut, a block
// that reaches past the end of the part holding it ends with that part.
// Sizes already right are left exactly as stored.
CommandListRepairs normalise_command_list(rt::Runtime& runtime, rt::Handle list);

// Normalises the command list and the release list of every button of a
// deck, as it is loaded or imported.
CommandListRepairs normalise_deck_commands(rt::Runtime& runtime, rt::Handle deck);

// True when normalise_command_list would change nothing.
bool command_list_is_normal(rt::Runtime& runtime, rt::Handle list);

}  // namespace model
