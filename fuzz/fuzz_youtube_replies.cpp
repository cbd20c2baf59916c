// Every other YouTube Data API reply from the network, with any status: the
// commands' replies write at most the variable their command named, the
// channel, category, broadcast, statistics and subscriber replies at most
// their account, every new-subscriber event is whole, and nothing of the
// decoded reply is left behind.
#include <array>
#include <memory>

#include "core/texts/texts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/youtube/youtube_replies.h"
#include "net/http/http_router.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

constexpr std::array<const char*, 9> kTypes = {
    "youtube ban",          "youtube sub status", "youtube send message",   "youtube change status",
    "youtube channel info", "youtube category",   "youtube broadcast list", "youtube live stats",
    "youtube new subs"};
constexpr std::array<double, 8> kStatuses = {200, 200, 200, 304, 400, 401, 403, 500};

struct RepliesWorld {
  RepliesWorld() {
    scope.core.kv_lan_default = core::src_lan_default();
    rt::MapStore& maps = scope.runtime.maps();
    demands = maps.create();
    global_variable = maps.create();
    maps.set(global_variable, "since_2020", 1000);
    youtube_connection = maps.create();
    live_chat = scope.runtime.lists().create();
    youtube_users = maps.create();
    youtube_message_sent = maps.create();
    router = std::make_unique<net::HttpReplyRouter>(net::HttpRouterServices{
        scope.runtime, alerts, scope.core, demands, record_http, global_variable, error_type});
    integrations::youtube::route_youtube_replies(
        *router, {scope.runtime, alerts, scope.core, triggers, youtube_connection, live_chat, youtube_users,
                  youtube_message_sent, global_variable, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  }

  fuzz::Scope scope;
  fuzz::SilentAlerts alerts;
  fuzz::CheckedTriggering triggers{scope.runtime};
  rt::Handle demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle youtube_connection = rt::kNoHandle;
  rt::Handle live_chat = rt::kNoHandle;
  rt::Handle youtube_users = rt::kNoHandle;
  rt::Handle youtube_message_sent = rt::kNoHandle;
  bool record_http = false;
  double error_type = -1;
  std::unique_ptr<net::HttpReplyRouter> router;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RepliesWorld world;
  if (size < 2) return 0;
  rt::Runtime& runtime = world.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::string type = kTypes[data[0] % kTypes.size()];
  const double status = kStatuses[data[1] % kStatuses.size()];
  const std::string body(fuzz::text_of(data + 2, size - 2));
  const std::size_t maps_before = maps.count();
  const std::size_t lists_before = lists.count();

  maps.set_map(world.youtube_connection, "UCa",
               rt::json::decode(runtime, R"({"online": true, "categories": ["Music", "10"],
                   "etags": {"get_new_subscribers": "e0"}, "next_poll": {}, "seen_subscribers": {"UCx": 1}})"));
  // "out" holds no container: a plain result leaves an old one alone on
  // purpose (whoever else holds it keeps it), which the count below would
  // take for a leak.
  const rt::Handle variables = rt::json::decode(runtime, R"({"out": "old", "list": [0, 1, 2]})");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", type);
  maps.set(demand, "id", (data[1] & 0x40) ? "UCa" : "UCgone");
  maps.set(demand, "refresh_token", "r");
  maps.set(demand, "access_token", "a");
  maps.set(demand, "expires_in", 3600);
  maps.set(demand, "object", static_cast<double>(variables));
  maps.set(demand, "key", (data[1] & 0x80) ? "list" : "out");
  maps.set(demand, "array", (data[1] & 0x80) ? 1.0 : -1.0);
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
  fuzz::check(fuzz::whole(runtime, world.youtube_connection, rt::Mark::Map));
  fuzz::check(fuzz::whole(runtime, variables, rt::Mark::Map));
  maps.destroy(variables);
  maps.clear(world.youtube_connection);
  maps.clear(world.youtube_message_sent);
  fuzz::check(maps.count() == maps_before);
  fuzz::check(lists.count() == lists_before);
  return 0;
}
