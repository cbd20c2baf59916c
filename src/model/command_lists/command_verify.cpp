/*
 * Goes through the list row by row and, for each Switch, walks its direct members to refill the
 * map that leads from a case value to the row of its Case. The member walk jumps over the block of
 * each Case, while the outer walk visits every row, so a Switch nested in a Case is handled in its
 * own turn.
 */
#include "model/command_lists/command_verify.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/command_lists/command_blocks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

bool is_type(const rt::Value& cmd, CommandType type) { return cmd.is_number() && cmd.real() == command_type_id(type); }

// A case value as the map's key: the Switch looks its value up as a text.
rt::Value case_key(const rt::Value& value) {
  // A number and a text that reads the same share a key and count as a repeat, as do two values
  // that are neither text nor number.
  if (value.is_string()) return value;
  if (value.is_number()) return rt::Value(value.to_text());
  return rt::Value("");
}

}  // namespace

CaseCheck verify_commands(rt::Runtime& runtime, rt::Handle list) {
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  CaseCheck check;
  if (!lists.exists(list)) return check;
  const std::size_t size = lists.size(list);
  for (std::size_t i = 0; i < size; ++i) {
    const rt::Handle switch_row = command_at(lists, list, static_cast<std::ptrdiff_t>(i));
    if (switch_row == rt::kNoHandle || !is_type(maps.find(switch_row, command_keys::cmd), CommandType::SwitchStatement))
      continue;
    rt::Handle cases = rt::kNoHandle;
    if (maps.is_map(switch_row, command_keys::v3)) {
      // An existing map is emptied and used again, so values of Cases that have since gone do not
      // linger.
      cases = maps.find(switch_row, command_keys::v3).handle();
      maps.clear(cases);
    } else {
      maps.remove(switch_row, command_keys::v3);
      cases = maps.create();
      maps.set_map(switch_row, command_keys::v3, cases);
    }
    std::size_t j = i + 1;
    while (j < size && static_cast<double>(j) <= static_cast<double>(i) + block_size(maps.find(switch_row, command_keys::v0))) {
      const rt::Handle member = command_at(lists, list, static_cast<std::ptrdiff_t>(j));
      if (member == rt::kNoHandle || !is_type(maps.find(member, command_keys::cmd), CommandType::CaseStatement)) {
        // Ends the walk of this Switch only; the Switches further down are still checked and
        // rebuilt.
        check = {CaseFinding::OutsideCase, 0};
        break;
      }
      // A value needs a key of its own, so no Case has more values than keys.
      const double values = std::min(std::floor(maps.find(member, command_keys::v2).real()), static_cast<double>(maps.size(member)));
      for (long long k = 0; k < values; ++k) {
        const rt::Value key = case_key(maps.find(member, "b" + std::to_string(k)));
        if (maps.has(cases, key)) {
          // Only the remaining values of this Case are skipped; the Cases after it still enter the
          // map.
          check = {CaseFinding::DuplicateCase, j};
          break;
        }
        maps.set(cases, key, static_cast<double>(j));
      }
      // With a Case at 3 whose block spans 3 rows, the next member is looked for at 6.
      j += block_span(maps, member, size - j);
    }
    // A Case stands below its Switch, so its position is at least 1 and 0 can mean that no Case
    // matches.
    if (!maps.has(cases, "default")) maps.set(cases, "default", 0);
  }
  return check;
}

}  // namespace model
