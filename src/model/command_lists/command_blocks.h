// The block model of a command list: the list is flat, and a block command
// (If, Repeat, Re-enable, Switch, Case and the three notes) keeps the number
// of rows of its block in "v0", an If the rows of its else part in "v1". The
// rows of a block follow its command directly, nested blocks included.
// Everything that walks a list by its blocks (the editor, the executor)
// reads the sizes through these functions, so a broken size never walks a
// list backwards or past its end.
#pragma once

#include <cstddef>

#include "runtime/value.h"

namespace rt {
class MapStore;
class ListStore;
class Runtime;
}  // namespace rt

namespace model {

// The command type id a stored "cmd" names: a whole number from 0 to the
// catalogue's last id; -1 for anything else.
int command_type_number(const rt::Value& type);

// True for the eight block command types: 4, 5, 6 (notes), 7 (If),
// 8 (Re-enable), 9 (Repeat), 24 (Switch), 26 (Case).
bool is_statement(int type);
// The same for a stored "cmd": only a whole number names a block type.
bool is_statement(const rt::Value& type);
bool is_if_statement(const rt::Value& type);

// A stored block size as a count of rows: a whole number of 0 or more; 0 for
// anything that is not a positive number (a text, NaN, -1).
double block_size(const rt::Value& size);

// The rows a block command owns after itself: its first part ("v0") and, for
// an If, its else part ("v1"). Both 0 for any other command.
struct BlockParts {
  std::size_t first = 0;
  std::size_t second = 0;
};
BlockParts block_parts(const rt::MapStore& maps, rt::Handle record);

// The rows a command covers with its block: 1 plus its parts, never past
// `rows_left` (the rows from the command to the end of its list).
std::size_t block_span(const rt::MapStore& maps, rt::Handle record, std::size_t rows_left);

// The command map at `index`, or kNoHandle where the entry is missing or is
// no map.
rt::Handle command_at(const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index);

// Adds `change` to every block part that contains `position`, for an edit
// about to insert rows at `position` (+k) or to remove the row there (-1).
// Only the rows above the position are looked at, and the row at the
// position keeps its own sizes.
void scr_expand_statement(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t position, double change);

}  // namespace model
