// Scheduling the keep-alives of long-lived connections: OBS and the app
// clients of the app server (Twitch chat and PubSub keep their own,
// integrations/twitch/twitch_chat.h and pubsub_connection.h).
//
// Every check finds the alive flag of the connection's record: set, it
// clears it, sends something the peer answers and schedules the next check;
// still clear, the connection is dead and is closed. Every chain carries the
// serial of the connection it was started for and ends when the socket now
// holds another connection, so an old chain never pings or closes a newer
// connection. Each chain is started where its connection is made, with its
// serial: the WebSocket client's handshake (net/websocket/ws_client.cpp) for
// OBS, the app server's accept and log-in (net/app_server/app_server.cpp)
// and the router's accept of a raw TCP client (net/router/network_router.cpp)
// for the others, whose times are net/app_server/app_server_limits.h.
#pragma once

#include "app/scheduler.h"

namespace app {

// The texts sent are the protocols' own (obs_keep_alive.h, app_keep_alive.h).

// ---- The actions, run by the scheduler's drain ----

// a2 socket, a3 serial.
void obs_keep_alive(Scheduler& scheduler, const TimerArguments& arguments);
// a2 socket, a3 serial.
void app_client_keep_alive(Scheduler& scheduler, const TimerArguments& arguments);
// a2 socket, a3 serial. The same kind checks a raw TCP client for silence
// (net/router/network_router.h).
void app_client_auth_timeout(Scheduler& scheduler, const TimerArguments& arguments);

}  // namespace app
