// The results of the OBS connections' non-blocking connects (Twitch chat
// and PubSub take their own): a connect that succeeded gets its WebSocket
// handshake and is shown as connected; one that failed is told and, where
// the settings say so, tried again.
#pragma once

#include <array>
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
  const rt::Handle& global_variable;      // each OBS connection's status map under its name
  const rt::Handle& obs_connection_list;  // socket <-> name of connected OBS sockets
  const rt::Handle& obs_connection_data;  // the OBS connections the user set up
  engine::Triggers& triggers;
};

// The keys the program itself writes into the global variables, at start-up
// and later. Each OBS connection's status map lives in the same map under
// the connection's name, so no connection may be named like one of them.
inline constexpr std::array<std::string_view, 16> kProgramGlobalKeys = {
    "main_directory",        "since_2020",         "twitch_accounts",       "bridge_connected",
    "zentrovaxil_connected", "deck_connected",     "trigger_type",          "twitch_client_id",
    "Architecture",          "administrator_mode", "twitch_chat_connected", "twitch_pubsub_connected",
    "elapsed_time",          "mouse_x",            "mouse_y",               "latest_youtube_ban"};

bool is_program_global_key(const rt::Value& name);

// Whether an OBS connection may bear this name: one of the program's global
// keys is refused with an alert that names it. Asked when a connection is
// loaded or made.
bool accept_obs_connection_name(core::CoreState& core, core::Alerts& alerts, const rt::Value& name);

// The status map of the named OBS connection (the global variable of that
// name), or kNoHandle.
rt::Handle obs_connection_status(rt::Runtime& runtime, rt::Handle global_variable, const rt::Value& name);
// The same, made (not connected, no scenes) where the name is free; a
// user's variable of that name that is no map stays, and gives kNoHandle,
// as do a name that is no key or one of the program's keys.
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
