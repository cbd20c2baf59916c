/*
 * Turns a HelixRequest into an HTTP request made with a linked account's token, and books a demand
 * map under the request's id so that the reply can be matched to its type and account. The account
 * is looked up first, then its scopes, and only then is the address built and the call sent; if
 * either check fails, nothing goes out. Replies come back through handlers wrapped by route, which
 * applies the 401 rule before the real handler runs. Accounts and demands live in runtime maps
 * reached through the services, not in the Helix object.
 */
#include "integrations/twitch/helix.h"
#include "core/texts/texts.h"

#include <cmath>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "core/utils/percent_encoding.h"
#include "model/connections/twitch_account_keys.h"
#include "net/http/http_requests.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/ini.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace keys = model::twitch_account_keys;

// Text passes unchanged and a number goes through the runtime's own formatting. Any other kind
// gives "", which send treats as no account.
std::string account_key_text(const rt::Value& account_key) {
  if (account_key.is_string()) return account_key.string();
  if (account_key.is_number()) return rt::number_to_text(account_key.real());
  return {};
}

bool check_email_scope(rt::Runtime& runtime) {
  // The flag of "user:read:email" in the Twitch window's list of scopes.
  constexpr std::size_t kEmailScopeFlag = 19;
  rt::IniStore& ini = runtime.ini();
  const rt::Handle file = ini.open("settings.ini");
  if (file == rt::kNoHandle) return false;
  const std::string flags = ini.read_string(file, "settings", "scopes", "0");
  ini.close(file);
  // The length is tested first, because a missing setting reads as "0" and has no flag at index
  // 19. Any digit from 1 to 9 counts as set.
  return flags.size() > kEmailScopeFlag && flags[kEmailScopeFlag] >= '1' && flags[kEmailScopeFlag] <= '9';
}

// With "a+b" asked and only "a" granted, the loop adds "b " to the message and returns 1. An empty
// text still yields one empty piece to look for, so send calls this only when a scope is named.
int Helix::check_twitch_scopes(const rt::Value& account_key, std::string_view scopes) {
  rt::MapStore& maps = s_.runtime.maps();
  rt::ListStore& lists = s_.runtime.lists();
  const std::string key = account_key_text(account_key);
  rt::Handle account = rt::kNoHandle;
  if (maps.exists(s_.twitch_connection) && maps.is_map(s_.twitch_connection, key))
    account = maps.find(s_.twitch_connection, key).handle();
  rt::Handle granted = rt::kNoHandle;
  // Stays kNoHandle for an unlinked account or one without a scope list; the size below is then 0
  // and each piece counts as missing.
  if (account != rt::kNoHandle && maps.is_list(account, keys::scopes)) granted = maps.find(account, keys::scopes).handle();

  int count = 0;
  std::string missing;
  std::size_t from = 0;
  while (true) {
    const std::size_t plus = scopes.find('+', from);
    const std::string_view piece = scopes.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from);
    bool held = false;
    const std::size_t size = granted != rt::kNoHandle ? lists.size(granted) : 0;
    for (std::size_t i = 0; i < size && !held; ++i) {
      const rt::Value scope = lists.get(granted, static_cast<std::ptrdiff_t>(i));
      held = scope.is_string() && scope.string() == piece;
    }
    if (!held) {
      missing.append(piece);
      missing += ' ';
      ++count;
    }
    if (plus == std::string_view::npos) break;
    from = plus + 1;
  }
  if (count > 0) {
    const std::string login = account != rt::kNoHandle ? maps.find(account, keys::login).to_text() : key;
    s_.alerts.scr_alert("Account [" + login + "] is missing scopes [" + missing + "] to use this feature.");
  }
  return count;
}

std::string query_value(std::string_view value) {
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  std::string encoded;
  encoded.reserve(value.size());
  std::size_t from = 0;
  for (std::size_t at = value.find('%'); at != std::string_view::npos; at = value.find('%', at + 1)) {
    // A "%" too near the end, or without two hex digits after it, stays in the pending text and is
    // encoded with it: "100%" becomes "100%25".
    if (at + 2 >= value.size() || !hex(value[at + 1]) || !hex(value[at + 2])) continue;
    encoded += core::percent_encode(value.substr(from, at - from));
    encoded.append(value.substr(at, 3));
    from = at + 3;
    // Moves to the escape's last digit, so the search resumes right after it. "a b%20c" comes out
    // as "a%20b%20c".
    at += 2;
  }
  return encoded + core::percent_encode(value.substr(from));
}

std::string Helix::url(const HelixRequest& request) const {
  std::string address = s_.settings.helix_base;
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += "/helix" + request.path;
  char separator = '?';
  for (const auto& [name, value] : request.query) {
    address += separator;
    address += name + "=" + query_value(value);
    separator = '&';
  }
  return address;
}

rt::Handle Helix::send(const rt::Value& account_key, const HelixRequest& request) {
  rt::MapStore& maps = s_.runtime.maps();
  const std::string key = account_key_text(account_key);
  if (key.empty() || !maps.exists(s_.twitch_connection) || !maps.is_map(s_.twitch_connection, key)) {
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "noTwitchAccountOfId", key));
    return rt::kNoHandle;
  }
  // The check has already alerted the user, so the call ends here without a second message.
  if (!request.scope.empty() && check_twitch_scopes(rt::Value(key), request.scope) != 0) return rt::kNoHandle;

  const rt::Handle account = maps.find(s_.twitch_connection, key).handle();
  net::HttpHeaders headers = {{"Authorization", "Bearer " + maps.find(account, keys::token).to_text()},
                              {"client-id", s_.twitch_client_id},
                              {"Content-Type", "application/json"}};
  const std::int64_t id = s_.http.request_within(net::HttpLimits{net::kMaxHelixReply, net::kServiceTimeoutMs, true},
                                                 request.method, url(request), std::move(headers),
                                                 request.body.value_or(""));
  // The demand is booked under the id that request_within returned, so it can only be made after
  // the request.
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", request.reply_type);
  maps.set(demand, "user_id", key);
  maps.set_map(s_.http_demands, static_cast<double>(id), demand);
  return demand;
}

bool Helix::unauthorized(const net::HttpReply& reply) {
  rt::MapStore& maps = s_.runtime.maps();
  // Partial replies are passed over, and both maps must still exist because they are read below.
  if (!reply.final || !maps.exists(reply.reply) || !maps.exists(reply.demand)) return false;
  if (std::fabs(maps.find(reply.reply, rt::http_key::kHttpStatus).real() - 401) > 0.00001) return false;
  const std::string key = account_key_text(maps.find(reply.demand, "user_id"));
  // The insert fails for an account already named, so a repeated 401 still returns true but is not
  // logged again.
  if (!refused_logged_.insert(key).second) return true;
  const bool linked = !key.empty() && maps.exists(s_.twitch_connection) && maps.is_map(s_.twitch_connection, key);
  const std::string login = linked ? maps.find(maps.find(s_.twitch_connection, key).handle(), keys::login).to_text() : "";
  s_.core.dev_log.log("Twitch refused a call of account", key, login,
                      "with 401: an expired token, a missing scope or another broadcaster's token");
  return true;
}

void Helix::route(net::HttpReplyRouter& router, std::string_view type, net::HttpReplyHandler handler) {
  // The lambda holds this, so the Helix object must outlive the router's use of it. The result of
  // unauthorized is dropped: the handler also runs on a 401 and has to expect an error reply.
  router.set_handler(type, [this, handler = std::move(handler)](const net::HttpReply& reply) {
    unauthorized(reply);
    if (handler) handler(reply);
  });
}

void Helix::route_replies(net::HttpReplyRouter& router) {
  for (const std::string_view type : kHelixReplyTypes) route(router, type, nullptr);
}

}  // namespace integrations::twitch
