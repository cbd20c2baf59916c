// If, Repeat, Re-enable, Switch, Break, Exit and Overtime: the executor's
// own commands. Block contents are inserted lazily from the run's list as
// their block runs; markers the executor makes close each open pass.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/executor/conditions.h"
#include "engine/executor/executor.h"
#include "engine/runs/obj_active_button.h"
#include "engine/runs/run_services.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/command_lists/command_blocks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

constexpr int type_id(CommandType type) { return model::command_type_id(type); }

using model::block_size;
using model::is_statement;

// The executor's own markers. A saved list holding one is broken: such a
// record is never run, so no run frees or reuses a record of its list.
bool is_marker(int type) {
  // The Re-enable end marker is left out here: its start marker holds that record under
  // "re-enable" and puts it back for later passes, so Break must not free it. add_command_block
  // tests for that type separately.
  return type == type_id(CommandType::RepeatInsertedCodeOnly) || type == type_id(CommandType::ReEnableStartCodeOnly) ||
         type == type_id(CommandType::SwitchInsertedCodeOnly);
}

// Condition rows are made by the editor; a stored count past this is broken.
constexpr double kMostConditionRows = 100000;

// A Repeat end marker's count of the passes it ended in one walk, and that
// walk's number.
constexpr std::string_view kPassesWalk = "walk";
constexpr std::string_view kPassesInWalk = "walk passes";

// Builds the numbered field names of a record: key('b', 4) gives "b4". The number is cut to an
// integer first, so no decimals reach the name.
std::string key(char prefix, double number) { return prefix + std::to_string(static_cast<long long>(number)); }

}  // namespace

rt::Value Executor::value_box(Walk& walk, std::string_view key) {
  return Args(command_services_, walk.run.state, walk.map).value(key);
}

// Makes a record shaped like a command, so position searches treat it as one. With ms 0 it is due
// as soon as a walk reaches it. The caller has to put it in the action list and, where it stands
// for an open pass, on repeat_stack.
rt::Handle Executor::new_marker(int type, double pos, double pos2, double pos3) {
  rt::MapStore& maps = services_.runtime.maps();
  const rt::Handle marker = maps.create();
  maps.set(marker, "cmd", type);
  maps.set(marker, "ms", 0);
  maps.set(marker, command_keys::dis, false);
  maps.set(marker, "pos", pos);
  maps.set(marker, "pos2", pos2);
  // NaN means no pos3. The Re-enable end marker is made that way: it does not go on repeat_stack,
  // where Break reads pos3.
  if (!std::isnan(pos3)) maps.set(marker, "pos3", pos3);
  return marker;
}

// `first` counts entries of full_list, `at` entries of the action list. With first 5, count 4 and
// a Repeat at 6 holding two commands, 5 and 6 are placed, 7 and 8 are stepped over and the result
// is 2; the Repeat places 7 and 8 itself when it runs.
std::ptrdiff_t Executor::add_command_block(ObjActiveButton& run, std::ptrdiff_t at, double count, double first) {
  const rt::MapStore& maps = services_.runtime.maps();
  const rt::ListStore& lists = services_.runtime.lists();
  if (!lists.exists(run.full_list)) return 0;
  const auto size = static_cast<double>(lists.size(run.full_list));
  std::deque<rt::Handle>& actions = run.action_list;
  at = std::clamp<std::ptrdiff_t>(at, 0, static_cast<std::ptrdiff_t>(actions.size()));
  // The end is taken from the unclamped first, so a negative one shortens the range instead of
  // shifting it: first -1 with count 3 covers entries 0 and 1.
  const double end = std::min(first + block_size(count), size);
  std::ptrdiff_t placed = 0;
  for (double p = std::max(first, 0.0); p < end; p += 1) {
    const rt::Handle command = lists.get(run.full_list, static_cast<std::ptrdiff_t>(p)).handle();
    if (!maps.exists(command)) continue;
    const rt::Value pos = maps.find(command, model::command_keys::pos);
    const int type = model::command_type_number(maps.find(command, model::command_keys::cmd));
    const bool disabled = maps.find(command, model::command_keys::dis).truthy();
    // A command of an earlier pass may still be in the list, waiting for its start offset.
    // Comparing pos finds it, so a new pass does not queue it twice. Only the entry at the
    // insertion point is compared, so this relies on waiting entries keeping their list order.
    const bool in_place = at < static_cast<std::ptrdiff_t>(actions.size()) && maps.exists(actions[at]) &&
                          maps.find(actions[at], "pos") == pos;
    if (in_place) {
      ++at;
      ++placed;
    } else if (!disabled && !(type >= type_id(CommandType::WarningImportant) && type <= type_id(CommandType::Information)) &&
               !is_marker(type) && type != type_id(CommandType::ReEnableEndCodeOnly)) {
      actions.insert(actions.begin() + at, command);
      ++at;
      ++placed;
    }
    // Contents follow their statement directly in full_list, so adding the block sizes steps over
    // them; an If has a second block, its else part. A disabled statement takes its contents with
    // it, while an enabled one numbered at or below Information leaves them to this loop.
    if (is_statement(type) && (type > type_id(CommandType::Information) || disabled)) {
      p += block_size(maps.find(command, model::command_keys::v0));
      if (type == type_id(CommandType::IfStatement)) p += block_size(maps.find(command, model::command_keys::v1));
    }
  }
  return placed;
}

// Rows joined by "and" form groups, and one true group is enough: "and" binds tighter than "or".
// Row i has its operands in b(3i) and b(3i+2), its comparison in b(3i+1) and its connector in
// v(3+i). Without rows the condition holds.
bool Executor::condition(Walk& walk) {
  bool result = true;
  for (double i = 0; i < std::min(number(walk.map, model::command_keys::v2), kMostConditionRows); i += 1) {
    // A connector of 2 is "or": the group before it is complete. If that group held, the rows left
    // are not read at all; otherwise a new group starts as true.
    if (std::fabs(number(walk.map, key('v', 3 + i)) - 2) <= 0.00001) {
      if (result) return true;
      result = true;
    }
    // Both operands are read even when the group has already failed, the right one before the
    // left, so alerts raised while reading them come in that order.
    const rt::Value right = value_box(walk, key('b', 3 * i + 2));
    const rt::Value left = value_box(walk, key('b', 3 * i));
    const Comparison comparison = comparison_of(read(walk.map, key('b', 3 * i + 1)).to_text());
    result = result && compare_values(left, comparison, right);
  }
  return result;
}

// An If at 10 with v0 = 3 and v1 = 2 has its then part at 11 to 13 and its else part at 14 and 15.
// It opens no pass, so a Break inside it acts on the Repeat, Re-enable or Switch around it.
void Executor::if_statement(Walk& walk) {
  const double pos = number(walk.map, model::command_keys::pos);
  const double then_size = block_size(read(walk.map, model::command_keys::v0));
  if (condition(walk))
    add_command_block(walk.run, walk.count + 1, then_size, pos + 1);
  else
    add_command_block(walk.run, walk.count + 1, block_size(read(walk.map, model::command_keys::v1)), pos + then_size + 1);
}

// The first pass is placed here and later ones by repeat_end. A Repeat at 4 with v0 = 3 places 5
// to 7 and then a marker with pos 8, pos2 4 and pos3 8; Break uses pos2 and pos3 as the bounds of
// what it removes.
void Executor::repeat(Walk& walk) {
  const rt::Value amount = value_box(walk, command_keys::b0);
  if (!value_truth(amount)) return;
  // An amount that counts as true gives at least one pass, even a text without a leading number,
  // which counts as 0: the marker tests the count only after the body.
  double passes = amount.is_string() ? leading_number(amount.string()).value_or(0) : amount.real();
  if (amount.is_int64()) passes = static_cast<double>(amount.int64_value());
  const double pos = number(walk.map, model::command_keys::pos);
  const double size = block_size(read(walk.map, model::command_keys::v0));
  const std::ptrdiff_t placed = add_command_block(walk.run, walk.count + 1, size, pos + 1);
  const rt::Handle marker = new_marker(type_id(CommandType::RepeatInsertedCodeOnly), pos + size + 1, pos, pos + size + 1);
  rt::MapStore& maps = services_.runtime.maps();
  maps.set(marker, command_keys::v3, passes);
  maps.set(marker, command_keys::v0, size);
  maps.set(marker, kPassesWalk, static_cast<double>(walk_));
  maps.set(marker, kPassesInWalk, 0);
  std::deque<rt::Handle>& actions = walk.run.action_list;
  // The marker goes behind the entries actually in place, not behind `size` entries, since
  // disabled commands, comments and nested contents were left out.
  const std::ptrdiff_t at = std::min<std::ptrdiff_t>(walk.count + placed + 1, static_cast<std::ptrdiff_t>(actions.size()));
  actions.insert(actions.begin() + at, marker);
  walk.run.repeat_stack.push_back(marker);
}

void Executor::repeat_end(Walk& walk) {
  rt::MapStore& maps = services_.runtime.maps();
  const double passes = number(walk.map, model::command_keys::v3) - 1;
  maps.set(walk.map, model::command_keys::v3, passes);
  // The half absorbs fractions: 2.4 goes to 1.4 and 0.4 and gives two passes, 2.6 goes to 1.6, 0.6
  // and -0.4 and gives three. Written as a negation, the test also ends the loop on NaN.
  if (!(passes > 0.5)) {
    pop_pass(walk.run, true);
    return;
  }
  // Passes that follow each other within one walk loop without end unless
  // stopped; a pass that waited starts the count again. A walk the frame's
  // budget split stays one walk.
  double in_walk = 1;
  if (number(walk.map, kPassesWalk) == static_cast<double>(walk_)) in_walk += number(walk.map, kPassesInWalk);
  else maps.set(walk.map, kPassesWalk, static_cast<double>(walk_));
  maps.set(walk.map, kPassesInWalk, in_walk);
  if (in_walk >= kMostRepeatPasses) {
    const rt::Value arguments[] = {kMostRepeatPasses, walk.run.state.button_id, read(walk.map, "pos2").to_text()};
    services_.alerts.scr_alert(core::src_lan_message(services_.core, "programAlerts", "repeatPassesCap",
                                                     std::span<const rt::Value>(arguments)));
    pop_pass(walk.run, true);
    return;
  }
  // The marker stays in the list to close the next pass as well; the body is put in front of it
  // again.
  walk.delete_it = false;
  const std::deque<rt::Handle>& actions = walk.run.action_list;
  const double pos2 = number(walk.map, "pos2");
  // Steps back over body entries still waiting in front of the marker, so that the new pass starts
  // before them and add_command_block can count them as in place. With none waiting and the marker
  // at index 5, i stays 4, the walk goes on at 5 and the body pushes the marker back.
  std::ptrdiff_t i = walk.count - 1;
  const auto steps = static_cast<std::ptrdiff_t>(std::min(block_size(read(walk.map, model::command_keys::v0)), static_cast<double>(walk.count)));
  for (std::ptrdiff_t n = 0; n < steps && i >= 0; ++n) {
    if (number(actions[static_cast<std::size_t>(i)], "pos") < pos2) break;
    --i;
  }
  walk.count = i;
  add_command_block(walk.run, i + 1, number(walk.map, model::command_keys::v0), pos2 + 1);
}

// Runs the body once now and leaves a start marker in the command's own place, due b0 later, for
// the next pass. An amount of 0 places nothing.
void Executor::re_enable(Walk& walk) {
  const rt::Value amount = value_box(walk, command_keys::b1);
  if (!compare_values(amount, Comparison::NotEqual, 0)) return;
  rt::MapStore& maps = services_.runtime.maps();
  RunState& state = walk.run.state;
  const double pos = number(walk.map, model::command_keys::pos);
  const double size = block_size(read(walk.map, model::command_keys::v0));
  // The count and the start offset change from pass to pass, so they are kept in a copy; the
  // record in full_list must stay as it is for later uses.
  const rt::Handle marker = maps.deep_copy(walk.map);
  maps.set(marker, command_keys::v1, amount);
  const double ms = number(marker, "ms") + Args(command_services_, state, walk.map).number(command_keys::b0);
  maps.set(marker, "ms", ms);
  // next_ms has to drop to the new offset where that is earlier, or the run would not count on
  // this pass being due then.
  if (ms < state.next_ms) state.next_ms = ms;
  maps.set(marker, "pos2", pos);
  maps.set(marker, "cmd", type_id(CommandType::ReEnableStartCodeOnly));
  maps.set(marker, "pos3", pos + size + 1);
  std::deque<rt::Handle>& actions = walk.run.action_list;
  actions[static_cast<std::size_t>(walk.count)] = marker;
  const std::ptrdiff_t placed = add_command_block(walk.run, walk.count + 1, size, pos + 1);
  walk.run.repeat_stack.push_back(marker);
  const rt::Handle end = new_marker(type_id(CommandType::ReEnableEndCodeOnly), pos + size + 1, pos, NAN);
  maps.set_map(marker, "re-enable", end);
  actions.insert(actions.begin() + std::min<std::ptrdiff_t>(walk.count + placed + 1, static_cast<std::ptrdiff_t>(actions.size())), end);
  // The entry at walk.count is now the start marker, which must outlast this walk to be reached
  // again.
  walk.delete_it = false;
}

// The first body ran in re_enable, so an amount of 3 goes to 2 and 1 with a body each and ends at
// 0. Only a count that lands on zero ends it here: a negative amount goes on until a Break or the
// end of the run.
void Executor::re_enable_start(Walk& walk) {
  rt::MapStore& maps = services_.runtime.maps();
  ObjActiveButton& run = walk.run;
  const double passes = number(walk.map, model::command_keys::v1) - 1;
  maps.set(walk.map, model::command_keys::v1, passes);
  if (std::fabs(passes) <= 0.00001) {
    std::erase(run.repeat_stack, walk.map);
    maps.destroy(walk.map);
    return;
  }
  // The next offset builds on the last one, not on the clock, so a late frame does not shift later
  // passes: 1000 with b0 500 gives 1500, then 2000.
  const double ms = number(walk.map, model::command_keys::ms) + Args(command_services_, run.state, walk.map).number(command_keys::b0);
  maps.set(walk.map, model::command_keys::ms, ms);
  if (ms < run.state.next_ms) run.state.next_ms = ms;
  const std::ptrdiff_t placed = add_command_block(run, walk.count + 1, number(walk.map, model::command_keys::v0), number(walk.map, model::command_keys::pos) + 1);
  run.repeat_stack.push_back(walk.map);
  const rt::Handle end = maps.find(walk.map, "re-enable").handle();
  if (maps.exists(end)) {
    std::deque<rt::Handle>& actions = run.action_list;
    actions.insert(actions.begin() + std::min<std::ptrdiff_t>(walk.count + placed + 1, static_cast<std::ptrdiff_t>(actions.size())), end);
  }
  walk.delete_it = false;
}

// Only the stack entry goes: the start marker still waits in the action list for its next pass.
void Executor::re_enable_end(Walk& walk) { pop_pass(walk.run, false); }

// Places the contents of one case only, so cases do not fall through. v3 maps a case's text to its
// position in full_list; without a match or a "default", nothing is placed and no pass is opened.
void Executor::switch_statement(Walk& walk) {
  rt::MapStore& maps = services_.runtime.maps();
  RunState& state = walk.run.state;
  state.vari = value_box(walk, command_keys::b0).to_text();
  const rt::Handle cases = read(walk.map, model::command_keys::v3).handle();
  if (!maps.exists(cases)) return;
  if (!maps.has(cases, state.vari)) state.vari = "default";
  state.pos = maps.find(cases, state.vari);
  if (!value_truth(state.pos)) return;
  const rt::ListStore& lists = services_.runtime.lists();
  const double at = std::floor(state.pos.real());
  const double pos = number(walk.map, model::command_keys::pos);
  const double size = block_size(read(walk.map, model::command_keys::v0));
  // A case lies inside its Switch; anything else would run the Switch again.
  if (!lists.exists(walk.run.full_list) || at <= pos || at > pos + size ||
      at >= static_cast<double>(lists.size(walk.run.full_list)))
    return;
  const rt::Handle chosen = lists.get(walk.run.full_list, static_cast<std::ptrdiff_t>(at)).handle();
  // Should the case's stored pos lie before the Switch, the larger of the two keeps the range from
  // starting at or before the Switch itself.
  const std::ptrdiff_t placed =
      add_command_block(walk.run, walk.count + 1, number(chosen, command_keys::v0), std::max(number(chosen, "pos"), pos) + 1);
  const rt::Handle marker = new_marker(type_id(CommandType::SwitchInsertedCodeOnly), pos + size + 1, pos, pos + size + 1);
  std::deque<rt::Handle>& actions = walk.run.action_list;
  actions.insert(actions.begin() + std::min<std::ptrdiff_t>(walk.count + placed + 1, static_cast<std::ptrdiff_t>(actions.size())), marker);
  // As a Switch counts as an open pass, a Break in a case leaves the Switch, not a Repeat around
  // it.
  walk.run.repeat_stack.push_back(marker);
}

void Executor::switch_end(Walk& walk) { pop_pass(walk.run, true); }

// Takes the innermost pass, which relies on passes closing in the reverse order of their opening.
// After a destroy the caller's walk.map may be a dead handle and must not be read again.
void Executor::pop_pass(ObjActiveButton& run, bool destroy_marker) {
  if (run.repeat_stack.empty()) return;
  const rt::Handle marker = run.repeat_stack.back();
  run.repeat_stack.pop_back();
  rt::MapStore& maps = services_.runtime.maps();
  if (destroy_marker && maps.exists(marker)) maps.destroy(marker);
}

void Executor::break_statement(Walk& walk) {
  if (!condition(walk)) return;
  ObjActiveButton& run = walk.run;
  if (run.repeat_stack.empty()) {
    alert(run, walk.map, type_id(CommandType::Break), "CommandsAlerts", "noBreakOutsideRepeat", {});
    return;
  }
  rt::MapStore& maps = services_.runtime.maps();
  const rt::Handle pass = run.repeat_stack.back();
  // Both bounds are read before the marker is destroyed below.
  const double pos2 = number(pass, "pos2");
  const double pos3 = number(pass, "pos3");
  std::deque<rt::Handle>& actions = run.action_list;
  std::size_t i = 0;
  while (i < actions.size() && !(number(actions[i], "pos") >= pos2)) ++i;
  // Removes everything from the pass's start up to its closing marker. For a Repeat at 4 with
  // three commands that is what is left of 5 to 7 and the marker at 8; the command at 8 behind the
  // marker stays, as the loop stops after the first entry at or past pos3.
  while (i < actions.size()) {
    const rt::Handle removed = actions[i];
    actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(i));
    const double pos = number(removed, "pos");
    // A marker of an inner pass that this Break leaves goes with it.
    if (removed != pass && maps.exists(removed) && is_marker(static_cast<int>(number(removed, "cmd"))) &&
        std::find(run.repeat_stack.begin(), run.repeat_stack.end(), removed) == run.repeat_stack.end())
      maps.destroy(removed);
    if (pos >= pos3) break;
  }
  run.repeat_stack.pop_back();
  if (maps.exists(pass)) maps.destroy(pass);
  // Index i now holds the first entry after the pass, and the walk goes on one past count. The
  // Break's own entry went with the others, so delete_it must be false or an unrelated entry would
  // be removed.
  walk.count = static_cast<std::ptrdiff_t>(i) - 1;
  walk.delete_it = false;
}

Executor::Flow Executor::exit_statement(Walk& walk) {
  if (!condition(walk)) return Flow::Next;
  // The end of the run frees the markers still open.
  return end_run(walk);
}

// Records an absolute end time, the clock now plus b0, next to the command's handle and type, and
// lets the walk go on.
void Executor::overtime(Walk& walk) {
  const double until = static_cast<double>(clock()) + Args(command_services_, walk.run.state, walk.map).number(command_keys::b0);
  rt::Value entry = rt::Value::array({static_cast<double>(walk.map), model::command_type_id(CommandType::Overtime), until});
  services_.runtime.lists().add(walk.run.state.transition_list, std::move(entry));
}

}  // namespace engine
