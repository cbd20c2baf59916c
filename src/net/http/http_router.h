// The one place every HTTP reply is answered. A requester registers its
// `http_demand` (a map with at least "type") in `http_demands` under the
// request id; each reply and download progress report then comes here.
// The router applies the rules common to all requests, logs the traffic
// when asked to, and hands the reply to the handler of the demand's type.
//
// A request that got no reply at all is told to the user and disposed of
// without its handler, except for the types whose handler must try again or
// reset what waits for the reply (a revocation, the YouTube token requests,
// update downloads): those hear of it with status -1 and status code 200.
//
// Every type has its row in the table; a row whose handler has not been set
// yet (a service whose replies are not handled yet) runs nothing, and the
// reply is still logged and its demand disposed of.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace net {

// One reply as a handler sees it; `reply` is the runtime's event map and
// `demand` is still registered under its id.
struct HttpReply {
  rt::Handle reply = rt::kNoHandle;
  rt::Handle demand = rt::kNoHandle;
  // Not a progress report.
  bool final = true;
};

using HttpReplyHandler = std::function<void(const HttpReply&)>;

// The demand types, in the table's order.
inline constexpr std::array<std::string_view, 40> kHttpDemandTypes = {
    "Create Reward Command", "get prediction id",      "get poll id",
    "get prediction outcome", "youtube ban",           "youtube sub status",
    "youtube send message",  "youtube change status",  "youtube get chat",
    "youtube live stats",    "youtube new subs",       "youtube broadcast list",
    "youtube category",      "youtube channel info",   "youtube token followup",
    "youtube first token",   "get game id for status", "Create Clip",
    "End Poll",              "End Prediction",         "Marker Check",
    "Update Redemption",     "Change Status",          "Get User Info",
    "Get Sub Count",         "patch note",             "Updating",
    "Get Stable Version",    "Get Version",            "http request command",
    "Twitch Follower",       "Token Info",             "Bearer Info",
    "Revoking",              "Channel Point List",     "MY Channel Point List",
    "Edit Channel Points",   "Create Channel Points",  "Delete Channel Points",
    "Profile Picture",
};

// What the router reads and writes besides the reply, each owned elsewhere
// and read at each reply.
struct HttpRouterServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  core::CoreState& core;
  // `http_demands`.
  const rt::Handle& http_demands;
  // The `record_http` setting: log every final reply to record_http.txt.
  const bool& record_http;
  // `global_variable`, whose "since_2020" stamps the log.
  const rt::Handle& global_variable;
  // `error_type`: 1 while a handler runs, -1 after it.
  double& error_type;
};

class HttpReplyRouter {
 public:
  explicit HttpReplyRouter(HttpRouterServices services) : services_(services) {}

  // Sets the handler of a type of the table; another type is a programming
  // error and aborts.
  void set_handler(std::string_view type, HttpReplyHandler handler);

  // The program's asynchronous HTTP event: one reply or progress report.
  void route(rt::Handle reply);
  // The reply map being handled now (while `error_type` is 1), for the
  // crash report; kNoHandle between replies.
  rt::Handle current_reply() const { return current_reply_; }

 private:
  void log(rt::Handle reply, const rt::Value& type);

  HttpRouterServices services_;
  rt::Handle current_reply_ = rt::kNoHandle;
  std::array<HttpReplyHandler, kHttpDemandTypes.size()> handlers_;
};

// The body as the traffic log shows it: in the token service's replies the
// value of "access_token" is three asterisks.
std::string hide_access_token(std::string_view body);

}  // namespace net
