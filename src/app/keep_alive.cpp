/*
 * Runs the timed checks that find connections whose peer has gone silent. The scheduler calls an
 * action with a socket in a2 and a serial in a3; the action confirms that the socket still holds
 * that connection, then reads its alive flag. A clear flag closes the socket, a set one is cleared
 * and the same action is queued again with the same socket and serial. Nothing here sets the flag,
 * so it has to be raised elsewhere between two runs. The log-in timeout differs: for an app client
 * it runs once and closes whoever is still unauthenticated.
 */
#include "app/keep_alive.h"

#include <cstdint>
#include <string>

#include "core/core_state.h"
#include "integrations/obs/obs_keep_alive.h"
#include "net/app_server/app_keep_alive.h"
#include "net/app_server/app_server.h"
#include "net/app_server/app_server_limits.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace app {

namespace {

// Milliseconds. A peer that goes silent just after a check passes the next one, 20 s later, and is
// closed at the one after, so a dead connection can last almost 40 s.
constexpr std::int64_t kObsInterval = 20000;
constexpr const net::AppServerLimits& kAppClientLimits = net::kAppServerLimits;

// The queue takes a moment, not a delay: with the clock at 5000 and ms at 20000 the entry is due
// at 25000.
double later(const Scheduler& scheduler, std::int64_t ms) {
  return static_cast<double>(scheduler.timers().current_time() + ms);
}

// The record of the socket when it still belongs to the connection the
// chain was started for.
bool same_connection(const net::Connections& connections, double socket, const rt::Value& serial) {
  if (connections.record(socket) == rt::kNoHandle) return false;
  // A serial that is no number matches nothing. A chain started with serial 7 ends here once the
  // socket is reused by a connection with serial 8.
  return serial.is_number() && connections.serial(socket) == serial.real();
}

rt::Handle send_buffer(rt::Runtime& runtime, const net::Connections& connections, double socket) {
  const rt::Handle buffer = connections.field(socket, net::slot::kSendBuffer).handle();
  return runtime.buffers().exists(buffer) ? buffer : rt::kNoHandle;
}

// The program closes a client of its servers: the log says which and why.
void log_closing(const Scheduler& scheduler, double socket, bool raw, std::string_view reason) {
  // Without an app server there is no label to ask for, so an app client is logged by its socket
  // number, as raw clients are. The callers log first and close afterwards, so client_label is
  // asked about a socket that is still open.
  const net::AppServer* server = scheduler.services().app_server;
  const std::string who = raw || !server ? std::string(raw ? "TCP client " : "App client ") +
                                               std::to_string(static_cast<std::int64_t>(socket))
                                         : server->client_label(socket);
  scheduler.services().core.dev_log.log(who + " closed: " + std::string(reason) + ".");
}

// Whole seconds, rounded down: 1999 gives "1 s" and 999 gives "0 s".
std::string seconds(std::int64_t ms) { return std::to_string(ms / 1000) + " s"; }

}  // namespace

// ---- The actions ----

void obs_keep_alive(Scheduler& scheduler, const TimerArguments& arguments) {
  net::Connections* connections = &scheduler.services().connections;
  const double socket = arguments.a2.real();
  if (!same_connection(*connections, socket, arguments.a3)) return;
  // The flag must already be set when a chain starts, or its first run closes the connection.
  if (!connections->alive(socket)) {
    connections->scr_close_socket(socket, false);
    return;
  }
  // Read at every run, because the text to send depends on what the connection is now, not on what
  // it was when the chain began.
  const auto kind = static_cast<net::ConnectionKind>(static_cast<int>(connections->field(socket, net::slot::kKind).real()));
  const std::string_view ping = integrations::obs::keep_alive_text(kind);
  // Chat connections and OBS connections still detecting their protocol
  // end their chain here.
  if (ping.empty()) return;
  rt::BufferStore& buffers = scheduler.runtime().buffers();
  // Made after the last early return, so every path that creates the buffer also reaches the
  // destroy at the end.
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
    log_closing(scheduler, socket, false, "it answered no ping within " + seconds(kAppClientLimits.ping_interval_ms));
    connections->scr_close_socket(socket, false);
    return;
  }
  // The flag and the next check come before the buffer is looked up. A client without a send
  // buffer gets no ping, but its chain goes on and the next run still judges it.
  connections->set_alive(socket, false);
  scheduler.timers().scr_add_priority_queue(TimerAction::AppClientKeepAlive,
                                            later(scheduler, kAppClientLimits.ping_interval_ms), socket, arguments.a3);
  rt::BufferStore& buffers = scheduler.runtime().buffers();
  const rt::Handle buffer = send_buffer(scheduler.runtime(), *connections, socket);
  if (buffer == rt::kNoHandle) return;
  // Rewinding makes tell() equal the length of the ping after the write; without it the count
  // would include whatever was written before. The buffer belongs to the connection, so it is not
  // destroyed here.
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  buffers.write(buffer, rt::BufferType::Text, net::kAppClientPing);
  connections->send_raw(socket, buffer, buffers.tell(buffer));
}

void app_client_auth_timeout(Scheduler& scheduler, const TimerArguments& arguments) {
  net::Connections* connections = &scheduler.services().connections;
  const double socket = arguments.a2.real();
  if (!same_connection(*connections, socket, arguments.a3)) return;
  // The kind is read when the time is up. A client that has logged in since then has another kind
  // and passes both tests below untouched.
  const int kind = static_cast<int>(connections->field(socket, net::slot::kKind).real());
  if (kind == static_cast<int>(net::ConnectionKind::RawTcp)) {
    // A raw TCP client stays while it sends something between two checks.
    if (connections->alive(socket)) {
      // A raw client that sends one message right after a check is closed at the second check from
      // then, so its silence lasts between one and two idle times.
      connections->set_alive(socket, false);
      scheduler.timers().scr_add_priority_queue(TimerAction::AppClientAuthTimeout,
                                                later(scheduler, kAppClientLimits.raw_client_idle_ms), socket,
                                                arguments.a3);
    } else {
      log_closing(scheduler, socket, true, "it sent nothing for " + seconds(kAppClientLimits.raw_client_idle_ms));
      connections->scr_close_socket(socket, false);
    }
    return;
  }
  if (kind != static_cast<int>(net::ConnectionKind::AppClientUnauthenticated)) return;
  // a4: the while to start of one that newer clients are over; one that has
  // sent anything since is logging in, and keeps its whole time for it.
  if (arguments.a4.truthy() && connections->alive(socket)) return;
  const std::int64_t log_in_time = kAppClientLimits.authentication_timeout_ms;
  // Without a4 the alive flag does not matter: a client that kept sending but did not log in is
  // closed too.
  log_closing(scheduler, socket, false,
              arguments.a4.truthy() ? std::string(net::kSilentClientClosed)
                                    : "it did not log in within " + seconds(log_in_time));
  connections->scr_close_socket(socket, false);
}

}  // namespace app
