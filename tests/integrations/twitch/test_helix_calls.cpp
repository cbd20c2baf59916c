// Each Helix call as the fake Helix receives it: method, path and query
// (every value percent-encoded, the escapes it holds kept), body, and the
// demand it leaves for its reply; a missing scope sends nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "helix_reply_world.h"
#include "integrations/twitch/helix_calls.h"
#include "peers/twitch_helix_peer.h"
#include "runtime/http/http.h"

namespace twitch_test {
namespace {

using integrations::twitch::HelixCalls;

// JSON array text that link() splices into the account record as it stands, without quotes. A call
// that needs a scope not listed here returns rt::kNoHandle, so the request table below would stop
// at that row.
constexpr const char* kAllScopes =
    R"(["user:read:email", "channel:read:subscriptions", "channel:manage:broadcast", "clips:edit",
        "channel:read:polls", "channel:manage:polls", "channel:read:predictions", "channel:manage:predictions",
        "channel:read:redemptions", "channel:manage:redemptions"])";

// Runs the real HelixCalls against the fake peer over HTTP. The constructor leaves one linked
// account with every scope in kAllScopes, and a test that needs fewer calls link() again.
class HelixCallsTest : public HelixReplyWorld {
 protected:
  HelixCallsTest() {
    // The constructor body runs once peer and calls exist, so the peer can already give its
    // address, and the address is in the settings before a test makes its first call.
    helix_settings.helix_base = peer.base();
    test_peers::TwitchUser user;
    user.id = "141981764";
    // The token must be the same text here, in link() and in the authorization header the table
    // test expects. The id likewise matches the key under which link() stores the account.
    peer.add_token("tok-1", user);
    link(kAllScopes);
  }
  // Writes the account record under a fixed id, so a second call puts a new scope list in place of
  // the first. The argument has to be a valid JSON array, since it becomes part of the decoded
  // text.
  void link(const std::string& scopes) {
    runtime.maps().set_map(twitch_connection, "141981764",
                           rt::json::decode(runtime, R"({"login": "twitchdev", "token": "tok-1", "scopes": )" +
                                                         scopes + "}"));
  }
  // The requests the fake has received once there are `count`.
  std::vector<test_peers::PeerRequest> received(std::size_t count) {
    // Gives up after ten seconds on a clock that does not jump with the system time. On a timeout
    // the shorter list is returned without a failure, so callers must check its size before they
    // read from it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.requests().size() < count && std::chrono::steady_clock::now() < deadline) {
      // Nothing else in the test drives the HTTP client, so the wait itself has to poll it. The
      // short sleep keeps the loop from using a whole core.
      runtime.http().poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The list holds every request since the fixture was built, not just the new ones, and may be
    // longer than the count asked for.
    return peer.requests();
  }

  test_peers::TwitchHelixPeer peer;
  // Members are initialised in declaration order, so this reference has to stand above calls,
  // which takes it as its first argument.
  std::unique_ptr<integrations::twitch::Helix>& owned_helix = helix;
  HelixCalls calls{owned_helix, runtime, core, alerts, twitch_connection};
  const rt::Value key{"141981764"};
};

// One row of the request table. An empty body means that the request carries none, and an empty
// type means that the demand's "type" reads as empty text.
struct CallCase {
  const char* name;
  // A std::function and not a plain function pointer, because the poll row captures a local
  // variable.
  std::function<rt::Handle(HelixCalls&, const rt::Value&)> call;
  const char* method;
  const char* target;
  const char* body;
  const char* type;
};

TEST_F(HelixCallsTest, EachCallSendsExactlyItsRequestAndRegistersItsDemand) {
  // The empty third choice ends the list: the expected body holds "Chips" and "Fruit & nuts",
  // while "Never sent" is dropped although it has text. The value 10 appears as bits_per_vote
  // together with bits_voting_enabled, and the 0 before it adds nothing to the body.
  engine::TwitchPollRequest poll{"Best snack?", {"Chips", "Fruit & nuts", "", "Never sent"}, rt::Value(60),
                                 rt::Value(0), rt::Value(10)};
  // Several rows pin how empty or surplus arguments are treated. A login wins over an id when both
  // are given. change_status leaves out empty fields. A prediction keeps its empty second outcome,
  // unlike a poll, and its window of 0 is sent as 120. RESOLVED sends winning_outcome_id even when
  // it is empty, while CANCELED drops the "o1" it was given.
  const CallCase cases[] = {
      // Users, followers and subscriptions
      {"user by login", [](HelixCalls& c, const rt::Value& k) { return c.get_user_info(k, "ann&id=1", "9"); }, "GET",
       "/helix/users?login=ann%26id%3D1", "", "Get User Info"},
      {"user by id", [](HelixCalls& c, const rt::Value& k) { return c.get_user_info(k, "", "9 9"); }, "GET",
       "/helix/users?id=9%209", "", "Get User Info"},
      {"one subscription", [](HelixCalls& c, const rt::Value& k) { return c.get_substatus(k, "527115020"); }, "GET",
       "/helix/subscriptions?broadcaster_id=141981764&user_id=527115020", "", ""},
      {"all subscriptions", [](HelixCalls& c, const rt::Value& k) { return c.get_substatus(k, ""); }, "GET",
       "/helix/subscriptions?broadcaster_id=141981764", "", ""},
      {"followers", [](HelixCalls& c, const rt::Value& k) { return c.follower(k); }, "GET",
       "/helix/users/follows?to_id=141981764", "", ""},
      // Channel
      {"stream", [](HelixCalls& c, const rt::Value& k) { return c.get_streaminfo(k, "some one"); }, "GET",
       "/helix/streams?user_login=some%20one", "", ""},
      {"channel", [](HelixCalls& c, const rt::Value& k) { return c.get_channelinfo(k, "42"); }, "GET",
       "/helix/channels?broadcaster_id=42", "", ""},
      {"game", [](HelixCalls& c, const rt::Value& k) { return c.get_gameid(k, "Halo: Combat & Evolved/2 +#?"); },
       "GET", "/helix/games?name=Halo%3A%20Combat%20%26%20Evolved%2F2%20%2B%23%3F", "", ""},
      // A name that holds escapes already keeps them; a "%" that starts none is encoded.
      {"game with escapes", [](HelixCalls& c, const rt::Value& k) { return c.get_gameid(k, "Just%20Chatting%3a %2G%"); },
       "GET", "/helix/games?name=Just%20Chatting%3a%20%252G%25", "", ""},
      {"status", [](HelixCalls& c, const rt::Value& k) { return c.change_status(k, "New \"title\"", "509658", "en"); },
       "PATCH", "/helix/channels?broadcaster_id=141981764",
       R"({"game_id":"509658","title":"New \"title\"","broadcaster_language":"en"})", "Change Status"},
      {"status, title only", [](HelixCalls& c, const rt::Value& k) { return c.change_status(k, "T", "", ""); },
       "PATCH", "/helix/channels?broadcaster_id=141981764", R"({"title":"T"})", "Change Status"},
      {"marker", [](HelixCalls& c, const rt::Value& k) { return c.create_marker(k, "boss"); }, "POST",
       "/helix/streams/markers", R"({"user_id":"141981764","description":"boss"})", "Marker Check"},
      {"marker without description", [](HelixCalls& c, const rt::Value& k) { return c.create_marker(k, ""); },
       "POST", "/helix/streams/markers", R"({"user_id":"141981764"})", "Marker Check"},
      {"clip", [](HelixCalls& c, const rt::Value& k) { return c.create_clip(k); }, "POST",
       "/helix/clips?broadcaster_id=141981764", "", "Create Clip"},
      // Polls and predictions
      {"latest poll", [](HelixCalls& c, const rt::Value& k) { return c.get_poll_result(k, ""); }, "GET",
       "/helix/polls?broadcaster_id=141981764&first=1", "", "Get Poll Result"},
      {"one poll", [](HelixCalls& c, const rt::Value& k) { return c.get_poll_result(k, "p&1"); }, "GET",
       "/helix/polls?broadcaster_id=141981764&id=p%261", "", "Get Poll Result"},
      {"latest prediction", [](HelixCalls& c, const rt::Value& k) { return c.get_prediction_result(k, ""); }, "GET",
       "/helix/predictions?broadcaster_id=141981764&first=1", "", "Get Poll Result"},
      {"poll", [&poll](HelixCalls& c, const rt::Value& k) { return c.create_poll(k, poll); }, "POST", "/helix/polls",
       R"({"broadcaster_id":"141981764","title":"Best snack?","duration":60,)"
       R"("choices":[{"title":"Chips"},{"title":"Fruit & nuts"}],"bits_voting_enabled":true,"bits_per_vote":10})",
       "Create Poll"},
      {"end poll", [](HelixCalls& c, const rt::Value& k) { return c.end_poll(k, "p1", "TERMINATED"); }, "PATCH",
       "/helix/polls", R"({"broadcaster_id":"141981764","id":"p1","status":"TERMINATED"})", "End Poll"},
      {"prediction",
       [](HelixCalls& c, const rt::Value& k) { return c.create_prediction(k, "Win?", {"Yes", ""}, rt::Value(0)); },
       "POST", "/helix/predictions",
       R"({"broadcaster_id":"141981764","title":"Win?","prediction_window":120,)"
       R"("outcomes":[{"title":"Yes"},{"title":""}]})",
       "Create Prediction"},
      {"resolve prediction",
       [](HelixCalls& c, const rt::Value& k) { return c.end_prediction(k, "pr1", "RESOLVED", ""); }, "PATCH",
       "/helix/predictions", R"({"broadcaster_id":"141981764","id":"pr1","status":"RESOLVED","winning_outcome_id":""})",
       "End Prediction"},
      {"cancel prediction",
       [](HelixCalls& c, const rt::Value& k) { return c.end_prediction(k, "pr1", "CANCELED", "o1"); }, "PATCH",
       "/helix/predictions", R"({"broadcaster_id":"141981764","id":"pr1","status":"CANCELED"})", "End Prediction"},
      // Rewards and redemptions
      {"create reward", [](HelixCalls& c, const rt::Value& k) { return c.create_reward(k, R"({"title":"Hydrate"})"); },
       "POST", "/helix/channel_points/custom_rewards?broadcaster_id=141981764", R"({"title":"Hydrate"})",
       "Create Channel Points"},
      {"edit reward",
       [](HelixCalls& c, const rt::Value& k) { return c.edit_reward(k, "r 1&x", R"({"is_enabled":false})"); },
       "PATCH", "/helix/channel_points/custom_rewards?broadcaster_id=141981764&id=r%201%26x",
       R"({"is_enabled":false})", "Edit Channel Points"},
  };
  // The peer's list is not cleared between rows, so after row n it must hold exactly n requests.
  std::size_t sent = 0;
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    const rt::Handle demand = c.call(calls, key);
    // A refused call has no demand to look into, so the test ends here instead of reading fields
    // through an empty handle.
    ASSERT_NE(demand, rt::kNoHandle);
    EXPECT_EQ(runtime.maps().find(demand, "type").to_text(), c.type);
    EXPECT_EQ(runtime.maps().find(demand, "user_id").to_text(), "141981764");
    const auto requests = received(++sent);
    // Guards back() below against an empty list after a timeout, and also catches a call that sent
    // more than one request.
    ASSERT_EQ(requests.size(), sent);
    // Rows are sent one at a time, each waited for before the next, so the last request belongs to
    // this row.
    const test_peers::PeerRequest& request = requests.back();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.headers.at("authorization"), "Bearer tok-1");
    EXPECT_EQ(request.headers.at("client-id"), client_id);
  }
  EXPECT_TRUE(alerts.texts.empty());
}

// Three calls make four requests, because get_rewards asks once for all rewards and once for the
// manageable ones only.
TEST_F(HelixCallsTest, RewardListsRedemptionsAndDeletionsAreSentByIdAndReturnNothing) {
  calls.get_rewards(key, true);
  calls.update_redemption(key, "reward 1", "redeem&2", "CANCELED");
  calls.delete_reward(key, "r/3");
  const auto requests = received(4);
  ASSERT_EQ(requests.size(), 4u);
  std::vector<std::string> seen;
  for (const auto& request : requests) seen.push_back(request.method + " " + request.target + " " + request.body);
  // The requests are under way together and their order of arrival is not fixed, so they are
  // sorted before the comparison. A request without a body ends in a space, which sorts before "&"
  // and so puts the plain reward list ahead of the one with only_manageable_rewards.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "DELETE /helix/channel_points/custom_rewards?broadcaster_id=141981764&id=r%2F3 ",
                      "GET /helix/channel_points/custom_rewards?broadcaster_id=141981764 ",
                      "GET /helix/channel_points/custom_rewards?broadcaster_id=141981764&only_manageable_rewards=true ",
                      "PATCH /helix/channel_points/custom_rewards/redemptions?broadcaster_id=141981764&reward_id=reward%201&id=redeem%262 {\"status\":\"CANCELED\"}",
                  }));
  // These calls hand back no demand, so the types are collected from http_demands itself and
  // sorted as well.
  std::vector<std::string> types;
  for (const auto& item : runtime.maps().items(http_demands))
    types.push_back(runtime.maps().find(item.value.handle(), "type").to_text());
  std::sort(types.begin(), types.end());
  // A deletion's reply is read: only Twitch's 204 says the reward is gone.
  EXPECT_EQ(types, (std::vector<std::string>{"Channel Point List", "Delete Channel Points", "MY Channel Point List",
                                             "Update Redemption"}));
}

TEST_F(HelixCallsTest, AMissingScopeSendsNothingAndNamesTheScope) {
  // Leaves only the read scope for polls, so the end_poll call below also shows that reading does
  // not stand in for channel:manage:polls.
  link(R"(["channel:read:polls"])");
  const std::function<rt::Handle()> refused[] = {
      [&] { return calls.create_clip(key); },
      [&] { return calls.end_poll(key, "p1", "ARCHIVED"); },
      [&] { return calls.get_user_info(key, "ann", ""); },
      [&] { return calls.create_reward(key, "{}"); },
  };
  for (const auto& call : refused) EXPECT_EQ(call(), rt::kNoHandle);
  // Stands outside the table because it returns no handle to compare. It would send two requests
  // but complains once.
  calls.get_rewards(key, true);
  EXPECT_EQ(alerts.texts, (std::vector<std::string>{
                              "Account [twitchdev] is missing scopes [clips:edit ] to use this feature.",
                              "Account [twitchdev] is missing scopes [channel:manage:polls ] to use this feature.",
                              "Account [twitchdev] is missing scopes [user:read:email ] to use this feature.",
                              "Account [twitchdev] is missing scopes [channel:manage:redemptions ] to use this feature.",
                              "Account [twitchdev] is missing scopes [channel:read:redemptions ] to use this feature.",
                          }));
  // Has to come before the get_gameid call, which registers a demand of its own.
  EXPECT_EQ(runtime.maps().size(http_demands), 0u);
  // A call that needs no scope still goes.
  EXPECT_NE(calls.get_gameid(key, "Chess"), rt::kNoHandle);
  // The peer has seen one request in all, the game lookup, so none of the refused calls reached
  // it.
  EXPECT_EQ(received(1).size(), 1u);
}

TEST_F(HelixCallsTest, PollsAndPredictionsForAnAccountNotLinkedSendNothing) {
  // An id that link() never stored, so there is no account record to take a token or scopes from.
  const rt::Value stranger{"999"};
  EXPECT_EQ(calls.create_poll(stranger, {"t", {"a"}, rt::Value(15), {}, {}}), rt::kNoHandle);
  EXPECT_EQ(calls.create_prediction(stranger, "t", {"a", "b"}, rt::Value(60)), rt::kNoHandle);
  EXPECT_EQ(calls.end_poll(stranger, "p", "TERMINATED"), rt::kNoHandle);
  // Three calls but two alerts: creating a poll or a prediction tells the user, while end_poll is
  // refused silently.
  EXPECT_EQ(alerts.texts, (std::vector<std::string>{text("pollBroadcasterFail"), text("predictionBroadcasterFail")}));
  EXPECT_EQ(runtime.maps().size(http_demands), 0u);
}

}  // namespace
}  // namespace twitch_test
