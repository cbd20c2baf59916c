#include "integrations/twitch/twitch_linking.h"

#include <cctype>
#include <cmath>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/percent_encoding.h"
#include "integrations/twitch/helix_names.h"
#include "model/connections/twitch_account_keys.h"
#include "net/http/http_requests.h"
#include "net/oauth/oauth_pages.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

namespace keys = model::twitch_account_keys;

// Lookups kept while their validation is on its way; one link makes one.
constexpr std::size_t kMaxEarlyProfiles = 4;
constexpr double kSecondsPerDay = 86400;
// The account counts as expired this long before Twitch's own expiry.
constexpr double kExpiryMarginSeconds = 3600;

bool same_number(double value, double wanted) { return std::fabs(value - wanted) <= 0.00001; }

std::string status_text(rt::MapStore& maps, rt::Handle reply) {
  return rt::number_to_text(maps.find(reply, rt::http_key::kHttpStatus).real());
}

std::string text_of(rt::MapStore& maps, rt::Handle map, std::string_view key) {
  const rt::Value value = maps.find(map, key);
  return value.is_string() ? value.string() : std::string();
}

}  // namespace

void TwitchLinking::route(net::HttpReplyRouter& router) {
  router.set_handler("Token Info", [this](const net::HttpReply& reply) { token_info(reply); });
  router.set_handler("Bearer Info", [this](const net::HttpReply& reply) { bearer_info(reply); });
  router.set_handler("Revoking", [this](const net::HttpReply& reply) { revoking(reply); });
}

core::Result<std::string> TwitchLinking::open_page(int port) {
  if (!s_.pages.is_open() || (port != 0 && s_.pages.port() != port)) {
    const core::Result<double> opened = s_.pages.open(port);
    if (!opened) return opened.failure();
    s_.page_port = s_.pages.port();
  }
  std::string address = s_.settings.oauth_base;
  while (!address.empty() && address.back() == '/') address.pop_back();
  // Twitch matches the redirect address as registered, in plain text.
  address += "/oauth2/authorize?client_id=" + s_.twitch_client_id + "&redirect_uri=http://localhost:" +
             std::to_string(s_.pages.port()) + "/token.html&response_type=token";
  return address;
}

std::string TwitchLinking::begin_link() { return s_.pages.is_open() ? s_.pages.begin_link("").state : std::string(); }

void TwitchLinking::close_page() { s_.pages.close(); }

bool TwitchLinking::page_open() const { return s_.pages.is_open(); }

void TwitchLinking::receive_token(const std::string& token) {
  rt::MapStore& maps = s_.accounts.runtime.maps();
  std::string oauth = s_.settings.oauth_base;
  std::string helix = s_.settings.helix_base;
  while (!oauth.empty() && oauth.back() == '/') oauth.pop_back();
  while (!helix.empty() && helix.back() == '/') helix.pop_back();
  const double link = ++links_;
  const auto demand = [&](std::int64_t id, const char* type) {
    const rt::Handle made = maps.create();
    maps.set(made, "type", type);
    maps.set(made, "token", token);
    maps.set(made, "link", link);
    maps.set_map(s_.http_demands, static_cast<double>(id), made);
  };
  // The validation carries no client id: it is what the answer must name.
  const net::HttpLimits token_reply{net::kMaxTokenReply, net::kServiceTimeoutMs, true};
  const net::HttpLimits helix_reply{net::kMaxHelixReply, net::kServiceTimeoutMs, true};
  demand(s_.http.request_within(token_reply, "GET", oauth + "/oauth2/validate", {{"Authorization", "Bearer " + token}}, ""),
         "Token Info");
  demand(s_.http.request_within(helix_reply, "GET", helix + "/helix/users",
                                {{"Authorization", "Bearer " + token}, {"Client-ID", s_.twitch_client_id}}, ""),
         "Bearer Info");
  if (token_listener_) token_listener_();
}

bool TwitchLinking::revoke(const std::string& account_key) {
  rt::MapStore& maps = s_.accounts.runtime.maps();
  const rt::Handle accounts = s_.accounts.twitch_connection;
  if (!maps.exists(accounts) || !maps.is_map(accounts, account_key)) return false;
  const rt::Handle account = maps.find(accounts, account_key).handle();
  std::string oauth = s_.settings.oauth_base;
  while (!oauth.empty() && oauth.back() == '/') oauth.pop_back();
  // In the body, not the address: addresses end up in logs on the way.
  const std::int64_t id = s_.http.request_within(
      net::HttpLimits{net::kMaxTokenReply, net::kServiceTimeoutMs, true}, "POST", oauth + "/oauth2/revoke", {{"Content-Type", "application/x-www-form-urlencoded"}},
      "client_id=" + core::percent_encode(s_.twitch_client_id) +
          "&token=" + core::percent_encode(maps.find(account, keys::token).to_text()));
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "Revoking");
  maps.set(demand, "user_id", account_key);
  maps.set_map(s_.http_demands, static_cast<double>(id), demand);
  return true;
}

rt::Handle TwitchLinking::take_profile(double link) {
  for (auto it = early_profiles_.begin(); it != early_profiles_.end(); ++it) {
    if (!same_number(it->first, link)) continue;
    const rt::Handle profile = it->second;
    early_profiles_.erase(it);
    return profile;
  }
  return rt::kNoHandle;
}

void TwitchLinking::apply_profile(rt::Handle account, rt::Handle entry) {
  rt::MapStore& maps = s_.accounts.runtime.maps();
  const std::string login = helix_name(text_of(maps, entry, "login"), kTwitchLoginChars);
  s_.accounts.alerts.scr_alert(core::src_lan_message(s_.accounts.core, "Twitch", "tokenObtained", login));
  maps.set(account, keys::login, login);
  maps.set(account, keys::display_name, helix_name(text_of(maps, entry, "display_name"), kTwitchDisplayNameChars));
  maps.set(account, keys::profile_image_url, text_of(maps, entry, "profile_image_url"));
  std::string type = helix_name(text_of(maps, entry, "broadcaster_type"), kTwitchBroadcasterTypeChars);
  if (type.empty()) type = "Normal";
  type[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
  maps.set(account, keys::broadcaster_type, type);
}

void TwitchLinking::token_info(const net::HttpReply& reply) {
  if (!reply.final) return;
  rt::Runtime& runtime = s_.accounts.runtime;
  rt::MapStore& maps = runtime.maps();
  core::CoreState& core = s_.accounts.core;
  const std::string token = text_of(maps, reply.demand, "token");
  // Whatever this answer says, the lookup kept aside for its link has
  // served its turn.
  const rt::Handle profile = take_profile(maps.find(reply.demand, "link").real());
  const auto finish = [&](rt::Handle decoded) {
    if (decoded != rt::kNoHandle) maps.destroy(decoded);
    if (profile != rt::kNoHandle) maps.destroy(profile);
  };

  if (!same_number(maps.find(reply.reply, rt::http_key::kHttpStatus).real(), 200)) {
    s_.accounts.alerts.scr_alert(core::src_lan_message(core, "Twitch", "tokenFailedError", status_text(maps, reply.reply)));
    return finish(rt::kNoHandle);
  }
  const rt::Handle decoded =
      rt::json::decode(runtime, maps.find(reply.reply, rt::http_key::kResult).to_text(), net::kMaxReplyValues);
  if (decoded == rt::kNoHandle || maps.size(decoded) == 1) {
    runtime.dialogs().show_message_async(core::src_lan_message(core, "generalAlerts", "noTLS"),
                                         rt::Side::Program);
    return finish(decoded);
  }
  const std::string user_id = text_of(maps, decoded, "user_id");
  // A token issued to another application is not ours to store.
  if (text_of(maps, decoded, "client_id") != s_.twitch_client_id || user_id.empty()) {
    runtime.dialogs().show_message_async(core::src_lan_message(core, "Twitch", "tokenFailed"),
                                         rt::Side::Program);
    return finish(decoded);
  }
  const std::string login = helix_name(text_of(maps, decoded, "login"), kTwitchLoginChars);
  s_.accounts.alerts.scr_alert(core::src_lan_message(core, "Twitch", "tokenObtained", login));

  rt::Handle account = rt::kNoHandle;
  if (maps.is_map(s_.accounts.twitch_connection, user_id)) {
    account = maps.find(s_.accounts.twitch_connection, user_id).handle();
  } else {
    account = add_twitch_account(s_.accounts, user_id);
    maps.set(account, keys::display_name, login);
  }
  const double expires_in = maps.find(decoded, "expires_in").real();
  maps.set(account, keys::expire,
           core.date_time.now() + (expires_in - kExpiryMarginSeconds) / kSecondsPerDay);
  maps.set(account, keys::login, login);
  const rt::Handle scopes = maps.is_list(decoded, "scopes") ? maps.take(decoded, "scopes") : runtime.lists().create();
  maps.set_list(account, keys::scopes, scopes);
  maps.set(account, keys::client_id, s_.twitch_client_id);
  maps.set(account, keys::token, token);
  // The lookup that came first belongs to this account only if it named
  // the same user.
  if (profile != rt::kNoHandle && text_of(maps, profile, "id") == user_id) apply_profile(account, profile);
  scr_save_twitch(s_.accounts);
  finish(decoded);
}

void TwitchLinking::bearer_info(const net::HttpReply& reply) {
  if (!reply.final) return;
  rt::Runtime& runtime = s_.accounts.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  core::CoreState& core = s_.accounts.core;
  if (!same_number(maps.find(reply.reply, rt::http_key::kHttpStatus).real(), 200)) {
    s_.accounts.alerts.scr_alert(core::src_lan_message(core, "Twitch", "tokenFailedError", status_text(maps, reply.reply)));
    return;
  }
  const rt::Handle decoded =
      rt::json::decode(runtime, maps.find(reply.reply, rt::http_key::kResult).to_text(), net::kMaxReplyValues);
  if (decoded == rt::kNoHandle || !maps.is_list(decoded, "data")) {
    runtime.dialogs().show_message_async(core::src_lan_message(core, "generalAlerts", "noTLS"),
                                         rt::Side::Program);
    if (decoded != rt::kNoHandle) maps.destroy(decoded);
    return;
  }
  const rt::Handle data = maps.find(decoded, "data").handle();
  if (lists.size(data) == 0) return maps.destroy(decoded);
  if (!lists.is_map(data, 0) || text_of(maps, lists.get(data, 0).handle(), "id").empty()) {
    core.dev_log.log("Wrong bearer http response");
    return maps.destroy(decoded);
  }
  const rt::Handle entry = lists.get(data, 0).handle();
  const std::string token = text_of(maps, reply.demand, "token");
  const std::string id = text_of(maps, entry, "id");
  const rt::Handle accounts = s_.accounts.twitch_connection;
  rt::Handle account = rt::kNoHandle;
  if (maps.is_map(accounts, id)) account = maps.find(accounts, id).handle();
  // Validated already: the account holds this very token.
  if (account != rt::kNoHandle && maps.find(account, keys::token).to_text() == token && !token.empty()) {
    apply_profile(account, entry);
    scr_save_twitch(s_.accounts);
    return maps.destroy(decoded);
  }
  // Not validated yet: nothing is stored until it is.
  if (early_profiles_.size() >= kMaxEarlyProfiles) {
    maps.destroy(early_profiles_.front().second);
    early_profiles_.pop_front();
  }
  early_profiles_.emplace_back(maps.find(reply.demand, "link").real(), maps.deep_copy(entry));
  maps.destroy(decoded);
}

void TwitchLinking::revoking(const net::HttpReply& reply) {
  if (!reply.final) return;
  rt::MapStore& maps = s_.accounts.runtime.maps();
  core::CoreState& core = s_.accounts.core;
  const std::string key = text_of(maps, reply.demand, "user_id");
  const rt::Handle accounts = s_.accounts.twitch_connection;
  const bool linked = maps.exists(accounts) && maps.is_map(accounts, key);
  const std::string login = linked ? text_of(maps, maps.find(accounts, key).handle(), keys::login) : key;
  // An empty 200, Twitch's answer, reads like no answer at all by its
  // status; only a real answer has its headers.
  const bool answered = maps.is_map(reply.reply, rt::http_key::kResponseHeaders);
  const bool confirmed = answered && same_number(maps.find(reply.reply, rt::http_key::kHttpStatus).real(), 200);
  // Removed whatever Twitch said: a token that died already can never be
  // revoked, and its account must still go.
  if (linked) maps.remove(accounts, key);
  scr_save_twitch(s_.accounts);
  if (confirmed) {
    s_.accounts.alerts.scr_alert(core::src_lan_message(core, "TwitchConnections", "tokenRevoked"));
  } else {
    core.dev_log.log("Twitch revoke not confirmed", key,
                     answered ? "HTTP " + status_text(maps, reply.reply) : std::string("no answer"));
    s_.accounts.alerts.scr_alert(core::src_lan_message(core, "TwitchConnections", "tokenRemovedNotRevoked", login));
  }
}

}  // namespace integrations::twitch
