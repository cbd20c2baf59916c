// Each Helix reply type: the variable it writes, the toast it shows, the
// box for a body that is not Twitch's, and the request it makes next, for
// success, error statuses, empty "data" and broken bodies; one table per
// family. Every case also checks that the decoded reply is freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helix_reply_world.h"
#include "runtime/containers/lists.h"

namespace twitch_test {
namespace {

// One reply and everything it may change. check() turns a row into a demand, answers it and
// compares each of the effects listed here.
struct ReplyCase {
  const char* name;
  const char* type;
  double http_status;
  std::string body;  // empty: no body (status -1)
  // The run's variable map afterwards; it starts as {"out": "old"}.
  std::string variables;
  // Toasts by their key in the Twitch texts, or as full text when they
  // carry values.
  std::vector<std::string> alerts;
  // The defaults let a row stop after its alerts. A row that expects a request must write the box
  // count too, as in "{}, 0, {...}".
  std::size_t boxes = 0;
  std::vector<std::string> requests = {};
};

// Serves both as the starting variables and as the expected result of rows where the reply must
// not write.
constexpr const char* kOld = R"({"out": "old"})";
// What every command demand carries besides its target.
constexpr const char* kDemandKeys =
    R"({"user_id": "1001", "id": "btn7", "pos": 3, "outcome": 1, "title": "New title",
        "game": "Hollow Knight", "language": "en"})";

class HelixReplyTable : public HelixReplyWorld {
 protected:
  // Uses EXPECT throughout, so one failing row does not keep the rest of its table from running.
  void check(const ReplyCase& c) {
    SCOPED_TRACE(c.name);
    // All rows of a table share one fixture, so what earlier rows recorded is cleared first. Boxes
    // are counted as a difference instead.
    alerts.texts.clear();
    requests.clear();
    const std::size_t boxes_before = boxes();
    // Both counts are taken before the variables are decoded, so they are comparable again only
    // after the variables are destroyed below.
    const std::size_t maps_before = runtime.maps().count();
    const std::size_t lists_before = runtime.lists().count();
    const rt::Handle variables = rt::json::decode(runtime, kOld);
    // The demand has to be registered and aimed at "out" before the reply arrives, since the reply
    // finds its type and its destination there.
    target(demand(c.type, kDemandKeys), variables, "out");
    reply(c.http_status, c.body);

    // normal() brings the expected JSON into the form json() writes, so spacing in a row does not
    // matter.
    EXPECT_EQ(json(variables), normal(c.variables));
    std::vector<std::string> expected_alerts;
    // A space tells the two kinds of entry apart: "clipFailed" is looked up with text(), while
    // "Twitch User Info is empty, ..." is compared as written. A full text of a single word would
    // be mistaken for a key.
    for (const std::string& key : c.alerts)
      expected_alerts.push_back(key.find(' ') == std::string::npos ? text(key) : key);
    EXPECT_EQ(alerts.texts, expected_alerts);
    EXPECT_EQ(boxes() - boxes_before, c.boxes);
    EXPECT_EQ(requests, c.requests);
    // The demand must be gone after every reply, whether it succeeded, was refused or could not be
    // read.
    EXPECT_EQ(runtime.maps().size(http_demands), 0u);
    // Frees a record the reply stored in "out" along with the map, so any map still counted
    // afterwards was leaked by the reply handling.
    runtime.maps().destroy(variables);
    EXPECT_EQ(runtime.maps().count(), maps_before) << "a decoded reply or a record was left behind";
    EXPECT_EQ(runtime.lists().count(), lists_before);
  }
};

// The status is judged before the body: a 401 or 403 gives a toast whether or not there is a body.
// With a 200, text that is not JSON or lacks "data" opens a box, while a "data" without a usable
// first record gives the toast about an empty user.
TEST_F(HelixReplyTable, UsersFollowersAndSubscriptions) {
  const std::string user = R"({"data": [{"id": "42", "login": "ann", "display_name": "Ann"}]})";
  // The "btn7" and 3 in the toast are the "id" and "pos" of kDemandKeys. A sub count takes its
  // value from "total" but still needs "data" to be present: with "data" and no "total" it
  // overwrites "old" with null, and with "total" alone it leaves "old" and opens a box.
  const ReplyCase cases[] = {
      {"user found", "Get User Info", 200, user,
       R"({"out": {"id": "42", "login": "ann", "display_name": "Ann"}})", {}},
      {"no such user", "Get User Info", 200, R"({"data": []})", kOld,
       {"Twitch User Info is empty, button btn7 Command # 3"}},
      {"data not a list", "Get User Info", 200, R"({"data": "x"})", kOld,
       {"Twitch User Info is empty, button btn7 Command # 3"}},
      {"first record not an object", "Get User Info", 200, R"({"data": [7]})", kOld,
       {"Twitch User Info is empty, button btn7 Command # 3"}},
      {"expired token", "Get User Info", 401, R"({"error": "Unauthorized", "status": 401})", kOld, {"userInfoFailed"}},
      {"refused without body", "Get User Info", 403, "", kOld, {"userInfoFailed"}},
      {"not JSON", "Get User Info", 200, "Service Unavailable", kOld, {}, 1},
      {"cut off", "Get User Info", 200, R"({"data": [{"id": "42", "lo)", kOld, {}, 1},
      {"no data", "Get User Info", 200, R"({"total": 2})", kOld, {}, 1},
      {"count", "Get Sub Count", 200, R"({"data": [{"user_id": "9"}], "total": 17, "points": 17})",
       R"({"out": 17})", {}},
      {"count without total", "Get Sub Count", 200, R"({"data": []})", R"({"out": null})", {}},
      {"count that is an object", "Get Sub Count", 200, R"({"data": [], "total": {"n": 1}})", R"({"out": null})",
       {}},
      {"count refused", "Get Sub Count", 429, R"({"error": "Too Many Requests"})", kOld, {"subCountFailed"}},
      {"count server error", "Get Sub Count", 500, "", kOld, {"subCountFailed"}},
      {"count not JSON", "Get Sub Count", 200, "<html>", kOld, {}, 1},
      {"count without data", "Get Sub Count", 200, R"({"total": 3})", kOld, {}, 1},
      {"follower type does nothing", "Twitch Follower", 500, "", kOld, {}},
  };
  for (const ReplyCase& c : cases) check(c);
}

// A clip counts as made only with 202, so a 200 that carries a valid id is still reported as
// failed and writes nothing. A 202 with no usable record gets the softer clipMaybeFailed.
TEST_F(HelixReplyTable, ClipsMarkersAndStreamStatus) {
  // The game lookup is the first half of a status change. Its follow-up request joins the demand's
  // user_id, title and language with the id from the reply, giving "change status 1001|New
  // title|509658|en". When no game matches, the toast names the demand's "Hollow Knight" and no
  // request follows.
  const ReplyCase cases[] = {
      {"clip made", "Create Clip", 202, R"({"data": [{"id": "FunnyClip", "edit_url": "https://clips.twitch.tv/x"}]})",
       R"({"out": "FunnyClip"})", {"clipCreated"}},
      {"clip answered 200", "Create Clip", 200, R"({"data": [{"id": "FunnyClip"}]})", kOld, {"clipFailed"}},
      {"clip refused", "Create Clip", 404, "", kOld, {"clipFailed"}},
      {"clip data empty", "Create Clip", 202, R"({"data": []})", kOld, {"clipMaybeFailed"}},
      {"clip data not a list", "Create Clip", 202, R"({"data": {"id": "x"}})", kOld, {"clipMaybeFailed"}},
      {"clip not JSON", "Create Clip", 202, "accepted", kOld, {}, 1},
      {"clip cut off", "Create Clip", 202, R"({"data": [{"id": "Fun)", kOld, {}, 1},
      {"clip without data", "Create Clip", 202, "{}", kOld, {}, 1},
      {"marker made", "Marker Check", 200, R"({"data": [{"id": "m1"}]})", kOld, {}},
      {"marker refused", "Marker Check", 401, "", kOld, {"markerFailed"}},
      {"marker limited", "Marker Check", 429, R"({"error": "Too Many Requests"})", kOld, {"markerFailed"}},
      {"game found", "get game id for status", 200, R"({"data": [{"id": "509658", "name": "Just Chatting"}]})",
       kOld, {}, 0, {"change status 1001|New title|509658|en"}},
      {"no such game", "get game id for status", 200, R"({"data": []})", kOld,
       {"Hollow Knight is not a valid game, Twitch status was not changed."}},
      {"game lookup refused", "get game id for status", 500, "", kOld, {"noGameId"}},
      {"game lookup not JSON", "get game id for status", 200, "oops", kOld, {}, 1},
      {"game lookup without data", "get game id for status", 200, R"({"pagination": {}})", kOld, {}, 1},
      {"status refused", "Change Status", 400, R"({"error": "Bad Request"})", kOld, {}},
      {"status changed", "Change Status", 204, "", kOld, {}},
  };
  for (const ReplyCase& c : cases) check(c);
}

// The id lookups fail quietly: a refusal, a broken body or an empty list leaves the variable alone
// and shows neither toast nor box. Only the two types that end something report a refusal, and
// both use the same text.
TEST_F(HelixReplyTable, PollsAndPredictions) {
  // Two records, so the rows also show that the first one is used. The demand's "outcome" of 1
  // counts from zero and picks "o2"; in the row with a single outcome the same index lies past the
  // end and nothing is written.
  const std::string prediction =
      R"({"data": [{"id": "p1", "outcomes": [{"id": "o1", "title": "Yes"}, {"id": "o2", "title": "No"}]},
                   {"id": "p0", "outcomes": []}]})";
  const ReplyCase cases[] = {
      {"latest poll", "get poll id", 200, R"({"data": [{"id": "abc", "status": "COMPLETED"}, {"id": "older"}]})",
       R"({"out": "abc"})", {}},
      {"latest prediction", "get prediction id", 200, prediction, R"({"out": "p1"})", {}},
      {"never a prediction", "get prediction id", 200, R"({"data": []})", kOld, {}},
      {"poll refused", "get poll id", 401, R"({"error": "Unauthorized"})", kOld, {}},
      {"poll without body", "get poll id", 404, "", kOld, {}},
      {"poll not JSON", "get poll id", 200, "nope", kOld, {}},
      {"poll cut off", "get poll id", 200, R"({"data": [{"id": "ab)", kOld, {}},
      {"poll id an object", "get poll id", 200, R"({"data": [{"id": {"x": 1}}]})", R"({"out": null})", {}},
      {"second outcome", "get prediction outcome", 200, prediction, R"({"out": "o2"})", {}},
      {"outcome past the end", "get prediction outcome", 200,
       R"({"data": [{"id": "p1", "outcomes": [{"id": "o1"}]}]})", kOld, {}},
      {"outcomes not a list", "get prediction outcome", 200, R"({"data": [{"id": "p1", "outcomes": 3}]})", kOld, {}},
      {"outcome refused", "get prediction outcome", 403, "", kOld, {}},
      {"poll ended", "End Poll", 200, R"({"data": [{"id": "abc"}]})", kOld, {}},
      {"poll not ended", "End Poll", 401, "", kOld, {"pollFailedToEnd"}},
      {"prediction not ended", "End Prediction", 400, R"({"error": "Bad Request"})", kOld, {"pollFailedToEnd"}},
  };
  for (const ReplyCase& c : cases) check(c);
}

// No window is registered and no account is linked here, so a successful create or edit has nobody
// to tell and must pass without effect.
TEST_F(HelixReplyTable, RewardsWithoutWindowOrAccount) {
  // A reward made by a command empties its variable when Twitch refuses or returns no record, but
  // keeps the old value when the body cannot be parsed. The reward list is asked for again in all
  // of these cases.
  const ReplyCase cases[] = {
      {"reward created by a command", "Create Reward Command", 200, R"({"data": [{"id": "r9", "title": "Hydrate"}]})",
       R"({"out": "r9"})", {}, 0, {"refresh rewards 1001"}},
      {"reward refused", "Create Reward Command", 400, R"({"error": "Bad Request"})", R"({"out": ""})", {}, 0,
       {"refresh rewards 1001"}},
      {"reward refused without body", "Create Reward Command", 401, "", R"({"out": ""})", {}, 0,
       {"refresh rewards 1001"}},
      {"reward data empty", "Create Reward Command", 200, R"({"data": []})", R"({"out": ""})", {}, 0,
       {"refresh rewards 1001"}},
      {"reward not JSON", "Create Reward Command", 200, R"({"data": [)", kOld, {}, 0, {"refresh rewards 1001"}},
      {"redemption updated", "Update Redemption", 200, R"({"data": []})", kOld, {}},
      {"redemption refused", "Update Redemption", 404, "", kOld, {"redeemFailed"}},
      {"list refused", "Channel Point List", 500, "", kOld, {"channelPointsGetFailed"}},
      {"own list refused", "MY Channel Point List", 403, R"({"error": "Forbidden"})", kOld,
       {"channelPointsGetFailedYours"}},
      {"create refused", "Create Channel Points", 401, "", kOld, {"channelPointsCreateFailed"}},
      {"edit refused", "Edit Channel Points", 401, "", kOld, {"channelPointsEditFailed"}},
      {"create without window", "Create Channel Points", 200, R"({"data": [{"id": "r1"}]})", kOld, {}},
      {"edit without window", "Edit Channel Points", 200, R"({"data": [{"id": "r1"}]})", kOld, {}},
  };
  for (const ReplyCase& c : cases) check(c);
}

// ---- Where a value lands and what becomes of what was there ----

TEST_F(HelixReplyWorld, AUserRecordReplacesAnObjectTheVariableOwnedAndOutlivesTheReply) {
  // The variable starts with an object of its own, so the reply has to free that object as well as
  // store the new one.
  const rt::Handle variables = rt::json::decode(runtime, R"({"out": {"id": "old", "nested": [1, 2]}})");
  // Counted before the demand exists, so the comparison at the end also covers the demand's
  // record, the rest of the reply and its second user, "43".
  const std::size_t maps_with_old = runtime.maps().count();
  target(demand("Get User Info", R"({"id": "b", "pos": 1})"), variables, "out");
  reply(200, R"({"data": [{"id": "42", "login": "ann"}, {"id": "43"}]})");
  EXPECT_EQ(json(variables), normal(R"({"out": {"id": "42", "login": "ann"}})"));
  // The old object went, the record came: one map either way.
  EXPECT_EQ(runtime.maps().count(), maps_with_old);
  runtime.maps().destroy(variables);
}

// Covers a run that ends between the request and its reply, when the demand still points at a
// variable map that has been destroyed.
TEST_F(HelixReplyWorld, AReplyAfterTheRunEndedWritesNothingAndFreesTheReply) {
  const std::size_t maps_before = runtime.maps().count();
  for (const char* type : {"Get User Info", "Get Sub Count", "Create Clip", "get poll id"}) {
    SCOPED_TRACE(type);
    const rt::Handle gone = runtime.maps().create();
    target(demand(type, R"({"id": "b", "pos": 1})"), gone, "out");
    // Must happen after target() and before reply(), so that the demand holds a handle that was
    // valid when it was set.
    runtime.maps().destroy(gone);
    alerts.texts.clear();
    // One body serves all four types: three read the id of the first record and the sub count
    // reads "total". Only the clip needs a 202 to count as a success.
    reply(std::string(type) == "Create Clip" ? 202 : 200, R"({"data": [{"id": "42"}], "total": 4})");
    // A clip was made all the same, and the user hears of it.
    EXPECT_EQ(alerts.texts, std::string(type) == "Create Clip" ? std::vector<std::string>{text("clipCreated")}
                                                                : std::vector<std::string>{});
  }
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// The last argument of target() is a list index counted from zero: 0 replaces "a", 2 replaces "c",
// and "b" must survive both.
TEST_F(HelixReplyWorld, IdsLandInAListElementWithoutReplacingTheList) {
  const rt::Handle variables = rt::json::decode(runtime, R"({"ids": ["a", "b", "c"]})");
  target(demand("get poll id"), variables, "ids", 0);
  reply(200, R"({"data": [{"id": "abc"}]})");
  // Writes into the same list after the first reply, so the final text would lose "abc" if either
  // reply put a new list in its place.
  target(demand("Create Reward Command", R"({"user_id": "1001"})"), variables, "ids", 2);
  reply(200, R"({"data": [{"id": "r9"}]})");
  EXPECT_EQ(json(variables), normal(R"({"ids": ["abc", "b", "r9"]})"));
  runtime.maps().destroy(variables);
}

// The counterpart of the table rows where a live run leads to "refresh rewards 1001": once the
// variables are gone, the same successful reply must not lead to that request.
TEST_F(HelixReplyWorld, ARewardCommandWhoseRunEndedAsksForNothing) {
  const rt::Handle gone = runtime.maps().create();
  target(demand("Create Reward Command", R"({"user_id": "1001"})"), gone, "out");
  runtime.maps().destroy(gone);
  reply(200, R"({"data": [{"id": "r9"}]})");
  EXPECT_TRUE(requests.empty());
}

// ---- The reward lists of the account, and the open windows ----

class RewardListsTest : public HelixReplyWorld {
 protected:
  // Links account 1001 with a cached list holding "stale". That marker lets the tests tell a cache
  // that was refreshed, removed or left untouched.
  RewardListsTest() {
    account = rt::json::decode(runtime, R"({"login": "ann", "channel_points": {"data": [{"id": "stale"}]}})");
    runtime.maps().set_map(twitch_connection, "1001", account);
  }
  // Takes the windows off the register before they are destroyed as members. It runs for both
  // windows even in tests that added one or none, so remove() has to accept a window that was not
  // added.
  ~RewardListsTest() override {
    reward_windows.remove(window_1001);
    reward_windows.remove(window_2002);
  }
  // Reads through the account record at each call, so it follows a replaced list. Use it only
  // while "channel_points" exists; the test for broken lists asks has() instead.
  std::string cached() { return json(runtime.maps().find(account, "channel_points").handle()); }
  void list_reply(const std::string& type, const std::string& user_id, double status, const std::string& body) {
    demand(type, R"({"user_id": ")" + user_id + R"("})");
    reply(status, body);
  }
  // Takes the whole key object, unlike list_reply(), because a deletion also needs the redeem_id
  // of its reward.
  void change_reply(const std::string& type, double status, const std::string& body, std::string_view keys) {
    demand(type, keys);
    reply(status, body);
  }

  rt::Handle account = rt::kNoHandle;
  RecordingRewardWindow window_1001{runtime, "1001"};
  RecordingRewardWindow window_2002{runtime, "2002"};
};

// The first reply arrives with no window registered and must still refresh the account's cache.
TEST_F(RewardListsTest, AListReplyRefreshesTheAccountAndReachesOnlyTheWindowsOfThatAccount) {
  const std::string rewards = R"({"data": [{"id": "r1", "cost": 5}, {"id": "r2", "cost": 1}]})";
  list_reply("Channel Point List", "1001", 200, rewards);
  EXPECT_EQ(cached(), normal(rewards));
  EXPECT_TRUE(window_1001.told.empty());

  reward_windows.add(window_1001);
  reward_windows.add(window_2002);
  // Taken after the first reply, because the starting cache is smaller: "stale" makes two maps,
  // the list and its record, while the new list makes three. From here a full list replaces three
  // maps with three. The own list has two, so the equal count at the end also shows that it did
  // not take the cache's place.
  const std::size_t maps_before = runtime.maps().count();
  list_reply("Channel Point List", "1001", 200, rewards);
  list_reply("MY Channel Point List", "1001", 200, R"({"data": [{"id": "r2"}]})");
  EXPECT_EQ(window_1001.told, (std::vector<std::string>{"all " + normal(rewards),
                                                        "own " + normal(R"({"data": [{"id": "r2"}]})")}));
  EXPECT_TRUE(window_2002.told.empty());
  // Each window freed its copy; the account's cache took the place of the old one.
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// A 200 whose body is cut off still reaches the window, as "none" for either kind of list, and the
// old cache is removed rather than kept. A refused list, tested next, does neither.
TEST_F(RewardListsTest, ABrokenListReachesTheWindowAsNoListAndLeavesTheAccountWithoutCache) {
  reward_windows.add(window_1001);
  list_reply("Channel Point List", "1001", 200, R"({"data": [{"id": "r1")");
  list_reply("MY Channel Point List", "1001", 200, R"({"data": [)");
  EXPECT_EQ(window_1001.told, (std::vector<std::string>{"all none", "own none"}));
  EXPECT_FALSE(runtime.maps().has(account, "channel_points"));
}

TEST_F(RewardListsTest, AFailedListTellsNoWindowAndAnUnknownAccountIsLeftAlone) {
  reward_windows.add(window_1001);
  list_reply("Channel Point List", "1001", 401, "");
  list_reply("Channel Point List", "3003", 200, R"({"data": []})");
  EXPECT_TRUE(window_1001.told.empty());
  // The refusal leaves the old cache as it was, and so does the reply meant for account 3003.
  EXPECT_EQ(cached(), normal(R"({"data": [{"id": "stale"}]})"));
  // Still one account: a reply for an unknown id must not create a record for it.
  EXPECT_EQ(runtime.maps().size(twitch_connection), 1u);
}

// Created, edited and deleted rewards go to the windows of the demand's
// broadcaster only, and only as Twitch confirmed them.
TEST_F(RewardListsTest, ConfirmedChangesReachTheWindowsOfTheirBroadcaster) {
  reward_windows.add(window_1001);
  reward_windows.add(window_2002);
  // The redeem_id matters for the deletion: a 204 brings no body, so the "r2" in "deleted r2" can
  // only come from the demand.
  const std::string of_1001 = R"({"user_id": "1001", "redeem_id": "r2"})";
  // Only the first record is passed on; the one called "ignored" must not show up in the window.
  change_reply("Create Channel Points", 200, R"({"data": [{"id": "r2", "title": "Stretch"}, {"id": "ignored"}]})",
               of_1001);
  change_reply("Edit Channel Points", 200, R"({"data": [{"id": "r2", "cost": 9}]})", of_1001);
  // A record without an id cannot be matched to a reward, so this edit is not passed on: four
  // replies, three entries.
  change_reply("Edit Channel Points", 200, R"({"data": [{"cost": 3}]})", of_1001);
  change_reply("Delete Channel Points", 204, "", of_1001);
  EXPECT_EQ(window_1001.told, (std::vector<std::string>{"created " + normal(R"({"id": "r2", "title": "Stretch"})"),
                                                        "edited " + normal(R"({"id": "r2", "cost": 9})"),
                                                        "deleted r2"}));
  EXPECT_TRUE(window_2002.told.empty());
}

// Every refused change gives exactly one toast and leaves the windows as they are.
TEST_F(RewardListsTest, ARefusedChangeIsToldAndNoWindowChanges) {
  reward_windows.add(window_1001);
  const std::string of_1001 = R"({"user_id": "1001", "redeem_id": "r2"})";
  const struct {
    const char* type;
    double status;
    const char* alert;
  } cases[] = {
      {"Create Channel Points", 400, "channelPointsCreateFailed"},
      {"Edit Channel Points", 403, "channelPointsEditFailed"},
      // Only a 204 says the reward is gone.
      {"Delete Channel Points", 404, "channelPointsDeleteFailed"},
      {"Delete Channel Points", 200, "channelPointsDeleteFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.status));
    // Earlier rows' toasts stay in the list, so each row checks that it grew by one and then looks
    // at the last entry.
    const std::size_t told = alerts.texts.size();
    // The same error body goes with every status. For the deletion answered with 200 the status
    // alone decides, since anything but 204 counts as a failure.
    change_reply(c.type, c.status, R"({"error": "Bad Request", "status": 400, "message": "no"})", of_1001);
    ASSERT_EQ(alerts.texts.size(), told + 1);
    EXPECT_EQ(alerts.texts.back(), text(c.alert));
  }
  EXPECT_TRUE(window_1001.told.empty());
}

}  // namespace
}  // namespace twitch_test
