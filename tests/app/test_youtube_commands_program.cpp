// The YouTube commands in the running program against the fake YouTube: a
// button run sends its request, the reply comes back through the program's
// HTTP event and lands where the command said.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/subsystems.h"
#include "integrations/youtube/youtube_polling.h"
#include "integrations/youtube/youtube_services.h"
#include "integrations/youtube/youtube_tokens.h"
#include "net/http/http_requests.h"
#include "peers/youtube_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "support/recorded_http.h"

namespace {

using test_support::ProgramHarness;

// Each test queues any special answer, adds a button, presses it, steps frames until the reply has
// been handled, and then compares the request the peer saw with what changed in the program's maps
// and its quota.
class YouTubeCommandsProgramTest : public ::testing::Test {
 protected:
  // The peer's address must be in settings.ini before the start. The accounts can be seeded after
  // it, since the maps they go into belong to the running program.
  void SetUp() override {
    peer.add_access_token("at-1");
    harness.write_file("settings.ini", "[settings]\r\nyoutube_api_address=\"" + peer.api_base() + "\"\r\n");
    ASSERT_TRUE(harness.start_with([&](app::Subsystems& s) {
      s.network.http = std::make_unique<net::RuntimeHttpRequests>(harness.runtime().http());
    }));
    harness.first_deck_on();
    // A linked channel whose broadcast is live; its polling has not started.
    rt::MapStore& maps = harness.runtime().maps();
    // The tests meet these values again: at-1 is a token the peer accepts, chat-1 and bc-1 go into
    // request bodies, and live_viewers 4 is read by a stats command. Commands name the account by
    // display name, while its key here is the channel id.
    maps.set_map(harness.subsystems().integrations.youtube_connection, "UC-test",
                 rt::json::decode(harness.runtime(), R"({"display_name": "Test Channel", "online": true,
                     "chat_ID": "chat-1", "broadcast_ID": "bc-1", "access_token": "at-1", "quota": 0,
                     "live_viewers": "4", "view_count": "1000", "video_count": "12", "subscriber_count": "50"})"));
    // A chatter seen under two channels, the second more recently.
    maps.set_map(harness.subsystems().integrations.youtube_users, "Viewer",
                 rt::json::decode(harness.runtime(), R"({"UCold": 100, "UCviewer": 900})"));
  }
  // Both arguments are pasted into JSON text as they are, so commands must be a complete array
  // with the quotes inside its values already escaped.
  void add_button(const std::string& id, const std::string& commands) {
    rt::Runtime& runtime = harness.runtime();
    const rt::Handle button = rt::json::decode(
        runtime, R"({"button_id": ")" + id + R"(", "persistent": false, "overlappable": false, "queueable": false,
                     "group_id": "", "button_duration": 0, "release_duration": 0, "deck": 0, "release_list": [],
                     "command_list": )" + commands + "}");
    runtime.maps().set_map(harness.subsystems().decks.button_id_list, id, button);
  }
  void press(const std::string& id) {
    ASSERT_NE(harness.triggers().scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
  }
  // The condition is tested before each frame and once more at the end, so it must change nothing.
  // If it already holds, no frame is stepped. The short sleep leaves the peer time to answer;
  // after ten seconds the result is false.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  // This is also true before a request has gone out, so tests join it with a sign that the request
  // or its reply was seen.
  bool demands_settled() { return harness.runtime().maps().size(harness.subsystems().network.http_demands) == 0; }
  // A name that no command has written gives an undefined value, which differs from one written as
  // false.
  rt::Value global(const std::string& key) {
    return harness.runtime().maps().find(harness.subsystems().runs.global_variable, key);
  }
  // Both sides of a comparison go through the same decode and encode, so spacing in an expected
  // body doesn't count. The map is freed only after its text is written.
  std::string normal(const std::string& text) {
    const rt::Handle map = rt::json::decode(harness.runtime(), text);
    std::string written = rt::json::encode_map(harness.runtime(), map);
    harness.runtime().maps().destroy(map);
    return written;
  }
  // The program's running total, apart from the account's own quota field. It is 0 when a test
  // begins, so an expected figure is the sum of that test's calls.
  double quota() { return harness.subsystems().integrations.total_youtube_quota_used; }

  // Declared before the harness and so destroyed after it: the peer is still there while the
  // program is taken down.
  test_peers::YouTubePeer peer;
  ProgramHarness harness;
};

TEST_F(YouTubeCommandsProgramTest, AChatMessageIsPostedAndItsIdKeptSoTheChatSkipsIt) {
  add_button("say", R"([{"cmd": 221, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "hello & \"all\""}])");
  press("say");
  // The count reaches 1 when the peer has the request, which can be before the program has handled
  // the reply. The kept id and the quota are checked after both.
  ASSERT_TRUE(frames_until([&] { return peer.count("POST liveChat/messages") == 1 && demands_settled(); }));
  const test_peers::PeerRequest sent = peer.requests_to("POST liveChat/messages")[0];
  EXPECT_EQ(sent.target.substr(sent.target.find("liveChat")), "liveChat/messages?part=snippet");
  EXPECT_EQ(sent.headers.at("authorization"), "Bearer at-1");
  EXPECT_EQ(normal(sent.body), normal(R"({"snippet": {"liveChatId": "chat-1", "type": "textMessageEvent",
                                         "textMessageDetails": {"messageText": "hello & \"all\""}}})"));
  EXPECT_TRUE(harness.runtime().maps().has(harness.subsystems().integrations.youtube_message_sent, "sent-1"));
  EXPECT_EQ(quota(), 20);
}

TEST_F(YouTubeCommandsProgramTest, ABanWritesItsIdAndTheUnbanLiftsIt) {
  // Viewer becomes UCviewer, because its 900 is more recent than UCold's 100. The length in b3 is
  // 0, yet the expected body has banDurationSeconds 1: a zero length goes out as one second.
  add_button("ban", R"([{"cmd": 223, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "Viewer", "b2": "temporary",
                         "b3": "0", "b4": "global.ban_id"}])");
  press("ban");
  // The global is written from the reply, so once it is there the peer's list already holds the
  // request read below.
  ASSERT_TRUE(frames_until([&] { return !global("ban_id").is_undefined() && demands_settled(); }));
  EXPECT_EQ(global("ban_id").to_text(), "ban-1");
  const test_peers::PeerRequest ban = peer.requests_to("POST liveChat/bans")[0];
  EXPECT_EQ(normal(ban.body), normal(R"({"snippet": {"bannedUserDetails": {"channelId": "UCviewer"},
                                        "liveChatId": "chat-1", "type": "temporary", "banDurationSeconds": 1}})"));

  // The part between the /$ and $/ marks is replaced by the global's value, so the ban must have
  // finished first. The DELETE then carries id=ban-1.
  add_button("unban", R"([{"cmd": 224, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "/$global.ban_id$/"}])");
  press("unban");
  ASSERT_TRUE(frames_until([&] { return peer.count("DELETE liveChat/bans") == 1 && demands_settled(); }));
  const test_peers::PeerRequest unban = peer.requests_to("DELETE liveChat/bans")[0];
  EXPECT_EQ(unban.target.substr(unban.target.find("liveChat")), "liveChat/bans?id=ban-1");
  EXPECT_EQ(unban.body, "");
  // Nothing resets the total between the two presses, so 400 covers the ban and the unban
  // together.
  EXPECT_EQ(quota(), 400);
}

TEST_F(YouTubeCommandsProgramTest, ARefusedBanIsToldAndWritesNothing) {
  peer.queue("POST liveChat/bans", {403, test_peers::YouTubePeer::error_body(403, "forbidden"), "", 0});
  // UCsomeone is not among the seeded names and goes out unchanged as the channel id. The 600 in
  // b3 has no effect: the expected body of a permanent ban has no banDurationSeconds.
  add_button("ban", R"([{"cmd": 223, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "UCsomeone", "b2": "permanent",
                         "b3": "600", "b4": "global.ban_id"}])");
  // Alerts from before the press may already be in the list, so the test looks at its growth by
  // one.
  const std::size_t alerts_before = harness.alerts().size();
  press("ban");
  ASSERT_TRUE(frames_until([&] { return peer.count("POST liveChat/bans") == 1 && demands_settled(); }));
  EXPECT_TRUE(global("ban_id").is_undefined());
  ASSERT_EQ(harness.alerts().size(), alerts_before + 1);
  EXPECT_EQ(harness.alerts().back(), "Failed to ban YouTube user.");
  EXPECT_EQ(normal(peer.requests_to("POST liveChat/bans")[0].body),
            normal(R"({"snippet": {"bannedUserDetails": {"channelId": "UCsomeone"}, "liveChatId": "chat-1",
                                   "type": "permanent"}})"));
}

TEST_F(YouTubeCommandsProgramTest, ASubscriptionStatusIsWrittenTrueOrFalse) {
  // The two requests leave together: each is answered by the channel it asks about.
  peer.queue("GET subscriptions?forChannelId=UCviewer", {200, test_peers::YouTubePeer::subscribers({{"UCviewer", "Viewer"}}), "", 0});
  // The second id holds an ampersand and a space. Left as it is, the ampersand would start a new
  // query parameter, so UC%26other%20one is expected in the target.
  add_button("sub", R"([{"cmd": 225, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "Viewer", "b2": "global.subbed"},
                        {"cmd": 225, "ms": 0, "pos": 1, "b0": "Test Channel", "b1": "UC&other one", "b2": "global.other"}])");
  press("sub");
  // The replies may come in either order, so both globals are awaited. One of them ends up false,
  // hence the test for defined and not for true.
  ASSERT_TRUE(frames_until([&] { return !global("other").is_undefined() && !global("subbed").is_undefined() && demands_settled(); }));
  EXPECT_TRUE(global("subbed").truthy());
  EXPECT_FALSE(global("other").truthy());
  std::vector<std::string> asked;
  for (const test_peers::PeerRequest& request : peer.requests_to("GET subscriptions"))
    asked.push_back(request.target.substr(request.target.find("subscriptions")));
  EXPECT_THAT(asked,
              ::testing::UnorderedElementsAre(
                  "subscriptions?part=subscriberSnippet&part=snippet&forChannelId=UCviewer&channelId=UC-test&maxResults=50",
                  "subscriptions?part=subscriberSnippet&part=snippet&forChannelId=UC%26other%20one&channelId=UC-test&maxResults=50"));
  EXPECT_EQ(quota(), 4);
}

TEST_F(YouTubeCommandsProgramTest, AStatusChangeIsToldAndGetStatsReadsThePolledFigures) {
  // The status change sends a request, while the stats commands read the account: v0 0 gives
  // live_viewers, seeded as 4, and v0 4 gives the channel id.
  add_button("status", R"([{"cmd": 222, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "New title", "b2": "20",
                            "b3": "About the stream"},
                           {"cmd": 226, "ms": 0, "pos": 1, "b0": "Test Channel", "b1": "global.viewers", "v0": 0},
                           {"cmd": 226, "ms": 0, "pos": 2, "b0": "Test Channel", "b1": "global.channel", "v0": 4}])");
  const std::size_t alerts_before = harness.alerts().size();
  press("status");
  ASSERT_TRUE(frames_until([&] { return peer.count("PUT videos") == 1 && demands_settled(); }));
  EXPECT_EQ(normal(peer.requests_to("PUT videos")[0].body),
            normal(R"({"snippet": {"categoryId": "20", "title": "New title", "description": "About the stream"},
                       "id": "bc-1"})"));
  ASSERT_EQ(harness.alerts().size(), alerts_before + 1);
  EXPECT_EQ(harness.alerts().back(), "YouTube Status has been changed.");
  EXPECT_EQ(global("viewers").to_text(), "4");
  EXPECT_EQ(global("channel").to_text(), "UC-test");
  EXPECT_EQ(quota(), 50);
}

TEST_F(YouTubeCommandsProgramTest, AChannelThatIsNotLiveSendsNothing) {
  // The handle found is that of the account's stored map, so setting the field changes the account
  // the commands look up.
  harness.runtime().maps().set(
      harness.runtime().maps().find(harness.subsystems().integrations.youtube_connection, "UC-test").handle(), "online",
      false);
  add_button("say", R"([{"cmd": 221, "ms": 0, "pos": 0, "b0": "Test Channel", "b1": "hi"},
                        {"cmd": 223, "ms": 0, "pos": 1, "b0": "Test Channel", "b1": "Viewer", "b2": "permanent",
                         "b3": "0", "b4": "global.ban_id"}])");
  press("say");
  // When nothing should happen there is no event to wait for, so 30 frames give a wrongly sent
  // request time to show.
  for (int i = 0; i < 30; ++i) harness.step_frames(1);
  EXPECT_TRUE(peer.requests().empty());
  EXPECT_EQ(quota(), 0);
}

}  // namespace

namespace {

// A channel linked in the running program, end to end: the token exchange,
// the channel reply that makes the account, the broadcast found, the chat's
// first page only placing the program in the chat, and the next page's
// items each firing its trigger.
class YouTubeChatProgramTest : public ::testing::Test {
 protected:
  // The peer gets the program's own default signing values, so the two agree and a changed default
  // is followed here too. It is static because it runs in the initializer of a member, during
  // construction.
  static test_peers::YouTubeSigning program_signing() {
    test_peers::YouTubeSigning signing;
    signing.key = integrations::youtube::kSigningDefaultKey;
    signing.cut_at = integrations::youtube::kSigningDefaultCutAt;
    signing.cut_length = integrations::youtube::kSigningDefaultCutLength;
    signing.swaps = integrations::youtube::kSigningDefaultSwaps;
    return signing;
  }
  void SetUp() override {
    peer.add_refresh_token(kRefresh, "acc-1", 3600);
    harness.write_file("settings.ini", "[settings]\r\nyoutube_api_address=\"" + peer.api_base() +
                                           "\"\r\ntoken_service_address=\"" + peer.token_base() + "\"\r\n");
    ASSERT_TRUE(harness.start_with([&](app::Subsystems& s) {
      auto http = std::make_unique<test_support::RecordedHttp>(harness.runtime().http());
      // The plain pointer is taken before the move hands the recorder to the subsystems. It
      // doesn't own it.
      recorded = http.get();
      s.network.http = std::move(http);
    }));
  }
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  // Keeps the order of firing and drops other types, so triggers of another kind don't disturb the
  // comparison.
  std::vector<int> fired_youtube() {
    std::vector<int> types;
    for (const test_support::FiredTrigger& f : harness.triggers().fired())
      if (f.type >= 18 && f.type <= 22) types.push_back(f.type);
    return types;
  }

  static constexpr const char* kRefresh = "refresh-token-of-some-length-1";
  test_peers::YouTubePeer peer{program_signing()};
  ProgramHarness harness;
  test_support::RecordedHttp* recorded = nullptr;
};

TEST_F(YouTubeChatProgramTest, ALinkedChannelsLiveChatFiresEachItemsTrigger) {
  using test_peers::YouTubePeer;
  peer.queue("GET liveBroadcasts", {200, YouTubePeer::broadcast_list("bc-1", "chat-1"), "", 0});
  const std::string before = YouTubePeer::chat_item("old-1", "textMessageEvent", R"({"messageText": "said before"})");
  // Answers queued for the same request are given out in order: the first chat call gets old-1
  // with page-1, the second the seven items with page-2.
  peer.queue("GET liveChat/messages", {200, YouTubePeer::chat_page(before, "page-1", 1000), "", 0});
  const std::string items =
      YouTubePeer::chat_item("m1", "textMessageEvent", R"({"messageText": "hello"})") + "," +
      YouTubePeer::chat_item("p1", "superChatEvent",
                             R"({"amountMicros": "5000000", "currency": "USD", "amountDisplayString": "$5.00", "userComment": "gg", "tier": 2})") +
      "," +
      YouTubePeer::chat_item("s1", "superStickerEvent",
                             R"({"superStickerMetadata": {"stickerId": "st", "altText": "cat"}, "amountMicros": "2000000", "currency": "USD", "amountDisplayString": "$2.00", "tier": 1})") +
      "," + YouTubePeer::chat_item("n1", "newSponsorEvent", R"({"memberLevelName": "Gold"})") + "," +
      YouTubePeer::chat_item("n2", "memberMilestoneChatEvent", R"({"memberLevelName": "Gold", "memberMonth": 6})") + "," +
      YouTubePeer::chat_item("g1", "membershipGiftingEvent", R"({"giftMembershipsCount": 5})") + "," +
      YouTubePeer::chat_item("d1", "messageDeletedEvent", R"({"deletedMessageId": "m1"})");
  peer.queue("GET liveChat/messages", {200, YouTubePeer::chat_page(items, "page-2", 1000), "", 0});

  ASSERT_GE(integrations::youtube::start_first_token_exchange(harness.subsystems().integrations.youtube->services(),
                                                              kRefresh),
            0);
  ASSERT_TRUE(frames_until([&] { return fired_youtube().size() >= 5; }));
  // The wait ends at five or more; this fixes the exact number and order. As old-1 has the same
  // type as m1, a first page that fired triggers would put 18 in the list twice.
  EXPECT_EQ(fired_youtube(), (std::vector<int>{18, 20, 21, 22, 22}));
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle account = maps.find(harness.subsystems().integrations.youtube_connection, "UC-test").handle();
  ASSERT_TRUE(maps.exists(account));
  EXPECT_TRUE(maps.find(account, "online").truthy());
  EXPECT_EQ(maps.find(account, "chat_ID").to_text(), "chat-1");
  EXPECT_EQ(peer.count("GET videoCategories"), 1u);
  // The chat asked for the page after the first with the token it gave.
  const auto pages = peer.requests_to("GET liveChat/messages");
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[1].target.find("liveChatId=chat-1&pageToken=page-1&profileImageSize=500"), std::string::npos);
  // Viewers' authors are known by name for the commands.
  EXPECT_TRUE(maps.is_map(harness.subsystems().integrations.youtube_users, "Viewer"));

  // Every call, to the token service and to the Data API (on the same host
  // here), ends within the services' time limit, brings no more than its
  // kind may and follows no redirect away.
  std::size_t api_calls = 0;
  ASSERT_FALSE(recorded->calls.empty());
  for (const auto& call : recorded->calls) {
    SCOPED_TRACE(call.url);
    // Searching backwards from position 0 tests whether the URL starts with the API base. Both
    // services share a host, so the rest of the address decides which body limit applies.
    const bool api = call.url.rfind(peer.api_base(), 0) == 0;
    api_calls += api ? 1 : 0;
    ASSERT_TRUE(call.limits.has_value());
    EXPECT_EQ(call.limits->timeout_ms, net::kServiceTimeoutMs);
    EXPECT_EQ(call.limits->max_body_bytes, api ? net::kMaxYoutubeReply : net::kMaxTokenReply);
    EXPECT_TRUE(call.limits->secret);
  }
  // At least one API call, yet fewer than all calls: both kinds were made, so both body limits
  // were compared.
  EXPECT_GE(api_calls, 1u);
  EXPECT_LT(api_calls, recorded->calls.size());
}

}  // namespace
