/*
 * Reads the block sizes kept in command records and adjusts them when rows are inserted or
 * removed. Raw values pass through command_type_number and block_size first, so the other
 * functions work with a known type and a whole size of 0 or more. scr_expand_statement is the one
 * function here that writes, and it must run before the rows themselves move, because it compares
 * the position with the old sizes.
 */
#include "model/command_lists/command_blocks.h"

#include <algorithm>
#include <cmath>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

bool is_statement(int type) {
  switch (type) {
    case command_type_id(CommandType::WarningImportant):
    case command_type_id(CommandType::Instruction):
    case command_type_id(CommandType::Information):
    case command_type_id(CommandType::IfStatement):
    case command_type_id(CommandType::ReEnable):
    case command_type_id(CommandType::Repeat):
    case command_type_id(CommandType::SwitchStatement):
    case command_type_id(CommandType::CaseStatement):
      return true;
    default:
      return false;
  }
}

int command_type_number(const rt::Value& type) {
  if (!type.is_number()) return -1;
  const double number = type.real();
  // Compared as a number first: a cast of a huge or NaN value is undefined.
  if (!(number >= 0 && number < kCommandTypeCount) || number != std::floor(number)) return -1;
  return static_cast<int>(number);
}

// Anything that names no type becomes -1, which matches no case of the switch.
bool is_statement(const rt::Value& type) { return is_statement(command_type_number(type)); }

bool is_if_statement(const rt::Value& type) {
  return type.is_number() && type.real() == command_type_id(CommandType::IfStatement);
}

double block_size(const rt::Value& size) {
  const double rows = size.real();
  // 2.7 rows count as 2 and 0.5 as 0; NaN fails the comparison and gives 0 as well.
  return rows > 0 ? std::floor(rows) : 0.0;
}

BlockParts block_parts(const rt::MapStore& maps, rt::Handle record) {
  BlockParts parts;
  if (!maps.exists(record)) return parts;
  const rt::Value type = maps.find(record, command_keys::cmd);
  if (!is_statement(type)) return parts;
  // A size past any list is cut here, where it becomes a count.
  constexpr double kMostRows = 1e15;
  parts.first = static_cast<std::size_t>(std::min(block_size(maps.find(record, command_keys::v0)), kMostRows));
  if (is_if_statement(type))
    parts.second = static_cast<std::size_t>(std::min(block_size(maps.find(record, command_keys::v1)), kMostRows));
  return parts;
}

std::size_t block_span(const rt::MapStore& maps, rt::Handle record, std::size_t rows_left) {
  const BlockParts parts = block_parts(maps, record);
  // An If with parts 2 and 3 but only 4 rows left adds up to 6 and is cut to 4. The result is at
  // least 1 even when `rows_left` is 0, so a walk that steps by the span moves forward each time.
  const std::size_t span = 1 + std::min(parts.first, rows_left) + std::min(parts.second, rows_left);
  return std::max<std::size_t>(1, std::min(span, rows_left));
}

rt::Handle command_at(const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index) {
  if (index < 0 || !lists.exists(list) || static_cast<std::size_t>(index) >= lists.size(list)) return rt::kNoHandle;
  // The element must carry the map mark; a bare number is not taken for a command even if it
  // equals a map's handle.
  if (!lists.is_map(list, index)) return rt::kNoHandle;
  return lists.get(list, index).handle();
}

void scr_expand_statement(rt::Runtime& runtime, rt::Handle list, std::ptrdiff_t position, double change) {
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  if (position <= 0 || !lists.exists(list)) return;
  const std::ptrdiff_t above = std::min<std::ptrdiff_t>(position, static_cast<std::ptrdiff_t>(lists.size(list)));
  const auto p = static_cast<double>(position);
  // The loop does not stop at the first match: with nested blocks, each one around the position
  // has to change its size.
  for (std::ptrdiff_t j = 0; j < above; ++j) {
    const rt::Handle record = command_at(lists, list, j);
    if (record == rt::kNoHandle) continue;
    const rt::Value type = maps.find(record, command_keys::cmd);
    if (!is_statement(type)) continue;
    const double first = block_size(maps.find(record, command_keys::v0));
    const auto at = static_cast<double>(j);
    // The first part covers the rows from at + 1 to at + first. For an If at row 1 with sizes 2
    // and 3, positions 2 and 3 change "v0", positions 4 to 6 change "v1", and position 7 lies
    // behind the block and changes neither. A part of size 0 contains no position, so it is not
    // changed here.
    if (p <= at + first) {
      maps.set(record, command_keys::v0, first + change);
    } else if (is_if_statement(type)) {
      const double second = block_size(maps.find(record, command_keys::v1));
      if (p <= at + first + second) maps.set(record, command_keys::v1, second + change);
    }
  }
}

}  // namespace model
