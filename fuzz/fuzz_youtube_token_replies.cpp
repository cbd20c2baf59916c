// Token service replies from the network, both types and any status: the
// renewal writes at most the account's token and expiry and restarts its
// chain once, the first exchange asks at most one channel request, and
// nothing of a decoded reply or a demand is left behind.
#include <array>
#include <memory>

#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/youtube/youtube_polling.h"
#include "integrations/youtube/youtube_tokens.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

constexpr std::array<double, 7> kTokenStatuses = {200, 200, 400, 401, 403, 500, 503};

// Counts the requests the handlers start; nothing leaves the process.
class CountedRequests final : public net::HttpRequests {
 public:
  std::int64_t request(const std::string&, const std::string&, net::HttpHeaders, const std::string&) override {
    return ++sent;
  }
  std::int64_t sent = 1000;
};

struct TokenWorld {
  TokenWorld() {
    scope.core.kv_lan_default = core::src_lan_default();
    rt::MapStore& maps = scope.runtime.maps();
    demands = maps.create();
    global_variable = maps.create();
    maps.set(global_variable, "since_2020", 100000000);
    youtube_connection = maps.create();
    settings.data_api_base = "http://127.0.0.1:9/youtube/v3/";
    settings.token_service_base = "http://127.0.0.1:9";
    router = std::make_unique<net::HttpReplyRouter>(
        net::HttpRouterServices{scope.runtime, alerts, scope.core, demands, record_http, global_variable, error_type});
    renew_polling();
  }
  // A fresh queue and polling: the restarted chains of earlier inputs would
  // pile up in the queue, as none comes due here.
  void renew_polling() {
    polling.reset();
    timers = std::make_unique<core::TimerQueue>(scope.runtime, scope.core.dev_log);
    polling = std::make_unique<integrations::youtube::YouTubePolling>(integrations::youtube::YouTubeServices{
        scope.runtime, scope.core, alerts, *timers, http, demands, youtube_connection, total, global_variable, settings});
    integrations::youtube::route_token_replies(*router, *polling);
  }

  fuzz::Scope scope;
  fuzz::SilentAlerts alerts;
  std::unique_ptr<core::TimerQueue> timers;
  CountedRequests http;
  rt::Handle demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle youtube_connection = rt::kNoHandle;
  double total = 0;
  bool record_http = false;
  double error_type = -1;
  integrations::youtube::YouTubeSettings settings;
  std::unique_ptr<net::HttpReplyRouter> router;
  std::unique_ptr<integrations::youtube::YouTubePolling> polling;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TokenWorld world;
  if (size < 1) return 0;
  rt::Runtime& runtime = world.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  const bool renewal = data[0] & 1;
  const double status = kTokenStatuses[(data[0] >> 1) % kTokenStatuses.size()];
  const std::string body(fuzz::text_of(data + 1, size - 1));

  maps.clear(world.youtube_connection);
  const rt::Handle account = rt::json::decode(runtime, R"({"display_name": "Chan", "access_token": "old",
      "expires_in": 1, "refresh_token": "r", "etags": {}, "next_poll": {}, "categories": []})");
  maps.set_map(world.youtube_connection, "UC-1", account);
  const std::size_t maps_before = maps.count();
  const std::int64_t sent_before = world.http.sent;
  const std::size_t pending_before = world.timers->pending();

  const rt::Handle demand = maps.create();
  maps.set(demand, "type", renewal ? "youtube token followup" : "youtube first token");
  if (renewal)
    maps.set(demand, "id", (data[0] & 0x80) ? "UC-gone" : "UC-1");
  else
    maps.set(demand, "refresh_token", "r");
  maps.set_map(world.demands, 7, demand);

  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 7);
  maps.set(reply, "status", body.empty() ? -1 : 0);
  maps.set(reply, "http_status", status);
  maps.set(reply, "result", body);
  world.router->route(reply);
  maps.destroy(reply);

  if (renewal) {
    fuzz::check(maps.size(world.demands) == 0);
    fuzz::check(world.http.sent == sent_before);
    fuzz::check(world.timers->pending() <= pending_before + 1);
    fuzz::check(maps.count() == maps_before);
  } else {
    // At most the channel request's demand stays, until its reply.
    fuzz::check(world.http.sent <= sent_before + 1);
    fuzz::check(maps.size(world.demands) == static_cast<std::size_t>(world.http.sent - sent_before));
    fuzz::check(maps.count() == maps_before + maps.size(world.demands));
    maps.clear(world.demands);
  }
  fuzz::check(maps.size(world.youtube_connection) == 1);
  if (world.timers->pending() > 1000) world.renew_polling();
  return 0;
}
