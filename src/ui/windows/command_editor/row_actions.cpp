/*
 * Carries out one row request on the command history by calling the model's list functions, and
 * turns their results into a toast, a recount or a move for the caller. An outcome left at its
 * defaults does not prove that nothing changed: removing an entry and adding a case value report
 * nothing.
 */
#include "ui/windows/command_editor/row_actions.h"

#include "model/command_lists/command_history.h"
#include "model/command_lists/command_list_edits.h"

namespace ui::command_editor {

RowOutcome perform_row_action(rt::Runtime& runtime, model::CommandHistory& history, rt::Handle catalogue,
                              rt::Handle clipboard, const RowRequest& request) {
  RowOutcome outcome;
  const std::ptrdiff_t row = request.modify_command;
  // A code outside the enumerators matches no case and gives the default outcome.
  switch (static_cast<RowAction>(request.click_action)) {
    case RowAction::CopyBlock:
      // Tested before the copy, so a refused request leaves the clipboard as it was.
      if (request.copy_protected) {
        outcome.toast = "buttonProtected";
        break;
      }
      if (model::copy_command_block(runtime, history.commands(), row, clipboard) != 0) outcome.toast = "commandCopied";
      break;
    case RowAction::PasteBefore:
      if (model::paste_before(runtime, history, clipboard, row)) {
        outcome.toast = "commandsPasted";
        outcome.recount = true;
      }
      break;
    case RowAction::Delete:
      if (model::delete_command(runtime, history, row)) {
        outcome.toast = "commandDeleted";
        outcome.recount = true;
      }
      break;
    case RowAction::StepUp:
    case RowAction::StepDown:
      // The step is handed back even when the row could not move; callers read its moved flag.
      outcome.move = request.click_action == static_cast<int>(RowAction::StepUp)
                         ? model::step_up(runtime, history, catalogue, row)
                         : model::step_down(runtime, history, catalogue, row);
      if (!outcome.move.moved) outcome.toast = "cantMove";
      break;
    // The range test precedes the cast, since converting NaN or a huge double to an integer is
    // undefined. 2.7 passes and names entry 2.
    case RowAction::RemoveEntry:
      // Entries are counted in the tens; anything else names none.
      if (request.modify_box >= 1 && request.modify_box < 1000)
        model::remove_entry(runtime, history, row, static_cast<std::ptrdiff_t>(request.modify_box));
      break;
    case RowAction::PasteIntoBlock:
      outcome.recount = model::paste_into_block(runtime, history, clipboard, row, model::placement_of(request.modify_box)).has_value();
      break;
    case RowAction::AddCaseValue:
      model::add_case_value(runtime, history, row);
      break;
    case RowAction::PasteIntoGap:
      outcome.recount = model::paste_into_gap(runtime, history, clipboard, request.hovering_id).has_value();
      break;
    case RowAction::None:
      break;
  }
  return outcome;
}

}  // namespace ui::command_editor
