#include "app/scheduler.h"

#include <cmath>
#include <utility>

#include "app/keep_alive.h"
#include "core/texts/texts.h"
#include "core/utils/dev_log.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/twitch/chat_connect.h"
#include "integrations/youtube/youtube_polling.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/widgets/alert.h"

namespace app {

namespace {

// The runtime's tolerance for comparing numbers: an entry due within it of
// the clock reading is due now.
constexpr double kEpsilon = 0.00001;

// Whole-number arithmetic on the clock stays exact below 2^53 ms.
constexpr double kLargestInterval = 9007199254740992.0;

bool same_number(const rt::Value& a, double b) { return a.is_number() && std::abs(a.real() - b) <= kEpsilon; }

// The action kind as a whole number 0..14, or -1 for anything else.
int action_kind(const rt::Value& kind) {
  if (!kind.is_number()) return -1;
  const double number = kind.real();
  if (!(number >= 0 && number <= 14) || number != std::floor(number)) return -1;
  return static_cast<int>(number);
}

void free_list(rt::Runtime& runtime, const rt::Value& list) {
  const rt::Handle handle = list.handle();
  if (handle >= 0 && runtime.lists().exists(handle)) runtime.lists().destroy(handle);
}

}  // namespace

Scheduler::Scheduler(rt::Runtime& runtime, SchedulerLinks links)
    : runtime_(runtime), links_(links), timer_action_list_(runtime.priority_queues().create()) {}

Scheduler::~Scheduler() {
  rt::PriorityQueueStore& queues = runtime_.priority_queues();
  if (!queues.exists(timer_action_list_)) return;
  // The timer chains own their trigger lists; everything else is plain values.
  while (!queues.empty(timer_action_list_)) {
    const rt::Value entry = queues.delete_min(timer_action_list_);
    const rt::ArrayRef& values = entry.array_ref();
    if (values && values->size() > 2 && action_kind((*values)[0]) == static_cast<int>(TimerAction::RepeatTimer))
      free_list(runtime_, (*values)[2]);
  }
  queues.destroy(timer_action_list_);
}

std::size_t Scheduler::pending() const { return runtime_.priority_queues().size(timer_action_list_); }

std::int64_t Scheduler::current_time() const { return runtime_.instances().current_time(); }

void Scheduler::scr_add_priority_queue(const rt::Value& kind, const rt::Value& due, rt::Value a2, rt::Value a3,
                                       rt::Value a4, rt::Value a5) {
  const double when = due.real();
  if (!due.is_number() || std::isnan(when)) {
    ++refused_;
    core::log("timer action " + kind.to_text() + " dropped: its due time " + due.to_text() + " is not a number");
    return;
  }
  rt::Value entry = rt::Value::array({kind, std::move(a2), std::move(a3), std::move(a4), std::move(a5)});
  runtime_.priority_queues().add(timer_action_list_, std::move(entry), when);
}

std::size_t Scheduler::drain() {
  rt::PriorityQueueStore& queues = runtime_.priority_queues();
  std::size_t ran = 0;
  while (true) {
    // Peek at the due time alone; an idle frame takes nothing out.
    const rt::Value due = queues.min_priority(timer_action_list_);
    if (due.is_undefined()) break;
    if (due.real() > static_cast<double>(current_time()) + kEpsilon) break;
    const rt::Value entry = queues.delete_min(timer_action_list_);
    const rt::ArrayRef& values = entry.array_ref();
    if (!values || values->empty()) continue;
    TimerArguments arguments;
    if (values->size() > 1) arguments.a2 = (*values)[1];
    if (values->size() > 2) arguments.a3 = (*values)[2];
    if (values->size() > 3) arguments.a4 = (*values)[3];
    if (values->size() > 4) arguments.a5 = (*values)[4];
    run_action((*values)[0], arguments);
    ++ran;
  }
  return ran;
}

void Scheduler::run_action(const rt::Value& kind, TimerArguments& arguments) {
  switch (action_kind(kind)) {
    case static_cast<int>(TimerAction::CloseSocket):
      if (links_.connections) links_.connections->scr_close_socket(arguments.a2.real(), true);
      break;
    case static_cast<int>(TimerAction::ConnectObs):
      if (links_.obs) links_.obs->scr_connect_obs(arguments.a2);
      break;
    case static_cast<int>(TimerAction::RepeatTimer):
      repeat_timer(arguments);
      break;
    case static_cast<int>(TimerAction::DelayedTriggerButton):
      delayed_trigger_button(arguments);
      break;
    case static_cast<int>(TimerAction::HostNotice):
      host_notice(arguments);
      break;
    case static_cast<int>(TimerAction::DelayedStartup):
      delayed_startup();
      break;
    case static_cast<int>(TimerAction::YouTubePoll):
      if (links_.youtube) links_.youtube->youtubeapi_main_loop(arguments.a2);
      break;
    case static_cast<int>(TimerAction::ObsKeepAlive):
      obs_keep_alive(*this, arguments);
      break;
    case static_cast<int>(TimerAction::AppClientKeepAlive):
      app_client_keep_alive(*this, arguments);
      break;
    case static_cast<int>(TimerAction::AppClientAuthTimeout):
      app_client_auth_timeout(*this, arguments);
      break;
    case static_cast<int>(TimerAction::ChatWatchdog):
      chat_watchdog(*this, arguments);
      break;
    case static_cast<int>(TimerAction::ChatKeepAlive):
      chat_keep_alive(*this, arguments);
      break;
    case static_cast<int>(TimerAction::ReconnectChat):
      if (links_.twitch) links_.twitch->twitch_connect(false, true);
      break;
    case static_cast<int>(TimerAction::PubSubKeepAlive):
      pubsub_keep_alive(*this, arguments);
      break;
    case static_cast<int>(TimerAction::ReconnectPubSub):
      if (links_.twitch) links_.twitch->twitch_connect(true, rt::Value());
      break;
    default:
      break;  // an unknown kind is simply dropped
  }
}

// ---- Repeating timer triggers ----

std::optional<double> Scheduler::next_timer_tick(std::int64_t now, const rt::Value& interval) {
  if (!interval.is_number()) return std::nullopt;
  const double stored = interval.real();
  // Below 1 the whole-number interval is 0: a division by zero, or a chain
  // that would fall due again at once, forever.
  if (!(stored >= 1) || stored > kLargestInterval) return std::nullopt;
  const std::int64_t whole = static_cast<std::int64_t>(stored);
  return static_cast<double>(now / whole + 1) * stored;
}

bool Scheduler::start_timer_chain(rt::Handle trigger_list, const rt::Value& interval, double delay) {
  const std::optional<double> due = next_timer_tick(current_time(), interval);
  if (!due) {
    ++refused_;
    core::log("timer triggers with the interval " + interval.to_text() + " skipped: the interval must be 1 ms or more");
    free_list(runtime_, static_cast<double>(trigger_list));
    return false;
  }
  scr_add_priority_queue(static_cast<int>(TimerAction::RepeatTimer), *due + delay, repeat_on_a_timer_id_,
                         static_cast<double>(trigger_list), interval);
  return true;
}

void Scheduler::repeat_timer(TimerArguments& arguments) {
  // A rebuild of the button index started chains of its own.
  if (!same_number(arguments.a2, repeat_on_a_timer_id_)) {
    free_list(runtime_, arguments.a3);
    return;
  }
  const rt::Handle list = arguments.a3.handle();
  rt::ListStore& lists = runtime_.lists();
  if (list < 0 || !lists.exists(list)) return;
  const std::optional<double> next = next_timer_tick(current_time(), arguments.a4);
  if (!next) {
    ++refused_;
    core::log("timer triggers with the interval " + arguments.a4.to_text() + " skipped: the interval must be 1 ms or more");
    lists.destroy(list);
    return;
  }
  if (links_.triggers) {
    rt::MapStore& maps = runtime_.maps();
    const rt::Handle event = maps.create();
    maps.set(event, "trigger_type", engine::trigger_type::kTimer);
    const std::size_t count = lists.size(list);
    for (std::size_t i = 0; i < count && lists.exists(list); ++i) {
      const rt::Handle record = lists.get(list, static_cast<std::ptrdiff_t>(i)).handle();
      const rt::Value button_id = maps.exists(record) ? maps.find(record, "button_id") : rt::Value();
      links_.triggers->scr_trigger_button(button_id, event, -1, false);
    }
    maps.destroy(event);
  }
  scr_add_priority_queue(static_cast<int>(TimerAction::RepeatTimer), *next, repeat_on_a_timer_id_, arguments.a3,
                         arguments.a4);
}

// ---- One-off actions ----

void Scheduler::delayed_trigger_button(TimerArguments& arguments) {
  if (!links_.triggers) return;
  // A run that may not overlap is going; only a live run counts.
  if (!arguments.a3.truthy() && links_.triggers->run_going(arguments.a2)) return;
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle event = maps.create();
  maps.set(event, "trigger_type", engine::trigger_type::kTriggerButtonDelay);
  links_.triggers->scr_trigger_button(arguments.a2, event, -1, false);
  maps.destroy(event);
}

void Scheduler::host_notice(TimerArguments& arguments) {
  if (!links_.twitch) return;
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle marks = links_.twitch->host_check_list();
  if (!maps.exists(marks)) return;
  // Only a host notice with no raid from the same channel since.
  if (same_number(maps.find(marks, arguments.a2), 1)) {
    const rt::Handle event = maps.create();
    const rt::Handle data = maps.create();
    maps.add_map(event, "trigger_data", data);
    maps.set(event, "type", engine::trigger_type::kTwitchHost);
    maps.set(event, "amount", arguments.a3);
    maps.set(data, "amount", arguments.a3);
    maps.set(data, "display_name", arguments.a2);
    ui::scr_alert(core::src_lan_message("Twitch", "hostedForXViewers", arguments.a2, arguments.a3.to_text()));
    if (links_.triggers) links_.triggers->scr_trigger_system(engine::trigger_type::kTwitchHost, event, rt::Value());
    maps.destroy(event);
  }
  maps.remove(marks, arguments.a2);
}

void Scheduler::delayed_startup() {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.add_map(event, "trigger_data", data);
  maps.set(event, "type", "Kaltozvirex Startup");
  maps.set(data, "name", "");
  if (links_.triggers) links_.triggers->scr_trigger_system(engine::trigger_type::kSystem, event, rt::Value());
  maps.destroy(event);
  ui::scr_alert(core::src_lan_message("generalAlerts", "triggersResumed"));
}

}  // namespace app
