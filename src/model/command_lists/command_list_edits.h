// The editor's edits of a command list that keep its block sizes right:
// copying, pasting and deleting rows, the row actions, the entries of a
// condition or Case row and the selection. The toasts they lead to are the
// window's; each function says what happened.
#pragma once

#include <cstddef>
#include <optional>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

class CommandHistory;

// Where a paste or a drop puts rows, given a row and a placement.
enum class Placement : int {
  Before = 0,    // before the row (after the last row when it is the list's size)
  EndOfBlock = 1,  // at the end of the row's block; an If's then part
  EndOfElse = 2,   // at the end of the If's else part
};
// The placement of a stored number: 1 and 2 as named, anything else Before.
Placement placement_of(double number);

// A Case row holds its values in "b0".."b19"; a condition row adds
// conditions up to this count through its menu.
inline constexpr int kMostCaseValues = 20;
inline constexpr int kMostConditions = 20;

// The index the rows go to; nothing when the placement needs a block
// command (an If for EndOfElse) at `position` and finds none, or when the
// position lies outside the list.
std::optional<std::ptrdiff_t> insertion_index(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t position,
                                              Placement placement);

// Empties `clipboard` (freeing its maps) and fills it with deep copies of
// the selected rows of `source`, each with "sel" 0 and "pos" -1 and the
// sizes of a copied block recounted to the copied rows inside it. Returns
// the number of copies.
std::size_t scr_copy_selected(rt::Runtime& runtime, rt::Handle source, rt::Handle clipboard);

// Inserts deep copies of the clipboard's rows at the place named by
// `position` and `placement`, growing every block part that receives them.
// The clipboard is normalised first and is otherwise left as it is. Returns
// the index of the first copy; nothing, and no change, for a place that
// does not exist.
std::optional<std::ptrdiff_t> scr_paste_commands(rt::Runtime& runtime, rt::Handle clipboard, rt::Handle target,
                                                 std::ptrdiff_t position, Placement placement);

// Removes and frees every selected row; the unselected rows of a removed
// block stay, in the parts that held the block. One pass, however many
// rows go. Returns the number removed.
std::size_t scr_delete_selected(rt::Runtime& runtime, rt::Handle list);

// Sets every row's "pos" to its index.
void renumber_positions(rt::Runtime& runtime, rt::Handle list);

// The copy icon of a row: the clipboard gets copies of the row and, for a
// block command, of its whole block, all keys kept. 0 for no row there.
std::size_t copy_command_block(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t index, rt::Handle clipboard);

// The delete icon of a row: one undo step, then the row alone goes (the rows
// of its block stay, one level up). False, and no step, for no row there.
bool delete_command(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index);

// The paste icons. Before a row or after the last one (one undo step, rows
// renumbered), at the end of a block part (one step, renumbered), and into
// the gap above a row (no step of its own: the list counts as changed).
// Nothing for a place that does not exist.
std::optional<std::ptrdiff_t> paste_before(rt::Runtime& runtime, CommandHistory& history, rt::Handle clipboard,
                                           std::ptrdiff_t index);
std::optional<std::ptrdiff_t> paste_into_block(rt::Runtime& runtime, CommandHistory& history, rt::Handle clipboard,
                                               std::ptrdiff_t index, Placement part);
std::optional<std::ptrdiff_t> paste_into_gap(rt::Runtime& runtime, CommandHistory& history, rt::Handle clipboard,
                                             std::ptrdiff_t index);

// The add icon of a Case row: one more (empty) value and a line more of
// height, no undo step. False for no Case row there or one that already has
// kMostCaseValues values.
bool add_case_value(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index);

// Removes entry `entry` (1 or more) of an If, Break, Exit or Case row: one
// undo step, later entries move up one place, the row loses a line. The keys
// of the former last entry keep their values past the new count. False,
// and no step, for an entry the row does not have.
bool remove_entry(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index, std::ptrdiff_t entry);

struct SelectionCounts {
  std::size_t selected = 0;  // rows whose "sel" is true
  bool disabled = false;     // any row whose "dis" is true
};
SelectionCounts selection_counts(rt::Runtime& runtime, rt::Handle list);

// The select box of a row: the row and, for a block command, every row of
// its block (both parts of an If) take `selected`, never a row past the end.
void set_row_selected(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index, bool selected);
// The toolbar's boxes: every row selected or not; every row disabled but
// Case rows, or every row enabled. Selecting marks nothing changed: it only
// picks the rows to copy or delete, and a window left after it asks nothing.
void select_all(rt::Runtime& runtime, CommandHistory& history, bool selected);
void disable_all(rt::Runtime& runtime, CommandHistory& history, bool disabled);

}  // namespace model
