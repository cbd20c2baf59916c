// What every YouTube reply handler reads the same way: the status code, the
// body decoded into a map freed with the reader, fields that must be plain
// values, the account the demand names, and the time the due times count on.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "integrations/youtube/youtube_replies.h"
#include "net/http/deliver_result.h"
#include "runtime/containers/maps.h"
#include "runtime/value.h"

namespace integrations::youtube {

// The keys of a youtube_account that the replies write.
namespace account_keys {
inline constexpr const char* refresh_token = "refresh_token";
inline constexpr const char* access_token = "access_token";
inline constexpr const char* expires_in = "expires_in";
inline constexpr const char* display_name = "display_name";
inline constexpr const char* country = "country";
inline constexpr const char* view_count = "view_count";
inline constexpr const char* subscriber_count = "subscriber_count";
inline constexpr const char* video_count = "video_count";
inline constexpr const char* picture_url = "picture_url";
inline constexpr const char* quota = "quota";
inline constexpr const char* online = "online";
inline constexpr const char* live_waiting = "live_waiting";
inline constexpr const char* etags = "etags";
inline constexpr const char* next_poll = "next_poll";
inline constexpr const char* categories = "categories";
inline constexpr const char* broadcast_ID = "broadcast_ID";
inline constexpr const char* chat_ID = "chat_ID";
inline constexpr const char* live_totalviews = "live_totalviews";
inline constexpr const char* live_viewers = "live_viewers";
inline constexpr const char* live_likes = "live_likes";
inline constexpr const char* live_dislikes = "live_dislikes";
inline constexpr const char* live_category = "live_category";
inline constexpr const char* live_duration = "live_duration";
// Channel ids of the subscribers whose trigger has fired, oldest first.
inline constexpr const char* known_subscribers = "seen_subscribers";
}  // namespace account_keys

// The request kinds of "etags" and "next_poll".
namespace poll_keys {
inline constexpr const char* get_channel_info = "get_channel_info";
inline constexpr const char* get_category = "get_category";
inline constexpr const char* get_active_broadcast = "get_active_broadcast";
inline constexpr const char* get_broadcast_stats = "get_broadcast_stats";
inline constexpr const char* get_new_subscribers = "get_new_subscribers";
inline constexpr const char* get_chat = "get_chat";
inline constexpr std::initializer_list<const char*> kAll = {get_channel_info,    get_category,
                                                            get_active_broadcast, get_broadcast_stats,
                                                            get_new_subscribers,  get_chat};
}  // namespace poll_keys

// The reply's status code is `code` (numbers within 0.00001 count as equal).
bool status_is(const YouTubeReplyServices& services, const net::HttpReply& reply, double code);

// The reply's body decoded; the map is freed with the reader.
class DecodedBody {
 public:
  DecodedBody(rt::Runtime& runtime, const net::HttpReply& reply);
  ~DecodedBody();
  DecodedBody(const DecodedBody&) = delete;
  DecodedBody& operator=(const DecodedBody&) = delete;

  bool decoded() const { return map_ != rt::kNoHandle; }
  rt::Handle map() const { return map_; }

 private:
  rt::Runtime& runtime_;
  rt::Handle map_ = rt::kNoHandle;
};

// A plain field; a nested object or array reads as undefined, since it
// goes with the body when that is freed.
rt::Value plain(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
// The object or array under the key, kNoHandle when it holds anything else.
rt::Handle object_at(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
rt::Handle array_at(const rt::MapStore& maps, rt::Handle map, rt::KeyView key);
// The object at the end of a path of keys, kNoHandle when any step is not one.
rt::Handle object_path(const rt::MapStore& maps, rt::Handle map, std::initializer_list<std::string_view> path);
// A value as text: a text stays as it is, a number or truth value is
// written out, anything else is the empty text.
std::string text_of(const rt::Value& value);
// The number a value holds, or spells as its whole text (YouTube sends
// counts as texts of digits); nothing for anything else.
bool number_of(const rt::Value& value, double& number);

// The account the demand's "id" names; kNoHandle when it is gone.
rt::Handle demand_account(const YouTubeReplyServices& services, rt::Handle demand);
// `since_2020` of the global variable map.
double since_2020(const YouTubeReplyServices& services);
// A toast of section "Youtube".
void youtube_alert(const YouTubeReplyServices& services, std::string_view key);
// The variable the requesting command named: the demand's "object", "key"
// and "array".
net::ResultTarget demand_target(const YouTubeReplyServices& services, rt::Handle demand);

}  // namespace integrations::youtube
