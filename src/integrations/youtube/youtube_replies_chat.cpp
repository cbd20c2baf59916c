// "youtube get chat": one page of an account's live chat. The page sets when
// the next one is asked for, carries the token of the next page, and brings
// the chat's events, oldest first; each is recorded under its author's name
// and handed to the handler of its kind.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/youtube/youtube_chat_items.h"
#include "integrations/youtube/youtube_reply_reading.h"
#include "model/connections/youtube_account_keys.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

// `youtube_users` grows with every new name in the chat; a chat that never
// ends (or a peer that makes names up) must not grow it without bound, so
// the names first seen longest ago go first.
constexpr std::size_t kMaxChatAuthors = 100000;
constexpr std::size_t kMaxChannelsPerName = 64;
// A page may ask for any wait; one beyond an hour would leave the chat
// unread for the rest of the stream.
constexpr double kLongestChatInterval = 3600;

bool near(double a, double b) { return std::fabs(a - b) <= 0.00001; }

// The seconds to the next page by the audience: the more viewers, the
// sooner. A missing count (-1) counts like six viewers.
double viewer_interval(const rt::Value& live_viewers) {
  double viewers = 0;
  if (!reply_number(live_viewers, viewers)) return 2;
  if (near(viewers, 0)) return 10;
  if (near(viewers, 1) || near(viewers, 2)) return 8;
  if (near(viewers, 3) || near(viewers, 4)) return 6;
  if (near(viewers, 5)) return 5;
  if (near(viewers, 6) || near(viewers, -1)) return 4;
  if (near(viewers, 7)) return 3;
  return 2;
}

double chat_interval(const rt::MapStore& maps, rt::Handle account, rt::Handle page) {
  double interval = viewer_interval(maps.find(account, keys::live_viewers));
  const rt::Value asked = plain(maps, page, "pollingIntervalMillis");
  if (asked.is_number() && std::isfinite(asked.real()))
    interval = std::max(interval, std::min(std::ceil((asked.real() - 100) / 1000), kLongestChatInterval));
  return interval;
}

// The chat's error reasons; only a body with "error" and a first entry of
// "errors" is acted on.
void chat_error(const YouTubeReplyServices& services, const rt::Value& account_key, rt::Handle account,
                rt::Handle page) {
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();
  const rt::Handle error = object_at(maps, page, "error");
  if (error == rt::kNoHandle) return;
  const rt::Handle errors = array_at(maps, error, "errors");
  if (errors == rt::kNoHandle || lists.size(errors) == 0) return;
  std::string reason;
  if (lists.is_map(errors, 0)) reason = reply_text(plain(maps, lists.get(errors, 0).handle(), "reason"));

  if (reason == "authError") {
    maps.set(account, keys::expires_in, 1);
    youtube_alert(services, "tokenExpired");
  } else if (reason == "pageTokenInvalid") {
    if (const rt::Handle etags = object_at(maps, account, keys::etags); etags != rt::kNoHandle)
      maps.set(etags, keys::get_chat, "");
    youtube_alert(services, "invalidChatToken");
  } else if (reason == "liveChatEnded") {
    maps.set(account, keys::online, false);
    youtube_alert(services, "streamEnded");
  } else if (reason == "backendError") {
    services.alerts.scr_alert(core::src_lan_message(services.core, "Youtube", "failedToGetMessage",
                                                    rt::Value(reply_text(plain(maps, error, "message")))));
  } else if (reason == "quotaExceeded" && services.quota_exceeded) {
    services.quota_exceeded(account_key);
  } else {
    services.alerts.scr_alert(
        core::src_lan_message(services.core, "Youtube", "unknownChatError", rt::Value(reason)));
  }
}

// The author's channel id, last seen now, under the author's display name.
void record_author(const YouTubeReplyServices& services, const ChatAuthor& author) {
  rt::MapStore& maps = services.runtime.maps();
  if (author.channel_id.empty() || !maps.exists(services.youtube_users)) return;
  rt::Handle channels = object_at(maps, services.youtube_users, author.display_name);
  if (channels == rt::kNoHandle) {
    if (maps.size(services.youtube_users) >= kMaxChatAuthors)
      maps.remove(services.youtube_users, maps.first(services.youtube_users));
    channels = maps.create();
    maps.set_map(services.youtube_users, author.display_name, channels);
  }
  if (!maps.has(channels, author.channel_id) && maps.size(channels) >= kMaxChannelsPerName)
    maps.remove(channels, maps.first(channels));
  maps.set(channels, author.channel_id,
           static_cast<double>(services.runtime.instances().current_time()));
}

using KindHandler = void (*)(const YouTubeReplyServices&, const ChatItem&);

KindHandler kind_of(const std::string& type) {
  if (type == "textMessageEvent") return text_message_event;
  if (type == "newSponsorEvent") return new_sponsor_event;
  if (type == "memberMilestoneChatEvent") return member_milestone_event;
  if (type == "superChatEvent") return super_chat_event;
  if (type == "superStickerEvent") return super_sticker_event;
  return nullptr;
}

void chat_items(const YouTubeReplyServices& services, const rt::Value& account_key, rt::Handle items) {
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();
  const std::size_t count = lists.size(items);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(items, at)) continue;
    ChatItem item;
    item.item = lists.get(items, at).handle();
    item.author = object_at(maps, item.item, "authorDetails");
    // Without its author an item names nobody to show or to hand a run.
    if (item.author == rt::kNoHandle) continue;
    item.account_key = account_key;
    item.by = read_author(services, item.author);
    record_author(services, item.by);
    item.snippet = object_at(maps, item.item, "snippet");
    if (item.snippet == rt::kNoHandle) continue;
    if (const KindHandler handler = kind_of(reply_text(plain(maps, item.snippet, "type")))) handler(services, item);
  }
}

}  // namespace

ChatAuthor read_author(const YouTubeReplyServices& services, rt::Handle author_details) {
  const rt::MapStore& maps = services.runtime.maps();
  return {reply_text(plain(maps, author_details, "displayName")), reply_text(plain(maps, author_details, "channelId")),
          reply_text(plain(maps, author_details, "channelUrl")),
          reply_text(plain(maps, author_details, "profileImageUrl"))};
}

void get_chat_reply(const YouTubeReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  const DecodedBody body(services.runtime, reply);
  if (!body.decoded()) return;
  const rt::Handle account = demand_account(services, reply.demand);
  if (account == rt::kNoHandle) return;
  rt::MapStore& maps = services.runtime.maps();
  const rt::Value account_key = maps.find(reply.demand, "id");
  const rt::Handle page = body.map();
  if (!status_is(services, reply, 200)) return chat_error(services, account_key, account, page);

  if (const rt::Handle next_poll = object_at(maps, account, keys::next_poll); next_poll != rt::kNoHandle)
    maps.set(next_poll, keys::get_chat, since_2020(services) + chat_interval(maps, account, page));

  const rt::Value token = plain(maps, page, "nextPageToken");
  if (token.is_string()) {
    rt::Handle etags = object_at(maps, account, keys::etags);
    if (etags == rt::kNoHandle) {
      etags = maps.create();
      maps.set_map(account, keys::etags, etags);
    }
    const bool first_page = reply_text(maps.find(etags, keys::get_chat)).empty();
    maps.set(etags, keys::get_chat, token);
    // The first page only fixes where the chat is read from: what it holds
    // was said before the program looked.
    if (first_page) return;
  }
  const rt::Handle items = array_at(maps, page, "items");
  if (items != rt::kNoHandle && services.runtime.lists().exists(services.live_chat))
    chat_items(services, account_key, items);
}

// ---- The steps every kind shares ----

rt::Handle take_chat_entry(const YouTubeReplyServices& services) {
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();
  const rt::Handle list = services.live_chat;
  while (lists.size(list) > kLiveChatEntries) lists.remove(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
  rt::Handle entry = rt::kNoHandle;
  if (lists.size(list) == kLiveChatEntries && lists.is_map(list, kLiveChatEntries - 1)) {
    entry = lists.take(list, kLiveChatEntries - 1);
    maps.clear(entry);
  } else {
    if (lists.size(list) == kLiveChatEntries) lists.remove(list, kLiveChatEntries - 1);
    entry = maps.create();
  }
  lists.insert(list, 0, static_cast<double>(entry));
  lists.mark_map(list, 0);
  return entry;
}

void set_entry_account(const YouTubeReplyServices& services, rt::Handle entry, const ChatItem& item) {
  services.runtime.maps().set(entry, "youtube_id", item.account_key);
}

void set_entry_author(const YouTubeReplyServices& services, rt::Handle entry, const ChatAuthor& author) {
  rt::MapStore& maps = services.runtime.maps();
  maps.set(entry, "id", author.channel_id);
  maps.set(entry, "url", author.channel_url);
  maps.set(entry, "pic_url", author.picture_url);
  maps.set(entry, "col", rt::Value::int64(author_colour(author.channel_id)));
}

std::int64_t author_colour(std::string_view channel_id) {
  if (channel_id.empty()) return 0;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::int64_t>(static_cast<unsigned char>(channel_id[std::min(i, channel_id.size() - 1)]));
  };
  return (2 * byte(0) + 3 * byte(1) + 4 * byte(2) + 5 * byte(3)) % 256;
}

ChatEvent new_chat_event(const YouTubeReplyServices& services) {
  rt::MapStore& maps = services.runtime.maps();
  ChatEvent event{maps.create(), maps.create()};
  maps.set_map(event.event, "trigger_data", event.data);
  return event;
}

void fire_chat_event(const YouTubeReplyServices& services, model::TriggerType type, const ChatEvent& event) {
  services.triggers.scr_trigger_system(type, event.event, rt::Value());
}

}  // namespace integrations::youtube
