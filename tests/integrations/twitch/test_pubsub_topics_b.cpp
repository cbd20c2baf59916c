// The prediction, channel-point, moderation and subscription topics: each
// message in, the trigger type, the filter keys and the trigger data out,
// and messages of the wrong shape that must neither crash nor fire.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "twitch_topics_world.h"

namespace twitch_topics_b {
namespace {

namespace tw = integrations::twitch;

// The topic text only fills the frame's data.topic. The channel id that the tests expect, 44,
// reaches the handler as a separate argument, the default in handle().
constexpr const char* kPredictions = "predictions-channel-v1.44";
constexpr const char* kRedeems = "channel-points-channel-v1.44";
constexpr const char* kModeration = "chat_moderator_actions.7.44";
constexpr const char* kSubs = "channel-subscribe-events-v1.44";

// gtest builds a new fixture for each test, so the runtime, the toasts, the recorded triggers and
// the gift counts start fresh there. Within one test they pile up over several messages unless the
// test clears them.
class PubSubTopicsB : public ::testing::Test, public TopicsWorld {
 protected:
  // These four helpers go through handle(), so each message also has the runtime's map and list
  // counts compared before and after the call. Only the copies that the recorder keeps may add to
  // them.
  void prediction(const std::string& json) { handle(tw::pubsub_prediction, kPredictions, json); }
  void redemption(const std::string& json) { handle(tw::pubsub_redemption, kRedeems, json); }
  void moderation(const std::string& json) { handle(tw::pubsub_moderation, kModeration, json); }
  void subscription(const std::string& json) { handle(tw::pubsub_subscription, kSubs, json); }
  // Positions count from 1, as in the key "outcome_1_info". Comparing the encoded text pins the
  // order of the keys and the printed digits along with the values.
  std::string outcome_json(rt::Handle data, int position) {
    return rt::json::encode_map(runtime,
                                runtime.maps().find(data, "outcome_" + std::to_string(position) + "_info").handle());
  }
};

// --- Predictions -------------------------------------------------------------------------

std::string prediction_message(const std::string& type, const std::string& status,
                               const std::string& outcomes = "[]", const std::string& winner = "null") {
  // type and status are put between quotes here, while outcomes and winner go in as raw JSON. A
  // caller that wants a text winner must bring the quotes itself, as in R"("o2")"; a bare 7 stays
  // a number.
  return R"({"type": ")" + type + R"(", "data": {"event": {"status": ")" + status +
         R"(", "id": "p1", "title": "Win?", "prediction_window_seconds": 120, "winning_outcome_id": )" + winner +
         R"(, "outcomes": )" + outcomes + "}}}";
}

TEST_F(PubSubTopicsB, PredictionEventsAreNumberedAndToastedByTypeThenStatus) {
  struct Case {
    std::string type, status;
    double number;
    const char* event;  // nullptr: no "event" key
    const char* toast;  // nullptr: no toast
  };
  // For "event-created" the status makes no difference: ACTIVE and LOCKED both give 0. For
  // "event-updated" the status picks the row, and its spelling must match exactly, so "canceled"
  // in lower case falls to -1 like an unknown word.
  const std::vector<Case> cases = {
      {"event-created", "ACTIVE", 0, "Created", "New Prediction has started."},
      {"event-created", "LOCKED", 0, "Created", "New Prediction has started."},
      {"event-updated", "ACTIVE", 1, "Voted", nullptr},
      {"event-updated", "LOCKED", 2, "Locked", "Twitch Prediction is now locked."},
      {"event-updated", "RESOLVED", 3, "Resolved", "Twitch Prediction has ended."},
      {"event-updated", "CANCELED", 4, "Canceled", "Twitch Prediction has been cancelled."},
      {"event-updated", "canceled", -1, nullptr, nullptr},
      {"event-updated", "SOMETHING", -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.status);
    // Cleared for each case, so that the whole toast list can be compared and received[0] is the
    // event of this case.
    alerts.texts.clear();
    triggers.received.clear();
    prediction(prediction_message(c.type, c.status));
    // A status without a row still fires exactly one trigger. It is told apart by the number -1
    // and the absent "event" key, not by silence.
    ASSERT_EQ(triggers.received.size(), 1u);
    EXPECT_EQ(triggers.received[0].type, 15);
    EXPECT_EQ(event_key("type"), rt::Value(c.number));
    EXPECT_EQ(data_key("event"), c.event ? rt::Value(c.event) : rt::Value());
    EXPECT_EQ(alerts.texts, c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{});
    // The recorder notes the toast count at the moment of the call. If it equals the final count,
    // the toast came before the trigger; in the cases without a toast both are 0.
    EXPECT_EQ(triggers.received[0].toasts_before, alerts.texts.size());
  }
}

TEST_F(PubSubTopicsB, APendingResolutionDoesNothingAtAll) {
  // The frame is made and freed inside handle() and no copy is recorded, so the count must come
  // back to exactly this number.
  const std::size_t maps_before = runtime.maps().count();
  // The type is "event-created", which fires for the other statuses tried above. The pending
  // status therefore has to be checked before the type is looked at.
  prediction(prediction_message("event-created", "RESOLVE_PENDING"));
  EXPECT_TRUE(triggers.received.empty());
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

TEST_F(PubSubTopicsB, AResolvedPredictionCarriesItsOutcomesAndWinner) {
  // Points and voters are set against each other on purpose: "Yes" has 100 of 150 points but only
  // 1 of 3 voters. A share of 33.3 for it shows that percentages and vote_total come from
  // total_users, not from total_points.
  prediction(prediction_message(
      "event-updated", "RESOLVED",
      R"([{"id": "o1", "title": "Yes", "total_points": 100, "total_users": 1},)"
      R"( {"id": "o2", "title": "No", "total_points": 50, "total_users": 2}])",
      R"("o2")"));
  ASSERT_EQ(triggers.received.size(), 1u);
  EXPECT_EQ(triggers.received[0].channel_id, rt::Value(44.0));
  const rt::Handle data = last_data();
  EXPECT_EQ(outcome_json(data, 1),
            R"({ "id": "o1", "name": "Yes", "total_points": 100.0, "total_user": 1.0, "percentage": )"
            R"(33.333333333333328596381761599332 })");
  // Divided first, then multiplied: the last digits a run sees.
  EXPECT_EQ(data_key("vote_total"), rt::Value(3.0));
  // 1.0 / 3.0 * 100 gives 33.33333333333333, while 100.0 / 3.0 would round to 33.333333333333336.
  // The encoded text above therefore matches only this order of operations.
  EXPECT_EQ(runtime.maps().find(runtime.maps().find(data, "outcome_1_info").handle(), "percentage"),
            rt::Value(1.0 / 3.0 * 100));
  EXPECT_EQ(runtime.maps().find(runtime.maps().find(data, "outcome_2_info").handle(), "percentage"),
            rt::Value(2.0 / 3.0 * 100));
  EXPECT_EQ(data_key("outcome_amount"), rt::Value(2.0));
  // The winner is passed on as the outcome's id, "o2", not as its title "No".
  EXPECT_EQ(data_key("winning_outcome"), rt::Value("o2"));
  EXPECT_EQ(data_key("prediction_id"), rt::Value("p1"));
  EXPECT_EQ(data_key("prediction_name"), rt::Value("Win?"));
  EXPECT_EQ(data_key("duration"), rt::Value(120.0));
}

TEST_F(PubSubTopicsB, PredictionOutcomesWithoutVotesOrBeyondTenAndNullWinners) {
  prediction(prediction_message("event-updated", "ACTIVE",
                                R"([{"id": "a", "title": "A", "total_points": 0, "total_users": 0},)"
                                R"( {"id": "b", "title": "B", "total_points": 0, "total_users": 0}])"));
  // With no votes at all the share would be 0 / 0, which is NaN in floating point. The handler has
  // to give 0.0 instead.
  EXPECT_EQ(outcome_json(last_data(), 2),
            R"({ "id": "b", "name": "B", "total_points": 0.0, "total_user": 0.0, "percentage": 0.0 })");
  EXPECT_EQ(data_key("winning_outcome"), rt::Value(""));

  prediction(prediction_message("event-updated", "ACTIVE", "[]"));
  EXPECT_EQ(data_key("outcome_amount"), rt::Value(0.0));
  EXPECT_EQ(data_key("vote_total"), rt::Value(0.0));
  // Each message builds its own trigger data, so the two outcomes of the message before must not
  // show up here.
  EXPECT_FALSE(runtime.maps().has(last_data(), "outcome_1_info"));

  std::string twelve = "[";
  // The voter counts run from 1 to 12, so the total tells how many outcomes were read: ten give
  // 55, all twelve would give 78.
  for (int i = 1; i <= 12; ++i)
    twelve += (i > 1 ? ", " : "") + std::string(R"({"id": "o", "title": "t", "total_points": 1, "total_users": )") +
              std::to_string(i) + "}";
  prediction(prediction_message("event-updated", "CANCELED", twelve + "]", "7"));
  EXPECT_EQ(data_key("outcome_amount"), rt::Value(10.0));
  // The outcomes past the tenth are left out of the vote total as well as out of the
  // "outcome_N_info" keys, so the percentages of the ten kept ones are shares of 55.
  EXPECT_EQ(data_key("vote_total"), rt::Value(55.0));
  EXPECT_TRUE(runtime.maps().has(last_data(), "outcome_10_info"));
  EXPECT_FALSE(runtime.maps().has(last_data(), "outcome_11_info"));
  // A winner that is no text is none.
  EXPECT_EQ(data_key("winning_outcome"), rt::Value(""));
}

TEST_F(PubSubTopicsB, PredictionVoterCountsThatAreNoSaneCountCountAsNone) {
  // The bad count comes first and a good count of 4 second. An outcome with a bad count stays in
  // the list and only its votes become 0: reading "5" as a number would make the total 9, and
  // letting -3 through would make it 1.
  for (const std::string bad : {R"("5")", "-3", "1e300", R"({"n": 5})", "[5]", "null"}) {
    SCOPED_TRACE(bad);
    prediction(prediction_message("event-updated", "ACTIVE",
                                  R"([{"id": "a", "title": "A", "total_points": 1, "total_users": )" + bad +
                                      R"(}, {"id": "b", "title": "B", "total_points": 1, "total_users": 4}])"));
    EXPECT_EQ(data_key("vote_total"), rt::Value(4.0));
    const rt::Handle first = runtime.maps().find(last_data(), "outcome_1_info").handle();
    EXPECT_EQ(runtime.maps().find(first, "total_user"), rt::Value(0.0));
    EXPECT_EQ(runtime.maps().find(first, "percentage"), rt::Value(0.0));
  }
}

TEST_F(PubSubTopicsB, PredictionMessagesOfTheWrongShapeFireNothingOrStopAtTheHole) {
  // Each message breaks at a different level: no data, data that is a number, an event that is a
  // text or a list, and records with neither type nor data. The handler has to check every step
  // down before it reads the next.
  for (const std::string json : {R"({"type": "event-created"})", R"({"data": 5})", R"({"data": {"event": "x"}})",
                                 R"({"data": {"event": [1, 2]}})", R"({"default": ["event-created"]})",
                                 R"({"default": "word"})"}) {
    SCOPED_TRACE(json);
    prediction(json);
  }
  EXPECT_TRUE(triggers.received.empty());
  EXPECT_TRUE(alerts.texts.empty());

  // Outcomes that are no list, or an element that is no record, end the list.
  prediction(prediction_message("event-updated", "ACTIVE", R"({"a": 1})"));
  EXPECT_EQ(data_key("outcome_amount"), rt::Value(0.0));
  prediction(prediction_message("event-updated", "ACTIVE", R"([{"id": "a", "total_users": 2}, 7, {"id": "c"}])"));
  // The record after the 7 is well formed but no longer reached. The first one counts even though
  // it has no title and no total_points.
  EXPECT_EQ(data_key("outcome_amount"), rt::Value(1.0));
  EXPECT_EQ(data_key("vote_total"), rt::Value(2.0));
  // Nested values never leave as handle numbers.
  prediction(R"({"type": "event-created", "data": {"event": {"status": "ACTIVE", "id": {"x": 1}, "title": [1]}}})");
  // The events before this one carried the id "p1", so an empty value here also shows that the
  // message did fire a new event.
  EXPECT_EQ(data_key("prediction_id"), rt::Value());
  EXPECT_EQ(data_key("prediction_name"), rt::Value());
}

// --- Channel-point redemptions -------------------------------------------------------------

std::string redemption_message(const std::string& input_member, const std::string& image = "null",
                               const std::string& cost = "100") {
  // input_member is a whole JSON member with its trailing comma and space, or empty to leave
  // user_input out. image and cost are raw JSON, so texts need their own quotes.
  return R"({"type": "reward-redeemed", "data": {"redemption": {"id": "r1", "channel_id": "44", )"
         R"("user": {"id": "9", "login": "ann", "display_name": "Ann"}, )" +
         input_member + R"("reward": {"id": "w1", "title": "Hydrate", "cost": )" + cost + R"(, "image": )" + image +
         "}}}}";
}

TEST_F(PubSubTopicsB, ARedemptionFiresWithItsRewardNameAndInput) {
  redemption(redemption_message(""));
  ASSERT_EQ(triggers.received.size(), 1u);
  EXPECT_EQ(triggers.received[0].type, 3);
  EXPECT_EQ(triggers.received[0].channel_id, rt::Value(44.0));
  // The full text fixes the key order and shows where each name comes from: user_name is the login
  // "ann", while display_name and the toast use "Ann". The encoder writes each slash as \/, hence
  // the backslashes in the image address.
  EXPECT_EQ(last_json(),
            R"({ "trigger_data": { "redeem_id": "r1", "user_id": "9", "user_name": "ann", "display_name": "Ann", )"
            R"("channel_id": "44", "message": "", "cost": 100.0, "reward_id": "w1", "redeem_name": "Hydrate", )"
            R"("image": "https:\/\/static-cdn.jtvnw.net\/custom-reward-images\/default-4.png" }, )"
            R"("message": "", "redeemname": "Hydrate" })");
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"Ann redeemed [Hydrate]."});
  EXPECT_EQ(triggers.received[0].toasts_before, 1u);
}

TEST_F(PubSubTopicsB, RedemptionInputAndImageTakeOnlyTexts) {
  struct Case {
    std::string input_member, image;
    rt::Value message, image_out;
  };
  // Expected whenever the reward has no usable picture: image is null, is no map, or has no text
  // under "url_4x".
  const rt::Value fallback("https://static-cdn.jtvnw.net/custom-reward-images/default-4.png");
  // The first row has only a "url_1x", which is not taken in place of "url_4x". The second keeps
  // its outer spaces, so input is not trimmed. In the third the number 12 is not turned into the
  // text "12" but counts as no input.
  const std::vector<Case> cases = {
      {R"("user_input": null, )", R"({"url_1x": "small"})", "", fallback},
      {R"("user_input": "  hello  ", )", R"({"url_4x": "https://img/4.png"})", "  hello  ", "https://img/4.png"},
      {R"("user_input": 12, )", R"("https://img/not-a-map.png")", "", fallback},
      {R"("user_input": {"a": 1}, )", R"({"url_4x": {"a": 1}})", "", fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input_member + c.image);
    redemption(redemption_message(c.input_member, c.image));
    // The same text must reach both the top level, where filters look, and the trigger data.
    EXPECT_EQ(event_key("message"), c.message);
    EXPECT_EQ(data_key("message"), c.message);
    EXPECT_EQ(data_key("image"), c.image_out);
  }
}

TEST_F(PubSubTopicsB, RedemptionCostsThatAreNoPointCountAreLeftOut) {
  // The event still fires, only without the key. This differs from voter counts in predictions,
  // where a bad number becomes 0.
  for (const std::string bad : {R"("100")", "-5", "1e20", "[100]"}) {
    SCOPED_TRACE(bad);
    redemption(redemption_message("", "null", bad));
    ASSERT_FALSE(triggers.received.empty());
    EXPECT_EQ(data_key("cost"), rt::Value());
  }
}

TEST_F(PubSubTopicsB, RedemptionsWithoutTheirRecordsFireNothingAndLongNamesAreCutInTheToast) {
  // What these have in common is that no reward map can be reached; the third one even has a valid
  // user. A reward is required, a user is not, as the next message shows.
  for (const std::string json : {R"({"type": "reward-redeemed"})", R"({"data": {"redemption": 3}})",
                                 R"({"data": {"redemption": {"id": "r1", "user": {"login": "a"}}}})",
                                 R"({"data": {"redemption": {"reward": "Hydrate"}}})"}) {
    SCOPED_TRACE(json);
    redemption(json);
  }
  EXPECT_TRUE(triggers.received.empty());
  EXPECT_TRUE(alerts.texts.empty());

  // Without its user the reward still fires, with no name in the toast.
  redemption(R"({"data": {"redemption": {"reward": {"title": "Hydrate", "cost": 5}}}})");
  ASSERT_EQ(triggers.received.size(), 1u);
  // The missing name becomes an empty text, so the toast starts with the space that would follow
  // it.
  EXPECT_EQ(alerts.texts.back(), " redeemed [Hydrate].");

  const std::string huge(100000, 'x');
  // Both the user name and the reward title are 100000 characters long, so cutting just one of
  // them would still break the limit. The cut is for the toast alone; the event keeps the full
  // title.
  redemption(R"({"data": {"redemption": {"user": {"display_name": ")" + huge +
             R"("}, "reward": {"title": ")" + huge + R"("}}}})");
  EXPECT_LT(alerts.texts.back().size(), 1000u);
  EXPECT_EQ(event_key("redeemname"), rt::Value(huge));
}

// --- Moderation actions ---------------------------------------------------------------------

std::string moderation_message(const std::string& action, const std::string& args = R"(["bob", "600", "spam"])") {
  // The default arguments always hold a target, a duration and a reason, even for actions that use
  // none of them. That way the table below can show which actions ignore them.
  return R"({"type": "moderation_action", "data": {"moderation_action": ")" + action +
         R"(", "created_by": "mod", "args": )" + args + "}}";
}

TEST_F(PubSubTopicsB, ModerationActionsAreNumberedByTheirRow) {
  struct Case {
    std::string action;
    double number;
    std::string text;
    rt::Value target, duration;
  };
  // "timeout" is the one row that passes the duration on, and it stays the text "600". Chat-wide
  // actions such as "clear" or "slow" give an empty target although the arguments name "bob".
  // Unknown actions, "BAN" in capitals among them, still fire, with -1 and empty texts.
  const std::vector<Case> cases = {
      {"ban", 0, "ban", "bob", 0},
      {"unban", 1, "unban", "bob", 0},
      {"timeout", 2, "timeout", "bob", "600"},
      {"untimeout", 3, "untimeout", "bob", 0},
      {"clear", 4, "clear chat", "", 0},
      {"raid", 5, "raid", "bob", 0},
      {"unraid", 6, "unraid", "", 0},
      {"host", 7, "host", "bob", 0},
      {"unhost", 8, "unhost", "", 0},
      {"emoteonly", 9, "emote only", "", 0},
      {"emoteonlyoff", 10, "emote only off", "", 0},
      {"followers", 11, "followers only", "", 0},
      {"followersoff", 12, "followers only off", "", 0},
      {"subscribers", 13, "subscribers only", "", 0},
      {"subscribersoff", 14, "subscribers only off", "", 0},
      {"slow", 15, "slow mode", "", 0},
      {"slowoff", 16, "slow mode off", "", 0},
      {"BAN", -1, "", "", 0},
      {"warn", -1, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    triggers.received.clear();
    alerts.texts.clear();
    moderation(moderation_message(c.action));
    ASSERT_EQ(triggers.received.size(), 1u);
    EXPECT_EQ(triggers.received[0].type, 11);
    EXPECT_EQ(triggers.received[0].channel_id, rt::Value(44.0));
    // "type" exists twice with different content: the row number at the top level for filters, and
    // the readable text in the trigger data.
    EXPECT_EQ(event_key("type"), rt::Value(c.number));
    EXPECT_EQ(data_key("type"), rt::Value(c.text));
    EXPECT_EQ(data_key("target"), c.target);
    EXPECT_EQ(data_key("duration"), c.duration);
    EXPECT_EQ(data_key("moderator"), rt::Value("mod"));
    // For an action without a row the text is empty and the toast reads "Mod action: mod, .".
    EXPECT_EQ(alerts.texts, std::vector<std::string>{"Mod action: mod, " + c.text + "."});
    EXPECT_EQ(triggers.received[0].toasts_before, 1u);
  }
}

TEST_F(PubSubTopicsB, ModerationArgumentsOfTheWrongShape) {
  struct Case {
    std::string args;
    rt::Value target, duration;
  };
  // An argument that is absent or nested leaves its value unset, while a plain one that is no
  // usable duration becomes 0. The limit is inclusive: "1209600" passes and "1209601" gives 0.
  // Accepted values keep their kind, so the number 600 stays a number and a text stays a text.
  const std::vector<Case> cases = {
      {R"(["bob"])", "bob", rt::Value()},
      {"[]", rt::Value(), rt::Value()},
      {R"("bob 600")", rt::Value(), rt::Value()},
      {"null", rt::Value(), rt::Value()},
      {R"([{"name": "bob"}, ["600"]])", rt::Value(), rt::Value()},
      {R"(["bob", 600])", "bob", 600.0},
      {R"(["bob", "1209600"])", "bob", "1209600"},
      {R"(["bob", "1209601"])", "bob", 0},
      {R"(["bob", "99999999999999999999"])", "bob", 0},
      {R"(["bob", "-5"])", "bob", 0},
      {R"(["bob", "1e99"])", "bob", 0},
      {R"(["bob", "abc"])", "bob", 0},
      {R"(["bob", ""])", "bob", 0},
      {R"(["bob", 1e300])", "bob", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The action is fixed to "timeout" because the other rows of the table give 0 whatever the
    // arguments say.
    moderation(moderation_message("timeout", c.args));
    ASSERT_FALSE(triggers.received.empty());
    EXPECT_EQ(data_key("target"), c.target);
    EXPECT_EQ(data_key("duration"), c.duration);
  }
}

TEST_F(PubSubTopicsB, ModerationMessagesWithoutAnActionFireNothingAndLongNamesAreCutInTheToast) {
  // Without a moderation_action member there is no event at all. If the member exists but holds
  // something odd, the event fires with -1, as the next message shows.
  for (const std::string json : {R"({"type": "moderation_action", "data": {"created_by": "mod"}})",
                                 R"({"type": "moderation_action"})", R"({"data": "ban"})",
                                 R"({"default": ["ban"]})"}) {
    SCOPED_TRACE(json);
    moderation(json);
  }
  EXPECT_TRUE(triggers.received.empty());
  EXPECT_TRUE(alerts.texts.empty());

  // An action that is no text is no action of the table.
  moderation(R"({"data": {"moderation_action": {"a": 1}, "created_by": ["mod"]}})");
  ASSERT_EQ(triggers.received.size(), 1u);
  EXPECT_EQ(event_key("type"), rt::Value(-1.0));
  EXPECT_EQ(alerts.texts.back(), "Mod action: , .");

  const std::string huge(100000, 'm');
  // This message has no args member, which must not stop an action that needs no target.
  moderation(R"({"data": {"moderation_action": "clear", "created_by": ")" + huge + R"("}})");
  EXPECT_LT(alerts.texts.back().size(), 1000u);
  EXPECT_TRUE(alerts.texts.back().starts_with("Mod action: mmm"));
  // The end of the sentence survives, so the cut is made to the name before the toast is put
  // together, not to the finished text.
  EXPECT_TRUE(alerts.texts.back().ends_with(", clear chat."));
  EXPECT_EQ(data_key("moderator"), rt::Value(huge));
}

// --- Subscriptions and mass gifts ----------------------------------------------------------

std::string sub_message(const std::string& context, const std::string& plan = "1000",
                        const std::string& gifter = "gifter", const std::string& months = R"("cumulative_months": 5)") {
  // gifter sets only user_name; the display name is always "Gifter". The recipient is always
  // there, even for own subscriptions, so the tests can see that it is ignored for those. months
  // is one or more whole JSON members without a trailing comma.
  return R"({"context": ")" + context + R"(", "user_name": ")" + gifter + R"(", "display_name": "Gifter", )"
         R"("user_id": "9", "sub_plan": ")" + plan + R"(", "recipient_user_name": "rec", )"
         R"("recipient_display_name": "Rec", "recipient_id": "77", )" + months +
         R"(, "sub_message": {"message": "hi"}})";
}

TEST_F(PubSubTopicsB, OwnSubscriptionsGiftsAndAnonymousGifts) {
  subscription(sub_message("resub"));
  ASSERT_EQ(triggers.received.size(), 1u);
  EXPECT_EQ(triggers.received[0].type, 1);
  EXPECT_EQ(triggers.received[0].channel_id, rt::Value(44.0));
  // An own subscription leaves the gifted names empty and the gifted id 0.0, although the message
  // names a recipient.
  EXPECT_EQ(last_json(),
            R"({ "trigger_data": { "context": "resub", "community_gift": false, "user_name": "gifter", )"
            R"("display_name": "Gifter", "user_id": "9", "gifted_user_name": "", "gifted_display_name": "", )"
            R"("gifted_user_id": 0.0, "tier": "Tier 1", "month": 5.0, "message": "hi" }, )"
            R"("tier": 1.0, "month": 5.0, "subtype": 1.0, "communitygift": false })");

  subscription(sub_message("subgift", "2000"));
  EXPECT_EQ(last_json(),
            R"({ "trigger_data": { "context": "subgift", "community_gift": false, "user_name": "gifter", )"
            R"("display_name": "Gifter", "user_id": "9", "gifted_user_name": "rec", "gifted_display_name": "Rec", )"
            R"("gifted_user_id": "77", "tier": "Tier 2", "month": 5.0, "message": "hi" }, )"
            R"("tier": 2.0, "month": 5.0, "subtype": 2.0, "communitygift": false })");

  subscription(sub_message("anonsubgift", "3000"));
  // The message still names "gifter" with the id "9", but an anonymous gift must show neither:
  // both names become "Anonymous User" and the id 0.0. The filter number for Tier 3 is 4, not 3,
  // since tiers count 1, 2, 4 and 8 and subtypes 1, 2 and 4.
  EXPECT_EQ(last_json(),
            R"({ "trigger_data": { "context": "anonsubgift", "community_gift": false, )"
            R"("user_name": "Anonymous User", "display_name": "Anonymous User", "user_id": 0.0, )"
            R"("gifted_user_name": "rec", "gifted_display_name": "Rec", "gifted_user_id": "77", "tier": "Tier 3", )"
            R"("month": 5.0, "message": "hi" }, "tier": 4.0, "month": 5.0, "subtype": 4.0, "communitygift": false })");

  subscription(sub_message("sub", "Prime"));
  EXPECT_EQ(event_key("tier"), rt::Value(8.0));
  EXPECT_EQ(data_key("tier"), rt::Value("Prime"));

  EXPECT_EQ(alerts.texts, (std::vector<std::string>{
                              "Received a Tier 1 sub from Gifter.",
                              "Gifter gifted a Tier 2 sub to Rec.",
                              "Anonymous User gifted a Tier 3 sub to Rec.",
                              "Received a Prime sub from Gifter.",
                          }));
  for (const ReceivedTrigger& r : triggers.received) EXPECT_GT(r.toasts_before, 0u);
  // Four toasts were out when the fourth trigger came, so its own toast was already among them.
  EXPECT_EQ(triggers.received[3].toasts_before, 4u);
}

TEST_F(PubSubTopicsB, SubscriptionMonthsAndPlansAreCheckedBeforeUse) {
  struct Case {
    std::string months;
    rt::Value month;
  };
  // "cumulative_months" wins over "months" by being present, not by being usable: with null in it
  // the result is 0, and the 2 in "months" is not used. A text such as "12" is not converted
  // either.
  const std::vector<Case> cases = {
      {R"("cumulative_months": 7, "months": 2)", 7.0},
      {R"("months": 2)", 2.0},
      {R"("other": 2)", 0.0},
      {R"("cumulative_months": null, "months": 2)", 0.0},
      {R"("cumulative_months": "12")", 0.0},
      {R"("cumulative_months": -4)", 0.0},
      {R"("cumulative_months": 1e300)", 0.0},
      {R"("cumulative_months": {"n": 3})", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months);
    subscription(sub_message("resub", "1000", "gifter", c.months));
    EXPECT_EQ(data_key("month"), c.month);
    EXPECT_EQ(event_key("month"), c.month);
  }

  // A plan that is no text is an other plan with an empty name; a missing
  // context is an own subscription; sub_message that is no map gives "".
  subscription(R"({"user_name": "u", "display_name": "U", "sub_plan": 1000, "sub_message": "hi"})");
  EXPECT_EQ(event_key("tier"), rt::Value(8.0));
  EXPECT_EQ(data_key("tier"), rt::Value(""));
  EXPECT_EQ(event_key("subtype"), rt::Value(1.0));
  EXPECT_EQ(data_key("message"), rt::Value(""));
  // The empty plan name leaves two spaces in a row.
  EXPECT_EQ(alerts.texts.back(), "Received a  sub from U.");
}

TEST_F(PubSubTopicsB, GiftsOfAnAnnouncedMassGiftSpendItsCountOneByOne) {
  // The counts are kept by user_name, not by display name. The entry is written straight into the
  // map, in place of the notice that would announce the gifts.
  runtime.maps().set(communitygift_sub_list, "gifter", 3.0);
  for (int i = 0; i < 4; ++i) subscription(sub_message("subgift"));
  ASSERT_EQ(triggers.received.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const rt::Handle event = triggers.received[i].event;
    // The count goes 3, 2, 1, 0, so the first three gifts belong to the mass gift and the fourth
    // finds nothing left to spend.
    const rt::Value expected(i < 3);
    EXPECT_EQ(runtime.maps().find(event, "communitygift"), expected);
    EXPECT_EQ(runtime.maps().find(runtime.maps().find(event, "trigger_data").handle(), "community_gift"), expected);
  }
  // The fourth gift must leave the count at 0 and not take it to -1, or later notices would add to
  // a debt.
  EXPECT_EQ(gifts_left("gifter"), rt::Value(0.0));
  // Every gift of a mass gift shows its own toast.
  EXPECT_EQ(alerts.texts.size(), 4u);
}

TEST_F(PubSubTopicsB, MassGiftCountsAddUpAndAnonymousGiftsSpendTheirOwnEntry) {
  // Gifts that come before their notice are single gifts.
  subscription(sub_message("subgift"));
  EXPECT_EQ(event_key("communitygift"), rt::Value(false));
  // Two notices of 5 and 3 leave 8 to spend.
  runtime.maps().set(communitygift_sub_list, "gifter", 8.0);
  runtime.maps().set(communitygift_sub_list, "Anonymous User", 1.0);
  // Seven of the eight units go here, which leaves exactly one for the repeated subscription
  // below.
  for (int i = 0; i < 7; ++i) subscription(sub_message("subgift"));
  EXPECT_EQ(gifts_left("gifter"), rt::Value(1.0));
  // The gifter's own repeated subscription spends a unit that is left.
  subscription(sub_message("resub"));
  EXPECT_EQ(event_key("communitygift"), rt::Value(true));
  EXPECT_EQ(gifts_left("gifter"), rt::Value(0.0));

  // The name in the message is "whoever", but the unit comes from the entry "Anonymous User". The
  // name has to be replaced before the count is looked up.
  subscription(sub_message("anonsubgift", "1000", "whoever"));
  EXPECT_EQ(event_key("communitygift"), rt::Value(true));
  EXPECT_EQ(gifts_left("Anonymous User"), rt::Value(0.0));
  subscription(sub_message("anonsubgift", "1000", "whoever"));
  EXPECT_EQ(event_key("communitygift"), rt::Value(false));
  EXPECT_EQ(gifts_left("Anonymous User"), rt::Value(0.0));
  // Looking for a count must not create an entry under the name that the message carried.
  EXPECT_FALSE(runtime.maps().has(communitygift_sub_list, "whoever"));

  // Only a count is spent: half a gift, a text or a nested value is none.
  for (const char* json : {R"({"x": 0.5})", R"({"x": "3"})", R"({"x": {"n": 3}})"}) {
    // 0.5 is the telling case: it is above zero but less than one gift, so a bare test for more
    // than zero would take it and leave -0.5.
    SCOPED_TRACE(json);
    runtime.maps().set(communitygift_sub_list, "odd", rt::Value());
    const rt::Handle source = rt::json::decode(runtime, json);
    // A nested map has to be stored with set_map so that it is marked as a map and not kept as a
    // bare handle. It is taken out of source first, because destroying source frees everything
    // nested in it.
    if (runtime.maps().is_map(source, "x"))
      runtime.maps().set_map(communitygift_sub_list, "odd", runtime.maps().take(source, "x"));
    else
      runtime.maps().set(communitygift_sub_list, "odd", runtime.maps().find(source, "x"));
    runtime.maps().destroy(source);
    subscription(sub_message("subgift", "1000", "odd"));
    EXPECT_EQ(event_key("communitygift"), rt::Value(false));
  }
}

TEST_F(PubSubTopicsB, SubscriptionMessagesOfOddShapesStillFireWithNothingNestedLeaking) {
  // What the dispatch makes of a top-level array or a bare word.
  for (const std::string json : {R"({})", R"({"default": ["resub"]})", R"({"default": "word"})",
                                 R"({"context": ["subgift"], "user_name": {"a": 1}, "display_name": [1],)"
                                 R"( "recipient_display_name": {"b": 2}})"}) {
    SCOPED_TRACE(json);
    triggers.received.clear();
    subscription(json);
    ASSERT_EQ(triggers.received.size(), 1u);
    // A context that is a list holding "subgift" is no text, so it counts as an own subscription
    // just like a missing context.
    EXPECT_EQ(event_key("subtype"), rt::Value(1.0));
    EXPECT_EQ(event_key("month"), rt::Value(0.0));
    EXPECT_EQ(data_key("user_name"), rt::Value());
  }
  // A message that is not even a map reaches no handler state at all.
  const rt::Handle frame = rt::json::decode(runtime, R"({"type": "MESSAGE", "data": {"topic": "t", "message": "x"}})");
  // Called without handle(), so this test frees the frame itself.
  tw::pubsub_subscription(services(), frame, 1);
  runtime.maps().destroy(frame);
  // The one event is still that of the loop's last pass; this call added none.
  EXPECT_EQ(triggers.received.size(), 1u);

  const std::string huge(100000, 'g');
  const std::string plan(100000, 'P');
  subscription(sub_message("subgift", plan, huge));
  // The toast shows the display name, which is short here, so the long part is the plan: an
  // unknown plan is shown under its own text. The trigger data below keeps both texts whole.
  EXPECT_LT(alerts.texts.back().size(), 1000u);
  EXPECT_EQ(data_key("tier"), rt::Value(plan));
  EXPECT_EQ(data_key("user_name"), rt::Value(huge));
}

}  // namespace
}  // namespace twitch_topics_b
