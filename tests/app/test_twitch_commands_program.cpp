// The Twitch web API commands in the running program against the fake
// Helix: a button run asks, the reply comes back through the program's
// HTTP event and lands in the variable the command named.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/subsystems.h"
#include "net/http/http_requests.h"
#include "peers/twitch_helix_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// Runs the program with button command lists written as JSON, presses the buttons and judges the
// outcome by globals, the requests the fake recorded and the number of alerts. SetUp comes first,
// since the presses need a started program, a deck and a linked account. After that a test adds a
// button, presses it and steps frames until a condition holds. Frames advance only when the test
// steps them, while replies take real time, so results are waited for and not read straight after
// a press.
class TwitchCommandsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_peers::TwitchUser user;
    peer.add_token("tok-1", user);
    harness.write_file("settings.ini", "[settings]\r\ntwitch_helix_host=\"" + peer.base() + "\"\r\n");
    // The settings file is written before this start so the program can find the fake's address in
    // it. The callback puts in requests that use the runtime's own HTTP, so commands really reach
    // the peer.
    ASSERT_TRUE(harness.start_with([&](app::Subsystems& s) {
      s.network.http = std::make_unique<net::RuntimeHttpRequests>(harness.runtime().http());
    }));
    harness.first_deck_on();
    rt::MapStore& maps = harness.runtime().maps();
    // The account is filed under the user's id, while commands name its login. The token has to be
    // the one registered with the peer above.
    maps.set_map(harness.subsystems().integrations.twitch_connection, user.id,
                 rt::json::decode(harness.runtime(),
                                  R"({"login": "twitchdev", "token": "tok-1", "scopes": ["channel:read:polls",
                                      "channel:read:predictions", "clips:edit", "channel:manage:redemptions",
                                      "channel:read:redemptions", "user:read:email",
                                      "channel:read:subscriptions"]})"));
  }
  // Both strings are pasted into the JSON unescaped: the id must hold no quote or backslash, and
  // commands must be a whole JSON array. The id is also the key that press passes on.
  void add_button(const std::string& id, bool persistent, const std::string& commands) {
    rt::Runtime& runtime = harness.runtime();
    const rt::Handle button = rt::json::decode(
        runtime, R"({"button_id": ")" + id + R"(", "persistent": )" + (persistent ? "true" : "false") +
                     R"(, "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0,
                        "release_duration": 0, "deck": 0, "release_list": [], "command_list": )" +
                     commands + "}");
    runtime.maps().set_map(harness.subsystems().decks.button_id_list, id, button);
  }
  void press(const std::string& id) {
    ASSERT_NE(harness.triggers().scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
  }
  // The condition is tested before the first frame and once more after the loop, so it may run
  // several times on the same state and should have no side effects. After ten seconds the result
  // is false unless the condition holds by then.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  // The key goes without the prefix commands use: what a command writes to "global.poll" is read
  // here as "poll".
  rt::Value global(const std::string& key) {
    return harness.runtime().maps().find(harness.subsystems().runs.global_variable, key);
  }
  // Also true before a request has gone out, so tests pair it with a request count or an earlier
  // result.
  bool demands_settled() { return harness.runtime().maps().size(harness.subsystems().network.http_demands) == 0; }

  // Declared before the harness, so it is destroyed after it and outlives the program that talks
  // to it.
  test_peers::TwitchHelixPeer peer;
  ProgramHarness harness;
};

TEST_F(TwitchCommandsProgramTest, ARunThatWaitsForItsReplyReadsTheIdsAndTheRecord) {
  // The latest poll's id, the second outcome of the latest prediction and
  // the whole latest poll, each into the run's variables; the run waits
  // for the last and copies all three to globals.
  add_button("ask", false, R"([
      {"cmd": 184, "ms": 0, "pos": 0, "b0": "TwitchDev", "v0": 0, "b1": "poll"},
      {"cmd": 184, "ms": 0, "pos": 1, "b0": "twitchdev", "v0": 3, "b1": "outcome"},
      {"cmd": 185, "ms": 0, "pos": 2, "b0": "twitchdev", "b1": "", "v0": 0, "b2": "record"},
      {"cmd": 153, "ms": 0, "pos": 3, "b0": "record", "b1": ""},
      {"cmd": 153, "ms": 0, "pos": 4, "b0": "outcome", "b1": ""},
      {"cmd": 153, "ms": 0, "pos": 5, "b0": "poll", "b1": ""},
      {"cmd": 20, "ms": 0, "pos": 6, "b0": "global.poll", "b1": "/$poll$/", "v0": 0},
      {"cmd": 20, "ms": 0, "pos": 7, "b0": "global.outcome", "b1": "/$outcome$/", "v0": 0},
      {"cmd": 20, "ms": 0, "pos": 8, "b0": "global.title", "b1": "/$record.title$/", "v0": 0}])");
  const std::size_t alerts_before = harness.alerts().size();
  press("ask");
  // The title is the last of the three copies, so once it is defined the other two have been made.
  ASSERT_TRUE(frames_until([&] { return !global("title").is_undefined(); }));
  EXPECT_EQ(global("poll").to_text(), "ed961efd-8a3f-4cf5-a9d0-e616c590cd2a");
  EXPECT_EQ(global("outcome").to_text(), "906b70ba-1f12-47ea-9e95-e5f93d20e9cc");
  EXPECT_EQ(global("title").to_text(), "Heads or Tails?");
  const auto polls = peer.requests_to("/helix/polls");
  // One request comes from the id lookup and one from the whole record.
  ASSERT_EQ(polls.size(), 2u);
  EXPECT_EQ(polls[0].target, "/helix/polls?broadcaster_id=141981764&first=1");
  // A late reply could still raise an alert, so the alerts are counted only after the demands are
  // gone.
  EXPECT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_EQ(harness.alerts().size(), alerts_before);
}

TEST_F(TwitchCommandsProgramTest, AReplyAfterTheRunEndedReachesAPersistentButtonOnly) {
  add_button("clip", true, R"([{"cmd": 188, "ms": 0, "pos": 0, "b0": "twitchdev", "b1": "clip_id"}])");
  add_button("reward", false, R"([
      {"cmd": 229, "ms": 0, "pos": 0, "b0": "twitchdev", "b1": "Hydrate", "b2": "100", "v0": 255, "v1": 0,
       "b3": "Drink & stretch", "b4": "reward_id", "v2": 1}])");
  press("clip");
  press("reward");
  rt::MapStore& maps = harness.runtime().maps();
  ASSERT_TRUE(frames_until([&] { return peer.requests().size() == 2 && demands_settled(); }));
  // Extra frames give an unwanted follow-up request time to show up before the requests are
  // counted.
  for (int i = 0; i < 10; ++i) harness.step_frames(1);
  // Both runs ended in their first frame; the persistent button's
  // variables still took the clip's id.
  const rt::Handle kept = maps.find(harness.subsystems().decks.persistent_local, "clip").handle();
  ASSERT_TRUE(maps.exists(kept));
  EXPECT_EQ(maps.find(kept, "clip_id").to_text(), "FiveWordsForClipSlug");
  // The reward's run was gone: its reply asked for no fresh lists.
  const auto rewards = peer.requests_to("/helix/channel_points/custom_rewards");
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0].method, "POST");
  // The comparison is exact, field order included. The cost given as the text "100" goes out as a
  // number, and the colour 255 has red in its lowest byte, which gives #ff0000.
  EXPECT_EQ(rewards[0].body,
            R"({"title":"Hydrate","prompt":"Drink & stretch","cost":100,"background_color":"#ff0000",)"
            R"("is_user_input_required":false,"should_redemptions_skip_request_queue":false,"is_enabled":true})");
}

// A refused id lookup (401, as for an expired token) leaves the variable as
// it was and shows nothing; the next press asks Twitch again.
TEST_F(TwitchCommandsProgramTest, ARefusedRequestKeepsTheVariableShowsNothingAndBlocksNothing) {
  peer.fail_next("/helix/polls", test_peers::HelixFault::Status, 401);
  add_button("poll", false, R"([{"cmd": 184, "ms": 0, "pos": 0, "b0": "twitchdev", "v0": 0, "b1": "global.poll"}])");
  // A known value first, so a refusal that cleared or overwrote the variable would show.
  harness.runtime().maps().set(harness.subsystems().runs.global_variable, "poll", "old");
  const std::size_t alerts = harness.alerts().size();
  press("poll");
  ASSERT_TRUE(frames_until([&] { return peer.requests().size() == 1 && demands_settled(); }));
  EXPECT_EQ(global("poll").to_text(), "old");
  EXPECT_EQ(harness.alerts().size(), alerts);
  press("poll");
  ASSERT_TRUE(frames_until([&] { return global("poll").to_text() != "old"; }));
  EXPECT_EQ(global("poll").to_text(), "ed961efd-8a3f-4cf5-a9d0-e616c590cd2a");
  // One request for each press: the refused one was not repeated by itself.
  EXPECT_EQ(peer.requests().size(), 2u);
  EXPECT_EQ(harness.alerts().size(), alerts);
}

}  // namespace
