// A Helix reply from the program's HTTP event to the variable: a page of
// 100 followers as Twitch sends it, routed by its demand, decoded, its
// "total" written to the run's variable and the page freed.
//
// Goal: under 1 ms per reply.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/helix_replies.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace bench_helix {

// Alerts raised while a reply is routed vanish here, so the check on "followers" after the loop is
// what tells a reply that failed.
class NoAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

// The ids run from 171003792 to 171003891. "total" is 12345 although "data" holds 100 entries, so
// a count of the entries cannot pass for the total.
std::string follower_page() {
  std::string page = R"({"total":12345,"data":[)";
  for (int i = 0; i < 100; ++i) {
    if (i > 0) page += ',';
    const std::string n = std::to_string(171003792 + i);
    page += R"({"from_id":")" + n + R"(","from_login":"viewer)" + n + R"(","from_name":"Viewer)" + n +
            R"(","to_id":"23161357","to_login":"lirik","to_name":"LIRIK","followed_at":"2017-08-22T22:55:24Z"})";
  }
  return page + R"(],"pagination":{"cursor":"eyJiIjpudWxsLCJhIjp7Ik9mZnNldCI6MX19"}})";
}

void BM_helix_reply(benchmark::State& state) {
  rt::Runtime runtime;
  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  NoAlerts alerts;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle demands = maps.create();
  const rt::Handle global_variable = maps.create();
  const rt::Handle twitch_connection = maps.create();
  const rt::Handle variables = maps.create();
  bool record_http = false;
  double error_type = -1;
  net::HttpReplyRouter router(
      net::HttpRouterServices{runtime, alerts, core, demands, record_http, global_variable, error_type});
  net::RuntimeHttpRequests http(runtime.http());
  const std::string client_id = "client";
  const integrations::twitch::HelixSettings settings;
  integrations::twitch::Helix helix(
      integrations::twitch::HelixServices{runtime, core, alerts, http, demands, twitch_connection, client_id, settings});
  integrations::twitch::RewardWindows window;
  integrations::twitch::route_helix_replies(router, helix,
                                            {runtime, alerts, core, twitch_connection, window, nullptr, nullptr});
  // One reply serves every pass and is built before the loop, so making the page's text is not
  // timed. Its "id" of 1 is the key the loop files each demand under.
  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 1);
  maps.set(reply, "status", 0);
  maps.set(reply, "http_status", 200);
  maps.set(reply, "result", follower_page());

  for (auto _ : state) {
    // A new demand is filed under key 1 before each route, so a pass never depends on what the one
    // before left there. Making it is part of the measured time.
    const rt::Handle demand = maps.create();
    maps.set(demand, "type", "Get Sub Count");
    maps.set(demand, "user_id", "23161357");
    // Map values hold a handle as a number, hence the cast. "object" and "key" together name the
    // target: the total lands in the map `variables` under "followers".
    maps.set(demand, "object", static_cast<double>(variables));
    maps.set(demand, "key", "followers");
    maps.set(demand, "array", -1);
    maps.set_map(demands, 1, demand);
    router.route(reply);
  }
  // Looked at once, after the timed loop, so the check adds nothing to the time of a reply.
  if (maps.find(variables, "followers").real() != 12345) state.SkipWithError("the total was not written");
}
BENCHMARK(BM_helix_reply)->Unit(benchmark::kMicrosecond);

}  // namespace bench_helix
