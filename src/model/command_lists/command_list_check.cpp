/*
 * Brings stored command lists into the shape the block walkers expect: each element a live, marked
 * map, and each block within the block around it. Elements are cleaned first and sizes second,
 * because the size check reads each element as a map without testing it. The same size walk serves
 * repair and the read-only test, so both judge a list by the same rules.
 */
#include "model/command_lists/command_list_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "model/command_lists/command_blocks.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

// A stored size that needs no repair: a whole number from 0 to `most`.
bool size_fits(const rt::Value& size, double most) {
  if (!size.is_number()) return false;
  const double rows = size.real();
  return rows >= 0 && rows <= most && rows == std::floor(rows);
}

// Walks the sizes with the stack of the parts still open; `repair` false
// only counts what it would set.
std::size_t check_sizes(rt::MapStore& maps, const rt::ListStore& lists, rt::Handle list, bool repair) {
  // The caller must have made sure that each element is a live map.
  const auto rows = static_cast<double>(lists.size(list));
  std::vector<double> open_ends;  // the last index of each open part, innermost last
  std::size_t repaired = 0;
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const auto at = static_cast<double>(i);
    while (!open_ends.empty() && open_ends.back() < at) open_ends.pop_back();
    const rt::Handle record = lists.get(list, static_cast<std::ptrdiff_t>(i)).handle();
    const rt::Value type = maps.find(record, command_keys::cmd);
    if (!is_statement(type)) continue;
    // The innermost open part sets the limit; outside any block it is the list's last row.
    const double end = open_ends.empty() ? rows - 1 : open_ends.back();
    const double room = end - at;
    const rt::Value first_value = maps.find(record, command_keys::v0);
    // In a list of 5 rows, an If at row 1 with sizes 10 and 2 has room for 3: "v0" becomes 3,
    // nothing is left for "v1", which becomes 0, and two repairs are counted.
    const double first = std::min(block_size(first_value), room);
    // A missing or fractional size counts as a repair too, even where the block would have had
    // room for it.
    if (!size_fits(first_value, room)) {
      ++repaired;
      if (repair) maps.set(record, command_keys::v0, first);
    }
    double second = 0;
    if (is_if_statement(type)) {
      const rt::Value second_value = maps.find(record, command_keys::v1);
      second = std::min(block_size(second_value), room - first);
      if (!size_fits(second_value, room - first)) {
        ++repaired;
        if (repair) maps.set(record, command_keys::v1, second);
      }
      // The else part's end goes below the first part's on the stack. An If at row 1 with sizes 2
      // and 3 pushes 6, then 3: blocks in rows 2 and 3 must end by 3, and at row 4 the 3 is
      // popped, so 6 becomes the limit.
      open_ends.push_back(at + first + second);
    }
    // The cut size is used even when nothing is written, so a counting run finds the same number
    // of repairs as a repairing one.
    open_ends.push_back(at + first);
  }
  return repaired;
}

}  // namespace

CommandListRepairs normalise_command_list(rt::Runtime& runtime, rt::Handle list) {
  rt::ListStore& lists = runtime.lists();
  CommandListRepairs repairs;
  if (!lists.exists(list)) return repairs;
  const rt::MapStore& maps = runtime.maps();
  bool all_maps = true;
  for (std::size_t i = 0; i < lists.size(list) && all_maps; ++i)
    all_maps = lists.is_map(list, static_cast<std::ptrdiff_t>(i)) && maps.exists(lists.get(list, static_cast<std::ptrdiff_t>(i)).handle());
  // A list whose elements are all live maps skips the rebuild and keeps its elements as they are.
  if (!all_maps) {
    // Rebuilt from the end in one pass: removing entries one by one from
    // the front would move the rest of a long list each time.
    std::vector<rt::ListElement> kept;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(lists.size(list)) - 1; i >= 0; --i) {
      const bool command = lists.is_map(list, i) && maps.exists(lists.get(list, i).handle());
      if (!command) {
        lists.remove(list, i);
        ++repairs.dropped;
        continue;
      }
      // The value is saved before it leaves the list, and its map must survive the removal, since
      // the same handle is added again below.
      kept.push_back({lists.get(list, i), rt::Mark::Map});
      lists.take(list, i);
    }
    // `kept` was filled from the end, so reading it backwards restores the order: A, x, B is kept
    // as B, A and rebuilt as A, B with one drop counted.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      lists.add(list, it->value);
      // The added value is only a number until it is marked, and command_at would pass over it
      // without the mark.
      lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
    }
  }
  repairs.sizes = check_sizes(runtime.maps(), lists, list, true);
  return repairs;
}

// Goes through the deck's buttons and normalises both the command list and the release list of
// each, adding up the repairs. A deck without a button list, a button that is no map and a key
// that holds no list are skipped and count nothing.
CommandListRepairs normalise_deck_commands(rt::Runtime& runtime, rt::Handle deck) {
  rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  CommandListRepairs repairs;
  if (!maps.exists(deck) || !maps.is_list(deck, deck_keys::button_list)) return repairs;
  const rt::Handle buttons = maps.find(deck, deck_keys::button_list).handle();
  for (std::size_t b = 0; b < lists.size(buttons); ++b) {
    const rt::Handle button = command_at(lists, buttons, static_cast<std::ptrdiff_t>(b));
    if (button == rt::kNoHandle) continue;
    for (const char* key : {button_keys::command_list, button_keys::release_list}) {
      if (!maps.is_list(button, key)) continue;
      const CommandListRepairs made = normalise_command_list(runtime, maps.find(button, key).handle());
      repairs.dropped += made.dropped;
      repairs.sizes += made.sizes;
    }
  }
  return repairs;
}

// A list that does not exist counts as normal, matching normalise_command_list, which finds
// nothing to repair there.
bool command_list_is_normal(rt::Runtime& runtime, rt::Handle list) {
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(list)) return true;
  for (std::size_t i = 0; i < lists.size(list); ++i)
    if (command_at(lists, list, static_cast<std::ptrdiff_t>(i)) == rt::kNoHandle ||
        !runtime.maps().exists(lists.get(list, static_cast<std::ptrdiff_t>(i)).handle()))
      return false;
  // Reached only when each element is a live map, as the size walk requires; with `repair` false
  // it writes nothing.
  return check_sizes(runtime.maps(), lists, list, false) == 0;
}

}  // namespace model
