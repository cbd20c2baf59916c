#include "integrations/youtube/youtube_services.h"

#include "model/connections/youtube_account_keys.h"
#include "net/http/http_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace keys = model::youtube_account_keys;

rt::Handle find_youtube_account(const YouTubeServices& s, const rt::Value& account_key) {
  rt::MapStore& maps = s.runtime.maps();
  if (!account_key.is_string() || !maps.exists(s.youtube_connection)) return rt::kNoHandle;
  if (!maps.is_map(s.youtube_connection, account_key.string())) return rt::kNoHandle;
  const rt::Handle account = maps.find(s.youtube_connection, account_key.string()).handle();
  return maps.exists(account) ? account : rt::kNoHandle;
}

double since_2020(const YouTubeServices& s) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.global_variable)) return 0;
  const rt::Value value = maps.find(s.global_variable, "since_2020");
  return value.is_number() ? value.real() : 0;
}

void count_youtube_quota(const YouTubeServices& s, rt::Handle account, double units) {
  rt::MapStore& maps = s.runtime.maps();
  s.total_youtube_quota_used += units;
  const rt::Value quota = maps.find(account, keys::quota);
  maps.set(account, keys::quota, (quota.is_number() ? quota.real() : 0) + units);
}

std::string youtube_bearer(const YouTubeServices& s, rt::Handle account) {
  const rt::Value token = s.runtime.maps().find(account, keys::access_token);
  return "Bearer " + (token.is_string() ? token.string() : std::string());
}

std::pair<std::int64_t, rt::Handle> start_youtube_request(const YouTubeServices& s, const YouTubeRequest& request) {
  rt::MapStore& maps = s.runtime.maps();
  // The address may hold the API key and the headers hold the bearer token.
  const net::HttpLimits limits{net::kMaxYoutubeReply, net::kServiceTimeoutMs, true};
  const std::int64_t id = s.http.request_within(limits, request.method, s.settings.data_api_base + request.path_and_query,
                                                request.headers, request.body);
  // The demand keeps what its reply needs; the bearer token stays out of it.
  const rt::Handle demand = maps.create();
  for (const auto& [name, value] : request.headers)
    if (name != "Authorization") maps.set(demand, name, value);
  maps.set(demand, "type", request.type);
  if (!request.account_key.is_undefined()) maps.set(demand, "id", request.account_key);
  if (maps.exists(s.http_demands)) maps.set_map(s.http_demands, static_cast<double>(id), demand);
  return {id, demand};
}

}  // namespace integrations::youtube
