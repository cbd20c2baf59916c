// The command requests as the fake YouTube receives them: method, path and
// query (values percent-encoded), the one header, the body, the quota each
// counts and the demand each leaves for its reply.
#include <gtest/gtest.h>

#include <functional>

#include "integrations/youtube/youtube_requests.h"
#include "youtube_world.h"

namespace youtube_test {
namespace {

namespace keys = model::youtube_account_keys;
namespace yt = integrations::youtube;

class YouTubeRequestsTest : public YouTubeWorld {
 protected:
  YouTubeRequestsTest() {
    record = link("UC a&b");
    maps.set(record, keys::chat_ID, "chat-1");
    maps.set(record, keys::broadcast_ID, "bc-1");
    timers.drain(actions);  // nothing due; the chain's step waits
  }
  // The one request the fake received, once it has.
  test_peers::PeerRequest received() {
    for (int i = 0; i < 2000 && peer.requests().empty(); ++i) {
      runtime.http().poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(peer.requests().size(), 1u);
    return peer.requests().empty() ? test_peers::PeerRequest{} : peer.requests()[0];
  }
  std::string normal(const std::string& json) {
    const rt::Handle map = rt::json::decode(runtime, json);
    std::string text = rt::json::encode_map(runtime, map);
    maps.destroy(map);
    return text;
  }
  rt::Handle record = rt::kNoHandle;
  const rt::Value key{"UC a&b"};
};

struct RequestCase {
  const char* name;
  std::function<std::int64_t(const yt::YouTubeServices&, const rt::Value&)> call;
  const char* method;
  const char* target;
  const char* body;  // JSON; empty for none
  const char* type;
  double quota;
};

TEST_F(YouTubeRequestsTest, EachBuilderSendsItsRequestAndLeavesItsDemand) {
  const RequestCase cases[] = {
      {"send message",
       [](const yt::YouTubeServices& s, const rt::Value& k) {
         return yt::youtubeapi_send_message(s, k, rt::Value("other-chat"), rt::Value("hi \"there\" </b>"));
       },
       "POST", "/youtube/v3/liveChat/messages?part=snippet",
       R"({"snippet":{"liveChatId":"other-chat","type":"textMessageEvent","textMessageDetails":{"messageText":"hi \"there\" </b>"}}})",
       "youtube send message", 20},
      {"time-out",
       [](const yt::YouTubeServices& s, const rt::Value& k) {
         return yt::youtubeapi_ban(s, k, rt::Value("temporary"), 60, rt::Value("UCbad"));
       },
       "POST", "/youtube/v3/liveChat/bans?part=snippet",
       R"({"snippet":{"bannedUserDetails":{"channelId":"UCbad"},"liveChatId":"chat-1","type":"temporary","banDurationSeconds":60}})",
       "youtube ban", 200},
      {"permanent ban",
       [](const yt::YouTubeServices& s, const rt::Value& k) {
         return yt::youtubeapi_ban(s, k, rt::Value("permanent"), 600, rt::Value("UCbad"));
       },
       "POST", "/youtube/v3/liveChat/bans?part=snippet",
       R"({"snippet":{"bannedUserDetails":{"channelId":"UCbad"},"liveChatId":"chat-1","type":"permanent"}})",
       "youtube ban", 200},
      {"unban",
       [](const yt::YouTubeServices& s, const rt::Value& k) { return yt::youtubeapi_unban(s, k, rt::Value("ban 1&x=y")); },
       "DELETE", "/youtube/v3/liveChat/bans?id=ban%201%26x%3Dy", "", "test", 200},
      {"subscription status",
       [](const yt::YouTubeServices& s, const rt::Value& k) { return yt::youtubeapi_sub_status(s, k, rt::Value("UC c")); },
       "GET", "/youtube/v3/subscriptions?part=subscriberSnippet&part=snippet&forChannelId=UC%20c&channelId=UC%20a%26b&maxResults=50",
       "", "youtube sub status", 2},
      {"change status",
       [](const yt::YouTubeServices& s, const rt::Value& k) {
         return yt::youtubeapi_change_status(s, k, rt::Value(""), rt::Value(""), rt::Value("20"));
       },
       "PUT", "/youtube/v3/videos?part=id,snippet",
       R"({"snippet":{"categoryId":"20","title":"","description":""},"id":"bc-1"})", "youtube change status", 50},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_peers::YouTubePeer fresh(test_signing());
    fresh.add_access_token("acc-1");
    settings.data_api_base = fresh.api_base();
    const double quota_before = maps.find(record, keys::quota).real();
    const double total_before = total;
    const std::int64_t id = c.call(services(), key);
    ASSERT_GT(id, 0);
    const rt::Handle demand = maps.find(http_demands, static_cast<double>(id)).handle();
    ASSERT_TRUE(maps.exists(demand));
    EXPECT_EQ(maps.find(demand, "type"), rt::Value(c.type));
    EXPECT_EQ(maps.find(demand, "id"), key);
    EXPECT_EQ(maps.find(record, keys::quota).real() - quota_before, c.quota);
    EXPECT_EQ(total - total_before, c.quota);

    for (int i = 0; i < 2000 && fresh.requests().empty(); ++i) {
      runtime.http().poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(fresh.requests().size(), 1u);
    const test_peers::PeerRequest sent = fresh.requests()[0];
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, c.target);
    EXPECT_EQ(sent.headers.at("authorization"), "Bearer acc-1");
    if (*c.body) {
      EXPECT_EQ(normal(sent.body), normal(c.body));
      EXPECT_EQ(sent.headers.at("content-type"), "application/json");
    } else {
      EXPECT_EQ(sent.body, "");
    }
    while (runtime.http().active() > 0) runtime.http().poll();
  }
  // One of each: 20 + 200 + 200 + 200 + 2 + 50.
  EXPECT_EQ(total, 672);
}

TEST_F(YouTubeRequestsTest, ATimeOutLastsAtLeastOneSecondAndOnlyTheExactTypeHasADuration) {
  const struct {
    const char* type;
    double duration;
    const char* sent;  // the banDurationSeconds member, or empty for none
  } cases[] = {{"temporary", 0, "1"},        {"temporary", 0.5, "1"},  {"temporary", 1, "1"},
               {"temporary", 60, "60"},      {"temporary", -5, "1"},   {"Temporary", 600, ""},
               {"permanent", 600, ""}};
  for (const auto& c : cases) {
    test_peers::YouTubePeer fresh(test_signing());
    fresh.add_access_token("acc-1");
    settings.data_api_base = fresh.api_base();
    yt::youtubeapi_ban(services(), key, rt::Value(c.type), c.duration, rt::Value("UCx"));
    for (int i = 0; i < 2000 && fresh.requests().empty(); ++i) {
      runtime.http().poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(fresh.requests().size(), 1u);
    const rt::Handle body = rt::json::decode(runtime, fresh.requests()[0].body);
    const rt::Handle snippet = maps.find(body, "snippet").handle();
    EXPECT_EQ(maps.find(snippet, "type"), rt::Value(c.type));
    if (*c.sent)
      EXPECT_EQ(maps.find(snippet, "banDurationSeconds").to_text(), c.sent) << c.type << " " << c.duration;
    else
      EXPECT_FALSE(maps.has(snippet, "banDurationSeconds")) << c.type;
    maps.destroy(body);
    while (runtime.http().active() > 0) runtime.http().poll();
  }
}

TEST_F(YouTubeRequestsTest, AFieldTheAccountLacksGoesOutAsNullAndAnUnknownAccountSendsNothing) {
  maps.remove(record, keys::broadcast_ID);
  yt::youtubeapi_change_status(services(), key, rt::Value("T"), rt::Value("D"), rt::Value("20"));
  const rt::Handle body = rt::json::decode(runtime, received().body);
  EXPECT_TRUE(maps.find(body, "id").is_null());
  maps.destroy(body);
  const double before = total;
  EXPECT_EQ(yt::youtubeapi_send_message(services(), rt::Value("UC-unknown"), rt::Value("c"), rt::Value("m")), -1);
  EXPECT_EQ(yt::youtubeapi_ban(services(), rt::Value(), rt::Value("permanent"), 0, rt::Value("x")), -1);
  EXPECT_EQ(total, before);
  EXPECT_EQ(maps.size(http_demands), 1u);
}

}  // namespace
}  // namespace youtube_test
