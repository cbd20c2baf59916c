// The keys of a linked Twitch account record (one map of
// twitch_connection, as kept in json/twitch.json), named once so a typo
// fails to build. The values are the stored names: never change one.
#pragma once

namespace model::twitch_account_keys {

inline constexpr const char* user_id = "user_id";
inline constexpr const char* login = "login";
inline constexpr const char* display_name = "display_name";
inline constexpr const char* broadcaster_type = "broadcaster_type";
inline constexpr const char* profile_image_url = "profile_image_url";
// The OAuth scopes granted to the token, as the validation named them.
inline constexpr const char* scopes = "scopes";
// The client id the validation named: the program's own.
inline constexpr const char* client_id = "client_id";
inline constexpr const char* token = "token";  // scrambled at rest, clear while loaded
inline constexpr const char* default_chat = "default_chat";
inline constexpr const char* join_channel = "join_channel";
inline constexpr const char* channel_points = "channel_points";
// When the access token expires: a runtime date-time number, in days.
inline constexpr const char* expire = "expire";

// Which PubSub topics the account listens to.
inline constexpr const char* listen_follow = "listen_follow";
inline constexpr const char* listen_subs = "listen_subs";
inline constexpr const char* listen_bits = "listen_bits";
inline constexpr const char* listen_redeem = "listen_redeem";
inline constexpr const char* listen_whispers = "listen_whispers";
inline constexpr const char* listen_moderation = "listen_moderation";
inline constexpr const char* listen_predictions = "listen_predictions";
inline constexpr const char* listen_polls = "listen_polls";
inline constexpr const char* listen_hypetrain = "listen_hypetrain";
inline constexpr const char* listen_flags[] = {listen_follow,    listen_subs,       listen_bits,
                                               listen_redeem,    listen_whispers,   listen_moderation,
                                               listen_predictions, listen_polls,    listen_hypetrain};

}  // namespace model::twitch_account_keys
