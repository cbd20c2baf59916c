// The linked YouTube accounts: `youtube_connection` in memory (tokens in
// clear), json/youtube.json on disk (refresh tokens scrambled, access
// tokens empty).
//
// The file holds the user's refresh tokens: it is written whole and
// atomically, readable by its owner alone, and no token ever goes to a
// message or a log from here.
#pragma once

#include <functional>
#include <string>

#include "integrations/youtube/youtube_services.h"
#include "runtime/value.h"

namespace rt {
class MapStore;
}

namespace integrations::youtube {

inline constexpr const char* kYouTubeAccountsFile = "json/youtube.json";

// Start-up: reads the file into a new `youtube_connection` (no file: no
// accounts; a file that is not a JSON object is told through `report` and
// left as it is), unscrambles each refresh token and sets the account
// offline with `live_waiting` and `quota` 0. Members that are not account
// objects are dropped. The first token exchanges are started by the caller.
void load_youtube_accounts(const YouTubeServices& services, const std::function<void(const std::string&)>& report);

// `scr_save_youtube`: writes every account to the file. False (and the user
// told) when it could not be written; the records in memory are unchanged.
bool scr_save_youtube(const YouTubeServices& services);

// Makes or refreshes the record of the channel of a channel information
// reply's first item (`item`, a map): the creation values for a new record,
// then the item's tag, title, country, statistics and picture, the tokens
// and `expires_in` = since_2020 + `token_lifetime` - 300. Returns the record,
// or kNoHandle when the item has no channel id. Saves nothing.
rt::Handle refresh_youtube_account(const YouTubeServices& services, rt::Handle item, const std::string& refresh_token,
                                   const std::string& access_token, double token_lifetime);

// The account's new subscribers that have fired a trigger: remembers
// `channel_id` for the account, true when it was new to it (the one time
// its trigger fires). The latest kSeenSubscribersKept ids are kept; the
// oldest are forgotten first.
inline constexpr std::size_t kSeenSubscribersKept = 5000;
bool remember_youtube_subscriber(rt::MapStore& maps, rt::Handle account, const std::string& channel_id);

}  // namespace integrations::youtube
