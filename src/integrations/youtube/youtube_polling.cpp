/*
 * Each linked account is polled by a chain of timer steps, each making at most one request.
 * `start_chain` queues a step with a fresh generation; `youtubeapi_main_loop` checks it, renews an
 * expired token, queues the next step and then lets `poll` pick the request. Replies return
 * through the wrapper made by `route`, where `apply_reply_rules` may take them before the handler.
 * The two halves meet in the account map: the reply rules write `expires_in` and
 * `kQuotaResumeKey`, and the next step reads them. Due times there are in seconds, timer delays in
 * milliseconds.
 */
#include "integrations/youtube/youtube_polling.h"

#include <chrono>
#include <cmath>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "core/utils/percent_encoding.h"
#include "integrations/youtube/youtube_tokens.h"
#include "model/connections/youtube_account_keys.h"
#include "net/http/http_requests.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the counted year, so the month formula needs no leap-year case.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years: -1 gives era -1, not
  // 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the counted year is 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t year_of_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take the leap days out before dividing. On the last day of an era, (146096 -
  // 100 + 4 - 1) / 365 gives 399; the plain division would give 400, a year outside the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// The day of the month of the n-th Sunday (n from 1) of a month.
unsigned nth_sunday(std::int64_t year, unsigned month, unsigned n) {
  const std::int64_t first = days_from_civil(year, month, 1);
  // 1970-01-01 was a Thursday: weekday 0 = Sunday.
  const std::int64_t weekday = ((first % 7) + 7 + 4) % 7;
  // The outer `% 7` keeps a month that starts on a Sunday at day 1 instead of 8. March 2024 starts
  // on a Friday (5), so its second Sunday is 1 + 2 + 7 = 10.
  return static_cast<unsigned>(1 + (7 - weekday) % 7 + 7 * (n - 1));
}

// A due time that is not a number counts as not due, so an entry is not polled until some number
// has been stored for it.
bool is_due(const rt::Value& due, double now) { return due.is_number() && due.real() <= now; }

bool same(double a, double b) { return std::fabs(a - b) <= 0.00001; }

std::string text_of(const rt::Value& value) { return value.is_string() ? value.string() : std::string(); }

// The reason of the first error of a YouTube error body, or empty.
std::string error_reason(rt::Runtime& runtime, const rt::Value& body) {
  // Only text whose first non-blank character is `{` is decoded; an HTML error page or an empty
  // body gives an empty reason.
  if (!body.is_string()) return {};
  const std::size_t first = body.string().find_first_not_of(" \t\r\n");
  if (first == std::string::npos || body.string()[first] != '{') return {};
  const rt::Handle map = rt::json::decode(runtime, body.string(), net::kMaxReplyValues);
  if (map == rt::kNoHandle) return {};
  rt::MapStore& maps = runtime.maps();
  std::string reason;
  if (maps.is_map(map, "error")) {
    const rt::Handle error = maps.find(map, "error").handle();
    if (maps.is_list(error, "errors")) {
      const rt::Handle errors = maps.find(error, "errors").handle();
      if (runtime.lists().size(errors) > 0 && runtime.lists().is_map(errors, 0)) {
        const rt::Handle entry = runtime.lists().get(errors, 0).handle();
        reason = text_of(maps.find(entry, "reason"));
      }
    }
  }
  // The decoded tree belongs to this function. The reason has been copied into a string by now, so
  // it outlives the tree.
  maps.destroy(map);
  return reason;
}

// Tells the loop's own polls from replies to commands and look-ups, which must still reach their
// handlers when the quota is used up.
bool is_poll_type(const rt::Value& type) {
  if (!type.is_string()) return false;
  const std::string& name = type.string();
  return name == "youtube broadcast list" || name == "youtube get chat" || name == "youtube new subs" ||
         name == "youtube live stats";
}

}  // namespace

double seconds_to_quota_reset(std::int64_t unix_now) {
  constexpr std::int64_t kDay = 86400;
  // Daylight time runs from 02:00 standard time on the second Sunday of
  // March to 02:00 daylight time on the first Sunday of November.
  const auto offset_at = [](std::int64_t unix) {
    // The year is the UTC one. Around New Year, where it can differ from the Pacific year, both
    // give standard time.
    const std::int64_t year = year_of_days(unix / kDay);
    // 02:00 at UTC-8 is 10:00 UTC, and 02:00 at UTC-7 is 09:00 UTC.
    const std::int64_t dst_start = days_from_civil(year, 3, nth_sunday(year, 3, 2)) * kDay + 10 * 3600;
    const std::int64_t dst_end = days_from_civil(year, 11, nth_sunday(year, 11, 1)) * kDay + 9 * 3600;
    return unix >= dst_start && unix < dst_end ? std::int64_t{-7 * 3600} : std::int64_t{-8 * 3600};
  };
  const std::int64_t local = unix_now + offset_at(unix_now);
  // This is the midnight strictly after now: at exactly midnight the wait is until the next one,
  // not 0.
  const std::int64_t next_midnight = (local / kDay + 1) * kDay;
  // The offset of the midnight itself: the night may change it.
  std::int64_t reset = next_midnight - offset_at(unix_now);
  // At 08:30 UTC on 2024-03-10 it is 00:30 standard time. The first guess is 08:00 UTC on the
  // 11th, but daylight time holds by then, so this pass gives 07:00 UTC, a wait of 81000 seconds.
  // Without it the wait would be an hour too long.
  reset = next_midnight - offset_at(reset);
  return static_cast<double>(reset - unix_now);
}

void YouTubePolling::start_chain(const std::string& account_key, double delay_ms) {
  // The counter is shared by all accounts and never goes back, so no number is used twice. If an
  // account starts with 1 and restarts with 3, the queued step carrying 1 no longer matches and
  // ends without queuing another.
  const double generation = ++last_generation_;
  generations_[account_key] = generation;
  s_.timers.scr_add_priority_queue(core::TimerAction::YouTubePoll,
                                   static_cast<double>(s_.timers.current_time()) + delay_ms, account_key, generation);
}

void YouTubePolling::youtubeapi_main_loop(const rt::Value& account_key, const rt::Value& generation) {
  const rt::Handle account = find_youtube_account(s_, account_key);
  if (account == rt::kNoHandle) {
    if (account_key.is_string()) generations_.erase(account_key.string());
    return;
  }
  const std::string key = account_key.string();
  const auto live = generations_.find(key);
  // Returning before anything is queued is what ends a stale chain.
  if (live == generations_.end() || !generation.is_number() || !same(live->second, generation.real())) return;

  rt::MapStore& maps = s_.runtime.maps();
  const double now = since_2020(s_);
  const rt::Value expires = maps.find(account, keys::expires_in);
  if (expires.is_number() && expires.real() < now) {
    // The token reply starts the chain again. When no exchange can be
    // made (no token service set, no refresh token) the chain looks again
    // later instead of ending for good.
    if (start_token_refresh(s_, key) < 0) start_chain(key, kRetryDelayMs);
    return;
  }
  // Queued before any request is made, so neither the quota wait below nor a failed poll can stop
  // the chain. During the wait the steps keep running and simply return.
  s_.timers.scr_add_priority_queue(core::TimerAction::YouTubePoll,
                                   static_cast<double>(s_.timers.current_time()) + kStepMs, key, live->second);

  // The daily quota is used up: nothing is asked until it resets.
  const rt::Value resume = maps.find(account, kQuotaResumeKey);
  if (resume.is_number()) {
    if (resume.real() > now) return;
    // The wait is over; with the key gone, a later quota refusal alerts the user again.
    maps.remove(account, kQuotaResumeKey);
  }
  poll(account, key);
}

void YouTubePolling::poll(rt::Handle account, const std::string& key) {
  rt::MapStore& maps = s_.runtime.maps();
  const double now = since_2020(s_);
  if (!maps.is_map(account, keys::next_poll)) maps.set_map(account, keys::next_poll, maps.create());
  if (!maps.is_map(account, keys::etags)) maps.set_map(account, keys::etags, maps.create());
  // Anything but a true `online` means no known broadcast, and then the look-up is the only poll
  // made.
  if (!maps.find(account, keys::online).is_bool() || !maps.find(account, keys::online).truthy()) {
    broadcast_look_up(account, key, now);
    return;
  }
  // The order is the priority. If all three are due, chat goes now, subscribers one step (1030 ms)
  // later and statistics one step after that.
  for (const char* entry : {keys::get_chat, keys::get_new_subscribers, keys::get_broadcast_stats})
    if (poll_if_due(account, key, entry, now)) return;
}

void YouTubePolling::broadcast_look_up(rt::Handle account, const std::string& key, double now) {
  rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle next_poll = maps.find(account, keys::next_poll).handle();
  if (!is_due(maps.find(next_poll, keys::get_active_broadcast), now)) return;
  const rt::Value waiting = maps.find(account, keys::live_waiting);
  const double count = (waiting.is_number() ? waiting.real() : 0) + 1;
  maps.set(account, keys::live_waiting, count);
  // The look-ups thin out the longer nothing is live: counts 1 to 19 wait 20 seconds, 20 to 39
  // wait 60, and from 40 on 180. The due time moves before the request, so an unanswered look-up
  // is not repeated at the next step.
  maps.set(next_poll, keys::get_active_broadcast, now + (count < 20 ? 20 : count < 40 ? 60 : 180));
  count_youtube_quota(s_, account, 1);
  YouTubeRequest request;
  request.path_and_query = "liveBroadcasts?part=contentDetails&part=snippet&broadcastStatus=active";
  request.headers = {{"Authorization", youtube_bearer(s_, account)}};
  const std::string tag = text_of(maps.find(maps.find(account, keys::etags).handle(), keys::get_active_broadcast));
  // With the stored ETag the server can answer that nothing changed instead of sending the list
  // again.
  if (!tag.empty()) request.headers.emplace_back("If-None-Match", tag);
  request.type = "youtube broadcast list";
  request.account_key = key;
  start_youtube_request(s_, request);
}

bool YouTubePolling::poll_if_due(rt::Handle account, const std::string& key, const char* entry, double now) {
  rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle next_poll = maps.find(account, keys::next_poll).handle();
  const rt::Handle etags = maps.find(account, keys::etags).handle();
  if (!is_due(maps.find(next_poll, entry), now)) return false;
  YouTubeRequest request;
  request.headers = {{"Authorization", youtube_bearer(s_, account)}};
  request.account_key = key;
  const std::string tag = text_of(maps.find(etags, entry));
  // Compares the text, not the pointers. For chat the `etags` entry is used as the page token, not
  // as an ETag; when there is none, an empty `pageToken` is sent.
  if (std::string_view(entry) == keys::get_chat) {
    // A broadcast without a live chat has no chat to fetch.
    const std::string chat_id = text_of(maps.find(account, keys::chat_ID));
    // Leaves the due time alone and uses up no request, so this step can still go to the
    // subscribers or statistics poll.
    if (chat_id.empty()) return false;
    maps.set(next_poll, entry, now + 11);
    count_youtube_quota(s_, account, 5);
    request.path_and_query = "liveChat/messages?part=snippet&part=authorDetails&liveChatId=" +
                             core::percent_encode(chat_id) + "&pageToken=" + core::percent_encode(tag) +
                             "&profileImageSize=500";
    request.type = "youtube get chat";
  } else if (std::string_view(entry) == keys::get_new_subscribers) {
    maps.set(next_poll, entry, now + 30);
    count_youtube_quota(s_, account, 1);
    request.path_and_query = "subscriptions?part=snippet&part=subscriberSnippet&myRecentSubscribers=true&maxResults=50";
    if (!tag.empty()) request.headers.emplace_back("If-None-Match", tag);
    request.type = "youtube new subs";
  } else {
    const rt::Value waiting = maps.find(account, keys::live_waiting);
    maps.set(account, keys::live_waiting, (waiting.is_number() ? waiting.real() : 0) + 1);
    maps.set(next_poll, entry, now + 60);
    count_youtube_quota(s_, account, 1);
    request.path_and_query = "videos?id=" + core::percent_encode(text_of(maps.find(account, keys::broadcast_ID))) +
                             "&part=snippet,statistics,liveStreamingDetails";
    if (!tag.empty()) request.headers.emplace_back("If-None-Match", tag);
    request.type = "youtube live stats";
  }
  start_youtube_request(s_, request);
  return true;
}

bool YouTubePolling::apply_reply_rules(const net::HttpReply& reply) {
  // Replies that are not final skip the rules and go on to the handler, which has to test `final`
  // itself.
  if (!reply.final) return false;
  rt::MapStore& maps = s_.runtime.maps();
  const rt::Value poll_type = maps.find(reply.demand, "type");
  if (is_poll_type(poll_type)) {
    // No reply at all: YouTube can't be reached. Told once until a poll is
    // answered again, however many polls fail meanwhile.
    const bool no_reply = same(maps.find(reply.reply, rt::http_key::kStatus).real(), -1) &&
                          same(maps.find(reply.reply, rt::http_key::kHttpStatus).real(), 200);
    if (no_reply) {
      if (!outage_told_) s_.alerts.scr_alert(core::src_lan_message(s_.core, "Youtube", "pollUnreachable"));
      outage_told_ = true;
      return true;
    }
    // One flag serves all accounts, and any other poll reply, even an error status, ends the
    // outage.
    outage_told_ = false;
  }
  const rt::Value account_key = maps.find(reply.demand, "id");
  if (account_key.is_undefined()) return false;
  const rt::Handle account = find_youtube_account(s_, account_key);
  // Removed meanwhile: nothing of the reply may bring it back.
  if (account == rt::kNoHandle) return true;
  const double http_status = maps.find(reply.reply, rt::http_key::kHttpStatus).real();
  const rt::Value type = maps.find(reply.demand, "type");
  const double now = since_2020(s_);

  if (same(http_status, 403)) {
    const std::string reason = error_reason(s_.runtime, maps.find(reply.reply, rt::http_key::kResult));
    if (reason == "quotaExceeded" || reason == "dailyLimitExceeded") {
      const rt::Value resume = maps.find(account, kQuotaResumeKey);
      // Read before the key is overwritten below. Several requests may be refused for the same
      // quota, and only the first finds no future resume time and alerts.
      const bool told = resume.is_number() && resume.real() > now;
      const auto unix_now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch()).count();
      maps.set(account, kQuotaResumeKey, now + seconds_to_quota_reset(unix_now));
      if (!told)
        s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "youtubeQuotaUsedUp",
                                                  maps.find(account, keys::display_name).to_text()));
      // A refused poll ends here, while a refused command still reaches its handler.
      return is_poll_type(type);
    }
  }
  if (same(http_status, 401)) {
    // The token is no longer good: the next step asks for a new one.
    maps.set(account, keys::expires_in, 1);
    return false;
  }
  // Any other failure changes no timing: the next step is scheduled already
  // and the poll's due time moved on before its request.
  return false;
}

void YouTubePolling::route(net::HttpReplyRouter& router, std::string_view type, net::HttpReplyHandler handler) {
  // The stored function captures `this`, so the polling object must outlive the handlers set in
  // the router.
  router.set_handler(type, [this, handler = std::move(handler)](const net::HttpReply& reply) {
    if (apply_reply_rules(reply)) return;
    if (handler) handler(reply);
  });
}

void YouTubePolling::route_replies(net::HttpReplyRouter& router) {
  // A null handler is allowed: `route` then applies the rules and drops what they let through. Run
  // this before the real handlers are routed.
  for (const std::string_view type : kYouTubeDataReplyTypes) route(router, type, nullptr);
}

}  // namespace integrations::youtube
