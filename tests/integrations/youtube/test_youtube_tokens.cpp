// The token service exchanges: the signature, the first exchange of a link
// or a stored account and its channel request, against the fake.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/hashing/hmac_sha256.h"
#include "youtube_world.h"

namespace youtube_test {
namespace {

namespace keys = model::youtube_account_keys;
using integrations::youtube::start_first_token_exchange;
using integrations::youtube::youtube_encrypt;

class YouTubeTokenTest : public YouTubeWorld {
 protected:
  YouTubeTokenTest() {
    const test_peers::YouTubeSigning signing = test_signing();
    settings.signing_key = signing.key;
    settings.signing_cut_at = signing.cut_at;
    settings.signing_cut_length = signing.cut_length;
    settings.signing_swaps = signing.swaps;
  }
  // Runs frames until the fake has `count` requests of the key (and their
  // replies are handled).
  void run_until(const std::string& key, std::size_t count) {
    for (int i = 0; i < 200 && peer.count(key) < count; ++i) run_ms(10);
    run_ms(10);
  }
};

TEST_F(YouTubeTokenTest, TheSignatureIsTheHmacOfTheCutAndSwappedToken) {
  // Characters 9 to 12 ("-ijk") go, then "_" becomes "-" and "." becomes "~".
  EXPECT_EQ(youtube_encrypt(settings, runtime.buffers(), rt::Value("abcdefgh-ijkl_mno.pqr")),
            core::hmac_sha256(runtime.buffers(), settings.signing_key, "abcdefghl-mno~pqr"));
  // A token that ends inside the cut loses everything from it on; a shorter
  // one loses nothing.
  EXPECT_EQ(youtube_encrypt(settings, runtime.buffers(), rt::Value("abcdefgh-i")),
            core::hmac_sha256(runtime.buffers(), settings.signing_key, "abcdefgh"));
  EXPECT_EQ(youtube_encrypt(settings, runtime.buffers(), rt::Value("abc.x")),
            core::hmac_sha256(runtime.buffers(), settings.signing_key, "abc~_"));
  EXPECT_EQ(youtube_encrypt(settings, runtime.buffers(), rt::Value("same")),
            youtube_encrypt(settings, runtime.buffers(), rt::Value("same")));
  EXPECT_EQ(youtube_encrypt(settings, runtime.buffers(), rt::Value()), std::nullopt);
  EXPECT_EQ(youtube_encrypt(settings, runtime.buffers(), rt::Value("x"))->size(), 64u);
}

TEST_F(YouTubeTokenTest, AFirstExchangeAsksForTheTokensChannelOnce) {
  peer.add_refresh_token("a-refresh-token-longer-than-fifty-characters-0123456789", "acc-new", 3600);
  ASSERT_GT(start_first_token_exchange(services(), "a-refresh-token-longer-than-fifty-characters-0123456789"), 0);
  run_until("GET channels", 1);
  ASSERT_EQ(peer.count("GET /main/accesstoken"), 1u);
  const test_peers::PeerRequest sent = peer.requests_to("GET /main/accesstoken")[0];
  // The three headers of a first exchange, and no more.
  for (const char* header : {"session", "usedsincelast", "usedtotal", "accountid", "content-type"})
    EXPECT_EQ(sent.headers.count(header), 0u) << header;
  EXPECT_EQ(sent.headers.at("token"),
            *youtube_encrypt(settings, runtime.buffers(), rt::Value("a-refresh-token-longer-than-fifty-characters-0123456789")));
  ASSERT_EQ(peer.count("GET channels"), 1u);
  const test_peers::PeerRequest channel = peer.requests_to("GET channels")[0];
  EXPECT_EQ(channel.target, "/youtube/v3/channels?part=snippet%2Cstatistics&mine=true");
  EXPECT_EQ(channel.headers.at("authorization"), "Bearer acc-new");
  // The channel reply's own handling is not routed here; its demand was
  // disposed of. Nothing made an account by itself.
  EXPECT_EQ(maps.size(youtube_connection), 0u);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(YouTubeTokenTest, TheChannelRequestsDemandCarriesTheTokensOfTheExchange) {
  rt::Handle seen = rt::kNoHandle;
  std::string demand_json;
  polling.route(router, "youtube channel info", [&](const net::HttpReply& reply) {
    seen = reply.demand;
    demand_json = rt::json::encode_map(runtime, reply.demand);
  });
  peer.add_refresh_token("refresh-for-demand", "acc-d", 1234);
  start_first_token_exchange(services(), "refresh-for-demand");
  run_until("GET channels", 1);
  ASSERT_NE(seen, rt::kNoHandle);
  const rt::Handle demand = rt::json::decode(runtime, demand_json);
  EXPECT_EQ(maps.find(demand, "type"), rt::Value("youtube channel info"));
  EXPECT_EQ(maps.find(demand, "refresh_token"), rt::Value("refresh-for-demand"));
  EXPECT_EQ(maps.find(demand, "access_token"), rt::Value("acc-d"));
  EXPECT_EQ(maps.find(demand, "expires_in"), rt::Value(1234));
  EXPECT_FALSE(maps.has(demand, "Authorization"));  // the bearer stays out of the demand
  maps.destroy(demand);
}

TEST_F(YouTubeTokenTest, AFailedFirstExchangeIsToldAndAsksNothingMore) {
  const struct {
    const char* name;
    std::string refresh;
    test_peers::YouTubeAnswer answer;
    std::string toast;
  } cases[] = {
      {"unknown token", "never-granted", {}, text("refreshTokenError")},
      {"no JSON", "granted", {200, "<html/>", "", 0}, text("tokenError")},
      {"no access token", "granted", {200, R"({"expires_in": 5})", "", 0}, text("tokenError")},
  };
  peer.add_refresh_token("granted", "acc-g");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.texts.clear();
    if (!c.answer.body.empty()) peer.queue("GET /main/accesstoken", c.answer);
    const std::size_t before = peer.count("GET /main/accesstoken");
    start_first_token_exchange(services(), c.refresh);
    run_until("GET /main/accesstoken", before + 1);
    run_ms(100);
    EXPECT_EQ(alerts.texts, std::vector<std::string>{c.toast});
    EXPECT_EQ(peer.count("GET channels"), 0u);
    EXPECT_EQ(timers.pending(), 0u);
  }
}

TEST_F(YouTubeTokenTest, AStoredAccountForgottenDuringItsExchangeIsNotAskedAboutOrMadeAgain) {
  peer.add_refresh_token("stored-refresh", "acc-s");
  start_first_token_exchange(services(), "stored-refresh", rt::Value("UC-gone"));
  run_until("GET /main/accesstoken", 1);
  run_ms(100);
  EXPECT_EQ(peer.count("GET channels"), 0u);
  EXPECT_EQ(maps.size(youtube_connection), 0u);
  // Still linked: its channel is asked about, and the demand names it.
  link("UC-kept", "acc-k", "stored-refresh");
  std::string demand_id;
  polling.route(router, "youtube channel info",
                [&](const net::HttpReply& reply) { demand_id = maps.find(reply.demand, "id").to_text(); });
  start_first_token_exchange(services(), "stored-refresh", rt::Value("UC-kept"));
  run_until("GET channels", 1);
  EXPECT_EQ(demand_id, "UC-kept");
}

TEST_F(YouTubeTokenTest, NothingIsSentWithoutATokenServiceOrAToken) {
  settings.token_service_base.clear();
  EXPECT_EQ(start_first_token_exchange(services(), "some-refresh"), -1);
  settings.token_service_base = peer.token_base();
  EXPECT_EQ(start_first_token_exchange(services(), ""), -1);
  EXPECT_EQ(integrations::youtube::start_token_refresh(services(), "UC-none"), -1);
  EXPECT_EQ(runtime.http().active(), 0u);
  EXPECT_EQ(maps.size(http_demands), 0u);
}

TEST_F(YouTubeTokenTest, ARenewalForAnAccountRemovedMeanwhileIsDropped) {
  link("UC-a");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "youtube token followup");
  maps.set(demand, "id", "UC-removed");
  maps.set_map(http_demands, 77.0, demand);
  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 77.0);
  maps.set(reply, "status", 0);
  maps.set(reply, "http_status", 200);
  maps.set(reply, "result", R"({"access_token": "acc-late", "expires_in": 3600})");
  const std::size_t pending = timers.pending();
  router.route(reply);
  maps.destroy(reply);
  EXPECT_EQ(account("UC-removed"), rt::kNoHandle);
  EXPECT_EQ(timers.pending(), pending);
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace youtube_test
