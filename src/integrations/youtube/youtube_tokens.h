// The token service: a linked channel's refresh token is exchanged there
// for an access token, first when the channel is linked or loaded, then
// whenever its access token runs out. Each exchange is a GET of
// "/main/accesstoken" signed with `youtube_encrypt`; its reply is handled by
// the HTTP reply router ("youtube first token", "youtube token followup").
//
// Tokens go only to the token service and YouTube: never into a toast, a
// log line or the traffic record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "integrations/youtube/youtube_services.h"
#include "net/http/http_router.h"
#include "runtime/value.h"

namespace rt {
class BufferStore;
}

namespace integrations::youtube {

class YouTubePolling;

// `youtube_encrypt`: the signature of a refresh token for the `Token`
// header, 64 lowercase hex digits; nothing for an absent token.
std::optional<std::string> youtube_encrypt(const YouTubeSettings& settings, rt::BufferStore& buffers,
                                           const rt::Value& refresh_token);

// The first exchange for a refresh token (a link, or a stored account at
// start-up: then `account_key` names it, and the reply is dropped when the
// account has been removed meanwhile). The request id, or -1 when nothing
// was sent: no token service is configured, or the token is empty.
std::int64_t start_first_token_exchange(const YouTubeServices& services, const std::string& refresh_token,
                                        const rt::Value& account_key = rt::Value());

// The first exchange for every stored account, as start-up makes them. With
// no token service set none of them can sign in: the user is told so once,
// naming the setting, instead of the accounts staying silently offline.
void sign_in_stored_youtube_accounts(const YouTubeServices& services);

// The refresh exchange of the account, with its quota report; its `quota`
// becomes 0. -1 when nothing was sent (as above, or no such account).
std::int64_t start_token_refresh(const YouTubeServices& services, const std::string& account_key);

// Sets the router's handlers of "youtube first token" and "youtube token
// followup"; the follow-up restarts the account's polling chain.
void route_token_replies(net::HttpReplyRouter& router, YouTubePolling& polling);

}  // namespace integrations::youtube
