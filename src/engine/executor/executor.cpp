/*
 * Carries out the commands of a button run as their times come. step resumes a paused walk, or
 * begins a new one once any wait is over and the run time has passed next_ms; it then goes through
 * the action list, hands due commands to dispatch and normally removes them. dispatch keeps the
 * flow statements in the executor and passes other commands to registered handlers, whose result
 * lets the walk go on, makes the run wait or ends it. All runs share one time budget per frame,
 * and a walk that exceeds it is paused and taken up again later.
 */
#include "engine/executor/executor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/executor/conditions.h"
#include "engine/runs.h"
#include "engine/runs/obj_active_button.h"
#include "engine/runs/run_services.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_table.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// `next_ms` while nothing is pending.
constexpr double kNothingPending = 9999999999.0;

// The budget is looked at every few steps: reading the clock costs about
// what a step of a plain command does.
constexpr std::ptrdiff_t kStepsPerClockRead = 8;

// Usable at compile time, so that dispatch can take the ids as case labels.
constexpr int id(CommandType type) { return model::command_type_id(type); }

// A command type id read from a record: the nearest id when the stored
// number is one within the tolerance, else -1.
int type_of(const rt::Value& cmd) {
  const double number = cmd.real();
  // A NaN passes every comparison below, and casting it is undefined.
  if (!std::isfinite(number)) return -1;
  const double nearest = std::round(number);
  // The upper bound also matters to alert, which uses the id as an index into the command table
  // without a check of its own.
  if (std::fabs(number - nearest) > 0.00001 || nearest < 0 || nearest >= model::kCommandTypeCount) return -1;
  return static_cast<int>(nearest);
}

// Calls `done` as the walk ends, whichever way it ends.
template <class F>
struct AtWalkEnd {
  F done;
  ~AtWalkEnd() { done(); }
};
template <class F>
AtWalkEnd(F) -> AtWalkEnd<F>;

// A missing list never fulfils the wait, not even for !=. An index outside an existing list reads
// as undefined: with 3 elements and index 5, != 7 holds and == 7 does not.
bool element_holds(rt::Runtime& runtime, const RunState& state, Comparison comparison) {
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(state.object)) return false;
  const double index = state.array_value;
  rt::Value element;
  if (index >= 0 && index < static_cast<double>(lists.size(state.object)))
    element = lists.get(state.object, static_cast<std::ptrdiff_t>(index));
  return compare_values(element, comparison, state.value[3]);
}

}  // namespace

Executor::Executor(RunServices& services, const CommandRegistry& registry, ButtonRunControl& button_runs)
    : services_(services),
      registry_(registry),
      command_services_(services.runtime, services.alerts, services.core, services.input, services.programs) {
  // These pointers are set once, unlike the values that refresh_services copies again for each
  // walk.
  command_services_.button_runs = &button_runs;
  command_services_.timers = &services.timers;
  command_services_.notices = &services.notices;
  command_services_.network = services.network;
  command_services_.obs = services.obs;
  command_services_.twitch_chat = services.twitch_chat;
  command_services_.twitch_api = services.twitch_api;
  command_services_.youtube_api = services.youtube_api;
  command_services_.bridge = services.bridge;
}

std::int64_t Executor::clock() const { return services_.runtime.instances().current_time(); }

rt::Value Executor::read(rt::Handle record, std::string_view key) const {
  const rt::MapStore& maps = services_.runtime.maps();
  return maps.exists(record) ? maps.find(record, key) : rt::Value();
}

double Executor::number(rt::Handle record, std::string_view key) const { return read(record, key).real(); }

bool Executor::wait_over(ObjActiveButton& run) {
  RunState& state = run.state;
  const auto now = static_cast<double>(clock());
  // Takes the time spent waiting out of the run time. A wait begun at clock 5000 with offset 1000
  // stands at run time 4000; when it ends at 8000 the offset becomes 4000, and the run time is
  // 4000 again. value[2] must therefore hold the clock at which the wait began.
  const auto move_timeline = [&] {
    state.ms_offset += now - state.value[2].real();
    state.wait_until = WaitKind::None;
  };
  // The time-out in value[1] is tested before the kind, so it also ends waits whose own condition
  // can't be met.
  if (now > state.value[1].real()) {
    move_timeline();
    return true;
  }
  const int kind = static_cast<int>(state.wait_until);
  bool ended = false;
  if (kind == 1) {
    const rt::MapStore& maps = services_.runtime.maps();
    ended = maps.exists(state.object) && maps.has(state.object, state.vari);
  } else if (kind >= 2 && kind <= 7) {
    const rt::MapStore& maps = services_.runtime.maps();
    const rt::Value current = maps.exists(state.object) ? maps.find(state.object, state.vari) : rt::Value();
    // Kinds 2 to 7 follow the order of Comparison, from Equal to LessOrEqual, and kinds 8 to 13
    // repeat it for list elements. Reordering either enum would silently change what a wait tests.
    ended = compare_values(current, static_cast<Comparison>(kind - 2), state.value[3]);
  } else if (kind >= 8 && kind <= 13) {
    ended = element_holds(services_.runtime, state, static_cast<Comparison>(kind - 8));
  } else if (kind == 14 || kind == 15) {
    const bool down = services_.input.key_down(static_cast<int>(state.value[3].real()));
    // Kind 15 ends while the key is down, kind 14 while it is up.
    ended = (kind == 15) == down;
  } else if (kind == 16 || kind == 17) {
    // Within this method these two kinds end only through the time-out above.
    return false;
  } else if (kind == 18) {
    // The user's time counts as run time: no move of the timeline.
    state.wait_until = WaitKind::None;
    return true;
  } else {
    return true;  // an unknown kind is not acted on
  }
  if (!ended) return false;
  move_timeline();
  return true;
}

void Executor::refresh_services() {
  command_services_.global_variable = services_.runs.global_variable;
  command_services_.persistent_local = services_.decks.persistent_local;
  command_services_.dialog_requests = services_.runs.dialog_requests;
  command_services_.small_math_buffer = services_.runs.small_math_buffer;
  command_services_.button_id_list = services_.decks.button_id_list;
  command_services_.main_json = services_.decks.main_json;
  command_services_.CSV_grid_list = services_.runs.CSV_grid_list;
  command_services_.blocked_button = services_.runs.blocked_button;
  command_services_.modified_button_list = services_.decks.modified_button_list;
  command_services_.buffer_list = services_.runs.buffer_list;
  command_services_.sound_list = services_.runs.sound_list;
  // Without a setting to read, protection counts as on.
  command_services_.enhanced_protection = !services_.enhanced_protection || *services_.enhanced_protection > 0.5;
}

void Executor::begin_frame_budget() {
  const rt::InstanceSystem& instances = services_.runtime.instances();
  budget_frame_ = instances.frame_count();
  const std::int64_t now = instances.get_timer();
  const std::int64_t due = instances.next_frame_due_us();
  // The measure is taken only when walks ran in the frame just before; after a gap, walked_us_
  // belongs to an older frame and says nothing about the last one.
  if (walked_frame_ == budget_frame_ - 1) {
    // What came after the last frame's walks is what this frame must leave
    // them: the largest lately, fading, as a frame that draws takes longer
    // than one that does not; never more than a frame, which the least
    // share covers anyway.
    const auto period = static_cast<std::int64_t>(1e6 / instances.frame_rate());
    const std::int64_t took = std::clamp<std::int64_t>(instances.frame_ended_us() - walked_us_, 0, period);
    // The old value loses an eighth per frame unless the new one is larger: with 8000 kept and
    // 3000 just measured, 7000 remains.
    rest_of_frame_us_ = std::max(took, rest_of_frame_us_ - rest_of_frame_us_ / 8);
  }
  // A frame that is already late still grants kLeastWalkUs, so runs keep moving under load.
  deadline_us_ = std::max(due - rest_of_frame_us_ - kFrameMarginUs, now + kLeastWalkUs);
}

bool Executor::budget_spent() { return services_.runtime.instances().get_timer() >= deadline_us_; }

void Executor::pause(Walk& walk) {
  ObjActiveButton& run = walk.run;
  run.walk_paused = true;
  run.paused_at = walk.count;
  // walk_ is shared by the walks of all runs, and another run may begin its own before this one
  // resumes, so the serial is kept with the run.
  run.paused_walk = walk_;
  services_.errors.walk_ended();
}

void Executor::step(ObjActiveButton& run) {
  RunState& state = run.state;
  rt::InstanceSystem& instances = services_.runtime.instances();
  Walk walk{run};
  if (run.walk_paused) {
    // Nothing but this walk has touched the run since it stopped: no wait
    // began and the run time is the walk's own.
    run.walk_paused = false;
    walk.count = run.paused_at;
    walk_ = run.paused_walk;
  } else {
    if (state.wait_until != WaitKind::None && !wait_over(run)) return;
    state.current_timing_ms = static_cast<double>(clock()) - state.ms_offset;
    // The time must be past next_ms, not just at it: with next_ms at 500, a walk starts only once
    // the run time is above 500.
    if (!(state.current_timing_ms > state.next_ms)) return;
    walk_ = ++walk_serial_;
    // Reset for a new walk only, since the loop lowers it to the earliest command still to come.
    // Resetting it on resuming would lose the times gathered before the pause.
    state.next_ms = kNothingPending;
  }
  if (instances.frame_count() != budget_frame_) begin_frame_budget();
  // Declared after begin_frame_budget, which still needs the previous frame's figures. It runs on
  // each return below and captures nothing of the run, which a handler may have ended by then.
  const AtWalkEnd noted{[this, &instances] {
    walked_us_ = instances.get_timer();
    walked_frame_ = budget_frame_;
  }};

  services_.errors.walking(run.id());
  refresh_services();

  const rt::MapStore& maps = services_.runtime.maps();
  std::ptrdiff_t steps = 0;
  while (walk.count < static_cast<std::ptrdiff_t>(run.action_list.size())) {
    // Tested before the command at walk.count is touched, so a resumed walk starts with exactly
    // that command. The first kLeastWalkSteps steps of each call are free of the test, which
    // guarantees progress even when the budget is already spent.
    if (++steps > kLeastWalkSteps && steps % kStepsPerClockRead == 1 && budget_spent()) return pause(walk);
    walk.map = run.action_list[static_cast<std::size_t>(walk.count)];
    state.map = walk.map;
    // A record that no longer exists gets time 0, so it is not held back as a future command.
    const double ms = maps.exists(walk.map) ? maps.find(walk.map, model::command_keys::ms).real() : 0.0;
    if (ms > state.current_timing_ms) {
      // Keeps the earliest time skipped: at run time 1000, commands at 1500 and 1200 leave next_ms
      // at 1200.
      if (ms < state.next_ms) state.next_ms = ms;
      ++walk.count;
      continue;
    }
    walk.delete_it = true;
    // The run may now be waiting or destroyed, so nothing more of it is touched. stop_for_wait,
    // end_run and run_handler have already reported the end of the walk.
    if (dispatch(walk, type_of(read(walk.map, model::command_keys::cmd))) == Flow::StopWalk) return;
    // A handler may have ended this run (stopping its own button).
    if (!run.alive()) {
      services_.errors.walk_ended();
      return;
    }
    if (walk.delete_it && walk.count >= 0 && walk.count < static_cast<std::ptrdiff_t>(run.action_list.size())) {
      run.action_list.erase(run.action_list.begin() + walk.count);
      // Erasing moves the next command into this place, so the step back cancels the increment
      // below. With a, b, c and count 1, removing b leaves c at 1, and c comes next. The range is
      // checked because a flow statement may have moved count or changed the list.
      --walk.count;
    }
    ++walk.count;
  }
  services_.errors.walk_ended();
}

Executor::Flow Executor::dispatch(Walk& walk, int type) {
  switch (type) {
    case id(CommandType::IfStatement): if_statement(walk); return Flow::Next;
    case id(CommandType::Repeat): repeat(walk); return Flow::Next;
    case id(CommandType::RepeatInsertedCodeOnly): repeat_end(walk); return Flow::Next;
    case id(CommandType::ReEnable): re_enable(walk); return Flow::Next;
    case id(CommandType::ReEnableStartCodeOnly): re_enable_start(walk); return Flow::Next;
    case id(CommandType::ReEnableEndCodeOnly): re_enable_end(walk); return Flow::Next;
    case id(CommandType::SwitchStatement): switch_statement(walk); return Flow::Next;
    case id(CommandType::SwitchInsertedCodeOnly): switch_end(walk); return Flow::Next;
    case id(CommandType::Break): break_statement(walk); return Flow::Next;
    case id(CommandType::Exit): return exit_statement(walk);
    case id(CommandType::Overtime): overtime(walk); return Flow::Next;
    default: break;
  }
  // Comments, Case and Unknown Command have no body; an id outside the
  // catalogue names no command and does nothing.
  if (type < 0 || handled_by_executor(type)) return Flow::Next;
  return run_handler(walk, type);
}

Executor::Flow Executor::run_handler(Walk& walk, int type) {
  const CommandHandler handler = registry_.find(type);
  // A command without a handler does nothing, yet the walk still removes it like one that was
  // carried out.
  if (handler == nullptr) return Flow::Next;
  ObjActiveButton& run = walk.run;
  Args args(command_services_, run.state, walk.map);
  CommandCall call{run.state, args, command_services_};
  CommandResult result = handler(call);
  // Checked before the result is used, as the cases below write to the run's state and list.
  if (!run.alive()) {
    services_.errors.walk_ended();
    return Flow::StopWalk;
  }
  switch (result.kind()) {
    case CommandResult::Kind::GoOn: return Flow::Next;
    case CommandResult::Kind::Fail:
      alert(run, walk.map, type, result.section(), result.key(), result.arguments());
      return Flow::Next;
    case CommandResult::Kind::Wait:
      // Only the kind is set here. wait_over also reads the time-out from value[1] and the start
      // from value[2], so a handler must fill these before it asks to wait.
      run.state.wait_until = result.wait_kind();
      return stop_for_wait(walk);
    case CommandResult::Kind::AwaitReply: {
      RunState& state = run.state;
      const auto now = static_cast<double>(clock());
      state.wait_until = WaitKind::UserDialog;
      state.value[0] = static_cast<double>(result.request_id());
      state.value[2] = now;
      // wait_over tests the time-out for this kind too, so one is needed; 2000000000 ms is about
      // 23 days.
      state.value[1] = now + 2000000000.0;
      return stop_for_wait(walk);
    }
    case CommandResult::Kind::Stop: return end_run(walk);
  }
  return Flow::Next;
}

void Executor::alert(ObjActiveButton& run, rt::Handle record, int type, std::string_view section,
                     std::string_view key, std::vector<rt::Value> arguments) {
  // The button id, the command's name and its position follow the handler's own arguments in this
  // order, so a message text must count its placeholders accordingly.
  arguments.push_back(run.state.button_id);
  arguments.emplace_back(model::command_types()[static_cast<std::size_t>(type)].name);
  arguments.emplace_back(read(record, "pos").to_text());
  services_.alerts.scr_alert(core::src_lan_message(services_.core, section, key, arguments));
}

Executor::Flow Executor::stop_for_wait(Walk& walk) {
  ObjActiveButton& run = walk.run;
  // The waiting command leaves the list now, because step does not get to its own removal after
  // StopWalk. If it stayed, it would run again after the wait.
  if (walk.count >= 0 && walk.count < static_cast<std::ptrdiff_t>(run.action_list.size()))
    run.action_list.erase(run.action_list.begin() + walk.count);
  // This walk did not see the rest of the list, so next_ms may miss commands that are due. Zero
  // lets a new walk begin as soon as the wait is over and the run time is above 0.
  run.state.next_ms = 0;
  services_.errors.walk_ended();
  return Flow::StopWalk;
}

Executor::Flow Executor::end_run(Walk& walk) {
  services_.errors.walk_ended();
  // StopWalk must follow, so that step leaves the list of the destroyed run alone.
  walk.run.destroy();
  return Flow::StopWalk;
}

}  // namespace engine
