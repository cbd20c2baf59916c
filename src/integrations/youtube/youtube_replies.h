// The replies of the YouTube Data API, one handler per demand type, set in
// the program's HTTP reply router: the live chat page with its event kinds
// (chat messages, memberships, Super Chats and Super Stickers), the
// commands' replies (ban, subscription status, chat message, status), the
// channel, category and broadcast lists, and the statistics and recent
// subscribers. Bodies come from the network: every field is looked for,
// never assumed, and a nested object where a plain value belongs reads as
// nothing. A reply for an account removed while it was under way is
// dropped: nothing recreates or changes the account.
//
// The token service's replies ("youtube first token", "youtube token
// followup") are handled with the token exchange, not here.
#pragma once

#include <functional>
#include <string>

#include "integrations/youtube/youtube_services.h"
#include "net/http/http_router.h"
#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}  // namespace core
namespace model {
class Triggering;
}
namespace rt {
class Runtime;
}

namespace integrations::youtube {

struct YouTubeReplyServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  // Texts of the toasts.
  core::CoreState& core;
  // `scr_trigger_system`: the chat events and new subscribers.
  model::Triggering& triggers;
  // `youtube_connection`: channel id -> youtube_account.
  const rt::Handle& youtube_connection;
  // The recent chat of all accounts, newest first, at most 30 entries.
  const rt::Handle& live_chat;
  // Display name -> (channel id -> milliseconds since start when last seen).
  const rt::Handle& youtube_users;
  // Ids of the chat messages the program posted itself.
  const rt::Handle& youtube_message_sent;
  // `global_variable`, whose "since_2020" the due times count on.
  const rt::Handle& global_variable;
  // Makes or refreshes the account of a channel reply's first item with the
  // tokens of the exchange; the account, or kNoHandle.
  std::function<rt::Handle(rt::Handle item, const std::string& refresh_token, const std::string& access_token,
                           double token_lifetime)>
      refresh_account;
  // `scr_save_youtube`.
  std::function<void()> save_accounts;
  // Asks YouTube for the video categories of the account's country, with
  // the stored ETag.
  std::function<void(const rt::Value& account_key)> request_categories;
  // Starts the account's polling 2000 ms from now; an older chain of the
  // account ends.
  std::function<void(const rt::Value& account_key)> start_polling;
  // A chat page refused for the quota: the polling waits for the quota to
  // come back and tells the user once. Unset: the reason is shown like any
  // other.
  std::function<void(const rt::Value& account_key)> quota_exceeded;
  // The YouTube window loads the channel pictures it lacks.
  std::function<void()> load_pictures;
};

// ---- Live chat ----
// "youtube get chat": the polling interval, the page token, the authors and
// each item's recent-chat entry and trigger.
void get_chat_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);

// ---- The commands' replies ----
void ban_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);
void sub_status_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);
void send_message_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);
void change_status_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);

// ---- Channel, categories and the broadcast search ----
void channel_info_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);
void category_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);
// The request the channel reply makes: the video categories of the
// account's country, with the stored ETag. The request id, or -1.
std::int64_t request_youtube_categories(const YouTubeServices& services, const rt::Value& account_key);
void broadcast_list_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);

// ---- Statistics and recent subscribers ----
void live_stats_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);
void new_subs_reply(const YouTubeReplyServices& services, const net::HttpReply& reply);

// Sets every handler above through `route` (the polling's rules for a
// removed account, the quota and server errors come first in the program).
using YouTubeRoute = std::function<void(std::string_view type, net::HttpReplyHandler handler)>;
void route_youtube_replies(const YouTubeRoute& route, YouTubeReplyServices services);
// The same, straight into the router.
void route_youtube_replies(net::HttpReplyRouter& router, YouTubeReplyServices services);

}  // namespace integrations::youtube
