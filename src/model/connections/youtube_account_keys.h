// The keys of a linked YouTube account record (one map of
// youtube_connection, as kept in json/youtube.json), named once so a typo
// fails to build. The values are the stored names: never change one.
#pragma once

namespace model::youtube_account_keys {

inline constexpr const char* refresh_token = "refresh_token";  // scrambled at rest, clear while loaded
inline constexpr const char* access_token = "access_token";    // empty at rest
// When the access token counts as expired, in seconds on the since_2020 scale.
inline constexpr const char* expires_in = "expires_in";
inline constexpr const char* online = "online";
inline constexpr const char* broadcast_ID = "broadcast_ID";
inline constexpr const char* chat_ID = "chat_ID";
inline constexpr const char* live_waiting = "live_waiting";
inline constexpr const char* quota = "quota";
inline constexpr const char* next_poll = "next_poll";
inline constexpr const char* etags = "etags";
inline constexpr const char* categories = "categories";
inline constexpr const char* country = "country";
inline constexpr const char* display_name = "display_name";
inline constexpr const char* picture_url = "picture_url";
inline constexpr const char* view_count = "view_count";
inline constexpr const char* subscriber_count = "subscriber_count";
inline constexpr const char* video_count = "video_count";
inline constexpr const char* live_totalviews = "live_totalviews";
inline constexpr const char* live_viewers = "live_viewers";
inline constexpr const char* live_likes = "live_likes";
inline constexpr const char* live_dislikes = "live_dislikes";
inline constexpr const char* live_category = "live_category";
inline constexpr const char* live_duration = "live_duration";
// Channel id -> 1 for every new subscriber a trigger has fired for, so a
// subscriber listed again never fires twice; kept in the file.
inline constexpr const char* seen_subscribers = "seen_subscribers";

// The entries of next_poll and etags.
inline constexpr const char* get_channel_info = "get_channel_info";
inline constexpr const char* get_category = "get_category";
inline constexpr const char* get_active_broadcast = "get_active_broadcast";
inline constexpr const char* get_broadcast_stats = "get_broadcast_stats";
inline constexpr const char* get_new_subscribers = "get_new_subscribers";
inline constexpr const char* get_chat = "get_chat";
inline constexpr const char* poll_entries[] = {get_channel_info,    get_category,        get_active_broadcast,
                                               get_broadcast_stats, get_new_subscribers, get_chat};

}  // namespace model::youtube_account_keys
