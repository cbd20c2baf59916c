// Start-up: the create handler of obj_main. It makes the program-wide
// state, loads the texts, the catalogue and the global variables, reads
// settings.ini with the single-instance marker, opens the local servers,
// loads the accounts, OBS connections and decks, builds the button index
// and fires the Startup trigger (or schedules it after a crashed run).
#pragma once

namespace rt {
class Instance;
}

namespace app {

struct Globals;
struct StartupSettings;

// The whole sequence, in order. False when the program is to end (the user
// declined a further copy, or no deck file could be used); the stages after
// that point do not run.
bool run_startup(Globals& globals, rt::Instance& obj_main);

// The stages, for tests that run one of them on prepared state.
void open_local_servers(Globals& globals, const StartupSettings& local);
void start_update_check(Globals& globals);
void load_twitch_accounts(Globals& globals);
void load_youtube_accounts(Globals& globals);
void load_obs_connections(Globals& globals);
void finish_startup(Globals& globals, rt::Instance& obj_main);

// The event map of a program trigger ("Kaltozvirex Startup", ...) handed to
// the trigger engine and freed afterwards.
void fire_program_trigger(Globals& globals, const char* type);

}  // namespace app
