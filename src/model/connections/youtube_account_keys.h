// The keys of a linked YouTube account record (one map of
// youtube_connection, as kept in json/youtube.json), named once so a typo
// fails to build. The values are the stored names: never change one.
#pragma once

namespace model::youtube_account_keys {

inline constexpr const char* refresh_token = "refresh_token";  // scrambled at rest, clear while loaded
// Kept while the program runs.
inline constexpr const char* online = "online";
inline constexpr const char* live_waiting = "live_waiting";
inline constexpr const char* quota = "quota";

}  // namespace model::youtube_account_keys
