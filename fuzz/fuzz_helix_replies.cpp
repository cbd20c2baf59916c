// Helix reply bodies from the network, every reply type and status: each
// handler writes at most the variable its command named and the reward
// lists, and leaves nothing of the decoded reply behind.
#include <array>
#include <memory>

#include "core/texts/texts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/twitch/helix_replies.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"

namespace {

constexpr std::array<const char*, 18> kTypes = {
    "Channel Point List", "MY Channel Point List", "Create Channel Points", "Edit Channel Points",
    "Create Reward Command", "Update Redemption", "get poll id", "get prediction id",
    "get prediction outcome", "End Poll", "End Prediction", "Create Clip",
    "Marker Check", "get game id for status", "Change Status", "Get User Info",
    "Get Sub Count", "Twitch Follower"};
constexpr std::array<double, 9> kStatuses = {200, 202, 204, 400, 401, 403, 404, 429, 500};

struct HelixWorld {
  HelixWorld() {
    scope.core.kv_lan_default = core::src_lan_default();
    scope.runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    rt::MapStore& maps = scope.runtime.maps();
    demands = maps.create();
    global_variable = maps.create();
    twitch_connection = maps.create();
    maps.set_map(twitch_connection, "1001", rt::json::decode(scope.runtime, R"({"login": "ann", "scopes": []})"));
    router = std::make_unique<net::HttpReplyRouter>(
        net::HttpRouterServices{scope.runtime, alerts, scope.core, demands, record_http, global_variable, error_type});
    helix = std::make_unique<integrations::twitch::Helix>(integrations::twitch::HelixServices{
        scope.runtime, scope.core, alerts, http, demands, twitch_connection, client_id, settings});
    integrations::twitch::route_helix_replies(
        *router, *helix,
        {scope.runtime, alerts, scope.core, twitch_connection, window, [](const std::string&) {},
         [](const std::string&, const std::string&, const std::string&, const std::string&) {}});
    window.open = true;
    window.user_id = "1001";
  }

  fuzz::Scope scope;
  fuzz::SilentAlerts alerts;
  net::RuntimeHttpRequests http{scope.runtime.http()};
  rt::Handle demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  bool record_http = false;
  double error_type = -1;
  std::string client_id = "client";
  integrations::twitch::HelixSettings settings;
  integrations::twitch::ChannelPointsWindowState window;
  std::unique_ptr<net::HttpReplyRouter> router;
  std::unique_ptr<integrations::twitch::Helix> helix;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HelixWorld world;
  static std::size_t runs = 0;
  if (size < 2) return 0;
  // The scripted dialogs keep every box asked for.
  if (++runs % 1024 == 0) world.scope.runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
  rt::Runtime& runtime = world.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  const std::string type = kTypes[data[0] % kTypes.size()];
  const double status = kStatuses[data[1] % kStatuses.size()];
  const std::string body(fuzz::text_of(data + 2, size - 2));

  // The window holds a loaded list now and then, so that a created or
  // edited reward has somewhere to go.
  if (world.window.whole_map < 0)
    world.window.whole_map = static_cast<double>(
        rt::json::decode(runtime, R"({"data": [{"id": "a", "owned": true}, 3, {"id": "b"}]})"));

  const rt::Handle variables = rt::json::decode(runtime, R"({"out": {"old": [1, 2]}, "list": [0, 1, 2]})");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", type);
  maps.set(demand, "user_id", "1001");
  maps.set(demand, "object", static_cast<double>(variables));
  maps.set(demand, "key", (data[1] & 0x80) ? "list" : "out");
  maps.set(demand, "array", (data[1] & 0x80) ? 1.0 : -1.0);
  maps.set(demand, "outcome", static_cast<double>(data[0] % 12));
  maps.set(demand, "game", "g");
  maps.set_map(world.demands, 7, demand);

  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 7);
  maps.set(reply, "status", body.empty() ? -1 : 0);
  maps.set(reply, "http_status", status);
  maps.set(reply, "result", body);
  world.router->route(reply);
  maps.destroy(reply);

  fuzz::check(maps.size(world.demands) == 0);
  fuzz::check(maps.exists(variables) && maps.size(variables) == 2);
  maps.destroy(variables);
  return 0;
}
