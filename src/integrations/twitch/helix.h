// The one frame of every Twitch Helix call. A request builder describes its
// call as a HelixRequest (method, path, query, body, the scope it needs and
// the demand type its reply is routed by) and hands it to Helix::send,
// which checks the scope, builds the header of the linked account, sends,
// and registers the call's `http_demand` for the HTTP reply router.
//
// Every query value is percent-encoded here, so no text a builder passes
// (a title, a reward name, a chat line) can add or cut a parameter; an
// escape the value already holds ("%20") is kept as it stands.
//
// Twitch answers 401 for a token that is no longer good, but also for a
// missing scope or a token that is not the broadcaster's: a 401 blocks no
// later call and shows nothing. The developer log names it once per account.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http/http_router.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}  // namespace core
namespace net {
class HttpRequests;
}

namespace integrations::twitch {

// Where Helix and the OAuth service are: settings, so that tests can point
// them at a fake. Scheme and host (and port), no path, no trailing slash.
inline constexpr const char* kHelixDefaultBase = "https://api.twitch.tv";
inline constexpr const char* kOauthDefaultBase = "https://id.twitch.tv";
struct HelixSettings {
  std::string helix_base = kHelixDefaultBase;
  std::string oauth_base = kOauthDefaultBase;
};

// One Helix call as a builder describes it.
struct HelixRequest {
  std::string method = "GET";  // GET, POST, PATCH or DELETE
  // Below "/helix", starting with '/': "/polls", "/streams/markers".
  std::string path;
  // In order; each value is percent-encoded when sent, keys are sent as
  // given (the builders' own constant names).
  std::vector<std::pair<std::string, std::string>> query;
  // JSON text; nothing: the request has no body.
  std::optional<std::string> body;
  // The one scope the call needs; empty: none is checked.
  std::string scope;
  // The demand type by which the reply is routed.
  std::string reply_type;
};

// The demand types of Helix calls in the reply router's table.
inline constexpr std::string_view kHelixReplyTypes[] = {
    "Create Reward Command", "get prediction id",     "get poll id",         "get prediction outcome",
    "get game id for status", "Create Clip",          "End Poll",            "End Prediction",
    "Marker Check",          "Update Redemption",     "Change Status",       "Get User Info",
    "Get Sub Count",         "Twitch Follower",       "Channel Point List",  "MY Channel Point List",
    "Edit Channel Points",   "Create Channel Points", "Delete Channel Points",
};

struct HelixServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  net::HttpRequests& http;
  // Read at each use: start-up makes them after these services.
  const rt::Handle& http_demands;
  const rt::Handle& twitch_connection;  // account key -> twitch_account
  const std::string& twitch_client_id;
  const HelixSettings& settings;
};

class Helix {
 public:
  explicit Helix(HelixServices services) : s_(services) {}

  // `check_twitch_scopes`: how many of the "+"-joined scopes the account's
  // token lacks; when any, the user has been alerted. An account that is
  // not linked lacks them all (and is named by its key).
  int check_twitch_scopes(const rt::Value& account_key, std::string_view scopes);

  // Sends the call for the linked account under `account_key`: the
  // registered `http_demand` ("type" and "user_id"; the caller adds its own
  // keys before the reply can come), or kNoHandle when nothing was sent: a
  // scope is missing or no account is linked under the key (both alerted).
  rt::Handle send(const rt::Value& account_key, const HelixRequest& request);

  // The address the call goes to: the Helix base, "/helix", the path and
  // the percent-encoded query.
  std::string url(const HelixRequest& request) const;

  // Sets the router's handler of a Helix reply type: the 401 rule above is
  // applied first, then `handler` runs as for any reply. Every Helix reply
  // type must be routed through here, never straight to the router.
  void route(net::HttpReplyRouter& router, std::string_view type, net::HttpReplyHandler handler);
  // Routes every type of kHelixReplyTypes with the 401 rule alone, until
  // its handler is routed.
  void route_replies(net::HttpReplyRouter& router);

  // The 401 rule for one final reply of a demand; true when it was a 401.
  bool unauthorized(const net::HttpReply& reply);

 private:
  HelixServices s_;
  // The accounts whose 401 the developer log has named this run.
  std::set<std::string> refused_logged_;
};

// A query value as it is sent: every byte but the unreserved ones as %XX,
// except a "%" that already starts a valid escape.
std::string query_value(std::string_view value);

// `check_email_scope`: whether the user chose the e-mail scope for linking,
// the 20th flag of the `scopes` setting in settings.ini.
bool check_email_scope(rt::Runtime& runtime);

// The account key as text ("12345", never "12345.00").
std::string account_key_text(const rt::Value& account_key);

}  // namespace integrations::twitch
