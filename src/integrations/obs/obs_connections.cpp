/*
 * Finds a connection record by name, opens its socket and files the result where the rest of the
 * program looks for it. A blocking connect is entered in obs_connection_list at once, while a
 * non-blocking one waits in waiting_connection. Both maps can be searched by name and by socket,
 * and a name found in either is not connected again. When the attempt fails at once, a connection
 * that connects by itself goes to retry_later, which schedules the next try by name with a growing
 * delay kept in the record.
 */
#include "integrations/obs/obs_connections.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "integrations/integrations.h"
#include "model/connections/obs_connection_keys.h"
#include "net/router/connect_results.h"
#include "net/router/traffic_log.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {
namespace obs_connections {

// The back-off factor a connection starts from, and its cap: retries come
// 2 × the factor seconds later, so at most every 5 minutes.
constexpr double kFirstBackOff = 2;
constexpr double kLongestBackOff = 150;

// Any value other than the two tested here, "OBSws5" included, is taken as protocol 5.
net::ConnectionKind kind_of(const rt::Value& protocol_type) {
  if (protocol_type == rt::Value("OBSws4")) return net::ConnectionKind::Obs4;
  if (protocol_type == rt::Value("Auto")) return net::ConnectionKind::ObsDetecting;
  return net::ConnectionKind::Obs5;
}

}  // namespace obs_connections

rt::Handle scr_get_obs_connection_data(const ObsServices& s, const rt::Value& name) {
  return net::find_obs_connection(s.runtime, s.state.obs_connection_data, name);
}

void obs_announce_connected(const ObsServices& s, const rt::Value& name) {
  net::fire_obs_system_trigger(s.runtime, s.triggers, "OBS Connected", name);
  s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "OBSConnected", name));
}

bool obs_takes_requests(const ObsServices& s, double socket) {
  // A socket without a record has no kind or stage to read, so this comes before the field
  // lookups.
  if (s.connections.record(socket) == rt::kNoHandle) return false;
  switch (static_cast<net::ConnectionKind>(static_cast<int>(s.connections.field(socket, net::slot::kKind).real()))) {
    case net::ConnectionKind::Obs5:
      return s.connections.field(socket, net::slot::kStage).real() == kObsIdentifiedStage;
    case net::ConnectionKind::Obs4:
      return true;
    default:
      return false;
  }
}

std::string_view obs_received_text(const ObsServices& s, std::string_view payload) {
  // Without a zero byte, find gives npos and the whole payload is kept. The result is a view into
  // the payload and is valid only as long as that is.
  const std::string_view text = payload.substr(0, payload.find('\0'));
  if (s.settings.record_obs)
    net::append_traffic_log(s.runtime, s.global_variable, s.timers.current_time(), "record_obs.txt",
                            std::string("Received Message:").append(text));
  return text;
}

void ObsConnections::scr_connect_obs(const rt::Value& name) {
  rt::MapStore& maps = s_.runtime.maps();
  // The record is looked up by name at each call, so a scheduled connect uses the address and port
  // as they are now.
  const rt::Handle connection = scr_get_obs_connection_data(s_, name);
  if (connection == rt::kNoHandle) {
    // Renamed or deleted after this connect was scheduled.
    s_.core.dev_log.log("No OBS connection " + name.to_text() + " to connect to.");
    return;
  }
  if (maps.exists(s_.state.obs_connection_list) && maps.has(s_.state.obs_connection_list, name)) {
    s_.alerts.scr_alert("OBS " + name.to_text() + " is already connected.");
    return;
  }
  if (maps.exists(s_.waiting_connection) && maps.has(s_.waiting_connection, name)) {
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "OBS", "awaitingConnection"));
    return;
  }

  const int kind = static_cast<int>(obs_connections::kind_of(maps.find(connection, model::obs_connection_keys::protocol_type)));
  const rt::Value ip = maps.find(connection, model::obs_connection_keys::ip);
  const rt::Value port = maps.find(connection, model::obs_connection_keys::port);
  const bool nonblocking = maps.find(connection, model::obs_connection_keys::nonblocking).truthy();
  const double socket = s_.ws_client.scr_ws_connect(ip.to_text(), port.real(), nonblocking, kind, -1);
  // A negative result means the connect failed at once, which is handled alike for blocking and
  // non-blocking connections.
  if (socket < 0) {
    if (maps.find(connection, model::obs_connection_keys::auto_connect).truthy()) {
      retry_later(connection, name);
    } else {
      s_.alerts.scr_alert(core::src_lan_message(s_.core, "OBS", "failedConnect", name));
    }
    return;
  }

  // The socket is not connected yet, so neither the status nor the back-off factor is touched. The
  // entry by socket holds the details of the attempt; the one by name makes obs_link report
  // Pending and the check above turn away a second connect.
  if (nonblocking) {
    if (!maps.exists(s_.waiting_connection)) return;
    const rt::Handle pending = maps.create();
    maps.set(pending, "socket", socket);
    maps.set(pending, "behavior", kind);
    maps.set(pending, "name", name);
    maps.set(pending, "ip", ip);
    maps.set(pending, "port", port);
    maps.set_map(s_.waiting_connection, socket, pending);
    maps.set(s_.waiting_connection, name, socket);
    return;
  }
  if (maps.exists(s_.state.obs_connection_list)) {
    // Both directions are needed: requests find the socket by name, and a rename at Save replaces
    // the pair.
    maps.set(s_.state.obs_connection_list, name, socket);
    maps.set(s_.state.obs_connection_list, socket, name);
  }
  if (const rt::Handle status = net::obs_connection_status(s_.runtime, s_.global_variable, name);
      status != rt::kNoHandle)
    maps.set(status, "connected", true);
  // A success starts the back-off over, so the next failure waits 4 seconds again.
  maps.set(connection, model::obs_connection_keys::last_connect, obs_connections::kFirstBackOff);
}

// Schedules another try and doubles the factor kept in the record. From 2 the waits are 4, 8, 16
// seconds and so on up to 256, then 300 each time.
void ObsConnections::retry_later(rt::Handle connection, const rt::Value& name) {
  rt::MapStore& maps = s_.runtime.maps();
  if (!maps.has(connection, model::obs_connection_keys::last_connect)) maps.set(connection, model::obs_connection_keys::last_connect, obs_connections::kFirstBackOff);
  double factor = maps.find(connection, model::obs_connection_keys::last_connect).real();
  // Caps the factor before the delay is worked out: a stored 256 becomes 150, which gives 300
  // seconds.
  if (factor >= obs_connections::kLongestBackOff) factor = obs_connections::kLongestBackOff;
  const double seconds = 2 * std::trunc(factor);
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "OBS", "failedConnectAutoVariable", name, seconds));
  s_.timers.scr_add_priority_queue(core::TimerAction::ConnectObs,
                                   static_cast<double>(s_.timers.current_time()) + 1000 * seconds, name);
  // Stored only after this delay was taken from the old value. It may exceed the cap, as 150 is
  // stored as 300, and is cut back at the next failure.
  maps.set(connection, model::obs_connection_keys::last_connect, factor * 2);
}

}  // namespace integrations::obs
