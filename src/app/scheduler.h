// The program's one timer: delayed actions in `timer_action_list`, ordered by
// the millisecond on `current_time` at which they fall due, run by the
// begin step of obj_main once per frame.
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
namespace engine {
class Triggers;
}
namespace net {
class Connections;
}
namespace integrations::twitch {
class TwitchChat;
}
namespace integrations::obs {
class ObsConnector;
}
namespace integrations::youtube {
class YouTubePolling;
}

namespace app {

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

// What the actions reach. The owner of the program's state fills it; an
// action whose service is missing does nothing.
struct SchedulerLinks {
  engine::Triggers* triggers = nullptr;
  net::Connections* connections = nullptr;
  integrations::twitch::TwitchChat* twitch = nullptr;
  integrations::obs::ObsConnector* obs = nullptr;
  integrations::youtube::YouTubePolling* youtube = nullptr;
  // The global variable map (`global_variable`).
  const rt::Handle* global_variable = nullptr;
  // The setting that logs PubSub traffic to record_pubsub.txt.
  const bool* record_pubsub = nullptr;
};

// The arguments a2..a5 of an entry, as the action reads them.
struct TimerArguments {
  rt::Value a2, a3, a4, a5;
};

class Scheduler {
 public:
  explicit Scheduler(rt::Runtime& runtime, SchedulerLinks links = {});
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void set_links(const SchedulerLinks& links) { links_ = links; }
  const SchedulerLinks& links() const { return links_; }
  rt::Runtime& runtime() const { return runtime_; }

  // `timer_action_list`: a priority queue of entries by due time.
  rt::Handle timer_action_list() const { return timer_action_list_; }
  std::size_t pending() const;
  // `current_time`: milliseconds since the program started.
  std::int64_t current_time() const;

  // `scr_add_priority_queue`: the entry is due at `due` as given (callers add
  // current_time() for a delay). Entries due at the same time run in the
  // order they were added. A due time that is not a number is dropped with
  // a log line, since it would never compare as due or not due.
  void scr_add_priority_queue(const rt::Value& kind, const rt::Value& due, rt::Value a2 = {}, rt::Value a3 = {},
                              rt::Value a4 = {}, rt::Value a5 = {});

  // Runs every entry that is due, earliest first, including entries the
  // actions add with a due time that has already come. Returns how many ran.
  std::size_t drain();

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
  // the next tick (30000 after a crashed run). The scheduler owns the list
  // from here. False (the list freed, a log line written) for an interval
  // that cannot make progress.
  bool start_timer_chain(rt::Handle trigger_list, const rt::Value& interval, double delay = 0);

  // Entries dropped because they could not run (see above).
  std::size_t refused() const { return refused_; }

 private:
  void run_action(const rt::Value& kind, TimerArguments& arguments);
  void repeat_timer(TimerArguments& arguments);
  void delayed_trigger_button(TimerArguments& arguments);
  void host_notice(TimerArguments& arguments);
  void delayed_startup();

  rt::Runtime& runtime_;
  SchedulerLinks links_;
  rt::Handle timer_action_list_;
  double repeat_on_a_timer_id_ = 0;
  std::size_t refused_ = 0;
};

}  // namespace app
