#include "app/global_variables.h"

#include <string>

#include "app/subsystems.h"
#include "model/decks/trigger_types.h"
#include "app/startup_messages.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace app {

namespace {

// The first character that is not white space (or a byte-order mark).
char first_meaningful(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
  return '\0';
}

}  // namespace

void load_global_variables(rt::Runtime& runtime, engine::Runs& runs, core::Alerts& alerts) {
  rt::Files& files = runtime.files();
  const std::string path(kGlobalVariableFile);
  if (!files.file_exists(path) && !files.directory_exists(path)) {
    std::string error;
    if (!files.directory_create("json", &error) || !files.write_file(path, "{}", &error))
      report_startup_problem(alerts, "Could not create " + path + ": " + error);
  }

  rt::Handle loaded = rt::kNoHandle;
  std::string error;
  const auto text = files.read_file(path, &error);
  if (!text) {
    report_startup_problem(alerts, "Could not read " + path + " (" + error +
                           "); the global variables start empty and the file is left as it is.");
  } else {
    // The runtime's reader would wrap a bare array or word into an object;
    // only an object is a map of variables.
    if (first_meaningful(*text) == '{') loaded = rt::json::decode(runtime, *text);
    if (loaded == rt::kNoHandle)
      report_startup_problem(alerts, path + " does not hold a JSON object; the global variables start empty and the "
                             "file is left as it is.");
  }
  runs.global_variable = loaded != rt::kNoHandle ? loaded : runtime.maps().create();
  runtime.maps().hand_to_user(runs.global_variable);
}

void reset_fixed_global_keys(rt::Runtime& runtime, Subsystems& g) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle map = g.runs.global_variable;
  maps.set(map, "main_directory", runtime.files().program_directory());
  maps.set(map, "since_2020", g.obj_main.kv_start_time);
  maps.set_list(map, "twitch_accounts", lists.create());
  maps.set(map, "bridge_connected", false);
  maps.set(map, "zentrovaxil_connected", false);
  maps.set(map, "deck_connected", false);
  const rt::Handle names = lists.create();
  maps.set_list(map, "trigger_type", names);
  for (std::string_view name : model::kTriggerTypeNames) lists.add(names, std::string(name));
  maps.set(map, "twitch_client_id", g.integrations.twitch_client_id);
}

}  // namespace app
