// YouTube live chat pages from the network, with any status: the page sets
// the account's next poll and page token and hands each item to its kind;
// every event the trigger engine gets is whole, the recent chat stays at 30
// entries of its own maps, and nothing of the decoded page is left behind.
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

constexpr double kStatuses[] = {200, 200, 200, 304, 400, 401, 403, 404, 500, 503};

struct ChatWorld {
  ChatWorld() {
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
  static ChatWorld world;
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
