// The OBS connections file at start-up: whatever it holds, no connection
// named like one of the program's global keys is kept, every element kept
// is a record, the program's keys keep their kinds, and every kept
// connection has its status under its name unless a user's variable of that
// name is no map. What the connections window writes of them reads back to
// the same bytes.
#include "app/startup.h"
#include "app/subsystems.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_connection_records.h"
#include "net/router/connect_results.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Program program({}, 200);
  test_support::ProgramHarness& harness = program.next();
  harness.write_file("json/obsinfo.json", fuzz::text_of(data, size));
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  // What the last input loaded goes first, so memory use stays level.
  if (lists.exists(g.integrations.obs_connection_data)) lists.destroy(g.integrations.obs_connection_data);
  g.interface.alerts.alerts.clear();
  app::load_obs_connections(runtime, g);

  const rt::Handle data_list = g.integrations.obs_connection_data;
  const rt::Handle globals = g.runs.global_variable;
  fuzz::check(lists.exists(data_list) && lists.size(data_list) > 0);
  for (std::size_t i = 0; i < lists.size(data_list); ++i) {
    fuzz::check(lists.is_map(data_list, static_cast<std::ptrdiff_t>(i)));
    const rt::Value name = maps.find(lists.get(data_list, static_cast<std::ptrdiff_t>(i)).handle(), "name");
    fuzz::check(!net::is_program_global_key(name));
    if (name.is_string() || name.is_number())
      fuzz::check(maps.has(globals, name) && (maps.is_map(globals, name) ||
                                              net::obs_connection_status(runtime, globals, name) == rt::kNoHandle));
  }
  fuzz::check(maps.find(globals, "since_2020").is_number());

  // Written, read and written again: the same bytes.
  const std::string written = integrations::obs::obs_connection_file_text(runtime, data_list);
  const std::size_t records = lists.size(data_list);
  harness.write_file("json/obsinfo.json", written);
  integrations::obs::load_obs_connection_data(*g.integrations.obs_services);
  fuzz::check(lists.size(g.integrations.obs_connection_data) == records);
  fuzz::check(integrations::obs::obs_connection_file_text(runtime, g.integrations.obs_connection_data) == written);
  fuzz::check(maps.find(globals, "twitch_chat_connected").is_bool());
  fuzz::check(maps.is_list(globals, "trigger_type") && maps.is_list(globals, "twitch_accounts"));
  return 0;
}
