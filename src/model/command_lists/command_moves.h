// Moving rows of a command list: the arrows of a row (one step up or down
// across at most one block boundary, or an exchange with the neighbouring
// row) and dropping dragged rows (the selection, a whole block, or one row).
// Every move that changes the list takes one undo step first; a refused one
// takes none.
#pragma once

#include <cstddef>

#include "model/command_lists/command_list_edits.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

class CommandHistory;

// What the list view needs to slide the moved row into place.
struct MoveStep {
  bool moved = false;                  // false: refused ("Cannot move there."), nothing changed
  std::ptrdiff_t moving_command = -1;  // the row's index after the step
  double indent = 0;                   // the row's horizontal shift: +18 into a block, -18 out of one
  double offset = 0;                   // from the new drawing place back to the old one; y moves by -offset
};

// The arrows of a row that is not a block command; a block command, a
// missing row, the first row (up) and a last row that closes no block
// (down) are refused. `catalogue` gives the row heights of the slide.
MoveStep step_down(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue, std::ptrdiff_t index);
MoveStep step_up(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue, std::ptrdiff_t index);

enum class DropResult {
  Nothing,         // no row at `dragged`, or no such drop place: nothing changed
  SelectionMoved,  // the selected rows moved, and stay selected
  BlockMoved,      // the block command moved with its whole block ("Moved the whole block.")
  BlockRefused,    // a block dropped into itself ("Cannot move there."): nothing changed
  RowMoved,        // the one row moved
};

// Drops the row grabbed at `dragged` at the place named by `hovered` and
// `placement` (`hovered` may be the list's size, for the end of the list).
// A selected row moves the whole selection, an unselected block command its
// block, any other row itself.
DropResult drop_rows(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t dragged, std::ptrdiff_t hovered,
                     Placement placement);

// The drawn height of a row: its type's catalogue height (that of the
// stand-in type 238 for a type the catalogue lacks) plus its "xpan".
double row_height(rt::Runtime& runtime, rt::Handle catalogue, rt::Handle record);

}  // namespace model
