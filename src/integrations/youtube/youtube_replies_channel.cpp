// The channel behind a token, its video categories, and the search for its
// active broadcast. The channel reply makes the account the first time the
// channel is seen and starts its polling; the broadcast reply switches the
// account online and makes chat, subscribers and statistics due at once.
#include <cmath>
#include <string>

#include "core/utils/alerts.h"
#include "core/utils/percent_encoding.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "model/connections/youtube_account_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

// Titles and ids, two entries a category: YouTube has a few dozen, so a
// list beyond this is not YouTube's.
constexpr std::size_t kMostCategoryEntries = 1000;

// The account's map under the key, made when it lacks one.
rt::Handle account_map(rt::MapStore& maps, rt::Handle account, const char* key) {
  // Attaching the new map to the account at once means whatever a caller writes through the handle
  // lands in the account itself.
  rt::Handle map = object_at(maps, account, key);
  if (map == rt::kNoHandle) {
    map = maps.create();
    maps.set_map(account, key, map);
  }
  return map;
}

// The position of the category id in the list, looking at ids only.
std::ptrdiff_t category_position(const rt::ListStore& lists, rt::Handle categories, const rt::Value& id) {
  const std::size_t size = lists.size(categories);
  // Ids sit at the odd positions, each right after its title, so the walk starts at 1 and steps by
  // 2. A title that happens to read like an id can't match.
  for (std::size_t i = 1; i < size; i += 2)
    if (lists.get(categories, static_cast<std::ptrdiff_t>(i)) == id) return static_cast<std::ptrdiff_t>(i);
  // A found position is at least 1, so -1 can't be mistaken for one.
  return -1;
}

}  // namespace

void channel_info_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  // The status is tested before the body is decoded, so a failed request raises its alert whatever
  // its body holds.
  if (!status_is(services, reply, 200)) return youtube_alert(services, "channelInfoFailed");
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  if (const rt::Handle page_info = object_at(maps, body.map(), "pageInfo"); page_info != rt::kNoHandle) {
    const rt::Value total = plain(maps, page_info, "totalResults");
    // A count other than one only raises an alert. The reply is still worked through, and the
    // first item is taken as the channel.
    if (!total.is_number() || std::fabs(total.real() - 1) > 0.00001)
      services.alerts.scr_alert("Why is there " + reply_text(total) + "result in this YouTube reply?");
  }
  const rt::Handle items = array_at(maps, body.map(), "items");
  // Past this test, entry 0 exists and is a map, which the handle read below relies on.
  if (items == rt::kNoHandle || lists.size(items) == 0 || !lists.is_map(items, 0))
    return youtube_alert(services, "channelInfoFailed");
  const rt::Handle channel = lists.get(items, 0).handle();
  const rt::Value channel_id = plain(maps, channel, "id");
  if (!channel_id.is_string() || channel_id.string().empty()) return youtube_alert(services, "channelInfoFailed");

  // A stored account being reloaded that was removed meanwhile stays removed.
  const rt::Value reloaded = maps.find(reply.demand, "id");
  // The test applies only when the request carried a string id. Without one the channel is taken
  // as it comes, which lets a first-time account through.
  if (reloaded.is_string() && !maps.is_map(services.youtube_connection, reloaded)) return;

  const rt::Value lifetime = maps.find(reply.demand, "expires_in");
  // The account has to be in place before anything below runs. With no callback, or with no handle
  // back from it, nothing is requested, saved or polled. A lifetime that is missing, not a number
  // or not finite is passed on as 0.
  if (!services.refresh_account ||
      services.refresh_account(channel, reply_text(maps.find(reply.demand, "refresh_token")),
                               reply_text(maps.find(reply.demand, "access_token")),
                               lifetime.is_number() && std::isfinite(lifetime.real()) ? lifetime.real() : 0) ==
          rt::kNoHandle)
    return;
  // Each of these steps is optional and skipped when its callback is unset. Polling is started
  // last, after the account has been handed over for saving.
  if (services.request_categories) services.request_categories(channel_id);
  if (services.save_accounts) services.save_accounts();
  if (services.load_pictures) services.load_pictures();
  if (services.start_polling) services.start_polling(channel_id);
}

// Asks for the categories of the account's country and returns the first part of what
// start_youtube_request gives, or -1 when the key finds no account.
std::int64_t request_youtube_categories(const YouTubeServices& services, const rt::Value& account_key) {
  const rt::Handle account = find_youtube_account(services, account_key);
  if (account == rt::kNoHandle) return -1;
  const rt::MapStore& maps = services.runtime.maps();
  YouTubeRequest request;
  // The country is stored text going into a query string, so it is percent-encoded; a character
  // such as & would otherwise start a new parameter.
  request.path_and_query =
      "videoCategories?part=snippet&regionCode=" + core::percent_encode(reply_text(maps.find(account, keys::country)));
  request.headers = {{"Authorization", youtube_bearer(services, account)}};
  const rt::Handle etags = object_at(maps, account, keys::etags);
  const std::string tag = etags == rt::kNoHandle ? std::string() : reply_text(maps.find(etags, keys::get_category));
  // With the tag of the last list, the server can answer 304 without a body if nothing changed. An
  // empty tag leaves the header out, and the full list is asked for.
  if (!tag.empty()) request.headers.emplace_back("If-None-Match", tag);
  request.type = "youtube category";
  request.account_key = account_key;
  return start_youtube_request(services, request).first;
}

void category_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  const AccountReply in(services, reply);
  if (!in) return;
  const rt::Handle account = in.account();
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  // This is the tag request_youtube_categories sends back as If-None-Match.
  maps.set(account_map(maps, account, keys::etags), keys::get_category, plain(maps, in.body(), "etag"));
  // An existing list is updated in place: titles are renamed and new pairs appended, while a
  // category the reply no longer names keeps its entries.
  rt::Handle categories = array_at(maps, account, keys::categories);
  if (categories == rt::kNoHandle) {
    categories = lists.create();
    maps.set_list(account, keys::categories, categories);
  }
  if (const rt::Handle items = array_at(maps, in.body(), "items"); items != rt::kNoHandle) {
    const std::size_t count = lists.size(items);
    for (std::size_t i = 0; i < count; ++i) {
      if (!lists.is_map(items, static_cast<std::ptrdiff_t>(i))) continue;
      const rt::Handle category = lists.get(items, static_cast<std::ptrdiff_t>(i)).handle();
      const rt::Handle snippet = object_at(maps, category, "snippet");
      // YouTube also lists categories that no video can be given; only the assignable ones are
      // kept.
      if (snippet == rt::kNoHandle || !plain(maps, snippet, "assignable").truthy()) continue;
      const rt::Value id = plain(maps, category, "id");
      const rt::Value title = plain(maps, snippet, "title");
      const std::ptrdiff_t at = category_position(lists, categories, id);
      // In a list of Music, 10, Gaming, 20, the id 20 is found at 3 and its title is replaced at
      // 2. An unknown id is appended only if the pair still fits: at 998 entries it makes 1000, at
      // 1000 it is dropped, though known titles can still change.
      if (at > 0) {
        lists.set(categories, at - 1, title);
      } else if (lists.size(categories) + 2 <= kMostCategoryEntries) {
        // Title first, then id: category_position and the rename above both depend on this order.
        lists.add(categories, title);
        lists.add(categories, id);
      }
    }
  }
  if (services.save_accounts) services.save_accounts();
}

void broadcast_list_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  const AccountReply in(services, reply);
  if (!in) return;
  const rt::Handle account = in.account();
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();

  const rt::Handle etags = account_map(maps, account, keys::etags);
  // This tag lasts only when the reply names no broadcast; when it names one, the loop below
  // clears it again.
  maps.set(etags, keys::get_active_broadcast, plain(maps, in.body(), "etag"));
  const rt::Handle items = array_at(maps, in.body(), "items");
  // An empty list changes nothing but the tag. The account isn't switched offline here.
  if (items == rt::kNoHandle || lists.size(items) == 0 || !lists.is_map(items, 0)) return;

  const rt::Handle broadcast = lists.get(items, 0).handle();
  const rt::Handle snippet = object_at(maps, broadcast, "snippet");
  // From here on the figures of an earlier broadcast are replaced, so none of them carries over
  // into this one.
  maps.set(account, keys::online, true);
  maps.set(account, keys::broadcast_ID, plain(maps, broadcast, "id"));
  maps.set(account, keys::chat_ID, snippet == rt::kNoHandle ? rt::Value() : plain(maps, snippet, "liveChatId"));
  maps.set(account, keys::live_waiting, 0);
  maps.set(account, keys::live_totalviews, 0);
  // -1 stands for a count not known yet, unlike 0 for an empty stream. viewer_interval answers it
  // with 4 seconds between chat pages, where 0 would give 10.
  maps.set(account, keys::live_viewers, -1);
  maps.set(account, keys::live_likes, 0);
  maps.set(account, keys::live_dislikes, 0);
  maps.set(account, keys::live_duration, 0);
  maps.set(account, keys::live_category, "");
  // Under get_chat the etags map holds the token of the next chat page. Clearing it makes
  // get_chat_reply treat the next page as the first: it keeps the token and skips the messages.
  for (const char* kind : {keys::get_active_broadcast, keys::get_broadcast_stats,
                           keys::get_new_subscribers, keys::get_chat})
    maps.set(etags, kind, "");
  // These slots hold times in seconds since 2020; get_chat_reply writes the current time plus the
  // interval into its own. A 0 therefore lies before any present moment.
  const rt::Handle next_poll = account_map(maps, account, keys::next_poll);
  for (const char* kind : {keys::get_broadcast_stats, keys::get_new_subscribers, keys::get_chat})
    maps.set(next_poll, kind, 0);
  if (services.save_accounts) services.save_accounts();
}

}  // namespace integrations::youtube
