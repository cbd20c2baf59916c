// A YouTube live chat page from the program's HTTP event to the trigger
// engine: 200 items as YouTube sends them (mostly chat messages, with
// members, Super Chats and Super Stickers among them), routed by their
// demand, decoded, recorded under their authors, put in the recent chat and
// handed to the trigger engine one event each.
//
// Goal: under 2 ms per page.
#include <benchmark/benchmark.h>

#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/youtube/youtube_replies.h"
#include "model/decks/deck_services.h"
#include "net/http/http_router.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace bench_youtube {

// Times the routing of one ready-made chat page, from the reply map to the last event fired. The
// page's JSON is built once, before the loop; each iteration puts a new demand in place and routes
// the same reply through the same router and stores. Alerts are dropped, and the trigger double
// counts and frees each event map it is handed. After the loop the count must be exactly 200 per
// iteration, so a page that was skipped or cut short is reported as an error and does not pass for
// a fast run.
class NoAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

// Frees each event as the engine does once no trigger matched.
class CountingTriggers final : public model::Triggering {
 public:
  explicit CountingTriggers(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType, rt::Handle event_map, const rt::Value&) override {
    ++fired;
    // The map comes over with the call and nothing else here frees it; without this line every
    // page would leave 200 maps behind and the store would grow with the iteration count.
    runtime_.maps().destroy(event_map);
  }
  // Only runs name a side; these events fire by type alone.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id, rt::Side) override {
    // Forwards to the overload above, so an event is counted and freed once whichever way it
    // arrives.
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}
  std::size_t fired = 0;

 private:
  rt::Runtime& runtime_;
};

// Builds the page by joining strings, with the number n = 1000 + i in the ids. Item 0 is message
// LCC.msg1000 by UCviewer1000 and item 199 is LCC.msg1199 by UCviewer1199, so no message id or
// author repeats within a page.
std::string chat_page() {
  std::string page =
      R"({"kind":"youtube#liveChatMessageListResponse","etag":"Xy1","pollingIntervalMillis":5000,)"
      R"("pageInfo":{"totalResults":200,"resultsPerPage":200},"nextPageToken":"GO2x_page_token","items":[)";
  for (int i = 0; i < 200; ++i) {
    if (i > 0) page += ',';
    const std::string n = std::to_string(1000 + i);
    std::string snippet;
    // Of every 20 items one is a Super Chat, one a Super Sticker and one a membership milestone;
    // over 200 items that makes 10 of each and 170 text messages. Each case yields only members of
    // the snippet object, without its outer braces, because the text appended below opens and
    // closes that object.
    switch (i % 20) {
      case 5:
        snippet = R"("type":"superChatEvent","superChatDetails":{"amountMicros":"5000000","currency":"USD",)"
                  R"("amountDisplayString":"$5.00","userComment":"great stream","tier":2})";
        break;
      case 11:
        snippet = R"("type":"superStickerEvent","superStickerDetails":{"superStickerMetadata":{"stickerId":"s1",)"
                  R"("altText":"A cat","language":"en"},"amountMicros":"2000000","currency":"USD",)"
                  R"("amountDisplayString":"$2.00","tier":1})";
        break;
      case 17:
        snippet = R"("type":"memberMilestoneChatEvent","memberMilestoneChatDetails":{"memberLevelName":"Gold",)"
                  R"("memberMonth":6,"userComment":"half a year"})";
        break;
      default:
        snippet = R"("type":"textMessageEvent","textMessageDetails":{"messageText":"message number )" + n +
                  R"( with a few words in it"},"displayMessage":"message number )" + n + R"( with a few words in it")";
    }
    page += R"({"kind":"youtube#liveChatMessage","etag":"e)" + n + R"(","id":"LCC.msg)" + n +
            R"(","snippet":{"liveChatId":"Cg0KC2xpdmVjaGF0MDE","authorChannelId":"UCviewer)" + n +
            R"(","publishedAt":"2026-12-18T03:00:00.000Z","hasDisplayContent":true,)" + snippet +
            R"(},"authorDetails":{"channelId":"UCviewer)" + n + R"(","channelUrl":"http://www.youtube.com/channel/UCviewer)" +
            n + R"(","displayName":"Viewer )" + n + R"(","profileImageUrl":"https://yt3.ggpht.com/a/viewer)" + n +
            R"(=s500","isVerified":false,"isChatOwner":false,"isChatSponsor":)" + (i % 3 ? "false" : "true") +
            R"(,"isChatModerator":false}})";
  }
  return page + "]}";
}

void BM_youtube_chat_page(benchmark::State& state) {
  rt::Runtime runtime;
  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  NoAlerts alerts;
  CountingTriggers triggers(runtime);
  rt::MapStore& maps = runtime.maps();
  const rt::Handle demands = maps.create();
  const rt::Handle global_variable = maps.create();
  // Set before the router is built, as the services receive the handle of this map.
  maps.set(global_variable, "since_2020", 200000);
  const rt::Handle youtube_connection = maps.create();
  const rt::Handle live_chat = runtime.lists().create();
  const rt::Handle youtube_users = maps.create();
  const rt::Handle youtube_message_sent = maps.create();
  // The key is the id that each demand names below, and chat_ID equals the liveChatId of the
  // page's items. A change to one of these strings has to be made in the other place too.
  maps.set_map(youtube_connection, "UCstreamer",
               rt::json::decode(runtime, R"({"online": true, "live_viewers": "25", "chat_ID": "Cg0KC2xpdmVjaGF0MDE",
                                             "etags": {"get_chat": "first"}, "next_poll": {"get_chat": 0}})"));
  bool record_http = false;
  double error_type = -1;
  net::HttpReplyRouter router(
      net::HttpRouterServices{runtime, alerts, core, demands, record_http, global_variable, error_type});
  integrations::youtube::route_youtube_replies(
      router, {runtime, alerts, core, triggers, youtube_connection, live_chat, youtube_users, youtube_message_sent,
               global_variable, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  // The reply is made once and routed again in every iteration, which keeps the cost of building
  // the page out of the timing.
  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 1);
  maps.set(reply, "status", 0);
  maps.set(reply, "http_status", 200);
  maps.set(reply, "result", chat_page());

  for (auto _ : state) {
    const rt::Handle demand = maps.create();
    maps.set(demand, "type", "youtube get chat");
    maps.set(demand, "id", "UCstreamer");
    // Stored under 1, the id the reply carries, which is how the reply finds its demand. Making
    // the demand is part of the timed work.
    maps.set_map(demands, 1, demand);
    router.route(reply);
  }
  // The 200 is the item count of chat_page(); change both together, along with the totals in the
  // page's header.
  if (triggers.fired != 200 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("not every item fired its trigger");
}
BENCHMARK(BM_youtube_chat_page)->Unit(benchmark::kMicrosecond);

}  // namespace bench_youtube
