// The requests of the YouTube commands, each for one linked account: post
// a chat message, ban or time out a chat user, lift a ban, ask whether a
// channel subscribes to the account's channel, change the live broadcast's
// title, description and category. Each counts its quota cost, starts one
// request and registers its `http_demand` ("id" the account key, "type" its
// reply type) for the HTTP reply router; none waits for the reply.
//
// Every value put into a query is percent-encoded and every text in a body
// is a JSON string, so no text from a chat or a button can add or cut a
// parameter or a member.
#pragma once

#include <cstdint>
#include <string>

#include "integrations/youtube/youtube_services.h"
#include "runtime/value.h"

namespace integrations::youtube {

// Quota units of each request.
inline constexpr double kSendMessageQuota = 20;
inline constexpr double kChangeStatusQuota = 50;
inline constexpr double kBanQuota = 200;
inline constexpr double kUnbanQuota = 200;
inline constexpr double kSubStatusQuota = 2;

// Each returns the request id, or -1 when nothing was sent because no
// account is linked under the key.
std::int64_t youtubeapi_send_message(const YouTubeServices& services, const rt::Value& account_key,
                                     const rt::Value& live_chat_id, const rt::Value& message);
// Ban type "temporary" (exactly) sends the duration, at least 1 second;
// any other type is sent as given, without a duration.
std::int64_t youtubeapi_ban(const YouTubeServices& services, const rt::Value& account_key, const rt::Value& ban_type,
                            double duration_seconds, const rt::Value& channel_id);
std::int64_t youtubeapi_unban(const YouTubeServices& services, const rt::Value& account_key, const rt::Value& ban_id);
std::int64_t youtubeapi_sub_status(const YouTubeServices& services, const rt::Value& account_key,
                                   const rt::Value& channel_id);
std::int64_t youtubeapi_change_status(const YouTubeServices& services, const rt::Value& account_key,
                                      const rt::Value& title, const rt::Value& description,
                                      const rt::Value& category_id);

}  // namespace integrations::youtube
