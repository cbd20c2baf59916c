// YouTube live chat pages from the network, with any status: the page sets
// the account's next poll and page token and hands each item to its kind;
// every event the trigger engine gets is whole, the recent chat stays at 30
// entries of its own maps, and nothing of the decoded page is left behind.
#include "fuzz_support.h"
#include "fuzz_youtube_world.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

constexpr double kStatuses[] = {200, 200, 200, 304, 400, 401, 403, 404, 500, 503};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::YouTubeRepliesWorld world;
  if (size < 1) return 0;
  rt::Runtime& runtime = world.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::string body(fuzz::text_of(data + 1, size - 1));
  const std::size_t maps_before = maps.count();
  const std::size_t lists_before = lists.count();

  // The account as the broadcast reply leaves it; half the time the chat's
  // first page has been read already.
  maps.set_map(world.youtube_connection, "UCa",
               rt::json::decode(runtime, (data[0] & 0x80)
                                             ? R"({"online": true, "live_viewers": -1, "etags": {"get_chat": "p"}, "next_poll": {"get_chat": 0}})"
                                             : R"({"online": true, "live_viewers": "3", "etags": {"get_chat": ""}, "next_poll": {"get_chat": 0}})"));
  maps.set(world.youtube_message_sent, "m1", 1);
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "youtube get chat");
  maps.set(demand, "id", (data[0] & 0x40) ? "UCa" : "UCgone");
  maps.set_map(world.demands, 7, demand);

  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 7);
  maps.set(reply, "status", body.empty() ? -1 : 0);
  maps.set(reply, "http_status", kStatuses[data[0] % std::size(kStatuses)]);
  maps.set(reply, "result", body);
  world.router->route(reply);
  maps.destroy(reply);

  fuzz::check(maps.size(world.demands) == 0);
  fuzz::check(lists.size(world.live_chat) <= 30);
  for (std::size_t i = 0; i < lists.size(world.live_chat); ++i)
    fuzz::check(lists.is_map(world.live_chat, static_cast<std::ptrdiff_t>(i)));
  fuzz::check(fuzz::whole(runtime, world.youtube_connection, rt::Mark::Map));
  // Only the recent chat, the authors and the account keep what the page
  // brought.
  lists.clear(world.live_chat);
  maps.clear(world.youtube_users);
  maps.clear(world.youtube_connection);
  fuzz::check(maps.count() == maps_before);
  fuzz::check(lists.count() == lists_before);
  return 0;
}
