// The YouTube integration inside the started program, against the fake: a
// stored account asks the configured token service with a signature the
// service accepts, and its polling chain runs on the program's scheduler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "integrations/youtube/youtube_polling.h"
#include "peers/youtube_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "youtube_world.h"

namespace {

std::string scrambled_token(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

TEST(YouTubeInProgram, AStoredAccountIsSignedInAndPolledOnTheScheduler) {
  test_peers::YouTubePeer peer(youtube_test::test_signing());  // the program's default signature
  peer.add_refresh_token("stored-refresh-token", "acc-live", 3600);
  test_support::ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\ntoken_service_address=\"" + peer.token_base() +
                                         "\"\r\nyoutube_api_address=\"" + peer.api_base() + "\"\r\n");
  harness.write_file("json/youtube.json", R"({"UC-test": {"refresh_token": ")" + scrambled_token("stored-refresh-token") +
                                              R"(", "access_token": "", "expires_in": 4000000000, "online": false,
      "display_name": "Chan", "next_poll": {"get_active_broadcast": 0}, "etags": {}, "categories": []}})");
  ASSERT_TRUE(harness.start());
  // The first exchange is signed as the service checks it; its reply asks
  // for the token's channel.
  ASSERT_TRUE(test_support::step_until(harness, [&] { return peer.count("GET channels") == 1; }));
  EXPECT_EQ(peer.requests_to("GET channels")[0].headers.at("authorization"), "Bearer acc-live");

  // The channel reply refreshes the stored record with the new token and
  // starts its chain, whose first look-up carries that token.
  app::Subsystems& g = harness.subsystems();
  ASSERT_TRUE(test_support::step_until(harness, [&] { return peer.count("GET liveBroadcasts") == 1; }));
  EXPECT_EQ(peer.requests_to("GET liveBroadcasts")[0].headers.at("authorization"), "Bearer acc-live");
  EXPECT_EQ(peer.count("GET videoCategories"), 1u);
  // Once the token has run out, the next step renews it before any poll.
  rt::MapStore& maps = harness.runtime().maps();
  maps.set(maps.find(g.integrations.youtube_connection, "UC-test").handle(), "expires_in", 1);
  harness.advance_ms(1100);
  ASSERT_TRUE(test_support::step_until(harness, [&] { return peer.count("GET /main/accesstoken") == 2; }));
  const test_peers::PeerRequest renewal = peer.requests_to("GET /main/accesstoken")[1];
  EXPECT_EQ(renewal.headers.at("accountid"), "UC-test");
  EXPECT_EQ(renewal.headers.at("usedsincelast"), "1");
  // The look-up is due again 20 s after the first; the chain resumed.
  harness.advance_ms(22000);
  ASSERT_TRUE(test_support::step_until(harness, [&] { return peer.count("GET liveBroadcasts") == 2; }));
  EXPECT_EQ(peer.requests_to("GET liveBroadcasts")[1].headers.at("authorization"), "Bearer acc-live");
  EXPECT_EQ(g.integrations.total_youtube_quota_used, 2);
}

// The token service address is unset by default: the stored accounts cannot
// sign in, and the user is told once why, with the setting to fill in.
TEST(YouTubeInProgram, WithoutATokenServiceTheUserIsToldOnceWhyNoAccountSignsIn) {
  test_peers::YouTubePeer peer(youtube_test::test_signing());
  peer.add_refresh_token("stored-refresh-token", "acc-live", 3600);
  test_support::ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nyoutube_api_address=\"" + peer.api_base() + "\"\r\n");
  harness.write_file("json/youtube.json",
                     R"({"UC-one": {"refresh_token": ")" + scrambled_token("stored-refresh-token") +
                         R"(", "display_name": "One", "next_poll": {}, "etags": {}, "categories": []},)"
                         R"( "UC-two": {"refresh_token": ")" + scrambled_token("stored-refresh-token") +
                         R"(", "display_name": "Two", "next_poll": {}, "etags": {}, "categories": []}})");
  ASSERT_TRUE(harness.start());
  // Toasts stay for the count.
  harness.subsystems().interface.alerts.now_ms = nullptr;
  harness.step_frames(30);
  harness.advance_ms(120000);
  harness.step_frames(30);
  const auto alerts = harness.alerts();
  const auto told = std::count_if(alerts.begin(), alerts.end(), [](const std::string& alert) {
    return alert.find("token_service_address") != std::string::npos;
  });
  EXPECT_EQ(told, 1) << ::testing::PrintToString(alerts);
  EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
