// The channel behind a token, its video categories, and the search for its
// active broadcast. The channel reply makes the account the first time the
// channel is seen and starts its polling; the broadcast reply switches the
// account online and makes chat, subscribers and statistics due at once.
#include <cmath>
#include <string>

#include "core/utils/alerts.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = account_keys;

// Titles and ids, two entries a category: YouTube has a few dozen, so a
// list beyond this is not YouTube's.
constexpr std::size_t kMostCategoryEntries = 1000;

// The account's map under the key, made when it lacks one.
rt::Handle account_map(rt::MapStore& maps, rt::Handle account, const char* key) {
  rt::Handle map = object_at(maps, account, key);
  if (map == rt::kNoHandle) {
    map = maps.create();
    maps.set_map(account, key, map);
  }
  return map;
}

rt::Handle new_account(rt::Runtime& runtime) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle account = maps.create();
  const rt::Handle etags = maps.create();
  const rt::Handle next_poll = maps.create();
  for (const char* kind : poll_keys::kAll) {
    maps.set(etags, kind, "");
    maps.set(next_poll, kind, 0);
  }
  maps.set_map(account, keys::etags, etags);
  maps.set_map(account, keys::next_poll, next_poll);
  maps.set_list(account, keys::categories, runtime.lists().create());
  maps.set(account, keys::country, "US");
  maps.set(account, keys::quota, 0);
  maps.set(account, keys::online, false);
  maps.set(account, keys::live_waiting, 0);
  return account;
}

// The position of the category id in the list, looking at ids only.
std::ptrdiff_t category_position(const rt::ListStore& lists, rt::Handle categories, const rt::Value& id) {
  const std::size_t size = lists.size(categories);
  for (std::size_t i = 1; i < size; i += 2)
    if (lists.get(categories, static_cast<std::ptrdiff_t>(i)) == id) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

}  // namespace

void channel_info_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return youtube_alert(services, "channelInfoFailed");
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  if (const rt::Handle page_info = object_at(maps, body.map(), "pageInfo"); page_info != rt::kNoHandle) {
    const rt::Value total = plain(maps, page_info, "totalResults");
    if (!total.is_number() || std::fabs(total.real() - 1) > 0.00001)
      services.alerts.scr_alert("Why is there " + text_of(total) + "result in this YouTube reply?");
  }
  const rt::Handle items = array_at(maps, body.map(), "items");
  if (items == rt::kNoHandle || lists.size(items) == 0 || !lists.is_map(items, 0))
    return youtube_alert(services, "channelInfoFailed");
  const rt::Handle channel = lists.get(items, 0).handle();
  const rt::Value channel_id = plain(maps, channel, "id");
  if (!channel_id.is_string() || channel_id.string().empty()) return youtube_alert(services, "channelInfoFailed");

  // A stored account being reloaded that was removed meanwhile stays removed.
  const rt::Value reloaded = maps.find(reply.demand, "id");
  if (reloaded.is_string() && !maps.is_map(services.youtube_connection, reloaded)) return;

  rt::Handle account = object_at(maps, services.youtube_connection, channel_id);
  if (account == rt::kNoHandle) {
    account = new_account(services.runtime);
    maps.set_map(services.youtube_connection, channel_id, account);
  }
  const rt::Handle snippet = object_at(maps, channel, "snippet");
  const rt::Handle statistics = object_at(maps, channel, "statistics");
  const rt::Handle thumbnail = object_path(maps, snippet, {"thumbnails", "default"});
  const auto field = [&](rt::Handle map, std::string_view key) {
    return map == rt::kNoHandle ? rt::Value() : plain(maps, map, key);
  };
  maps.set(account_map(maps, account, keys::etags), poll_keys::get_channel_info, plain(maps, channel, "etag"));
  maps.set(account, keys::display_name, field(snippet, "title"));
  if (snippet != rt::kNoHandle && maps.has(snippet, "country")) maps.set(account, keys::country, field(snippet, "country"));
  maps.set(account, keys::view_count, field(statistics, "viewCount"));
  maps.set(account, keys::subscriber_count, field(statistics, "subscriberCount"));
  maps.set(account, keys::video_count, field(statistics, "videoCount"));
  maps.set(account, keys::picture_url, field(thumbnail, "url"));

  // The token is renewed five minutes before YouTube's own expiry.
  const rt::Value lifetime = maps.find(reply.demand, "expires_in");
  const double seconds = lifetime.is_number() && std::isfinite(lifetime.real()) ? lifetime.real() : 0;
  maps.set(account, keys::expires_in, since_2020(services) + seconds - 300);
  maps.set(account, keys::access_token, maps.find(reply.demand, "access_token"));
  maps.set(account, keys::refresh_token, maps.find(reply.demand, "refresh_token"));

  if (services.request_categories) services.request_categories(channel_id);
  if (services.save_accounts) services.save_accounts();
  if (services.load_pictures) services.load_pictures();
  if (services.start_polling) services.start_polling(channel_id);
}

void category_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final || !status_is(services, reply, 200)) return;
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  const rt::Handle account = demand_account(services, reply.demand);
  if (account == rt::kNoHandle) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  maps.set(account_map(maps, account, keys::etags), poll_keys::get_category, plain(maps, body.map(), "etag"));
  rt::Handle categories = array_at(maps, account, keys::categories);
  if (categories == rt::kNoHandle) {
    categories = lists.create();
    maps.set_list(account, keys::categories, categories);
  }
  if (const rt::Handle items = array_at(maps, body.map(), "items"); items != rt::kNoHandle) {
    const std::size_t count = lists.size(items);
    for (std::size_t i = 0; i < count; ++i) {
      if (!lists.is_map(items, static_cast<std::ptrdiff_t>(i))) continue;
      const rt::Handle category = lists.get(items, static_cast<std::ptrdiff_t>(i)).handle();
      const rt::Handle snippet = object_at(maps, category, "snippet");
      if (snippet == rt::kNoHandle || !plain(maps, snippet, "assignable").truthy()) continue;
      const rt::Value id = plain(maps, category, "id");
      const rt::Value title = plain(maps, snippet, "title");
      const std::ptrdiff_t at = category_position(lists, categories, id);
      if (at > 0) {
        lists.set(categories, at - 1, title);
      } else if (lists.size(categories) + 2 <= kMostCategoryEntries) {
        lists.add(categories, title);
        lists.add(categories, id);
      }
    }
  }
  if (services.save_accounts) services.save_accounts();
}

void broadcast_list_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final || !status_is(services, reply, 200)) return;
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  const rt::Handle account = demand_account(services, reply.demand);
  if (account == rt::kNoHandle) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  const rt::Handle etags = account_map(maps, account, keys::etags);
  maps.set(etags, poll_keys::get_active_broadcast, plain(maps, body.map(), "etag"));
  const rt::Handle items = array_at(maps, body.map(), "items");
  if (items == rt::kNoHandle || lists.size(items) == 0 || !lists.is_map(items, 0)) return;

  const rt::Handle broadcast = lists.get(items, 0).handle();
  const rt::Handle snippet = object_at(maps, broadcast, "snippet");
  maps.set(account, keys::online, true);
  maps.set(account, keys::broadcast_ID, plain(maps, broadcast, "id"));
  maps.set(account, keys::chat_ID, snippet == rt::kNoHandle ? rt::Value() : plain(maps, snippet, "liveChatId"));
  maps.set(account, keys::live_waiting, 0);
  maps.set(account, keys::live_totalviews, 0);
  maps.set(account, keys::live_viewers, -1);
  maps.set(account, keys::live_likes, 0);
  maps.set(account, keys::live_dislikes, 0);
  maps.set(account, keys::live_duration, 0);
  maps.set(account, keys::live_category, "");
  for (const char* kind : {poll_keys::get_active_broadcast, poll_keys::get_broadcast_stats,
                           poll_keys::get_new_subscribers, poll_keys::get_chat})
    maps.set(etags, kind, "");
  const rt::Handle next_poll = account_map(maps, account, keys::next_poll);
  for (const char* kind : {poll_keys::get_broadcast_stats, poll_keys::get_new_subscribers, poll_keys::get_chat})
    maps.set(next_poll, kind, 0);
  if (services.save_accounts) services.save_accounts();
}

}  // namespace integrations::youtube
