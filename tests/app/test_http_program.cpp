// The program's HTTP wiring: a button's HTTP Request goes out through the
// runtime and its reply comes back through obj_main's HTTP event.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/subsystems.h"
#include "core/texts/texts.h"
#include "integrations/twitch/twitch_linking.h"
#include "peers/loopback_peers.h"
#include "peers/twitch_helix_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// A button of one HTTP Request command, its reply saved as "reply".
rt::Handle http_request_button(rt::Runtime& runtime, const std::string& id, const std::string& url, bool persistent,
                               const std::string& method = "POST", const std::string& body = "{}") {
  return rt::json::decode(runtime, R"({"button_id": ")" + id + R"(", "persistent": )" +
                                       (persistent ? "true" : "false") + R"(,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 169, "ms": 0, "pos": 0, "b0": ")" + url + R"(", "b1": ")" + method + R"(", "b2": "", "b3": ")" +
                                       body + R"(", "b4": "reply"}]})");
}

// Frames until `done`, for at most `seconds` of the wall clock.
bool http_frames_until(ProgramHarness& harness, const std::function<bool()>& done, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    harness.step_frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return done();
}

// How many of the persistent buttons <prefix>0 .. <prefix><count - 1> hold
// `result` as their reply.
int replies_stored(ProgramHarness& harness, const std::string& prefix, int count, const std::string& result) {
  rt::MapStore& maps = harness.runtime().maps();
  int stored = 0;
  for (int i = 0; i < count; ++i) {
    const rt::Handle variables =
        maps.find(harness.subsystems().decks.persistent_local, prefix + std::to_string(i)).handle();
    if (maps.exists(variables) && maps.is_map(variables, "reply") &&
        maps.find(maps.find(variables, "reply").handle(), "result").to_text() == result)
      ++stored;
  }
  return stored;
}

TEST(HttpProgramTest, AButtonsRequestIsAnsweredIntoItsVariables) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "pong", 0}; });
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  harness.first_deck_on();
  const rt::Handle button = rt::json::decode(runtime, R"({"button_id": "ping", "persistent": true,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 169, "ms": 0, "pos": 0, "b0": ")" + peer.url("/ping") + R"(", "b1": "GET", "b2": "", "b3": "",
         "b4": "reply"}]})");
  maps.set_map(g.decks.button_id_list, "ping", button);
  ASSERT_NE(harness.triggers().scr_trigger_button("ping", rt::kNoHandle, -1, false, rt::Side::Streamer), 0);

  const auto stored = [&] {
    const rt::Handle variables = maps.find(g.decks.persistent_local, "ping").handle();
    return maps.exists(variables) && maps.is_map(variables, "reply")
               ? maps.find(maps.find(variables, "reply").handle(), "result").to_text()
               : std::string();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stored().empty() && std::chrono::steady_clock::now() < deadline) {
    harness.step_frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  EXPECT_EQ(stored(), "pong");
  EXPECT_EQ(maps.size(g.network.http_demands), 0u);
}

// A chat value inserted into the path of a button's URL: the server sees the
// path and query the template meant, never a parameter, a cut or a climb of
// the value's own.
TEST(HttpProgramTest, AChatValueInTheUrlsPathStaysInItsSegment) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "ok", 0}; });
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  harness.first_deck_on();
  const rt::Handle button = rt::json::decode(runtime, R"({"button_id": "lookup", "persistent": true,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 169, "ms": 0, "pos": 0, "b0": ")" + peer.url("/api/users/") + R"(/$global.chat$/?key=good",
         "b1": "GET", "b2": "", "b3": "", "b4": "reply"}]})");
  maps.set_map(g.decks.button_id_list, "lookup", button);

  // Runs the button with this chat value: the target the server saw, or ""
  // when the request was refused with an alert instead.
  std::size_t seen = 0;
  const auto target_for = [&](const std::string& chat) {
    const std::size_t alerts = harness.alerts().size();
    maps.set(g.runs.global_variable, "chat", chat);
    EXPECT_NE(harness.triggers().scr_trigger_button("lookup", rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.requests().size() == seen && harness.alerts().size() == alerts &&
           std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return seen < peer.requests().size() ? peer.requests()[seen++].target : std::string();
  };

  EXPECT_EQ(target_for("x?key=EVIL&"), "/api/users/x%3Fkey=EVIL&?key=good");
  EXPECT_EQ(target_for("x#"), "/api/users/x%23?key=good");
  EXPECT_EQ(target_for("../admin/delete"), "");
  EXPECT_EQ(target_for("Ann Lee"), "/api/users/Ann%20Lee?key=good");
  EXPECT_EQ(peer.requests().size(), 3u);  // the climbing one never went out
}

// A burst of buttons' requests to a host that holds every one it gets: no
// more than the buttons' share of places is taken, the rest wait their
// turn, and meanwhile the program's own calls (linking a Twitch account: a
// validation, then a Helix lookup) still go out and are answered. Once the
// host answers, every waiting request goes out too.
TEST(HttpProgramTest, ABurstOfButtonsRequestsLeavesTheProgramsOwnCallsTheirPlace) {
  test_peers::HttpPeer host([](const test_peers::PeerRequest&) {
    test_peers::PeerReply reply{200, {}, "late", 0};
    reply.held = true;
    return reply;
  });
  test_peers::TwitchHelixPeer twitch;
  test_peers::TwitchUser user;
  user.profile_image_url = twitch.base() + "/helix/profile.png";
  twitch.add_token("burst-token", user);
  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\ntwitch_helix_host=\"" + twitch.base() +
                                         "\"\r\ntwitch_oauth_host=\"" + twitch.base() + "\"\r\n");
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  harness.first_deck_on();

  constexpr std::size_t kButtonsShare = 32;
  constexpr int kRequests = 100;
  for (int i = 0; i < kRequests; ++i) {
    const std::string id = "hook" + std::to_string(i);
    maps.set_map(g.decks.button_id_list, id, http_request_button(harness.runtime(), id, host.url("/" + id), true));
    ASSERT_NE(harness.triggers().scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
  }
  // The host answers nothing yet: what it got is what it holds.
  ASSERT_TRUE(http_frames_until(harness, [&] { return host.requests().size() >= kButtonsShare; }, 60));

  g.integrations.twitch_linking->receive_token("burst-token");
  const auto linked = [&] {
    const rt::Handle accounts = g.integrations.twitch_connection;
    return maps.is_map(accounts, "141981764") &&
           maps.find(maps.find(accounts, "141981764").handle(), "display_name").to_text() == "TwitchDev";
  };
  const bool own_calls_answered = http_frames_until(harness, linked, 60);
  harness.step_frames(5);
  EXPECT_EQ(host.requests().size(), kButtonsShare);
  ASSERT_TRUE(own_calls_answered) << "the program's own calls found no place";
  EXPECT_EQ(twitch.requests_to("/oauth2/validate").size(), 1u);
  EXPECT_EQ(twitch.requests_to("/helix/users").size(), 1u);

  host.release_held();
  EXPECT_TRUE(http_frames_until(
      harness, [&] { return replies_stored(harness, "hook", kRequests, "late") == kRequests; }, 120));
  EXPECT_EQ(host.requests().size(), static_cast<std::size_t>(kRequests));
  EXPECT_EQ(maps.size(g.network.http_demands), 0u);
}

}  // namespace


// The started program with its first deck on, for the tests below.
class HttpProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.first_deck_on();
  }
  // Adds the button and presses it.
  void press(const std::string& id, rt::Handle button = rt::kNoHandle) {
    if (button != rt::kNoHandle) maps().set_map(g().decks.button_id_list, id, button);
    ASSERT_NE(harness.triggers().scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
  }
  app::Subsystems& g() { return harness.subsystems(); }
  rt::Runtime& runtime() { return harness.runtime(); }
  rt::MapStore& maps() { return harness.runtime().maps(); }
  bool demands_settled() { return maps().size(g().network.http_demands) == 0; }

  ProgramHarness harness;
};

// A webhook: a button that is not persistent, whose run ends in the frame it
// starts, still sends its request at every press.
TEST_F(HttpProgram, AFireAndForgetButtonReachesTheHostAtEachPress) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "ok", 0}; });
  const rt::Handle button = http_request_button(runtime(), "hook", peer.url("/hook"), false);
  for (std::size_t presses = 1; presses <= 4; ++presses) {
    press("hook", presses == 1 ? button : rt::kNoHandle);
    ASSERT_TRUE(http_frames_until(harness, [&] { return peer.requests().size() == presses; })) << "press " << presses;
    EXPECT_EQ(peer.requests().back().method, "POST");
    EXPECT_EQ(peer.requests().back().body, "{}");
    ASSERT_TRUE(http_frames_until(harness, [&] { return demands_settled(); }));
  }
  // No run was left to store the replies in: each told with its address.
  ASSERT_EQ(harness.alerts().size(), 8u);
  EXPECT_EQ(harness.alerts()[6], core::src_lan_message(harness.core(), "generalAlerts", "httpFailed"));
  EXPECT_EQ(harness.alerts()[7], peer.url("/hook"));
}

// Requests of runs past those that may run at once wait for a place: a host
// that answers each after three seconds gets every one.
TEST_F(HttpProgram, AHundredRequestsToASlowHostAreAllSent) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "late", 3000}; });
  constexpr int kRequests = 100;
  for (int i = 0; i < kRequests; ++i) {
    const std::string id = "slow" + std::to_string(i);
    press(id, http_request_button(runtime(), id, peer.url("/" + id), true));
  }
  const auto answered = [&] { return replies_stored(harness, "slow", kRequests, "late"); };
  EXPECT_TRUE(http_frames_until(harness, [&] { return answered() == kRequests; }, 120));
  EXPECT_EQ(answered(), kRequests);
  EXPECT_EQ(peer.requests().size(), static_cast<std::size_t>(kRequests));
  EXPECT_TRUE(harness.alerts().empty());
  EXPECT_TRUE(demands_settled());
}

// The method, typed or from a variable, is sent only when it is one word of
// the characters HTTP allows there: a line break or a space would write a
// request of its own onto the connection.
TEST_F(HttpProgram, AMethodIsSentOnlyAsOneToken) {
  test_peers::HttpPeer peer([](const test_peers::PeerRequest&) { return test_peers::PeerReply{200, {}, "ok", 0}; });
  const rt::Handle button = http_request_button(runtime(), "method", peer.url("/m"), true, "/$global.method$/", "");
  maps().set_map(g().decks.button_id_list, "method", button);

  struct Case {
    std::string method;
    std::string sent;  // the method the host saw; empty when nothing reached it
  };
  const Case cases[] = {
      {"GET", "GET"},
      {"PURGE", "PURGE"},
      {"M-SEARCH", "M-SEARCH"},
      {"", "GET"},  // an empty box asks for the method's default
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\nDELETE", ""},
      {"DELETE\r\nX-Forged: 1", ""},
      {"GET /admin", ""},
      {"G\xC3\x8B" "T", ""},
      {"GET\t", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("method \"" + c.method + "\"");
    const std::size_t seen = peer.requests().size();
    const std::size_t alerts = harness.alerts().size();
    maps().set(g().runs.global_variable, "method", c.method);
    press("method");
    ASSERT_TRUE(http_frames_until(harness, [&] {
      return demands_settled() && (peer.requests().size() > seen || harness.alerts().size() > alerts);
    }));
    if (c.sent.empty()) {
      EXPECT_EQ(peer.requests().size(), seen);
      ASSERT_EQ(harness.alerts().size(), alerts + 1);
      EXPECT_EQ(harness.alerts().back(), core::src_lan_message(harness.core(), "generalAlerts", "fetchFailed"));
    } else {
      ASSERT_EQ(peer.requests().size(), seen + 1);
      EXPECT_EQ(peer.requests().back().method, c.sent);
      EXPECT_EQ(harness.alerts().size(), alerts);
    }
  }
}
