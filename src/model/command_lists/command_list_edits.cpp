/*
 * Edits command lists in place so that block sizes stay right. A block command stores in v0, and
 * an If also in v1, how many of the rows behind it belong to it, so inserting or removing rows has
 * to change those counts as well. The scr_ functions work on bare lists and take no undo step; the
 * functions that take a CommandHistory build on them or edit single rows. Where an undo step is
 * taken, the target is checked first, so a bad place leaves no step behind.
 */
#include "model/command_lists/command_list_edits.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/command_list_check.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

// The right operand is a std::string, so this joins text and does no char arithmetic: 'v' and 4
// give "v4".
std::string numbered_key(char letter, long long number) { return letter + std::to_string(number); }

bool has_type(const rt::MapStore& maps, rt::Handle record, CommandType type) {
  const rt::Value cmd = maps.find(record, command_keys::cmd);
  return cmd.is_number() && cmd.real() == command_type_id(type);
}

// Rows of a list whose "sel" is true, among the `count` rows from `first`.
double selected_among(rt::Runtime& runtime, rt::Handle list, std::size_t first, std::size_t count) {
  const std::size_t size = runtime.lists().size(list);
  // Both terms are cut to the list's size before they are added, so a huge stored count cannot
  // wrap the sum.
  const std::size_t end = std::min(first, size) + std::min(count, size);
  double selected = 0;
  for (std::size_t i = first; i < std::min(end, size); ++i) {
    const rt::Handle row = command_at(runtime.lists(), list, static_cast<std::ptrdiff_t>(i));
    if (row != rt::kNoHandle && runtime.maps().find(row, command_keys::sel).truthy()) ++selected;
  }
  return selected;
}

}  // namespace

Placement placement_of(double number) {
  if (number == 1) return Placement::EndOfBlock;
  if (number == 2) return Placement::EndOfElse;
  return Placement::Before;
}

std::optional<std::ptrdiff_t> insertion_index(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t position,
                                              Placement placement) {
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(list) || position < 0) return std::nullopt;
  const auto size = static_cast<std::ptrdiff_t>(lists.size(list));
  if (placement == Placement::Before) {
    // An index equal to the size is allowed here and appends; the block placements below need a
    // row that exists.
    if (position > size) return std::nullopt;
    return position;
  }
  const rt::Handle row = command_at(lists, list, position);
  if (row == rt::kNoHandle) return std::nullopt;
  const rt::MapStore& maps = runtime.maps();
  const rt::Value type = maps.find(row, command_keys::cmd);
  if (!is_statement(type) || (placement == Placement::EndOfElse && !is_if_statement(type))) return std::nullopt;
  const BlockParts parts = block_parts(maps, row);
  // The else part lies directly behind the then part. An If at 2 with 3 and 2 rows gives 2 + 1 + 3
  // = 6 for EndOfBlock and 2 + 1 + 5 = 8 for EndOfElse.
  const std::size_t after = placement == Placement::EndOfBlock ? parts.first : parts.first + parts.second;
  return std::min<std::ptrdiff_t>(position + 1 + static_cast<std::ptrdiff_t>(std::min<std::size_t>(after, size)), size);
}

// Each selected row is copied on its own, so a block may arrive with some of its rows only, or
// rows without their command. Ticking a block's box selects its rows through set_row_selected;
// nothing is added to the selection here.
std::size_t scr_copy_selected(rt::Runtime& runtime, rt::Handle source, rt::Handle clipboard) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(clipboard)) return 0;
  // Cleared before the source is looked at, so a missing source leaves an empty clipboard and not
  // the former contents.
  lists.clear(clipboard);
  if (!lists.exists(source)) return 0;
  const std::size_t size = lists.size(source);
  for (std::size_t i = 0; i < size; ++i) {
    const rt::Handle row = command_at(lists, source, static_cast<std::ptrdiff_t>(i));
    if (row == rt::kNoHandle || !maps.find(row, command_keys::sel).truthy()) continue;
    const rt::Handle copy = maps.deep_copy(row);
    maps.set(copy, command_keys::sel, 0);
    maps.set(copy, command_keys::pos, -1);
    const rt::Value type = maps.find(copy, command_keys::cmd);
    if (is_statement(type)) {
      // Sizes come from the source row, because they are measured against the source list. A block
      // at 2 with 3 rows, of which 3 and 5 are selected, is copied with v0 = 2, which matches the
      // rows that follow it in the clipboard.
      const BlockParts parts = block_parts(maps, row);
      maps.set(copy, command_keys::v0, selected_among(runtime, source, i + 1, parts.first));
      if (is_if_statement(type))
        maps.set(copy, command_keys::v1, selected_among(runtime, source, i + 1 + std::min(parts.first, size), parts.second));
    }
    lists.add(clipboard, copy);
    lists.mark_map(clipboard, static_cast<std::ptrdiff_t>(lists.size(clipboard)) - 1);
  }
  return lists.size(clipboard);
}

std::optional<std::ptrdiff_t> scr_paste_commands(rt::Runtime& runtime, rt::Handle clipboard, rt::Handle target,
                                                 std::ptrdiff_t position, Placement placement) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  // Worked out before any size changes: insertion_index reads the same part that grows below, and
  // later it would count the new rows as already there.
  const std::optional<std::ptrdiff_t> at = insertion_index(runtime, target, position, placement);
  if (!at || !lists.exists(clipboard)) return std::nullopt;
  // Normalising may drop entries, so the count is taken after it. It also makes every entry a map,
  // which the insertion loop relies on when it takes handles.
  normalise_command_list(runtime, clipboard);
  const std::size_t count = lists.size(clipboard);
  if (count == 0) return *at;
  const auto k = static_cast<double>(count);
  if (placement != Placement::Before) {
    const rt::Handle row = command_at(lists, target, position);
    const char* part = placement == Placement::EndOfBlock ? command_keys::v0 : command_keys::v1;
    // The part that receives the rows is grown here, since the row at the position is the block
    // command itself: 2 rows pasted into a part of 3 make it 5.
    maps.set(row, part, block_size(maps.find(row, part)) + k);
  }
  scr_expand_statement(runtime, target, position, k);
  // Inserting the last row first, always at the same index, pushes the earlier copies down, so the
  // rows end up in clipboard order with the first one at *at.
  for (std::size_t i = count; i-- > 0;) {
    const rt::Handle copy = maps.deep_copy(lists.get(clipboard, static_cast<std::ptrdiff_t>(i)).handle());
    lists.insert(target, *at, copy);
    lists.mark_map(target, *at);
  }
  return *at;
}

// Counts the selected rows, then shrinks the blocks that stay, then rebuilds the list. The sizes
// must be corrected before any row goes, because the parts are found by index in the original
// list.
std::size_t scr_delete_selected(rt::Runtime& runtime, rt::Handle list) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(list)) return 0;
  const std::size_t size = lists.size(list);
  // removed_before[i]: selected rows among the first i, so that the rows
  // removed from any part are counted in one step.
  std::vector<std::size_t> removed_before(size + 1, 0);
  std::vector<rt::Handle> rows(size, rt::kNoHandle);
  for (std::size_t i = 0; i < size; ++i) {
    rows[i] = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
    const bool selected = rows[i] != rt::kNoHandle && maps.find(rows[i], command_keys::sel).truthy();
    // With rows 1 and 3 of five selected this becomes 0, 0, 1, 1, 2, 2. A block at 0 with v0 = 3
    // covers rows 1 to 3 and loses removed_before[4] - removed_before[1] = 2, so its v0 becomes 1.
    removed_before[i + 1] = removed_before[i] + (selected ? 1 : 0);
  }
  const std::size_t removed = removed_before[size];
  if (removed == 0) return 0;
  const auto removed_in = [&](std::size_t first, std::size_t count) {
    const std::size_t from = std::min(first, size);
    const std::size_t to = std::min(first + count, size);
    return removed_before[to] - removed_before[from];
  };
  for (std::size_t i = 0; i < size; ++i) {
    const rt::Handle row = rows[i];
    // A selected block command goes together with its sizes. Its unselected rows need no work: an
    // outer block loses only the rows that are selected.
    if (row == rt::kNoHandle || maps.find(row, command_keys::sel).truthy()) continue;
    const rt::Value type = maps.find(row, command_keys::cmd);
    if (!is_statement(type)) continue;
    const BlockParts parts = block_parts(maps, row);
    const std::size_t first = std::min(parts.first, size);
    // Only a part that loses rows is written. At most `first` rows can be gone from it, so the
    // subtraction cannot fall below zero.
    if (const std::size_t gone = removed_in(i + 1, first); gone != 0)
      maps.set(row, command_keys::v0, static_cast<double>(parts.first - gone));
    if (is_if_statement(type))
      if (const std::size_t gone = removed_in(i + 1 + first, parts.second); gone != 0)
        maps.set(row, command_keys::v1, static_cast<double>(parts.second - gone));
  }
  // The list is taken apart from its end and put together again: removing
  // rows one by one would move the rest of the list each time.
  std::vector<rt::ListElement> kept;
  kept.reserve(size - removed);
  for (std::size_t i = size; i-- > 0;) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (rows[i] != rt::kNoHandle && maps.find(rows[i], command_keys::sel).truthy()) {
      lists.remove(list, at);
      continue;
    }
    // Value and mark are read while the entry is still there. It is taken and not removed, because
    // the same entry goes back in below and its map has to live on.
    kept.push_back({lists.get(list, at), lists.mark(list, at)});
    lists.take(list, at);
  }
  // Filled from the end, so walking it backwards restores the original order.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    lists.add(list, it->value);
    if (it->mark == rt::Mark::Map) lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
    else if (it->mark == rt::Mark::List) lists.mark_list(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
  }
  return removed;
}

void renumber_positions(rt::Runtime& runtime, rt::Handle list) {
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(list)) return;
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const rt::Handle row = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
    // Rows whose pos is right already are not written.
    if (row != rt::kNoHandle) runtime.maps().set_unless_equal(row, command_keys::pos, static_cast<double>(i));
  }
}

// The row and its block are neighbours and come along whole, so no sizes are recounted as in
// scr_copy_selected. The clipboard is cleared only once the row is known to exist; a bad index
// keeps its contents.
std::size_t copy_command_block(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t index, rt::Handle clipboard) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle row = command_at(lists, list, index);
  if (row == rt::kNoHandle || !lists.exists(clipboard)) return 0;
  lists.clear(clipboard);
  const std::size_t span = block_span(maps, row, lists.size(list) - static_cast<std::size_t>(index));
  for (std::size_t i = 0; i < span; ++i) {
    const rt::Handle member = command_at(lists, list, index + static_cast<std::ptrdiff_t>(i));
    if (member == rt::kNoHandle) continue;
    lists.add(clipboard, maps.deep_copy(member));
    lists.mark_map(clipboard, static_cast<std::ptrdiff_t>(lists.size(clipboard)) - 1);
  }
  return lists.size(clipboard);
}

bool delete_command(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index) {
  if (command_at(runtime.lists(), history.commands(), index) == rt::kNoHandle) return false;
  history.snapshot();
  // The sizes around the row are adjusted while it still stands at its index; only then is it
  // removed.
  scr_expand_statement(runtime, history.commands(), index, -1);
  runtime.lists().remove(history.commands(), index);
  return true;
}

std::optional<std::ptrdiff_t> paste_before(rt::Runtime& runtime, CommandHistory& history, rt::Handle clipboard,
                                           std::ptrdiff_t index) {
  // Asked here only to refuse a bad place before the snapshot; scr_paste_commands works out the
  // index again for the paste itself.
  if (!insertion_index(runtime, history.commands(), index, Placement::Before)) return std::nullopt;
  history.snapshot();
  const std::optional<std::ptrdiff_t> at = scr_paste_commands(runtime, clipboard, history.commands(), index, Placement::Before);
  renumber_positions(runtime, history.commands());
  return at;
}

std::optional<std::ptrdiff_t> paste_into_block(rt::Runtime& runtime, CommandHistory& history, rt::Handle clipboard,
                                               std::ptrdiff_t index, Placement part) {
  if (part == Placement::Before || !insertion_index(runtime, history.commands(), index, part)) return std::nullopt;
  history.snapshot();
  const std::optional<std::ptrdiff_t> at = scr_paste_commands(runtime, clipboard, history.commands(), index, part);
  renumber_positions(runtime, history.commands());
  return at;
}

std::optional<std::ptrdiff_t> paste_into_gap(rt::Runtime& runtime, CommandHistory& history, rt::Handle clipboard,
                                             std::ptrdiff_t index) {
  // Needed because an empty clipboard also yields an index although nothing is inserted, and the
  // list must not count as changed then.
  const bool filled = runtime.lists().exists(clipboard) && runtime.lists().size(clipboard) != 0;
  const std::optional<std::ptrdiff_t> at = scr_paste_commands(runtime, clipboard, history.commands(), index, Placement::Before);
  if (at && filled) history.mark_changed();
  return at;
}

bool add_case_value(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle row = command_at(runtime.lists(), history.commands(), index);
  if (row == rt::kNoHandle || !has_type(maps, row, CommandType::CaseStatement)) return false;
  const double values = std::floor(maps.find(row, command_keys::v2).real());
  // The negated form refuses a NaN count as well.
  if (!(values < kMostCaseValues)) return false;
  // A negative count is treated as 0. With v2 = 3 the count becomes 4 and the new value goes to
  // b3, as the keys start at b0.
  const double count = std::max(values, 0.0) + 1;
  maps.set(row, command_keys::xpan, maps.find(row, command_keys::xpan).real() + 25);
  maps.set(row, command_keys::v2, count);
  maps.set(row, numbered_key('b', static_cast<long long>(count) - 1), "");
  history.mark_changed();
  return true;
}

bool remove_entry(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index, std::ptrdiff_t entry) {
  rt::MapStore& maps = runtime.maps();
  rt::Handle row = command_at(runtime.lists(), history.commands(), index);
  if (row == rt::kNoHandle) return false;
  const bool conditions = has_type(maps, row, CommandType::IfStatement) || has_type(maps, row, CommandType::Break) ||
                          has_type(maps, row, CommandType::Exit);
  if (!conditions && !has_type(maps, row, CommandType::CaseStatement)) return false;
  const double entries = std::floor(maps.find(row, command_keys::v2).real());
  // Entries count from 0 and entry 0 cannot be removed, so a row keeps at least one. With v2 = 3
  // only entries 1 and 2 pass.
  if (entry < 1 || !(static_cast<double>(entry) < entries)) return false;
  history.snapshot();
  // Looked up again so that the writes go to the row the history holds after the snapshot.
  row = command_at(runtime.lists(), history.commands(), index);
  maps.set(row, command_keys::xpan, maps.find(row, command_keys::xpan).real() - 25);
  // Each entry has keys of its own, so a row cannot hold more entries than
  // keys, whatever its count says.
  const auto last = static_cast<long long>(std::min(entries, static_cast<double>(maps.size(row))));
  // Condition j owns v(3+j) and b(3j) to b(3j+2), a Case value just b(j). Removing entry 1 of 4
  // conditions copies v5 to v4 and b6..b8 to b3..b5, then v6 to v5 and b9..b11 to b6..b8. Going
  // upwards reads each source before it is overwritten.
  for (long long j = entry; j + 1 < last; ++j) {
    if (conditions) {
      maps.set(row, numbered_key('v', 3 + j), maps.find(row, numbered_key('v', 4 + j)));
      for (long long part = 0; part < 3; ++part)
        maps.set(row, numbered_key('b', 3 * j + part), maps.find(row, numbered_key('b', 3 * j + 3 + part)));
    } else {
      maps.set(row, numbered_key('b', j), maps.find(row, numbered_key('b', j + 1)));
    }
  }
  maps.set(row, command_keys::v2, entries - 1);
  return true;
}

SelectionCounts selection_counts(rt::Runtime& runtime, rt::Handle list) {
  SelectionCounts counts;
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(list)) return counts;
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const rt::Handle row = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
    if (row == rt::kNoHandle) continue;
    if (runtime.maps().find(row, command_keys::sel).truthy()) ++counts.selected;
    // Looks at all rows, selected or not.
    if (runtime.maps().find(row, command_keys::dis).truthy()) counts.disabled = true;
  }
  return counts;
}

void set_row_selected(rt::Runtime& runtime, CommandHistory& history, std::ptrdiff_t index, bool selected) {
  const rt::ListStore& lists = runtime.lists();
  const rt::Handle list = history.commands();
  const rt::Handle row = command_at(lists, list, index);
  if (row == rt::kNoHandle) return;
  const std::size_t span = block_span(runtime.maps(), row, lists.size(list) - static_cast<std::size_t>(index));
  for (std::size_t i = 0; i < span; ++i) {
    const rt::Handle member = command_at(lists, list, index + static_cast<std::ptrdiff_t>(i));
    // Rows of nested blocks lie inside the same span, so they follow without recursion.
    if (member != rt::kNoHandle) runtime.maps().set(member, command_keys::sel, selected ? 1 : 0);
  }
}

void select_all(rt::Runtime& runtime, CommandHistory& history, bool selected) {
  const rt::ListStore& lists = runtime.lists();
  const rt::Handle list = history.commands();
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const rt::Handle row = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
    if (row != rt::kNoHandle) runtime.maps().set(row, command_keys::sel, selected ? 1 : 0);
  }
}

void disable_all(rt::Runtime& runtime, CommandHistory& history, bool disabled) {
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  const rt::Handle list = history.commands();
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const rt::Handle row = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
    // The box never disables a Case row; it enables every row.
    if (row == rt::kNoHandle || (disabled && has_type(maps, row, CommandType::CaseStatement))) continue;
    maps.set(row, command_keys::dis, disabled ? 1 : 0);
  }
  // Any list with entries counts as changed, even if each row already had this value. No undo step
  // is taken.
  if (lists.size(list) != 0) history.mark_changed();
}

}  // namespace model
