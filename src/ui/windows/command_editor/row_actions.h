// The row actions of the command editor: what a row's icons ask for while
// the rows are drawn (click_action with modify_command, modify_box and
// hovering_id), carried out once all rows are drawn, on the model.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/command_lists/command_moves.h"
#include "runtime/value.h"

namespace model {
class CommandHistory;
}
namespace rt {
class Runtime;
}

namespace ui::command_editor {

// click_action codes.
enum class RowAction : int {
  None = -1,
  CopyBlock = 0,       // copy the row with its block
  PasteBefore = 1,     // paste before the row (or at the end: modify_command is the list's size)
  Delete = 2,          // delete the row alone
  StepUp = 3,
  StepDown = 4,
  RemoveEntry = 5,     // remove condition or case value modify_box
  PasteIntoBlock = 6,  // paste at the end of part modify_box (1 or 2) of the block at modify_command
  AddCaseValue = 7,
  PasteIntoGap = 8,    // paste before hovering_id, with no undo step of its own
};

struct RowRequest {
  int click_action = -1;
  std::ptrdiff_t modify_command = -1;
  double modify_box = 0;
  std::ptrdiff_t hovering_id = -1;
  // The edited button is protected by its author in a protected deck: its
  // rows are not copied.
  bool copy_protected = false;
};

struct RowOutcome {
  // The toast of section "ButtonEdit" to show, or empty.
  std::string_view toast;
  // The list or its selection changed: the selection counts are recounted.
  bool recount = false;
  // For the arrows: how the moved row slides into place.
  model::MoveStep move;
};

RowOutcome perform_row_action(rt::Runtime& runtime, model::CommandHistory& history, rt::Handle catalogue,
                              rt::Handle clipboard, const RowRequest& request);

}  // namespace ui::command_editor
