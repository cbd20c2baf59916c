#include "integrations/youtube/youtube_tokens.h"

#include <cmath>

#include "core/core_state.h"
#include "core/hashing/hmac_sha256.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "integrations/youtube/youtube_polling.h"
#include "model/connections/youtube_account_keys.h"
#include "net/http/http_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

constexpr const char* kTokenPath = "/main/accesstoken";
// The refresh token and the API key go in the headers.
constexpr net::HttpLimits kTokenServiceLimits{net::kMaxTokenReply, net::kServiceTimeoutMs, true};

std::string token_service_url(const YouTubeSettings& settings) {
  std::string url = settings.token_service_base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + kTokenPath;
}

std::string digits(double value) { return rt::number_to_text(std::floor(value)); }

// The reply as a map when it is a JSON object holding "access_token" as a
// text; kNoHandle otherwise. The caller frees the map.
rt::Handle token_reply(rt::Runtime& runtime, const rt::Value& body) {
  if (!body.is_string()) return rt::kNoHandle;
  const std::string& text = body.string();
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || text[first] != '{') return rt::kNoHandle;
  const rt::Handle map = rt::json::decode(runtime, text, net::kMaxReplyValues);
  if (map == rt::kNoHandle) return rt::kNoHandle;
  if (!runtime.maps().find(map, "access_token").is_string()) {
    runtime.maps().destroy(map);
    return rt::kNoHandle;
  }
  return map;
}

double lifetime_of(rt::MapStore& maps, rt::Handle reply) {
  const rt::Value lifetime = maps.find(reply, "expires_in");
  if (lifetime.is_number()) return lifetime.real();
  if (lifetime.is_string()) return std::atof(lifetime.string().c_str());
  return 0;
}

void toast(const YouTubeServices& s, std::string_view key) {
  s.alerts.scr_alert(core::src_lan_message(s.core, "Youtube", key));
}

void first_token(const YouTubeServices& s, const net::HttpReply& reply) {
  if (!reply.final) return;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Value account_key = maps.find(reply.demand, "id");
  // A stored account forgotten while its exchange was under way stays gone.
  if (!account_key.is_undefined() && find_youtube_account(s, account_key) == rt::kNoHandle) return;
  if (std::fabs(maps.find(reply.reply, rt::http_key::kHttpStatus).real() - 200) > 0.00001) {
    toast(s, "refreshTokenError");
    return;
  }
  const rt::Handle body = token_reply(s.runtime, maps.find(reply.reply, rt::http_key::kResult));
  if (body == rt::kNoHandle) {
    toast(s, "tokenError");
    return;
  }
  const std::string access_token = maps.find(body, "access_token").string();
  YouTubeRequest request;
  request.path_and_query = "channels?part=snippet%2Cstatistics&mine=true";
  request.headers = {{"Authorization", "Bearer " + access_token}};
  request.type = "youtube channel info";
  request.account_key = account_key;
  const rt::Handle demand = start_youtube_request(s, request).second;
  maps.set(demand, "refresh_token", maps.find(reply.demand, "refresh_token"));
  maps.set(demand, "access_token", access_token);
  maps.set(demand, "expires_in", maps.find(body, "expires_in"));
  maps.destroy(body);
}

void token_followup(YouTubePolling& polling, const net::HttpReply& reply) {
  if (!reply.final) return;
  const YouTubeServices& s = polling.services();
  rt::MapStore& maps = s.runtime.maps();
  const rt::Value account_key = maps.find(reply.demand, "id");
  const rt::Handle account = find_youtube_account(s, account_key);
  // Removed meanwhile: its chain has ended, and nothing brings it back.
  if (account == rt::kNoHandle) return;
  const std::string key = account_key.string();
  if (std::fabs(maps.find(reply.reply, rt::http_key::kHttpStatus).real() - 200) > 0.00001) {
    polling.start_chain(key, YouTubePolling::kRetryDelayMs);
    s.alerts.scr_alert(core::src_lan_message(s.core, "Youtube", "tokenFailed", maps.find(account, keys::display_name)));
    return;
  }
  const rt::Handle body = token_reply(s.runtime, maps.find(reply.reply, rt::http_key::kResult));
  if (body == rt::kNoHandle) {
    polling.start_chain(key, YouTubePolling::kRetryDelayMs);
    toast(s, "tokenError");
    return;
  }
  maps.set(account, keys::access_token, maps.find(body, "access_token"));
  maps.set(account, keys::expires_in, since_2020(s) + lifetime_of(maps, body) - 300);
  maps.destroy(body);
  polling.start_chain(key, YouTubePolling::kStartDelayMs);
}

}  // namespace

std::optional<std::string> youtube_encrypt(const YouTubeSettings& settings, rt::BufferStore& buffers,
                                           const rt::Value& refresh_token) {
  if (refresh_token.is_undefined()) return std::nullopt;
  std::string text = refresh_token.to_text();
  if (settings.signing_cut_at >= 1 && static_cast<std::size_t>(settings.signing_cut_at) <= text.size() &&
      settings.signing_cut_length > 0)
    text.erase(static_cast<std::size_t>(settings.signing_cut_at - 1), static_cast<std::size_t>(settings.signing_cut_length));
  const std::string& swaps = settings.signing_swaps;
  for (std::size_t i = 0; i + 1 < swaps.size(); i += 2)
    for (char& c : text)
      if (c == swaps[i]) c = swaps[i + 1];
  return core::hmac_sha256(buffers, settings.signing_key, text);
}

std::int64_t start_first_token_exchange(const YouTubeServices& s, const std::string& refresh_token,
                                        const rt::Value& account_key) {
  if (s.settings.token_service_base.empty() || refresh_token.empty()) return -1;
  rt::MapStore& maps = s.runtime.maps();
  const std::string signature = youtube_encrypt(s.settings, s.runtime.buffers(), rt::Value(refresh_token)).value_or("");
  const std::int64_t id = s.http.request_within(
      kTokenServiceLimits, "GET", token_service_url(s.settings),
      {{"Authorization", refresh_token}, {"Token", signature}, {"X-API-Key", s.settings.token_service_api_key}}, "");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "youtube first token");
  maps.set(demand, "refresh_token", refresh_token);
  if (!account_key.is_undefined()) maps.set(demand, "id", account_key);
  if (maps.exists(s.http_demands)) maps.set_map(s.http_demands, static_cast<double>(id), demand);
  return id;
}

void sign_in_stored_youtube_accounts(const YouTubeServices& s) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.youtube_connection) || maps.size(s.youtube_connection) == 0) return;
  if (s.settings.token_service_base.empty()) {
    s.core.dev_log.log("YouTube accounts not signed in: token_service_address is not set");
    toast(s, "noTokenService");
    return;
  }
  for (const rt::MapStore::Item item : maps.items(s.youtube_connection)) {
    const rt::Value refresh = maps.find(item.value.handle(), keys::refresh_token);
    start_first_token_exchange(s, refresh.is_string() ? refresh.string() : std::string(), item.key);
  }
}

std::int64_t start_token_refresh(const YouTubeServices& s, const std::string& account_key) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle account = find_youtube_account(s, rt::Value(account_key));
  if (account == rt::kNoHandle || s.settings.token_service_base.empty()) return -1;
  const rt::Value refresh = maps.find(account, keys::refresh_token);
  if (!refresh.is_string() || refresh.string().empty()) return -1;
  const rt::Value quota = maps.find(account, keys::quota);
  const std::string session = digits(static_cast<double>(s.timers.current_time()) / 1000.0);
  const std::string signature = youtube_encrypt(s.settings, s.runtime.buffers(), refresh).value_or("");
  net::HttpHeaders headers = {{"Authorization", refresh.string()},
                              {"Token", signature},
                              {"X-API-Key", s.settings.token_service_api_key},
                              {"Session", session},
                              {"UsedSinceLast", digits(quota.is_number() ? quota.real() : 0)},
                              {"UsedTotal", digits(s.total_youtube_quota_used)},
                              {"AccountId", account_key}};
  // Reported once, whatever becomes of the request.
  maps.set(account, keys::quota, 0);
  const std::int64_t id = s.http.request_within(kTokenServiceLimits, "GET", token_service_url(s.settings),
                                                std::move(headers), "");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "youtube token followup");
  maps.set(demand, "id", account_key);
  if (maps.exists(s.http_demands)) maps.set_map(s.http_demands, static_cast<double>(id), demand);
  return id;
}

void route_token_replies(net::HttpReplyRouter& router, YouTubePolling& polling) {
  router.set_handler("youtube first token",
                     [&polling](const net::HttpReply& reply) { first_token(polling.services(), reply); });
  router.set_handler("youtube token followup",
                     [&polling](const net::HttpReply& reply) { token_followup(polling, reply); });
}

}  // namespace integrations::youtube
