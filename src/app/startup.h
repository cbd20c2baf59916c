// Start-up: the create handler of obj_main. It makes the program-wide
// state, loads the texts, the catalogue and the global variables, reads
// settings.ini with the single-instance marker, opens the local servers,
// loads the accounts, OBS connections and decks, builds the button index
// and fires the Startup trigger (or schedules it after a crashed run).
#pragma once

namespace rt {
class Instance;
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}
namespace net {
struct Network;
}
namespace integrations {
struct Settings;
}

namespace app {

struct Subsystems;
struct StartupSettings;

// The whole sequence, in order. False when the program is to end (the user
// declined a further copy, or no deck file could be used); the stages after
// that point do not run. Services already in place (tests put recording
// forms there) are kept; the others are made.
bool run_startup(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems, rt::Instance& obj_main);

// The stages, for tests that run one of them on prepared state.
// The app server and the router of socket events, and how local servers
// open; made once the triggers exist.
void start_network(rt::Runtime& runtime, core::CoreState& core, Subsystems& g);
// The Twitch chat connection over the network's connections and WebSocket
// client (either may be missing: tests of the scheduler alone).
void make_twitch_chat(rt::Runtime& runtime, core::CoreState& core, Subsystems& g);
// The OBS side: its services, the receive branches of both protocols and connecting
// by name (unless a connector is already in place).
void start_obs(rt::Runtime& runtime, core::CoreState& core, Subsystems& g);
// The Twitch PubSub connection over the network and its frames' route;
// after start_obs.
void start_pubsub(rt::Runtime& runtime, core::CoreState& core, Subsystems& g);
// The settings the network reads: the app password and salt, the logs, the
// servers' ports.
void use_network_settings(Subsystems& g);
void open_local_servers(net::Network& network, const integrations::Settings& settings, core::Alerts& alerts,
                        const StartupSettings& local);
// Sends the request for the update manifest ("Get Version"); nothing
// without an update host.
void send_update_check(rt::Runtime& runtime, Subsystems& subsystems);
void load_twitch_accounts(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);
// The Helix frame and account linking, over the HTTP requests and the reply
// router.
void start_helix(rt::Runtime& runtime, core::CoreState& core, Subsystems& g);
void load_youtube_accounts(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);
// Makes the YouTube polling and routes its replies and the token replies.
void start_youtube(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);
// The updater over the update windows, and the release host's replies routed
// to it; made with the HTTP reply router.
void start_updates(rt::Runtime& runtime, core::CoreState& core, Subsystems& g);
void load_obs_connections(rt::Runtime& runtime, Subsystems& subsystems);
void finish_startup(rt::Runtime& runtime, Subsystems& subsystems, rt::Instance& obj_main);

}  // namespace app
