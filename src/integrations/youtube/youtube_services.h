// What every part of the YouTube integration reads and writes: where the
// Data API and the token service are (settings), and the program state the
// accounts, the token exchange, the polling and the command requests share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
class TimerQueue;
}  // namespace core
namespace net {
class HttpRequests;
}

namespace integrations::youtube {

inline constexpr const char* kDataApiDefaultBase = "https://www.googleapis.com/youtube/v3/";
inline constexpr const char* kTokenServiceDefaultApiKey = "Rk7PqW2mZt9LbVx4NcJ8hYs3GfD6uE1aTo5iKw0Q";
// The signature agreed with the token service in use: the HMAC key, the run
// of characters cut from the refresh token (from 1) and four character
// swaps (from, to) applied in order.
inline constexpr const char* kSigningDefaultKey = "Hq7Vd2Lx9Tm4Pb8Wz1Nc6Rf3Ks0Jg5Ye2Ua7Io4S";
inline constexpr int kSigningDefaultCutAt = 9;
inline constexpr int kSigningDefaultCutLength = 4;
inline constexpr const char* kSigningDefaultSwaps = "-x_-.~x_";

// settings.ini; tests point the addresses at a fake.
struct YouTubeSettings {
  // Ends in "/youtube/v3/"; the paths of the requests follow it.
  std::string data_api_base = kDataApiDefaultBase;
  // Scheme and host of the token service; empty: no token is ever asked
  // for, so no refresh token leaves the program.
  std::string token_service_base;
  std::string token_service_api_key = kTokenServiceDefaultApiKey;
  std::string signing_key = kSigningDefaultKey;
  int signing_cut_at = kSigningDefaultCutAt;
  int signing_cut_length = kSigningDefaultCutLength;
  std::string signing_swaps = kSigningDefaultSwaps;
};

struct YouTubeServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  net::HttpRequests& http;
  // Read at each use: start-up makes them after these services.
  const rt::Handle& http_demands;
  rt::Handle& youtube_connection;  // account key -> youtube_account
  double& total_youtube_quota_used;
  const rt::Handle& global_variable;  // its "since_2020"
  const YouTubeSettings& settings;
};

// The record under the account key, or kNoHandle when none is linked.
rt::Handle find_youtube_account(const YouTubeServices& s, const rt::Value& account_key);
// `since_2020` of the current frame.
double since_2020(const YouTubeServices& s);
// Adds a request's quota cost to the account and to the program's total.
void count_youtube_quota(const YouTubeServices& s, rt::Handle account, double units);

// One Data API request: method, the path and query after the base (query
// values already percent-encoded), its headers, body and demand type. The
// header map becomes its `http_demand` with "type" and, when given, "id";
// returns the request id and the demand.
struct YouTubeRequest {
  std::string method = "GET";
  std::string path_and_query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string type;
  rt::Value account_key;  // undefined: the demand has no "id"
};
std::pair<std::int64_t, rt::Handle> start_youtube_request(const YouTubeServices& s, const YouTubeRequest& request);

// "Bearer " and the account's access token.
std::string youtube_bearer(const YouTubeServices& s, rt::Handle account);

}  // namespace integrations::youtube
