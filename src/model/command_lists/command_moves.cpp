/*
 * Rearranges the rows of a flat command list in which nesting exists only as sizes: a block
 * command stores under v0 how many of the following rows form its first part, and an If stores
 * under v1 how many rows after those form its else part. A step of one row may change these sizes
 * while the row keeps its index, or exchange two neighbouring entries. A drop puts the rows in at
 * the new place first and takes the old ones out afterwards, with the sizes adjusted for both.
 * After a snapshot the list and its rows are looked up again, so no handle taken before it is
 * written to.
 */
#include "model/command_lists/command_moves.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

constexpr double kBoundaryStep = 16;  // the slide of a row that crosses a block boundary
constexpr double kIndent = 18;        // one nesting level
constexpr int kUnknownCommandEntry = 238;

// The sizes count the rows of nested blocks too. An If at 2 with first 3 and second 2 has its then
// rows at 3 to 5 and its else rows at 6 and 7.
struct StoredParts {
  double first = 0;
  double second = 0;
};

StoredParts stored_parts(const rt::MapStore& maps, rt::Handle record) {
  return {block_size(maps.find(record, command_keys::v0)), block_size(maps.find(record, command_keys::v1))};
}

// The block command at `index` with its stored sizes; nothing for any
// other row.
struct BlockRow {
  StoredParts parts;
  // The steps use the second size as a part only when this is set; for another block command it is
  // ignored.
  bool if_block = false;
};
std::optional<BlockRow> block_row(const rt::MapStore& maps, const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index) {
  const rt::Handle record = command_at(lists, list, index);
  if (record == rt::kNoHandle) return std::nullopt;
  const rt::Value type = maps.find(record, command_keys::cmd);
  if (!is_statement(type)) return std::nullopt;
  return BlockRow{stored_parts(maps, record), is_if_statement(type)};
}

// Moves the entry at `from` to `to` in one list, keeping its map mark.
void move_entry(rt::ListStore& lists, rt::Handle list, std::ptrdiff_t from, std::ptrdiff_t to) {
  // The entry is out of the list before it goes back in, so `to` counts places in the shortened
  // list.
  const rt::Handle record = lists.take(list, from);
  lists.insert(list, to, record);
  lists.mark_map(list, to);
}

// Removes `count` rows from `first` on, freeing them, in one pass over the
// rows after them.
void remove_rows(rt::ListStore& lists, rt::Handle list, std::size_t first, std::size_t count) {
  const std::size_t size = lists.size(list);
  if (first >= size) return;
  count = std::min(count, size - first);
  // The rows behind the gap are kept with their marks, last one first, so the unwanted rows stand
  // at the end when they are removed. With 10 rows, first 3 and count 2, the tail takes rows 9
  // down to 5, rows 4 and 3 are removed, and the tail returns as rows 3 to 7.
  std::vector<rt::ListElement> tail;
  for (std::size_t i = size; i-- > first + count;) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    tail.push_back({lists.get(list, at), lists.mark(list, at)});
    lists.take(list, at);
  }
  for (std::size_t i = first + count; i-- > first;) lists.remove(list, static_cast<std::ptrdiff_t>(i));
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
    lists.add(list, it->value);
    if (it->mark == rt::Mark::Map) lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
  }
}

}  // namespace

double row_height(rt::Runtime& runtime, rt::Handle catalogue, rt::Handle record) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  if (!maps.exists(record)) return 0;
  const rt::Value type = maps.find(record, command_keys::cmd);
  rt::Handle entry = rt::kNoHandle;
  if (type.is_number() && type.real() >= 0 && type.real() == std::floor(type.real()) && lists.exists(catalogue) &&
      type.real() < static_cast<double>(lists.size(catalogue)))
    entry = command_at(lists, catalogue, static_cast<std::ptrdiff_t>(type.real()));
  if (entry == rt::kNoHandle) entry = command_at(lists, catalogue, kUnknownCommandEntry);
  // With neither entry in the catalogue, the row is as high as its "xpan" alone.
  const double height = entry == rt::kNoHandle ? 0 : maps.find(entry, "height").real();
  return height + maps.find(record, command_keys::xpan).real();
}

// Block boundaries are tried before the exchange. A row that gets as far as the exchange closes no
// block, so the row below it lies in the same parts and no enclosing size has to change.
MoveStep step_down(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue, std::ptrdiff_t index) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  MoveStep step;
  const rt::Handle row = command_at(lists, history.commands(), index);
  if (row == rt::kNoHandle || is_statement(maps.find(row, command_keys::cmd))) return step;
  const auto m = static_cast<double>(index);

  // The innermost block whose last row this is: leave it, or pass from an
  // If's then part into its else part.
  for (std::ptrdiff_t i = index - 1; i >= 0; --i) {
    const std::optional<BlockRow> found = block_row(maps, lists, history.commands(), i);
    if (!found) continue;
    const StoredParts parts = found->parts;
    const auto at = static_cast<double>(i);
    const bool if_block = found->if_block;
    // With an empty else part the last then row meets all three conditions, so this one has to be
    // asked first below.
    const bool closes_if = if_block && at + parts.first + parts.second == m;
    const bool closes_then = if_block && at + parts.first == m;
    const bool closes_block = at + parts.first == m;
    // The search runs upwards from the row, so the first match is the innermost block. An outer
    // block ending at the same row keeps its size and still holds the row; the next step down
    // leaves that one.
    if (!closes_if && !closes_then && !closes_block) continue;
    history.snapshot();
    const rt::Handle b = command_at(lists, history.commands(), i);
    if (closes_if) {
      // An empty else part is opened instead of leaving the If. An If at 2 with sizes 3 and 0 gets
      // 2 and 1, which makes row 5 its else row; a further step down then leaves the If.
      if (parts.second == 0) {
        maps.set(b, command_keys::v1, 1);
        maps.set(b, command_keys::v0, parts.first - 1);
      } else {
        maps.set(b, command_keys::v1, parts.second - 1);
        step.indent = -kIndent;
      }
    } else if (closes_then) {
      // The boundary moves up by one row while the If's total stays the same: sizes 3 and 2 become
      // 2 and 3. Both parts have the same depth, so there is no indent.
      maps.set(b, command_keys::v0, parts.first - 1);
      maps.set(b, command_keys::v1, parts.second + 1);
    } else {
      maps.set(b, command_keys::v0, parts.first - 1);
      step.indent = -kIndent;
    }
    step.moved = true;
    step.moving_command = index;
    step.offset = -kBoundaryStep;
    return step;
  }

  const auto size = static_cast<std::ptrdiff_t>(lists.size(history.commands()));
  if (index >= size - 1) return step;
  history.snapshot();
  const rt::Handle list = history.commands();
  const rt::Handle next = command_at(lists, list, index + 1);
  if (next != rt::kNoHandle && is_statement(maps.find(next, command_keys::cmd))) {
    // The row becomes the first row of the block below it. With the row at 4 and a loop at 5 of
    // size 2, the loop goes to 4 with size 3 and holds rows 5 to 7, the moved row being 5.
    maps.set(next, command_keys::v0, block_size(maps.find(next, command_keys::v0)) + 1);
    step.indent = kIndent;
  }
  move_entry(lists, list, index + 1, index);
  step.moved = true;
  step.offset = -row_height(runtime, catalogue, next);
  step.moving_command = index + 1;
  return step;
}

MoveStep step_up(rt::Runtime& runtime, CommandHistory& history, rt::Handle catalogue, std::ptrdiff_t index) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  MoveStep step;
  const rt::Handle row = command_at(lists, history.commands(), index);
  if (row == rt::kNoHandle || index == 0 || is_statement(maps.find(row, command_keys::cmd))) return step;
  const auto m = static_cast<double>(index);

  // The outermost block that ends right above the row: enter it, or pass
  // from an If's else part into its then part; or leave the block whose
  // first row this is.
  bool leave = false;
  // Running from the top makes the outermost block win, so depth grows by one level per step. If
  // blocks at 0 (size 4) and 2 (size 2) both end at row 4, row 5 first enters the outer one, and
  // only the next step up takes it into the inner one.
  for (std::ptrdiff_t i = 0; i < index; ++i) {
    const std::optional<BlockRow> found = block_row(maps, lists, history.commands(), i);
    if (!found) continue;
    const StoredParts parts = found->parts;
    const auto at = static_cast<double>(i);
    const bool if_block = found->if_block;
    // The row right below an If enters the else part even when that is empty: an If at 2 with
    // sizes 3 and 0 takes row 6 in as 3 and 1. The next step up meets the following condition and
    // makes it 4 and 0.
    if (if_block && at + parts.first + parts.second + 1 == m) {
      history.snapshot();
      maps.set(command_at(lists, history.commands(), i), command_keys::v1, parts.second + 1);
      step.indent = kIndent;
    } else if (if_block && at + parts.first + 1 == m) {
      history.snapshot();
      const rt::Handle b = command_at(lists, history.commands(), i);
      maps.set(b, command_keys::v0, parts.first + 1);
      maps.set(b, command_keys::v1, parts.second - 1);
    } else if (index == i + 1 && parts.first != 0) {
      // Sizes alone cannot free the first row, because a block's rows start right after its
      // command; the two entries must change places. A block command with an empty first part is
      // no such case: the row is below it, not in it, and enters it.
      leave = true;
      break;
    } else if (at + parts.first + 1 == m) {
      history.snapshot();
      maps.set(command_at(lists, history.commands(), i), command_keys::v0, parts.first + 1);
      step.indent = kIndent;
    } else {
      continue;
    }
    step.moved = true;
    step.moving_command = index;
    step.offset = kBoundaryStep;
    return step;
  }

  history.snapshot();
  const rt::Handle list = history.commands();
  const rt::Handle above = command_at(lists, list, index - 1);
  if (leave) {
    // A loop at 4 of size 3 goes to 5 with size 2 and still ends at row 7, while the moved row
    // stands at 4 in front of it.
    maps.set(above, command_keys::v0, block_size(maps.find(above, command_keys::v0)) - 1);
    step.indent = -kIndent;
  }
  move_entry(lists, list, index - 1, index);
  step.moved = true;
  step.offset = row_height(runtime, catalogue, above);
  step.moving_command = index - 1;
  return step;
}

// Selected rows and whole blocks travel as copies whose originals are deleted afterwards; a single
// row keeps its own record. Each refusal is decided before the snapshot of its case.
DropResult drop_rows(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t dragged, std::ptrdiff_t hovered,
                     Placement placement) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle grabbed = command_at(lists, history.commands(), dragged);
  const std::optional<std::ptrdiff_t> at = insertion_index(runtime, history.commands(), hovered, placement);
  if (grabbed == rt::kNoHandle || !at) return DropResult::Nothing;

  if (maps.find(grabbed, command_keys::sel).truthy()) {
    history.snapshot();
    const rt::Handle list = history.commands();
    const rt::Handle moved = lists.create();
    const std::size_t count = scr_copy_selected(runtime, list, moved);
    // The copies are found by their place, never by a mark a stored row
    // could carry too: the selected rows above the drop place go, so the
    // copies end up that many rows higher.
    std::size_t selected_above = 0;
    // With rows 1 and 2 selected and the drop place 5, the copies go in at 5 and 6 and end up at 3
    // and 4 once the two originals are gone.
    for (std::ptrdiff_t i = 0; i < *at; ++i) {
      const rt::Handle row = command_at(lists, list, i);
      if (row != rt::kNoHandle && maps.find(row, command_keys::sel).truthy()) ++selected_above;
    }
    scr_paste_commands(runtime, moved, list, hovered, placement);
    // This goes by the selection, so the copies are marked as selected only after it has run.
    scr_delete_selected(runtime, list);
    lists.destroy(moved);
    const std::size_t first = static_cast<std::size_t>(*at) - selected_above;
    for (std::size_t i = first; i < first + count; ++i) {
      const rt::Handle row = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
      if (row != rt::kNoHandle) maps.set(row, command_keys::sel, 1);
    }
    renumber_positions(runtime, list);
    return DropResult::SelectionMoved;
  }

  if (is_statement(maps.find(grabbed, command_keys::cmd))) {
    // The span is capped at the rows left in the list, so a stored size that is too large cannot
    // lead the copying past the end.
    const std::size_t span = block_span(maps, grabbed, lists.size(history.commands()) - static_cast<std::size_t>(dragged));
    if (hovered >= dragged && hovered < dragged + static_cast<std::ptrdiff_t>(span)) return DropResult::BlockRefused;
    history.snapshot();
    const rt::Handle list = history.commands();
    const rt::Handle block = lists.create();
    for (std::size_t i = 0; i < span; ++i) {
      lists.add(block, maps.deep_copy(command_at(lists, list, dragged + static_cast<std::ptrdiff_t>(i))));
      lists.mark_map(block, static_cast<std::ptrdiff_t>(i));
    }
    // The paste shifts the originals only when it lands above them: a block of 3 rows at 6 dropped
    // at 2 has its copies at 2 to 4 and its old rows at 9 to 11.
    scr_paste_commands(runtime, block, list, hovered, placement);
    lists.destroy(block);
    // The old rows, by their place: after the copies when these went above.
    const std::ptrdiff_t old_first = *at <= dragged ? dragged + static_cast<std::ptrdiff_t>(span) : dragged;
    // The parts holding the old block command hold its whole block.
    scr_expand_statement(runtime, list, old_first, -static_cast<double>(span));
    // The rows go last, because the size change above finds the enclosing blocks by the place of
    // the old block command.
    remove_rows(lists, list, static_cast<std::size_t>(old_first), span);
    return DropResult::BlockMoved;
  }

  history.snapshot();
  const rt::Handle list = history.commands();
  // Done before the insertion, while `hovered` still names the place in the old numbering.
  scr_expand_statement(runtime, list, hovered, 1);
  if (placement != Placement::Before) {
    const rt::Handle block = command_at(lists, list, hovered);
    const char* part = placement == Placement::EndOfBlock ? command_keys::v0 : command_keys::v1;
    maps.set(block, part, block_size(maps.find(block, part)) + 1);
  }
  const rt::Handle record = command_at(lists, list, dragged);
  // For a moment the list holds the same record twice. That is why the old entry is taken out
  // below and not removed, which would free the record the new entry uses.
  lists.insert(list, *at, record);
  std::ptrdiff_t old_place = dragged;
  // An insertion at or above the old place pushes the old entry down by one. Dropping row 4 at 4
  // puts the old entry at 5, and taking it out leaves the row at 4 again.
  if (old_place >= *at) ++old_place;
  scr_expand_statement(runtime, list, old_place, -1);
  lists.take(list, old_place);
  // Taking out an entry above the new one moves the new one up: row 2 dropped at 5 ends at 4.
  lists.mark_map(list, *at < old_place ? *at : *at - 1);
  return DropResult::RowMoved;
}

}  // namespace model
