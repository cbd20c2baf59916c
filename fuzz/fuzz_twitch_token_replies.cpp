// The replies that link and unlink a Twitch account, and the account file
// read at start-up. Whatever a reply holds, an account is only ever stored
// under the user id its validation named, for the program's client id, with
// the token of its link, and a revoke reply removes its account; whatever
// the file holds, the login list stays a list and every loaded token is a
// text.
#include "app/subsystems.h"
#include "fuzz_program.h"
#include "fuzz_support.h"
#include "integrations/twitch/helix_names.h"
#include "integrations/twitch/twitch_accounts.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"

namespace {

constexpr double kRequestId = 4242424;
constexpr const char* kToken = "fuzzedlinktoken";

void check_accounts(rt::MapStore& maps, const app::Subsystems& g) {
  for (const rt::MapStore::Item item : maps.items(g.integrations.twitch_connection)) {
    if (!maps.is_map(g.integrations.twitch_connection, item.key)) continue;
    const rt::Handle account = item.value.handle();
    fuzz::check(maps.find(account, "client_id").to_text() == g.integrations.twitch_client_id);
    fuzz::check(maps.find(account, "token").to_text() == kToken);
    fuzz::check(maps.find(account, "user_id").to_text() == item.key.to_text());
    for (const char* key : {"login", "display_name"}) {
      const std::string name = maps.find(account, key).to_text();
      fuzz::check(integrations::twitch::helix_name(name, integrations::twitch::kTwitchDisplayNameChars) == name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static fuzz::Program program({}, 200);
  test_support::ProgramHarness& harness = program.next();
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  const std::string body(fuzz::text_of(data + 2, size - 2));
  // A reply that names the link's token itself (as a login, say) may have it
  // shown back, in this input's alerts or a later one's: only the program's
  // own showing of its token is a fault.
  if (body.find(kToken) != std::string::npos) return 0;
  g.interface.alerts.alerts.clear();

  if (data[0] % 4 == 3) {
    harness.write_file("json/twitch.json", body);
    if (maps.exists(g.integrations.twitch_connection)) maps.destroy(g.integrations.twitch_connection);
    integrations::twitch::load_twitch_accounts(
        {runtime, harness.core(), g.interface.alerts, g.integrations.twitch_connection, g.runs.global_variable,
         g.integrations.any_pubsub_listen},
        nullptr);
    fuzz::check(maps.exists(g.integrations.twitch_connection));
    fuzz::check(maps.is_list(g.runs.global_variable, "twitch_accounts"));
    for (const rt::MapStore::Item item : maps.items(g.integrations.twitch_connection))
      if (maps.is_map(g.integrations.twitch_connection, item.key))
        fuzz::check(maps.find(item.value.handle(), "token").is_string());
    // What was loaded is no link of this target's; the replies start afresh.
    maps.clear(g.integrations.twitch_connection);
    return 0;
  }

  static constexpr const char* kTypes[] = {"Token Info", "Bearer Info", "Revoking"};
  static constexpr double kStatuses[] = {200, 200, 200, 200, 400, 401, 404, 429, 500};
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", kTypes[data[0] % 3]);
  maps.set(demand, "token", kToken);
  maps.set(demand, "link", 1);
  maps.set(demand, "user_id", "141981764");
  maps.set_map(g.network.http_demands, kRequestId, demand);

  const rt::Handle reply = maps.create();
  maps.set(reply, rt::http_key::kId, kRequestId);
  maps.set(reply, rt::http_key::kStatus, (data[1] & 0x80) ? -1 : 0);
  maps.set(reply, rt::http_key::kHttpStatus, kStatuses[(data[1] & 0x7f) % std::size(kStatuses)]);
  maps.set(reply, rt::http_key::kResult, body);
  if (data[1] & 0x40) maps.set_map(reply, rt::http_key::kResponseHeaders, maps.create());
  g.network.http_router->route(reply);
  if (maps.exists(reply)) maps.destroy(reply);
  if (maps.has(g.network.http_demands, kRequestId)) maps.remove(g.network.http_demands, kRequestId);

  check_accounts(maps, g);
  // A revoke reply removes its account, whatever it says.
  if (data[0] % 3 == 2) fuzz::check(!maps.has(g.integrations.twitch_connection, "141981764"));
  fuzz::check(maps.is_list(g.runs.global_variable, "twitch_accounts"));
  for (const std::string& alert : g.interface.alerts.alerts) fuzz::check(alert.find(kToken) == std::string::npos);
  return 0;
}
