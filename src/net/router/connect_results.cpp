/*
 * Handles the outcome of a non-blocking connect and the loss of an OBS connection. connect_result
 * takes the pending record filed under the socket, then starts the WebSocket handshake or destroys
 * the socket and, for an OBS connection, may queue another try. obs_connection_closed finds the
 * connection again through the socket and name pair that connect_result stored. Both update the
 * "connected" flag in the status maps made by make_obs_connection_status, which share the global
 * variable map with the program's own keys.
 */
#include "net/router/connect_results.h"

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "engine/triggers/trigger_runs.h"
#include "model/connections/obs_connection_keys.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace net {
namespace {

constexpr double kObsRetryMs = 10000;
constexpr double kObsReconnectMs = 5000;

bool is_obs(int behavior) {
  return behavior == static_cast<int>(ConnectionKind::Obs5) || behavior == static_cast<int>(ConnectionKind::Obs4) ||
         behavior == static_cast<int>(ConnectionKind::ObsDetecting);
}

// The queue is given a point in time, not a delay: at 2000 a wait of 10000 gives 12000.
double later(const ConnectResultServices& s, double ms) { return static_cast<double>(s.timers.current_time()) + ms; }

}  // namespace

rt::Handle find_obs_connection(rt::Runtime& runtime, rt::Handle data, const rt::Value& name) {
  const rt::ListStore& lists = runtime.lists();
  const rt::MapStore& maps = runtime.maps();
  // Names are texts (or numbers): a nameless record is never found.
  if (!lists.exists(data) || (!name.is_string() && !name.is_number())) return rt::kNoHandle;
  for (std::size_t i = 0; i < lists.size(data); ++i) {
    // The handle is read before the entry's kind is known, but used only once is_map holds: a
    // plain number equal to a live map's handle is not taken for a connection.
    const rt::Handle connection = lists.get(data, static_cast<std::ptrdiff_t>(i)).handle();
    if (lists.is_map(data, static_cast<std::ptrdiff_t>(i)) && maps.exists(connection) &&
        maps.find(connection, model::obs_connection_keys::name) == name)
      return connection;
  }
  return rt::kNoHandle;
}

// Compares exactly, so "MOUSE_X" is free while "mouse_x" is taken; a name that is a number never
// clashes.
bool is_program_global_key(const rt::Value& name) {
  if (!name.is_string()) return false;
  for (const std::string_view key : kProgramGlobalKeys)
    if (name.string() == key) return true;
  return false;
}

bool accept_obs_connection_name(core::CoreState& core, core::Alerts& alerts, const rt::Value& name) {
  if (!is_program_global_key(name)) return true;
  alerts.scr_alert(core::src_lan_message(core, "programAlerts", "obsNameRefused", name.to_text()));
  return false;
}

rt::Handle obs_connection_status(rt::Runtime& runtime, rt::Handle global_variable, const rt::Value& name) {
  const rt::MapStore& maps = runtime.maps();
  if (!maps.exists(global_variable) || is_program_global_key(name) || !maps.is_map(global_variable, name))
    return rt::kNoHandle;
  return maps.find(global_variable, name).handle();
}

rt::Handle make_obs_connection_status(rt::Runtime& runtime, rt::Handle global_variable, const rt::Value& name) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(global_variable) || (!name.is_string() && !name.is_number()) || is_program_global_key(name))
    return rt::kNoHandle;
  if (!maps.has(global_variable, name)) {
    const rt::Handle status = maps.create();
    maps.set(status, "connected", false);
    maps.set(status, "current_scene", "");
    maps.set(status, "previous_scene", "");
    // set_map marks the entry as a map, without which obs_connection_status would not find it.
    maps.set_map(global_variable, name, status);
  }
  // Read back instead of returning the new handle, so that an entry that was there before goes
  // through the same test for a map.
  return obs_connection_status(runtime, global_variable, name);
}

void connect_result(const ConnectResultServices& s, double socket, bool succeeded) {
  rt::MapStore& maps = s.runtime.maps();
  // Without a pending record neither the address nor the connection is known, so the socket is of
  // no use and is destroyed.
  if (!maps.exists(s.waiting_connection) || !maps.is_map(s.waiting_connection, socket)) {
    s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "nonBlockingNotExpected"));
    s.runtime.sockets().destroy(static_cast<rt::SocketId>(socket));
    return;
  }
  // From here the pending map belongs to this function, and the three ways out below each destroy
  // it after their last read from it. The name is held in a local because the alerts and the timer
  // still need it after that.
  const rt::Handle pending = maps.take(s.waiting_connection, socket);
  const rt::Value name = maps.find(pending, "name");
  // The other half of the pair in waiting_connection goes too, or the name would still look like a
  // connect on its way.
  maps.remove(s.waiting_connection, name);
  const int behavior = static_cast<int>(maps.find(pending, "behavior").real());
  if (is_obs(behavior) && find_obs_connection(s.runtime, s.obs_connection_data, name) == rt::kNoHandle) {
    // Deleted while its connect was on the way: nothing left to connect.
    s.core.dev_log.log("Dropped the connect of OBS connection " + name.to_text() + ", which no longer exists.");
    s.runtime.sockets().destroy(static_cast<rt::SocketId>(socket));
    maps.destroy(pending);
    return;
  }
  if (succeeded) {
    s.ws_client.scr_ws_connect(maps.find(pending, "ip").to_text(), maps.find(pending, "port").real(), false,
                               behavior, socket);
    if (is_obs(behavior)) {
      if (const rt::Handle status = obs_connection_status(s.runtime, s.global_variable, name); status != rt::kNoHandle)
        maps.set(status, "connected", true);
      // Stored both ways: the name finds the socket, and obs_connection_closed starts from the
      // socket.
      if (maps.exists(s.obs_connection_list)) {
        maps.set(s.obs_connection_list, name, socket);
        maps.set(s.obs_connection_list, socket, name);
      }
    }
    s.core.dev_log.log("Success nonblocking connection.");
    maps.destroy(pending);
    return;
  }
  s.runtime.sockets().destroy(static_cast<rt::SocketId>(socket));
  maps.destroy(pending);
  if (is_obs(behavior)) {
    const rt::Handle connection = find_obs_connection(s.runtime, s.obs_connection_data, name);
    if (connection != rt::kNoHandle && maps.find(connection, model::obs_connection_keys::auto_connect).truthy()) {
      s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "failedConnectAuto", name));
      s.timers.scr_add_priority_queue(core::TimerAction::ConnectObs, later(s, kObsRetryMs), name);
    } else {
      s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "failedConnect", name));
    }
  }
}

// The event holds the type and, nested under "trigger_data", a map with the name. Neither map is
// destroyed here after the hand-over.
void fire_obs_system_trigger(rt::Runtime& runtime, engine::Triggers& triggers, std::string_view type,
                             const rt::Value& name) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle event = maps.create();
  maps.set(event, "type", type);
  const rt::Handle data = maps.create();
  maps.set(data, "name", name);
  maps.set_map(event, "trigger_data", data);
  triggers.scr_trigger_system(engine::TriggerType::System, event, rt::Value());
}

void obs_connection_closed(const ConnectResultServices& s, double socket, bool manual) {
  rt::MapStore& maps = s.runtime.maps();
  // The pair stored on success is the guard: a socket that never became an OBS connection is
  // ignored, and so is a second close, as the pair is gone by then.
  if (!maps.exists(s.obs_connection_list) || !maps.has(s.obs_connection_list, socket)) return;
  const rt::Value name = maps.find(s.obs_connection_list, socket);
  fire_obs_system_trigger(s.runtime, s.triggers, "OBS Disconnected", name);
  s.alerts.scr_alert("OBS [" + name.to_text() + "] Disconnected.");
  if (const rt::Handle status = obs_connection_status(s.runtime, s.global_variable, name); status != rt::kNoHandle)
    maps.set(status, "connected", false);
  // A refused password would be refused again: the user is asked for the
  // right one instead of a reconnect.
  if (s.ws_client.closing_for_wrong_password(socket))
    s.runtime.dialogs().show_message_async(core::src_lan_message(s.core, "OBS", "OBSPwWrong", name),
                                           rt::Side::Program);
  const rt::Handle connection = find_obs_connection(s.runtime, s.obs_connection_data, name);
  if (connection != rt::kNoHandle && maps.find(connection, model::obs_connection_keys::auto_connect).truthy() && !manual) {
    s.timers.scr_add_priority_queue(core::TimerAction::ConnectObs, later(s, kObsReconnectMs), name);
    s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "lostConnectionReconnect", name));
  } else {
    s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "lostConnection", name));
  }
  // Both halves go, or a later close of a socket given the same number would be announced under
  // this name.
  maps.remove(s.obs_connection_list, name);
  maps.remove(s.obs_connection_list, socket);
}

}  // namespace net
