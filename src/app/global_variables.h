// The global variable map: loaded at start-up from json/global_variable.json
// (never written back), with the fixed keys that start-up resets, among them
// the trigger type names whose position is the trigger type id.
#pragma once

#include <array>
#include <string_view>

#include "runtime/value.h"

namespace app {

struct Globals;

inline constexpr std::string_view kGlobalVariableFile = "json/global_variable.json";

// Position = trigger type id.
inline constexpr std::array<std::string_view, 26> kTriggerTypeNames = {
    "twitchchat",          "twitchsub",         "twitchcommunitygift", "twitchredeem",
    "twitchraid",          "twitchbits",        "twitchfollower",      "hotkey",
    "timer",               "obstrigger",        "druvo",               "twitchmoderation",
    "extensiontrigger",    "twitchwhispers",    "twitchhost",          "twitchprediction",
    "twitchpoll",          "twitchhypetrain",   "youtubechat",         "youtubesubscriber",
    "youtubesuperchat",    "youtubesupersticker", "youtubemember",     "Druvo Deck",
    "triggerbutton",       "triggerbuttondelay"};

// The trigger type of the program's own events (Startup, Shutdown, Reset ...).
inline constexpr int kProgramTriggerType = 10;

// Creates the file as "{}" when missing and loads it into
// Globals::global_variable. A file that cannot be read or is not a JSON
// object gives an empty map and a message; the file is left as it is.
void load_global_variables(Globals& globals);

// Sets the fixed keys from main_directory to twitch_client_id, replacing
// whatever the file gave them.
void reset_fixed_global_keys(Globals& globals);

}  // namespace app
