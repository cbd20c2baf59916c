// Every other YouTube Data API reply from the network, with any status: the
// commands' replies write at most the variable their command named, the
// channel, category, broadcast, statistics and subscriber replies at most
// their account, every new-subscriber event is whole, and nothing of the
// decoded reply is left behind.
#include <array>

#include "fuzz_support.h"
#include "fuzz_youtube_world.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

constexpr std::array<const char*, 9> kTypes = {
    "youtube ban",          "youtube sub status", "youtube send message",   "youtube change status",
    "youtube channel info", "youtube category",   "youtube broadcast list", "youtube live stats",
    "youtube new subs"};
constexpr std::array<double, 8> kStatuses = {200, 200, 200, 304, 400, 401, 403, 500};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::YouTubeRepliesWorld world;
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
