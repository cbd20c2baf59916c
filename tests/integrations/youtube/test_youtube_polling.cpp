// The live polling loop against the fake YouTube: what each step asks for
// and when (counted at the fake on the manual clock), the token refresh and
// its replies, one chain per account, and the rules every Data API reply
// passes first (removed accounts, the daily quota, 401); a failed poll
// changes no timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/held_port.h"
#include "youtube_world.h"

namespace youtube_test {
namespace {

namespace keys = model::youtube_account_keys;

class YouTubePollingTest : public YouTubeWorld {
 protected:
  // The account as the broadcast reply leaves it when a broadcast is found.
  void go_live(rt::Handle record, const std::string& chat_id = "chat-1", const std::string& broadcast_id = "bc-1") {
    maps.set(record, keys::online, true);
    maps.set(record, keys::chat_ID, chat_id);
    maps.set(record, keys::broadcast_ID, broadcast_id);
    for (const char* entry : {keys::get_chat, keys::get_new_subscribers, keys::get_broadcast_stats})
      set_poll_entry(record, keys::next_poll, entry, 0);
  }
  std::size_t polls() {
    return peer.count("GET liveBroadcasts") + peer.count("GET liveChat/messages") + peer.count("GET subscriptions") +
           peer.count("GET videos");
  }
  std::size_t token_requests() { return peer.count("GET /main/accesstoken"); }
  std::size_t told(const std::string& text) { return std::count(alerts.texts.begin(), alerts.texts.end(), text); }
};

// ---- Offline: the broadcast look-up ----

TEST_F(YouTubePollingTest, OfflineLooksForABroadcastEveryTwentySecondsFromTheFirstStep) {
  const rt::Handle record = link();
  run_ms(1990);
  EXPECT_EQ(polls(), 0u);
  run_ms(10);  // the first step, 2000 ms after the channel reply
  ASSERT_EQ(peer.count("GET liveBroadcasts"), 1u);
  // Steps every 1030 ms; the look-up comes at the first step whose second
  // reaches the due time: 22.6 s, 42.17 s, 62.77 s.
  run_ms(22590 - 2000);
  EXPECT_EQ(peer.count("GET liveBroadcasts"), 1u);
  run_ms(10);
  EXPECT_EQ(peer.count("GET liveBroadcasts"), 2u);
  run_ms(62760 - 22600);
  EXPECT_EQ(peer.count("GET liveBroadcasts"), 3u);
  run_ms(10);
  EXPECT_EQ(peer.count("GET liveBroadcasts"), 4u);
  EXPECT_EQ(polls(), 4u);
  EXPECT_EQ(field(record, keys::live_waiting), rt::Value(4));
  EXPECT_EQ(field(record, keys::quota), rt::Value(4));
  EXPECT_EQ(total, 4);

  const test_peers::PeerRequest first = peer.requests_to("GET liveBroadcasts")[0];
  EXPECT_EQ(first.target, "/youtube/v3/liveBroadcasts?part=contentDetails&part=snippet&broadcastStatus=active");
  EXPECT_EQ(first.headers.at("authorization"), "Bearer acc-1");
  // The fake's tag of the first reply; no reply handler stores it here.
  EXPECT_EQ(first.headers.count("if-none-match"), 0u);
}

TEST_F(YouTubePollingTest, TheLookUpSendsTheStoredTagAndBacksOffByTheCount) {
  const struct {
    double waiting_before;
    double delay;
  } cases[] = {{0, 20}, {18, 20}, {19, 60}, {38, 60}, {39, 180}, {45, 180}};
  for (const auto& c : cases) {
    const rt::Handle record = link();
    maps.set(record, keys::live_waiting, c.waiting_before);
    set_poll_entry(record, keys::etags, keys::get_active_broadcast, "tag-7");
    set_poll_entry(record, keys::next_poll, keys::get_active_broadcast, 0);
    const std::size_t before = peer.count("GET liveBroadcasts");
    run_ms(2000);
    ASSERT_EQ(peer.count("GET liveBroadcasts"), before + 1) << c.waiting_before;
    EXPECT_EQ(peer.requests_to("GET liveBroadcasts").back().headers.at("if-none-match"), "tag-7");
    EXPECT_EQ(field(record, keys::live_waiting), rt::Value(c.waiting_before + 1));
    EXPECT_EQ(poll_entry(record, keys::next_poll, keys::get_active_broadcast), rt::Value(now_2020() + c.delay))
        << c.waiting_before;
  }
}

TEST_F(YouTubePollingTest, AnAbsentDueTimeNeverComesDueAndAnAbsentOnlineCountsAsOffline) {
  const rt::Handle record = link();
  maps.remove(maps.find(record, keys::next_poll).handle(), keys::get_active_broadcast);
  maps.remove(record, keys::online);
  run_ms(30000);
  EXPECT_EQ(polls(), 0u);
  EXPECT_EQ(timers.pending(), 1u);  // the chain goes on
}

// ---- Live: chat, new subscribers, statistics ----

TEST_F(YouTubePollingTest, LiveMakesOnePollPerStepChatFirstThenSubscribersThenStatistics) {
  const rt::Handle record = link();
  go_live(record, "chat 1&x", "bc-1");
  run_ms(2000);
  ASSERT_EQ(peer.count("GET liveChat/messages"), 1u);
  EXPECT_EQ(polls(), 1u);
  run_ms(1030);
  EXPECT_EQ(peer.count("GET subscriptions"), 1u);
  EXPECT_EQ(polls(), 2u);
  run_ms(1030);
  EXPECT_EQ(peer.count("GET videos"), 1u);
  EXPECT_EQ(polls(), 3u);
  // Then nothing until the chat comes due again, 11 s after its request (no
  // reply handling re-times it here).
  run_ms(13330 - 4060 - 10);
  EXPECT_EQ(polls(), 3u);
  run_ms(10);
  EXPECT_EQ(peer.count("GET liveChat/messages"), 2u);

  const auto chat = peer.requests_to("GET liveChat/messages")[0];
  // The first chat request has no page token yet; the chat id is one value.
  EXPECT_EQ(chat.target,
            "/youtube/v3/liveChat/messages?part=snippet&part=authorDetails&liveChatId=chat%201%26x&pageToken="
            "&profileImageSize=500");
  EXPECT_EQ(chat.headers.count("if-none-match"), 0u);
  EXPECT_EQ(peer.requests_to("GET subscriptions")[0].target,
            "/youtube/v3/subscriptions?part=snippet&part=subscriberSnippet&myRecentSubscribers=true&maxResults=50");
  EXPECT_EQ(peer.requests_to("GET videos")[0].target,
            "/youtube/v3/videos?id=bc-1&part=snippet,statistics,liveStreamingDetails");
  // 5 + 1 + 1 + 5; the statistics poll also counts in live_waiting.
  EXPECT_EQ(total, 12);
  EXPECT_EQ(field(record, keys::quota), rt::Value(12));
  EXPECT_EQ(field(record, keys::live_waiting), rt::Value(1));
}

TEST_F(YouTubePollingTest, LivePollsRepeatAtTheirIntervalsAndSendTheirTags) {
  const rt::Handle record = link();
  go_live(record);
  set_poll_entry(record, keys::etags, keys::get_chat, "page-9");
  set_poll_entry(record, keys::etags, keys::get_new_subscribers, "subs-1");
  // Two minutes of polling: subscribers every 30 s (at 3 s, then at the
  // first free step from 33 s, 63 s, 93 s), statistics every 60 s (4 s, 64 s).
  run_ms(2000 + 120000);
  EXPECT_EQ(peer.count("GET subscriptions"), 4u);
  EXPECT_EQ(peer.count("GET videos"), 2u);
  EXPECT_EQ(peer.requests_to("GET subscriptions")[1].headers.at("if-none-match"), "subs-1");
  EXPECT_NE(peer.requests_to("GET liveChat/messages")[0].target.find("&pageToken=page-9&"), std::string::npos);
}

TEST_F(YouTubePollingTest, ABroadcastWithoutALiveChatSkipsTheChatPoll) {
  const rt::Handle record = link();
  go_live(record, "");
  run_ms(2000 + 1030);
  EXPECT_EQ(peer.count("GET liveChat/messages"), 0u);
  EXPECT_EQ(peer.count("GET subscriptions"), 1u);
  EXPECT_EQ(peer.count("GET videos"), 1u);
}

// ---- The token refresh ----

TEST_F(YouTubePollingTest, AnExpiredTokenIsRefreshedInsteadOfPollingAndThePollingGoesOnWithTheNewOne) {
  const rt::Handle record = link();
  maps.set(record, keys::quota, 33);
  total = 50;
  peer.set_grant("refresh-token-of-some-length-1", "acc-2", 3600);
  maps.set(record, keys::expires_in, kStart2020 + 1);  // passed from the second 2 on
  run_ms(2000);
  ASSERT_EQ(token_requests(), 1u);
  EXPECT_EQ(polls(), 0u);
  const test_peers::PeerRequest sent = peer.requests_to("GET /main/accesstoken")[0];
  EXPECT_EQ(sent.target, "/main/accesstoken");
  EXPECT_EQ(sent.headers.at("authorization"), "refresh-token-of-some-length-1");
  EXPECT_EQ(sent.headers.at("x-api-key"), test_peers::YouTubeSigning{}.api_key);
  EXPECT_EQ(sent.headers.at("session"), "2");
  EXPECT_EQ(sent.headers.at("usedsincelast"), "33");
  EXPECT_EQ(sent.headers.at("usedtotal"), "50");
  EXPECT_EQ(sent.headers.at("accountid"), "UC-test");
  EXPECT_EQ(sent.headers.count("content-type"), 0u);
  EXPECT_EQ(field(record, keys::quota), rt::Value(0));
  // The fake checked the signature and granted the new token.
  EXPECT_EQ(field(record, keys::access_token), rt::Value("acc-2"));
  EXPECT_EQ(field(record, keys::expires_in), rt::Value(kStart2020 + 2 + 3600 - 300));
  // The chain resumes 2000 ms after the reply.
  run_ms(1990);
  EXPECT_EQ(polls(), 0u);
  run_ms(10);
  ASSERT_EQ(polls(), 1u);
  EXPECT_EQ(peer.requests_to("GET liveBroadcasts")[0].headers.at("authorization"), "Bearer acc-2");
  EXPECT_EQ(timers.pending(), 1u);
  // No token appears in a toast.
  for (const std::string& toast : alerts.texts) {
    EXPECT_EQ(toast.find("acc-"), std::string::npos) << toast;
    EXPECT_EQ(toast.find("refresh-token"), std::string::npos) << toast;
  }
}

TEST_F(YouTubePollingTest, ATokenThatExpiresThisVerySecondIsNotRefreshedYet) {
  const rt::Handle record = link();
  maps.set(record, keys::expires_in, kStart2020 + 2);
  run_ms(2000);
  EXPECT_EQ(token_requests(), 0u);
  EXPECT_EQ(polls(), 1u);
  run_ms(1030);
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(YouTubePollingTest, ARefusedRefreshIsToldAndTriedAgainEveryMinute) {
  const struct {
    const char* name;
    test_peers::YouTubeAnswer answer;
    std::string toast;
  } cases[] = {
      {"server error", {500, R"({"error":"down"})", "", 0}, "Failed to get token for your YouTube account Chan"},
      {"no JSON", {200, "<html>busy</html>", "", 0}, text("tokenError")},
      {"no access token", {200, R"({"expires_in": 3600})", "", 0}, text("tokenError")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_peers::YouTubePeer fresh(test_signing());
    settings.token_service_base = fresh.token_base();
    settings.data_api_base = fresh.api_base();
    alerts.texts.clear();
    maps.clear(youtube_connection);
    const rt::Handle record = link("UC-test", "acc-1", "refresh-token-of-some-length-1");
    fresh.add_refresh_token("refresh-token-of-some-length-1", "acc-1");
    fresh.queue("GET /main/accesstoken", c.answer, true);
    maps.set(record, keys::expires_in, 1);
    run_ms(2000);
    EXPECT_EQ(fresh.count("GET /main/accesstoken"), 1u);
    EXPECT_EQ(told(c.toast), 1u);
    EXPECT_EQ(field(record, keys::access_token), rt::Value("acc-1"));
    run_ms(59990);
    EXPECT_EQ(fresh.count("GET /main/accesstoken"), 1u);
    run_ms(10);
    EXPECT_EQ(fresh.count("GET /main/accesstoken"), 2u);
    EXPECT_EQ(told(c.toast), 2u);
    EXPECT_EQ(fresh.count("GET liveBroadcasts"), 0u);
  }
}

TEST_F(YouTubePollingTest, ARefreshThatGetsNoReplyIsTriedAgainInsteadOfEndingThePolling) {
  const rt::Handle record = link();
  maps.set(record, keys::expires_in, 1);
  peer.drop_next("GET /main/accesstoken");
  run_ms(2000);
  EXPECT_EQ(token_requests(), 1u);
  EXPECT_EQ(told(text("tokenError")), 1u);
  run_ms(60000);
  EXPECT_EQ(token_requests(), 2u);
  // This time the fake grants it, and the polling resumes.
  run_ms(2000);
  EXPECT_EQ(polls(), 1u);
}

TEST_F(YouTubePollingTest, WithoutATokenServiceTheChainWaitsInsteadOfEnding) {
  const rt::Handle record = link();
  settings.token_service_base.clear();
  maps.set(record, keys::expires_in, 1);
  run_ms(2000);
  EXPECT_EQ(token_requests(), 0u);
  EXPECT_EQ(timers.pending(), 1u);
  settings.token_service_base = peer.token_base();
  run_ms(60000);
  EXPECT_EQ(token_requests(), 1u);
}

// ---- One chain per account ----

TEST_F(YouTubePollingTest, StartingTheChainAgainLeavesOneChain) {
  const rt::Handle record = link();
  // A relink or a second channel reply while the chain runs.
  run_ms(5000);
  polling.start_chain("UC-test", 2000);
  polling.start_chain("UC-test", 500);
  run_ms(10000);
  EXPECT_EQ(timers.pending(), 1u);
  // Both would have refreshed; one chain sends one refresh.
  maps.set(record, keys::expires_in, 1);
  polling.start_chain("UC-test", 2000);
  run_ms(2000);
  EXPECT_EQ(token_requests(), 1u);
  run_ms(5000);
  EXPECT_EQ(timers.pending(), 1u);
}

TEST_F(YouTubePollingTest, AStepOfAnUnknownChainOrAccountEndsIt) {
  link();
  timers.scr_add_priority_queue(core::TimerAction::YouTubePoll, 100, "UC-test");          // no generation
  timers.scr_add_priority_queue(core::TimerAction::YouTubePoll, 100, "UC-test", 12345.0);  // not its chain
  timers.scr_add_priority_queue(core::TimerAction::YouTubePoll, 100, "UC-other", 1.0);
  timers.scr_add_priority_queue(core::TimerAction::YouTubePoll, 100, 17.0, 1.0);
  run_ms(1000);
  EXPECT_EQ(timers.pending(), 1u);  // the real chain's first step
  EXPECT_EQ(polls(), 0u);
}

TEST_F(YouTubePollingTest, ARemovedAccountsChainEndsAtItsNextStep) {
  link();
  run_ms(3000);
  const std::size_t before = polls();
  maps.remove(youtube_connection, "UC-test");
  run_ms(30000);
  EXPECT_EQ(timers.pending(), 0u);
  EXPECT_EQ(polls(), before);
}

// ---- Rules every Data API reply passes ----

TEST_F(YouTubePollingTest, AnExhaustedQuotaStopsThePollingUntilItResetsAndIsToldOnce) {
  const rt::Handle record = link();
  peer.queue("GET liveBroadcasts", test_peers::YouTubePeer::quota_exceeded(), true);
  run_ms(2000);
  ASSERT_EQ(peer.count("GET liveBroadcasts"), 1u);
  const rt::Value resume = field(record, integrations::youtube::kQuotaResumeKey);
  ASSERT_TRUE(resume.is_number());
  EXPECT_GT(resume.real(), now_2020());
  EXPECT_LE(resume.real(), now_2020() + 25 * 3600);
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("quota"), std::string::npos);
  EXPECT_NE(alerts.texts[0].find("Chan"), std::string::npos);
  // Due again and again, nothing is asked.
  run_ms(120000);
  EXPECT_EQ(peer.count("GET liveBroadcasts"), 1u);
  EXPECT_EQ(timers.pending(), 1u);
  // The reset has come: polling resumes.
  maps.set(record, integrations::youtube::kQuotaResumeKey, now_2020());
  run_ms(1100);
  EXPECT_EQ(peer.count("GET liveBroadcasts"), 2u);
  EXPECT_EQ(alerts.texts.size(), 2u);  // refused again: a new wait, told again
}

TEST_F(YouTubePollingTest, AFailedPollLeavesTheLoopsTimingAsItIs) {
  const struct {
    const char* name;
    test_peers::YouTubeAnswer answer;
  } cases[] = {
      {"backend error", {503, test_peers::YouTubePeer::error_body(503, "backendError"), "", 0}},
      {"server error without JSON", {500, "<html>oops</html>", "", 0}},
      {"bad gateway without a body", {502, "", "", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_peers::YouTubePeer fresh(test_signing());
    settings.data_api_base = fresh.api_base();
    maps.clear(youtube_connection);
    fresh.add_refresh_token("refresh-token-of-some-length-1", "acc-1");
    for (const char* poll : {"GET liveBroadcasts", "GET liveChat/messages", "GET subscriptions", "GET videos"})
      fresh.queue(poll, c.answer, true);
    const auto fails = [&fresh](const char* poll) { return fresh.count(poll); };
    // Each case starts on a whole 100 s, so its steps fall on the same seconds.
    run_ms((100000 - timers.current_time() % 100000) % 100000);

    // Offline: every look-up fails, and they still come 20 s apart.
    const rt::Handle record = link();
    const std::int64_t start = timers.current_time();
    run_ms(2000);
    ASSERT_EQ(fails("GET liveBroadcasts"), 1u);
    run_ms(20590);
    EXPECT_EQ(fails("GET liveBroadcasts"), 1u);
    run_ms(10);  // the step at 22.6 s
    EXPECT_EQ(fails("GET liveBroadcasts"), 2u);

    // Live: each failed poll is followed by the next one a step later, and
    // the chat, asked at 23.63 s, is due again at second 34: the step at
    // 34.96 s.
    go_live(record);
    run_ms(1030);
    ASSERT_EQ(fails("GET liveChat/messages"), 1u);
    run_ms(1030);
    EXPECT_EQ(fails("GET subscriptions"), 1u);
    run_ms(1030);
    EXPECT_EQ(fails("GET videos"), 1u);
    run_ms(start + 34950 - timers.current_time());
    EXPECT_EQ(fails("GET liveChat/messages"), 1u);
    run_ms(10);
    EXPECT_EQ(fails("GET liveChat/messages"), 2u);
    EXPECT_EQ(fails("GET subscriptions") + fails("GET videos"), 2u);
    EXPECT_EQ(fails("GET liveBroadcasts"), 2u);
    EXPECT_EQ(timers.pending(), 1u);
  }
}

// No reply at all (YouTube out of reach): told once per outage, not at
// every poll, and the polling goes on at its pace.
TEST_F(YouTubePollingTest, PollsThatGetNoReplyAreToldOncePerOutage) {
  const rt::Handle record = link();
  go_live(record);
  const std::string live_base = settings.data_api_base;
  const auto out_of_reach = [&] {
    test_support::HeldPort gone;
    const int port = gone.port();
    gone.release();
    settings.data_api_base = "http://127.0.0.1:" + std::to_string(port) + "/youtube/v3/";
  };
  const std::string outage = core::src_lan_message(core, "Youtube", "pollUnreachable");
  const std::string general = core::src_lan_message(core, "generalAlerts", "fetchFailed");
  out_of_reach();
  const std::size_t before = polls();
  run_ms(2000 + 6 * 1030);
  EXPECT_EQ(polls(), before) << "none reached the fake";
  EXPECT_EQ(told(outage), 1u) << ::testing::PrintToString(alerts.texts);
  EXPECT_EQ(told(general), 0u);
  EXPECT_EQ(maps.size(http_demands), 0u) << "each unanswered poll's demand is gone";
  run_ms(30000);
  EXPECT_EQ(told(outage), 1u);
  // Back: the polls are answered; a new outage is told again, once.
  settings.data_api_base = live_base;
  run_ms(25000);
  ASSERT_GT(polls(), before);
  out_of_reach();
  run_ms(20000);
  EXPECT_EQ(told(outage), 2u) << ::testing::PrintToString(alerts.texts);
  EXPECT_EQ(told(general), 0u);
}

TEST_F(YouTubePollingTest, A401OnAPollMakesTheNextStepRefreshTheToken) {
  link();
  peer.queue("GET liveBroadcasts", {401, test_peers::YouTubePeer::error_body(401, "authError"), "", 0});
  run_ms(2000);
  EXPECT_EQ(token_requests(), 0u);
  run_ms(1030);
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(YouTubePollingTest, RepliesForAnAccountRemovedMeanwhileReachNoHandler) {
  int handled = 0;
  polling.route(router, "youtube new subs", [&handled](const net::HttpReply&) { ++handled; });
  for (const char* key : {"UC-test", "UC-gone"}) {
    const rt::Handle demand = maps.create();
    maps.set(demand, "type", "youtube new subs");
    maps.set(demand, "id", key);
    maps.set_map(http_demands, key == std::string("UC-test") ? 901.0 : 902.0, demand);
  }
  link();
  for (double id : {901.0, 902.0}) {
    const rt::Handle reply = maps.create();
    maps.set(reply, "id", id);
    maps.set(reply, "status", 0);
    maps.set(reply, "http_status", 200);
    maps.set(reply, "result", test_peers::YouTubePeer::subscribers({{"UCa", "A"}}));
    router.route(reply);
    maps.destroy(reply);
  }
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(account("UC-gone"), rt::kNoHandle);
  EXPECT_EQ(maps.size(http_demands), 0u);
}

TEST(YouTubeQuotaReset, TheWaitEndsAtTheNextMidnightInPacificTime) {
  const struct {
    std::int64_t unix_now;
    double seconds;
  } cases[] = {
      {1705305600, 86400},  // 2024-01-15 08:00:00 UTC: midnight PST
      {1705305599, 1},      // one second before it
      {1721026800, 86400},  // 2024-07-15 07:00:00 UTC: midnight PDT
      {1721023200, 3600},   // 23:00 PDT
      {1710064799, 75601},  // 2024-03-10 01:59:59 PST: the next midnight is PDT
      {1730622600, 84600},  // 2024-11-03 01:30 PDT: the next midnight is PST
  };
  for (const auto& c : cases)
    EXPECT_EQ(integrations::youtube::seconds_to_quota_reset(c.unix_now), c.seconds) << c.unix_now;
}

}  // namespace
}  // namespace youtube_test
