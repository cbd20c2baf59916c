// The program's scheduler: carries out the entries of the timer queue
// (core/timers/timer_queue.h) that fall due, once per frame from obj_main's
// begin step. Each action kind reaches the service it is for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/timers/timer_queue.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}
namespace engine {
class Triggers;
}
namespace net {
class AppServer;
class Connections;
}
namespace integrations::twitch {
class PubSubConnection;
class TwitchChat;
}  // namespace integrations::twitch
namespace integrations::obs {
class ObsConnector;
}
namespace integrations::youtube {
class YouTubePolling;
}

namespace app {

using core::TimerAction;
using core::TimerArguments;

// What the actions reach.
struct SchedulerServices {
  core::TimerQueue& timers;
  engine::Triggers& triggers;
  net::Connections& connections;
  integrations::twitch::TwitchChat& twitch;
  integrations::obs::ObsConnector& obs;
  integrations::youtube::YouTubePolling& youtube;
  core::Alerts& alerts;
  // The texts of the notices.
  core::CoreState& core;
  // The global variable map (`global_variable`).
  rt::Handle global_variable = rt::kNoHandle;
  integrations::twitch::PubSubConnection& pubsub;
  // Names the app clients the keep-alive closes in the log; none in worlds
  // without an app server.
  const net::AppServer* app_server = nullptr;
};

class Scheduler final : public core::TimerActions {
 public:
  Scheduler(rt::Runtime& runtime, SchedulerServices services);

  rt::Runtime& runtime() const { return runtime_; }
  const SchedulerServices& services() const { return services_; }
  core::TimerQueue& timers() const { return services_.timers; }

  // Runs every entry of the timer queue that is due; returns how many ran.
  // Every frame asks: a queue found empty is not looked at again until a
  // priority queue changes.
  std::size_t drain();

  void run_timer_action(TimerAction kind, TimerArguments& arguments) override;

 private:
  void repeat_timer(TimerArguments& arguments);
  void delayed_trigger_button(TimerArguments& arguments);
  void host_notice(TimerArguments& arguments);

  rt::Runtime& runtime_;
  // The priority queues' changes() when the timer queue was last drained,
  // none such at first, and its earliest entry's due time then.
  std::uint64_t drained_at_ = UINT64_MAX;
  double next_due_ = 0;
  SchedulerServices services_;
};

}  // namespace app
