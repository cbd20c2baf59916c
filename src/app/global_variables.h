// The global variable map: loaded at start-up from json/global_variable.json
// (never written back), with the fixed keys that start-up resets.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
}
namespace engine {
struct Runs;
}

namespace app {

struct Subsystems;

inline constexpr std::string_view kGlobalVariableFile = "json/global_variable.json";

// Creates the file as "{}" when missing and loads it into
// Runs::global_variable. A file that cannot be read or is not a JSON
// object gives an empty map and a message; the file is left as it is.
void load_global_variables(rt::Runtime& runtime, engine::Runs& runs, core::Alerts& alerts);

// Sets the fixed keys from main_directory to twitch_client_id, replacing
// whatever the file gave them; "trigger_type" lists the trigger type names.
void reset_fixed_global_keys(rt::Runtime& runtime, Subsystems& subsystems);

}  // namespace app
