#include "app/scheduler.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app/keep_alive.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/twitch/twitch_chat.h"
#include "integrations/youtube/youtube_polling.h"
#include "model/decks/deck_services.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/runtime.h"
#include "runtime/side.h"

namespace app {

namespace {

constexpr double kNumberTolerance = 0.00001;

bool same_number(const rt::Value& a, double b) { return a.is_number() && std::abs(a.real() - b) <= kNumberTolerance; }

}  // namespace

Scheduler::Scheduler(rt::Runtime& runtime, SchedulerServices services)
    : runtime_(runtime), services_(std::move(services)) {}

[[gnu::hot]] std::size_t Scheduler::drain() {
  rt::PriorityQueueStore& queues = runtime_.priority_queues();
  // While no queue has changed, the earliest entry is the one found last
  // time: a frame before it falls due reads no queue.
  if (queues.changes() == drained_at_ &&
      (next_due_ == std::numeric_limits<double>::infinity() || !services_.timers.is_due(next_due_)))
    return 0;
  const std::size_t ran = services_.timers.drain(*this);
  drained_at_ = queues.changes();
  next_due_ = services_.timers.earliest_due();
  return ran;
}

void Scheduler::run_timer_action(TimerAction kind, TimerArguments& arguments) {
  switch (kind) {
    case TimerAction::CloseSocket:
      services_.connections.scr_close_socket(arguments.a2.real(), true);
      break;
    case TimerAction::ConnectObs:
      services_.obs.scr_connect_obs(arguments.a2);
      break;
    case TimerAction::RepeatTimer:
      repeat_timer(arguments);
      break;
    case TimerAction::DelayedTriggerButton:
      delayed_trigger_button(arguments);
      break;
    case TimerAction::HostNotice:
      host_notice(arguments);
      break;
    case TimerAction::DelayedStartup:
      model::fire_system_trigger(runtime_, services_.triggers, "Kaltozvirex Startup");
      services_.alerts.scr_alert(core::src_lan_message(services_.core, "generalAlerts", "triggersResumed"));
      break;
    case TimerAction::YouTubePoll:
      services_.youtube.youtubeapi_main_loop(arguments.a2, arguments.a3);
      break;
    case TimerAction::ObsKeepAlive:
      obs_keep_alive(*this, arguments);
      break;
    case TimerAction::AppClientKeepAlive:
      app_client_keep_alive(*this, arguments);
      break;
    case TimerAction::AppClientAuthTimeout:
      app_client_auth_timeout(*this, arguments);
      break;
    case TimerAction::ChatWatchdog:
      services_.twitch.watchdog(arguments.a2);
      break;
    case TimerAction::ChatKeepAlive:
      services_.twitch.send_pong(arguments.a2);
      break;
    case TimerAction::ReconnectChat:
      services_.twitch.reconnect();
      break;
    case TimerAction::PubSubKeepAlive:
      services_.pubsub.keep_alive(arguments.a2);
      break;
    case TimerAction::ReconnectPubSub:
      services_.twitch.twitch_connect(true, rt::Value());
      break;
  }
}

void Scheduler::repeat_timer(TimerArguments& arguments) {
  const std::optional<double> next = services_.timers.timer_chain_tick(arguments);
  if (!next) return;
  const rt::Handle list = arguments.a3.handle();
  rt::ListStore& lists = runtime_.lists();
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle event = maps.create();
  maps.set(event, "trigger_type", model::id_of(model::TriggerType::RepeatInterval));
  const std::size_t count = lists.size(list);
  const rt::Side side = model::run_side_of(model::TriggerType::RepeatInterval);
  for (std::size_t i = 0; i < count && lists.exists(list); ++i) {
    const rt::Handle record = lists.get(list, static_cast<std::ptrdiff_t>(i)).handle();
    const rt::Value button_id = maps.exists(record) ? maps.find(record, "button_id") : rt::Value();
    services_.triggers.scr_trigger_button(button_id, event, -1, false, side);
  }
  maps.destroy(event);
  services_.timers.continue_timer_chain(arguments, *next);
}

void Scheduler::delayed_trigger_button(TimerArguments& arguments) {
  // A run that may not overlap is going; only a live run counts.
  if (!arguments.a3.truthy() && services_.triggers.run_going(arguments.a2)) return;
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle event = maps.create();
  maps.set(event, "trigger_type", model::id_of(model::TriggerType::TriggerButtonDelay));
  // a4: the side of the run that asked for it.
  services_.triggers.scr_trigger_button(arguments.a2, event, -1, false, rt::side_of_timer(arguments.a4));
  maps.destroy(event);
}

void Scheduler::host_notice(TimerArguments& arguments) {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle marks = services_.twitch.host_check_list();
  if (!maps.exists(marks)) return;
  // Only a host notice with no raid from the same channel since.
  if (same_number(maps.find(marks, arguments.a2), 1)) {
    const rt::Handle event = maps.create();
    const rt::Handle data = maps.create();
    maps.add_map(event, "trigger_data", data);
    maps.set(event, "type", model::id_of(model::TriggerType::TwitchHost));
    maps.set(event, "amount", arguments.a3);
    maps.set(data, "amount", arguments.a3);
    maps.set(data, "display_name", arguments.a2);
    services_.alerts.scr_alert(
        core::src_lan_message(services_.core, "Twitch", "hostedForXViewers", arguments.a2, arguments.a3.to_text()));
    services_.triggers.scr_trigger_system(model::TriggerType::TwitchHost, event, rt::Value());
  }
  maps.remove(marks, arguments.a2);
}

}  // namespace app
