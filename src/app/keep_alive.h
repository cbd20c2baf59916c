// Scheduling the keep-alives of long-lived connections: OBS, the app
// clients of the app server and Twitch PubSub (Twitch chat keeps its own,
// integrations/twitch/twitch_chat.h).
//
// Every check finds the alive flag of the connection's record: set, it
// clears it, sends something the peer answers and schedules the next check;
// still clear, the connection is dead and is closed (chat and PubSub are
// reconnected). Every chain carries the serial of the connection it was
// started for and ends when the socket now holds another connection, so an
// old chain never pings or closes a newer connection. Start the chains with
// the start_* functions below, which put the serial in.
#pragma once

#include "app/scheduler.h"

namespace app {

// The title of the tray balloon that tells of a lost Twitch connection. The
// texts sent are the protocols' own (obs_keep_alive.h, app_keep_alive.h,
// twitch_keep_alive.h).
inline constexpr const char* kBalloonTitle = "DRUVO Core";

// ---- Starting the chains (for whoever opens the connection) ----

// Kind 1, 10 s after the program's own WebSocket client connected (OBS or
// Twitch chat).
void start_obs_keep_alive(Scheduler& scheduler, double socket);
// Kind 4, 10 s after an app client authenticated.
void start_app_client_keep_alive(Scheduler& scheduler, double socket);
// Kind 5, 30 s after a local server accepted a client.
void start_app_client_auth_timeout(Scheduler& scheduler, double socket);
// Kind 13, 10 s after the connection in twitch_pubsub_socket opened.
void start_pubsub_keep_alive(Scheduler& scheduler);

// ---- The actions, run by the scheduler's drain ----

// a2 socket, a3 serial.
void obs_keep_alive(Scheduler& scheduler, const TimerArguments& arguments);
// a2 socket, a3 serial.
void app_client_keep_alive(Scheduler& scheduler, const TimerArguments& arguments);
// a2 socket, a3 serial.
void app_client_auth_timeout(Scheduler& scheduler, const TimerArguments& arguments);
// a2 serial of the PubSub connection.
void pubsub_keep_alive(Scheduler& scheduler, const TimerArguments& arguments);

}  // namespace app
