#include "app/keep_alive.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/texts/texts.h"
#include "integrations/obs/obs_keep_alive.h"
#include "integrations/twitch/twitch_keep_alive.h"
#include "net/app_server/app_keep_alive.h"
#include "net/router/traffic_log.h"
#include "net/sockets/connections.h"
#include "platform/desktop.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/text_files.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace app {

namespace {

constexpr double kObsFirstCheck = 10000;
constexpr double kObsInterval = 20000;
constexpr double kAppClientFirstCheck = 10000;
constexpr double kAppClientInterval = 30000;
constexpr double kAuthenticationTimeout = 30000;
constexpr double kPubSubFirstCheck = 10000;
constexpr double kPubSubInterval = 30000;
constexpr double kPubSubJitterMin = 1000;
constexpr double kPubSubJitterMax = 5000;
constexpr double kPubSubReconnectDelay = 10000;

double later(const Scheduler& scheduler, double ms) {
  return static_cast<double>(scheduler.timers().current_time()) + ms;
}

// The record of the socket when it still belongs to the connection the
// chain was started for.
bool same_connection(const net::Connections& connections, double socket, const rt::Value& serial) {
  if (connections.record(socket) == rt::kNoHandle) return false;
  return serial.is_number() && connections.serial(socket) == serial.real();
}

rt::Handle send_buffer(rt::Runtime& runtime, const net::Connections& connections, double socket) {
  const rt::Handle buffer = connections.field(socket, net::slot::kSendBuffer).handle();
  return runtime.buffers().exists(buffer) ? buffer : rt::kNoHandle;
}

// The Twitch socket (chat or PubSub) when the chain with this serial still
// belongs to it; the connections are then returned, else null.
net::Connections* twitch_chain_socket(Scheduler& scheduler, double net::Connections::*socket_of,
                                      const rt::Value& serial, double& socket) {
  net::Connections& connections = scheduler.services().connections;
  if (connections.*socket_of < 0) return nullptr;
  socket = connections.*socket_of;
  return same_connection(connections, socket, serial) ? &connections : nullptr;
}

void show_balloon(Scheduler& scheduler, std::string_view key) {
  scheduler.runtime().desktop().ShowBubbleInfo(kBalloonTitle,
                                               core::src_lan_message(scheduler.services().core, "Twitch", key));
}

void log_pubsub_ping(Scheduler& scheduler) {
  net::append_traffic_log(scheduler.runtime(), scheduler.services().global_variable, scheduler.timers().current_time(),
                          "record_pubsub.txt", "Ping sent!");
}

}  // namespace

// ---- Starting the chains ----

void start_obs_keep_alive(Scheduler& scheduler, double socket) {
  const net::Connections* connections = &scheduler.services().connections;
  scheduler.timers().scr_add_priority_queue(TimerAction::ObsKeepAlive, later(scheduler, kObsFirstCheck), socket,
                                   connections->serial(socket));
}

void start_app_client_keep_alive(Scheduler& scheduler, double socket) {
  const net::Connections* connections = &scheduler.services().connections;
  scheduler.timers().scr_add_priority_queue(TimerAction::AppClientKeepAlive, later(scheduler, kAppClientFirstCheck),
                                   socket, connections->serial(socket));
}

void start_app_client_auth_timeout(Scheduler& scheduler, double socket) {
  const net::Connections* connections = &scheduler.services().connections;
  scheduler.timers().scr_add_priority_queue(TimerAction::AppClientAuthTimeout,
                                   later(scheduler, kAuthenticationTimeout), socket, connections->serial(socket));
}

void start_pubsub_keep_alive(Scheduler& scheduler) {
  const net::Connections* connections = &scheduler.services().connections;
  if (connections->twitch_pubsub_socket < 0) return;
  scheduler.timers().scr_add_priority_queue(TimerAction::PubSubKeepAlive, later(scheduler, kPubSubFirstCheck),
                                   connections->serial(connections->twitch_pubsub_socket));
}

// ---- The actions ----

void obs_keep_alive(Scheduler& scheduler, const TimerArguments& arguments) {
  net::Connections* connections = &scheduler.services().connections;
  const double socket = arguments.a2.real();
  if (!same_connection(*connections, socket, arguments.a3)) return;
  if (!connections->alive(socket)) {
    connections->scr_close_socket(socket, false);
    return;
  }
  const auto kind = static_cast<net::ConnectionKind>(static_cast<int>(connections->field(socket, net::slot::kKind).real()));
  const std::string_view ping = integrations::obs::keep_alive_text(kind);
  // Chat connections and OBS connections still detecting their protocol
  // end their chain here.
  if (ping.empty()) return;
  rt::BufferStore& buffers = scheduler.runtime().buffers();
  const rt::Handle buffer = buffers.create(4, rt::BufferKind::Grow, 1);
  buffers.write(buffer, rt::BufferType::Text, ping);
  connections->scr_send_websocket(socket, buffer);
  scheduler.timers().scr_add_priority_queue(TimerAction::ObsKeepAlive, later(scheduler, kObsInterval), socket,
                                   arguments.a3);
  connections->set_alive(socket, false);
  buffers.destroy(buffer);
}

void app_client_keep_alive(Scheduler& scheduler, const TimerArguments& arguments) {
  net::Connections* connections = &scheduler.services().connections;
  const double socket = arguments.a2.real();
  if (!same_connection(*connections, socket, arguments.a3)) return;
  if (!connections->alive(socket)) {
    connections->scr_close_socket(socket, false);
    return;
  }
  connections->set_alive(socket, false);
  scheduler.timers().scr_add_priority_queue(TimerAction::AppClientKeepAlive, later(scheduler, kAppClientInterval),
                                   socket, arguments.a3);
  rt::BufferStore& buffers = scheduler.runtime().buffers();
  const rt::Handle buffer = send_buffer(scheduler.runtime(), *connections, socket);
  if (buffer == rt::kNoHandle) return;
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  buffers.write(buffer, rt::BufferType::Text, net::kAppClientPing);
  connections->send_raw(socket, buffer, buffers.tell(buffer));
}

void app_client_auth_timeout(Scheduler& scheduler, const TimerArguments& arguments) {
  net::Connections* connections = &scheduler.services().connections;
  const double socket = arguments.a2.real();
  if (!same_connection(*connections, socket, arguments.a3)) return;
  if (static_cast<int>(connections->field(socket, net::slot::kKind).real()) !=
      static_cast<int>(net::ConnectionKind::AppClientUnauthenticated))
    return;
  connections->scr_close_socket(socket, false);
}

void pubsub_keep_alive(Scheduler& scheduler, const TimerArguments& arguments) {
  double socket = -1;
  net::Connections* connections =
      twitch_chain_socket(scheduler, &net::Connections::twitch_pubsub_socket, arguments.a2, socket);
  if (!connections) return;
  rt::Runtime& runtime = scheduler.runtime();
  const SchedulerServices& services = scheduler.services();
  if (!connections->alive(socket)) {
    connections->scr_close_socket(socket, false);
    show_balloon(scheduler, "pubsubConnectFailed");
    if (runtime.maps().exists(services.global_variable))
      runtime.maps().set(services.global_variable, "twitch_pubsub_connected", false);
    scheduler.timers().scr_add_priority_queue(TimerAction::ReconnectPubSub, later(scheduler, kPubSubReconnectDelay),
                                     arguments.a2);
    return;
  }
  connections->set_alive(socket, false);
  const double jitter = runtime.random().random_range(kPubSubJitterMin, kPubSubJitterMax);
  const rt::Handle buffer = send_buffer(runtime, *connections, socket);
  if (buffer != rt::kNoHandle) {
    rt::BufferStore& buffers = runtime.buffers();
    buffers.write(buffer, rt::BufferType::Text, integrations::twitch::pubsub_ping());
    connections->send_raw(socket, buffer, buffers.tell(buffer), true);
    buffers.seek(buffer, rt::BufferSeek::Start, 0);
  }
  if (services.record_pubsub) log_pubsub_ping(scheduler);
  scheduler.timers().scr_add_priority_queue(TimerAction::PubSubKeepAlive,
                                   later(scheduler, kPubSubInterval + jitter), arguments.a2);
}

}  // namespace app
