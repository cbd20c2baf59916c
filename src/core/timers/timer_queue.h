// The program's one timer queue: delayed actions in `timer_action_list`,
// ordered by the millisecond on `current_time` at which they fall due, run
// once per frame by obj_main's begin step through whoever carries the
// actions out (the program's scheduler).
//
// An entry (`timer_action`) is an action kind 0..14 and up to four
// arguments. Nothing cancels an entry: a stale one is recognised when it
// runs (a timer generation, a connection's serial, a host mark).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace core {

class DevLog;

// `timer_action_kind`.
enum class TimerAction : int {
  CloseSocket = 0,
  ObsKeepAlive = 1,
  ConnectObs = 2,
  RepeatTimer = 3,
  AppClientKeepAlive = 4,
  AppClientAuthTimeout = 5,
  DelayedTriggerButton = 6,
  ChatWatchdog = 7,
  ChatKeepAlive = 8,
  ReconnectChat = 9,
  HostNotice = 10,
  DelayedStartup = 11,
  YouTubePoll = 12,
  PubSubKeepAlive = 13,
  ReconnectPubSub = 14,
};
inline constexpr int kTimerActionCount = 15;

// The arguments a2..a5 of an entry, as the action reads them.
struct TimerArguments {
  rt::Value a2, a3, a4, a5;
};

// Carries out the entries that fall due.
class TimerActions {
 public:
  virtual ~TimerActions() = default;
  virtual void run_timer_action(TimerAction kind, TimerArguments& arguments) = 0;
};

class TimerQueue {
 public:
  // Refused entries are said on `log`.
  TimerQueue(rt::Runtime& runtime, const DevLog& log);
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  // `timer_action_list`: a priority queue of entries by due time.
  rt::Handle timer_action_list() const { return timer_action_list_; }
  std::size_t pending() const;
  // `current_time`: milliseconds since the program started.
  std::int64_t current_time() const;
  // The due time of the earliest entry, +infinity with none.
  double earliest_due() const;
  // Whether an entry due at `due` runs at a drain now.
  bool is_due(double due) const;

  // `scr_add_priority_queue`: the entry is due at `due` as given (callers add
  // current_time() for a delay). Entries due at the same time run in the
  // order they were added. A due time that is not a number is dropped with
  // a log line, since it would never compare as due or not due.
  void scr_add_priority_queue(const rt::Value& kind, const rt::Value& due, rt::Value a2 = {}, rt::Value a3 = {},
                              rt::Value a4 = {}, rt::Value a5 = {});
  void scr_add_priority_queue(TimerAction kind, const rt::Value& due, rt::Value a2 = {}, rt::Value a3 = {},
                              rt::Value a4 = {}, rt::Value a5 = {});

  // Runs every entry that is due, earliest first, including entries the
  // actions add with a due time that has already come; an entry of an
  // unknown kind is dropped. Returns how many ran.
  std::size_t drain(TimerActions& actions);

  // ---- Repeating timer triggers ----

  // `repeat_on_a_timer_id`: the generation of the timer chains. Raising it
  // (every rebuild of the button index) stops the older chains at their next
  // tick.
  double repeat_on_a_timer_id() const { return repeat_on_a_timer_id_; }
  void set_repeat_on_a_timer_id(double generation) { repeat_on_a_timer_id_ = generation; }
  double raise_timer_generation() { return ++repeat_on_a_timer_id_; }
  // The first whole multiple of the interval after `now`, or nothing for an
  // interval that cannot make progress (not a number, below 1, or too large
  // for whole-number arithmetic).
  static std::optional<double> next_timer_tick(std::int64_t now, const rt::Value& interval);
  // Starts a chain of kind 3 for one list of timer trigger records that
  // share the interval, in the current generation, `delay` ms later than
  // the next tick (30000 after a crashed run). The queue owns the list
  // from here. False (the list freed, a log line written) for an interval
  // that cannot make progress.
  bool start_timer_chain(rt::Handle trigger_list, const rt::Value& interval, double delay = 0);
  // One tick of a chain (a2 generation, a3 list, a4 interval): the due time
  // of its next tick when the chain goes on; nothing when it ended (an
  // older generation, or an interval that cannot make progress: the list
  // is freed then). The caller fires the list's triggers, then schedules
  // the next tick with continue_timer_chain.
  std::optional<double> timer_chain_tick(const TimerArguments& arguments);
  void continue_timer_chain(const TimerArguments& arguments, double due);

  // Entries dropped because they could not run (see above).
  std::size_t refused() const { return refused_; }

 private:
  void free_list(const rt::Value& list);

  rt::Runtime& runtime_;
  const DevLog& log_;
  rt::Handle timer_action_list_;
  double repeat_on_a_timer_id_ = 0;
  std::size_t refused_ = 0;
};

}  // namespace core
