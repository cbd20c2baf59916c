// The live polling loop of the linked YouTube accounts: `youtubeapi_main_loop`,
// run by the scheduler as timer action 12, one chain of steps per account,
// each step scheduling the next 1030 ms later and making at most one
// request (a token refresh, the broadcast look-up, or the first due of the
// chat, new-subscribers and statistics polls).
//
// One chain per account: every chain carries the generation it was started
// with (the action's second argument); starting a chain (a channel reply, a
// token reply) raises the account's generation, so a step of an older chain
// ends it. Relinking, a reconnect or a late reply never leaves two chains
// polling one account.
//
// The replies of the polls reach their handlers through `route`, which
// first drops a reply for an account removed meanwhile and waits out an
// exhausted daily quota (the user is told once); polls that get no reply at
// all are told once per outage; any other failed reply leaves the loop's
// timing as it is.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "integrations/youtube/youtube_services.h"
#include "net/http/http_router.h"
#include "runtime/value.h"

namespace integrations::youtube {

// The demand types of the Data API replies of the loop and the router.
inline constexpr std::string_view kYouTubeDataReplyTypes[] = {
    "youtube broadcast list", "youtube get chat",    "youtube new subs",      "youtube live stats",
    "youtube channel info",   "youtube category",    "youtube send message",  "youtube ban",
    "youtube sub status",     "youtube change status",
};

// The record key of the moment (since_2020 scale) until which the account
// waits for its daily quota to reset; kept in the file so a restart waits too.
inline constexpr const char* kQuotaResumeKey = "quota_resume";

// Seconds from the Unix second `unix_now` to the next midnight in US Pacific
// time, when YouTube's daily quota resets.
double seconds_to_quota_reset(std::int64_t unix_now);

class YouTubePolling {
 public:
  static constexpr double kStepMs = 1030;
  static constexpr double kStartDelayMs = 2000;
  static constexpr double kRetryDelayMs = 60000;

  explicit YouTubePolling(YouTubeServices services) : s_(services) {}

  // `youtubeapi_main_loop`: one step of the chain `generation` of the
  // account under `account_key`. A step of a stale chain, or of an account
  // no longer linked, ends its chain.
  void youtubeapi_main_loop(const rt::Value& account_key, const rt::Value& generation);

  // Starts the account's chain anew: its first step `delay_ms` from now; any
  // chain that still runs ends at its next step.
  void start_chain(const std::string& account_key, double delay_ms);

  // Sets the router's handler of a Data API reply type (kYouTubeDataReplyTypes):
  // the rules above first, then `handler` for each final reply they let
  // through. Every YouTube Data API reply type is routed through here.
  void route(net::HttpReplyRouter& router, std::string_view type, net::HttpReplyHandler handler);
  // Routes each type of kYouTubeDataReplyTypes with the rules alone, until
  // its handler is routed.
  void route_replies(net::HttpReplyRouter& router);

  const YouTubeServices& services() const { return s_; }

 private:
  // True when the rules took the reply over (the handler is not called).
  bool apply_reply_rules(const net::HttpReply& reply);
  void poll(rt::Handle account, const std::string& key);
  void broadcast_look_up(rt::Handle account, const std::string& key, double now);
  bool poll_if_due(rt::Handle account, const std::string& key, const char* entry, double now);

  YouTubeServices s_;
  // Account key -> the generation of its live chain.
  std::map<std::string, double> generations_;
  double last_generation_ = 0;
  // A poll got no reply and the user was told; a poll answered ends it.
  bool outage_told_ = false;
};

}  // namespace integrations::youtube
