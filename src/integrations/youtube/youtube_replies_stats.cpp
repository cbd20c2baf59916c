// The live broadcast's statistics, copied into the account, and the
// channel's most recent subscribers, each of whom fires the YouTube
// Subscriber trigger once: the account keeps who has been seen, so a
// subscriber listed again (in a later list, after the account went online
// again or after a restart) fires nothing.
#include <string>

#include "integrations/youtube/youtube_accounts.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "model/connections/youtube_account_keys.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

void fire_new_subscriber(const YouTubeReplyServices& services, rt::Handle subscriber, const std::string& channel_id) {
  rt::MapStore& maps = services.runtime.maps();
  const rt::Handle thumbnail = object_path(maps, subscriber, {"thumbnails", "default"});
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.set_map(event, "trigger_data", data);
  maps.set(data, "display_name", reply_text(plain(maps, subscriber, "title")));
  maps.set(data, "user_id", channel_id);
  maps.set(data, "picture_url", thumbnail == rt::kNoHandle ? rt::Value() : plain(maps, thumbnail, "url"));
  services.triggers.scr_trigger_system(model::TriggerType::YouTubeSubscriber, event, rt::Value());
}

}  // namespace

void live_stats_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();
  const rt::Handle items = array_at(maps, body.map(), "items");
  if (items == rt::kNoHandle || lists.size(items) == 0) return;
  const rt::Handle account = demand_account(services, reply.demand);
  if (account == rt::kNoHandle || !lists.is_map(items, 0)) return;

  const rt::Handle video = lists.get(items, 0).handle();
  const rt::Handle statistics = object_at(maps, video, "statistics");
  const rt::Handle snippet = object_at(maps, video, "snippet");
  const auto field = [&](rt::Handle map, std::string_view key) {
    return map == rt::kNoHandle ? rt::Value() : plain(maps, map, key);
  };
  maps.set(account, keys::live_totalviews, field(statistics, "viewCount"));
  maps.set(account, keys::live_viewers, -1);
  maps.set(account, keys::live_likes, field(statistics, "likeCount"));
  maps.set(account, keys::live_dislikes, field(statistics, "dislikeCount"));
  maps.set(account, keys::live_category, field(snippet, "categoryId"));
  const rt::Handle live = object_at(maps, video, "liveStreamingDetails");
  if (live != rt::kNoHandle && maps.has(live, "concurrentViewers"))
    maps.set(account, keys::live_viewers, plain(maps, live, "concurrentViewers"));
}

void new_subs_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  const AccountReply in(services, reply);
  if (!in) return;
  const rt::Handle account = in.account();
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  rt::Handle etags = object_at(maps, account, keys::etags);
  if (etags == rt::kNoHandle) {
    etags = maps.create();
    maps.set_map(account, keys::etags, etags);
  }
  // The first list of an online period is the starting point: those in it
  // subscribed before the program looked.
  const bool baseline = reply_text(maps.find(etags, keys::get_new_subscribers)).empty();
  maps.set(etags, keys::get_new_subscribers, plain(maps, in.body(), "etag"));
  const rt::Handle items = array_at(maps, in.body(), "items");
  if (items == rt::kNoHandle) return;
  const std::size_t count = lists.size(items);
  for (std::size_t i = 0; i < count; ++i) {
    if (!lists.is_map(items, static_cast<std::ptrdiff_t>(i))) continue;
    const rt::Handle subscriber =
        object_at(maps, lists.get(items, static_cast<std::ptrdiff_t>(i)).handle(), "subscriberSnippet");
    if (subscriber == rt::kNoHandle) continue;
    // A subscriber is known by their channel; one without names nobody.
    const std::string channel_id = reply_text(plain(maps, subscriber, "channelId"));
    if (channel_id.empty()) continue;
    if (remember_youtube_subscriber(maps, account, channel_id) && !baseline)
      fire_new_subscriber(services, subscriber, channel_id);
  }
}

}  // namespace integrations::youtube
