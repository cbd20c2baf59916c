// The results of the program's own non-blocking connects (OBS and Twitch
// chat): a connect that succeeded gets its WebSocket handshake and is shown
// as connected; one that failed is told and, where the settings say so,
// tried again.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
class TimerQueue;
}  // namespace core

namespace engine {
class Triggers;
}

namespace net {

class Connections;
class WsClient;

struct ConnectResultServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  Connections& connections;
  WsClient& ws_client;
  // Read at each use, since start-up makes them after the router.
  const rt::Handle& waiting_connection;   // socket -> pending_connect, name -> socket
  const rt::Handle& global_variable;      // the OBS connections' status maps, under kObsStatusKey
  const rt::Handle& obs_connection_list;  // socket <-> name of connected OBS sockets
  const rt::Handle& obs_connection_data;  // the OBS connections the user set up
  engine::Triggers& triggers;
};

// The global variable that holds each OBS connection's status map
// (`obs_connection_status`) under the connection's name. Kept apart from the
// other globals, so a connection's name can never replace one of them.
inline constexpr std::string_view kObsStatusKey = "obs_connection_status";

// The status map of the named OBS connection, or kNoHandle.
rt::Handle obs_connection_status(rt::Runtime& runtime, rt::Handle global_variable, const rt::Value& name);
// The same, made (not connected, no scenes) where it is missing; kNoHandle
// for a name that is no key, or without the global variables.
rt::Handle make_obs_connection_status(rt::Runtime& runtime, rt::Handle global_variable, const rt::Value& name);
// The first OBS connection of `obs_connection_data` whose "name" is exactly
// the name, or kNoHandle.
rt::Handle find_obs_connection(rt::Runtime& runtime, rt::Handle obs_connection_data, const rt::Value& name);

// Fires the system trigger of an OBS connection's event ("OBS Connected",
// "OBS Disconnected") with the connection's name.
void fire_obs_system_trigger(rt::Runtime& runtime, engine::Triggers& triggers, std::string_view type,
                             const rt::Value& name);

// A connect the router reports: `succeeded` as the runtime says. The
// connect of an OBS connection deleted meanwhile is dropped.
void connect_result(const ConnectResultServices& s, double socket, bool succeeded);

// An OBS connection ended: the system trigger and the alerts, its status
// no longer connected, and a new connect in 5 s when it connects by itself
// and nobody ended it on purpose.
void obs_connection_closed(const ConnectResultServices& s, double socket, bool manual);

}  // namespace net
