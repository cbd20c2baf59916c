// settings.ini, section "settings", as start-up reads it: every key in its
// fixed order with its default, the single-instance marker in the middle of
// the pass, and the frame rate last.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Files;
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}

namespace app {

struct Subsystems;

inline constexpr std::string_view kSettingsFile = "settings.ini";
inline constexpr std::string_view kSettingsSection = "settings";
inline constexpr std::string_view kCrashSection = "last_crash_data";

// What the pass keeps only for opening the servers.
struct StartupSettings {
  bool open_tuvimpanel = false;
  bool open_server = false;
};


// How the pass ended.
enum class SettingsOutcome { Continue, EndProgram };

// Before anything writes settings.ini (the language choice does): a file
// with lines that saving would drop is copied aside under a free name, and
// one that cannot be read is reported; either way the user is told.
void protect_settings_file(rt::Files& files, core::Alerts& alerts);

// Reads the keys, runs the marker step, unscrambles the app-server
// password, sets the frame rate and closes (saving) the file; a file that
// cannot be saved is reported.
SettingsOutcome read_settings(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems,
                              StartupSettings& local);

// The page-path rule: a setting naming an existing file wins, else the
// default page when it exists, else the setting as read.
std::string page_path(rt::Files& files, std::string_view setting, std::string_view default_page);

}  // namespace app
