#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "twitch_world.h"

namespace pubsub_topics_a_test {

using model::TriggerType;
using twitch_test::normal_json;
using twitch_test::pubsub_frame;
using twitch_test::TwitchWorld;

// One message in, the one event it fires (or none) and the toasts.
struct TopicCase {
  const char* name;
  const char* topic;
  const char* message;
  TriggerType type;
  const char* event;  // nullptr: nothing fires
  std::vector<std::string> toasts;
};

void check_cases(const std::vector<TopicCase>& cases) {
  for (const TopicCase& c : cases) {
    TwitchWorld w;
    w.feed(c.topic, c.message);
    if (c.event) {
      ASSERT_EQ(w.triggers.fired.size(), 1u) << c.name;
      EXPECT_EQ(w.triggers.fired[0].type, c.type) << c.name;
      EXPECT_EQ(w.triggers.fired[0].event, normal_json(w.runtime, c.event)) << c.name;
    } else {
      EXPECT_TRUE(w.triggers.fired.empty()) << c.name;
    }
    EXPECT_EQ(w.alerts.texts, c.toasts) << c.name;
    w.expect_nothing_left();
  }
}

// The value under a path of keys in the envelope after the handler ran.
rt::Value at(TwitchWorld& w, rt::Handle map, std::initializer_list<const char*> path) {
  rt::Value v;
  for (const char* key : path) {
    v = w.runtime.maps().find(map, key);
    map = v.handle();
  }
  return v;
}

// ---- Follow -------------------------------------------------------------------

TEST(PubSubFollow, Table) {
  check_cases({
      {"follower", "following.44", R"({"user_id": "123", "display_name": "Ann", "username": "ann"})",
       TriggerType::TwitchFollower,
       R"({"trigger_data": {"display_name": "Ann", "user_name": "ann", "user_id": "123"}})", {"New Follower, Ann"}},
      {"id not a number", "following.44", R"({"user_id": "12a", "display_name": "Ann"})", TriggerType::TwitchFollower,
       nullptr, {}},
      {"no id", "following.44", R"({"display_name": "Ann"})", TriggerType::TwitchFollower, nullptr, {}},
      {"id an object", "following.44", R"({"user_id": {"a": 1}})", TriggerType::TwitchFollower, nullptr, {}},
  });
}

// A user who follows again fires once; the key is the id's number, the
// trigger keeps the text.
TEST(PubSubFollow, OncePerUserIdNumber) {
  TwitchWorld w;
  w.feed("following.1", R"({"user_id": "0123", "display_name": "Ann", "username": "ann"})");
  w.feed("following.1", R"({"user_id": "123", "display_name": "Ann", "username": "ann"})");
  w.feed("following.2", R"({"user_id": 123, "display_name": "Ann", "username": "ann"})");
  ASSERT_EQ(w.triggers.fired.size(), 1u);
  EXPECT_NE(w.triggers.fired[0].event.find(R"("user_id": "0123")"), std::string::npos);
  EXPECT_EQ(w.alerts.texts, std::vector<std::string>{"New Follower, Ann"});
  EXPECT_TRUE(w.runtime.maps().has(w.already_followed, 123.0));
  w.feed("following.1", R"({"user_id": "124", "display_name": "Bob", "username": "bob"})");
  EXPECT_EQ(w.triggers.fired.size(), 2u);
}

// ---- Whisper ------------------------------------------------------------------

constexpr const char* kWhisperObject =
    R"("data_object": {"body": "hello *", "from_id": 555,
        "recipient": {"username": "me", "display_name": "Me", "id": 42, "color": "#FF0000"},
        "tags": {"login": "bob", "display_name": "Bob", "color": "#00FF00",
                 "emotes": [{"id": "25", "start": 0, "end": 4}], "badges": [{"id": "staff", "version": "1"}]}})";

TEST(PubSubWhisper, Table) {
  const std::string received = std::string(R"({"type": "whisper_received", )") + kWhisperObject + "}";
  const std::string sent = std::string(R"({"type": "whisper_sent", )") + kWhisperObject + "}";
  const std::string thread = std::string(R"({"type": "thread", )") + kWhisperObject + "}";
  const std::string data_of = R"("trigger_data": {"message": "hello *", "sent": SENT,
      "recipient_user_name": "me", "recipient_display_name": "Me", "recipient_user_id": 42,
      "recipient_color": "#FF0000", "sender_user_name": "bob", "sender_display_name": "Bob",
      "sender_user_id": 555, "sender_color": "#00FF00",
      "emote_list": [{"id": "25", "start": 0, "end": 4}], "badge_list": [{"id": "staff", "version": "1"}]})";
  auto event = [&](const char* sent_value) {
    std::string data = data_of;
    data.replace(data.find("SENT"), 4, sent_value);
    return "{" + data + R"(, "sent": )" + sent_value + R"(, "message": "hello *"})";
  };
  const std::string event_received = event("0");
  const std::string event_sent = event("1");
  check_cases({
      {"received", "whispers.42", received.c_str(), TriggerType::TwitchWhispers, event_received.c_str(), {}},
      {"sent", "whispers.42", sent.c_str(), TriggerType::TwitchWhispers, event_sent.c_str(), {}},
      {"thread update", "whispers.42", thread.c_str(), TriggerType::TwitchWhispers, nullptr, {}},
      {"no data_object", "whispers.42", R"({"type": "whisper_sent"})", TriggerType::TwitchWhispers, nullptr, {}},
      {"empty lists", "whispers.42",
       R"({"type": "whisper_received", "data_object": {"body": "x", "tags": {"emotes": [], "badges": []}}})",
       TriggerType::TwitchWhispers,
       R"({"trigger_data": {"message": "x", "sent": 0, "recipient_user_name": null, "recipient_display_name": null,
           "recipient_user_id": null, "recipient_color": null, "sender_user_name": null,
           "sender_display_name": null, "sender_user_id": null, "sender_color": null,
           "emote_list": [], "badge_list": []}, "sent": 0, "message": "x"})",
       {}},
      {"lists of the wrong kind", "whispers.42",
       R"({"type": "whisper_received", "data_object": {"body": "x", "tags": {"emotes": {"a": 1}, "badges": 3}}})",
       TriggerType::TwitchWhispers,
       R"({"trigger_data": {"message": "x", "sent": 0, "recipient_user_name": null, "recipient_display_name": null,
           "recipient_user_id": null, "recipient_color": null, "sender_user_name": null,
           "sender_display_name": null, "sender_user_id": null, "sender_color": null,
           "emote_list": [], "badge_list": []}, "sent": 0, "message": "x"})",
       {}},
      {"no tags or recipient", "whispers.42", R"({"type": "whisper_received", "data_object": {"body": "x"}})",
       TriggerType::TwitchWhispers,
       R"({"trigger_data": {"message": "x", "sent": 0, "recipient_user_name": null, "recipient_display_name": null,
           "recipient_user_id": null, "recipient_color": null, "sender_user_name": null,
           "sender_display_name": null, "sender_user_id": null, "sender_color": null,
           "emote_list": [], "badge_list": []}, "sent": 0, "message": "x"})",
       {}},
  });
}

TEST(PubSubWhisper, ListsLeaveTheEnvelope) {
  TwitchWorld w;
  w.feed(pubsub_frame("whispers.1", std::string(R"({"type": "whisper_received", )") + kWhisperObject + "}"),
         [&](rt::Handle e) {
           EXPECT_EQ(at(w, e, {"data", "message", "data_object", "tags", "emotes"}).real(), -1);
           EXPECT_EQ(at(w, e, {"data", "message", "data_object", "tags", "badges"}).real(), -1);
         });
  w.expect_nothing_left();
}

// ---- Bits ---------------------------------------------------------------------

TEST(PubSubBits, Table) {
  check_cases({
      {"cheer", "channel-bits-events-v2.44",
       R"({"data": {"is_anonymous": false, "user_name": "ann", "user_id": "123", "bits_used": 250,
           "total_bits_used": 1000, "chat_message": "cheer250 go"}})",
       TriggerType::TwitchBits,
       R"({"trigger_data": {"user_name": "ann", "user_id": "123", "amount": 250, "total_amount": 1000,
           "message": "cheer250 go"}, "amount": 250})",
       {"ann tipped 250 bits."}},
      {"anonymous", "channel-bits-events-v2.44",
       R"({"data": {"is_anonymous": true, "user_name": "ananonymouscheerer", "user_id": "407665396",
           "bits_used": 100, "total_bits_used": 100, "chat_message": "Anon100"}})",
       TriggerType::TwitchBits,
       R"({"trigger_data": {"user_name": "Anonymous User", "user_id": 0, "amount": 100, "total_amount": 100,
           "message": "Anon100"}, "amount": 100})",
       {"Anonymous User tipped 100 bits."}},
      {"bits as text", "channel-bits-events-v2.44", R"({"data": {"user_name": "a", "bits_used": "100"}})",
       TriggerType::TwitchBits, nullptr, {}},
      {"negative bits", "channel-bits-events-v2.44", R"({"data": {"user_name": "a", "bits_used": -5}})",
       TriggerType::TwitchBits, nullptr, {}},
      {"zero bits", "channel-bits-events-v2.44", R"({"data": {"user_name": "a", "bits_used": 0}})",
       TriggerType::TwitchBits, nullptr, {}},
      {"fractional bits", "channel-bits-events-v2.44", R"({"data": {"user_name": "a", "bits_used": 2.5}})",
       TriggerType::TwitchBits, nullptr, {}},
      {"huge bits", "channel-bits-events-v2.44", R"({"data": {"user_name": "a", "bits_used": 1e300}})",
       TriggerType::TwitchBits, nullptr, {}},
      {"infinite bits", "channel-bits-events-v2.44", R"({"data": {"user_name": "a", "bits_used": Infinity}})",
       TriggerType::TwitchBits, nullptr, {}},
      {"bad total", "channel-bits-events-v2.44",
       R"({"data": {"user_name": "a", "bits_used": 5, "total_bits_used": -1}})", TriggerType::TwitchBits, nullptr,
       {}},
      {"no data", "channel-bits-events-v2.44", R"({"bits_used": 5})", TriggerType::TwitchBits, nullptr, {}},
  });
}

// ---- Hype train ---------------------------------------------------------------

TEST(PubSubHypeTrain, Table) {
  const char* progress = R"({"level": {"value": 2, "goal": 1600}, "goal": 1600, "value": 300, "total": 2100})";
  auto message = [&](const char* type) {
    return std::string(R"({"type": ")") + type + R"(", "data": {"progress": )" + progress +
           R"(, "user": {"id": "9", "login": "cond", "display_name": "Cond"}, "ending_reason": "COMPLETED"}})";
  };
  auto event = [&](int number, const char* keys) {
    return std::string(R"({"trigger_data": {)") + keys + R"("type": )" + std::to_string(number) +
           R"(, "data": {"progress": )" + progress +
           R"(, "user": {"id": "9", "login": "cond", "display_name": "Cond"}, "ending_reason": "COMPLETED"}}, "type": )" +
           std::to_string(number) + "}";
  };
  const char* four = R"("current_level": 2, "current_goal": 1600, "goal_progress": 300, "total_progress": 2100, )";
  const char* three = R"("user_id": "9", "user_name": "cond", "display_name": "Cond", )";
  const std::vector<std::pair<const char*, std::string>> rows{
      {"hype-train-approaching", event(0, "")},       {"hype-train-start", event(1, four)},
      {"hype-train-conductor-update", event(2, three)}, {"hype-train-level-up", event(3, four)},
      {"hype-train-end", event(4, R"("ending_reason": "COMPLETED", )")},
      {"hype-train-cooldown-expiration", event(5, "")}, {"hype-train-progression", event(6, four)},
      {"hype-train-unknown", event(-1, "")},
  };
  std::vector<std::string> messages;
  std::vector<TopicCase> cases;
  messages.reserve(rows.size());
  for (const auto& [type, expected] : rows) {
    messages.push_back(message(type));
    cases.push_back({type, "hype-train-events-v1.7", messages.back().c_str(), TriggerType::TwitchHypeTrain,
                     expected.c_str(), {}});
  }
  cases.push_back({"cooldown without data", "hype-train-events-v1.7", R"({"type": "hype-train-cooldown-expiration"})",
                   TriggerType::TwitchHypeTrain, R"({"trigger_data": {"type": 5, "data": {}}, "type": 5})", {}});
  cases.push_back({"start without progress", "hype-train-events-v1.7",
                   R"({"type": "hype-train-start", "data": {"user": {}}})", TriggerType::TwitchHypeTrain, nullptr, {}});
  cases.push_back({"conductor without user", "hype-train-events-v1.7",
                   R"({"type": "hype-train-conductor-update", "data": {}})", TriggerType::TwitchHypeTrain, nullptr, {}});
  cases.push_back({"end without data", "hype-train-events-v1.7", R"({"type": "hype-train-end"})",
                   TriggerType::TwitchHypeTrain, nullptr, {}});
  check_cases(cases);
}

TEST(PubSubHypeTrain, DataLeavesTheEnvelope) {
  TwitchWorld w;
  w.feed(pubsub_frame("hype-train-events-v1.7", R"({"type": "hype-train-approaching", "data": {"x": [1]}})"),
         [&](rt::Handle e) { EXPECT_EQ(at(w, e, {"data", "message", "data"}).real(), -1); });
  w.expect_nothing_left();
}

// ---- Polls --------------------------------------------------------------------

std::string poll_message(const char* type, const std::vector<const char*>& choice_votes, const char* total) {
  std::string m = std::string(R"({"type": ")") + type + R"(", "data": {"poll": {"poll_id": "p1", "title": "Best?",
      "duration_seconds": 60, "votes": {"total": )" + total + R"(, "base": 1, "bits": 2, "channel_points": 3},
      "choices": [)";
  for (std::size_t i = 0; i < choice_votes.size(); ++i) {
    if (i) m += ", ";
    m += R"({"choice_id": "c)" + std::to_string(i) + R"(", "votes": {"total": )" + choice_votes[i] + "}}";
  }
  return m + "]}}}";
}

std::string poll_event(int number, const char* event, const char* ranked,
                       const std::vector<std::pair<const char*, const char*>>& choices, const char* total) {
  std::string e = R"({"trigger_data": {)";
  if (event) e += std::string(R"("event": ")") + event + R"(", )";
  e += std::string(R"("top_vote_list": )") + ranked;
  for (std::size_t i = 0; i < choices.size(); ++i)
    e += R"(, "choice_)" + std::to_string(i + 1) + R"(_info": {"choice_id": "c)" + std::to_string(i) +
         R"(", "votes": {"total": )" + choices[i].first + R"(}, "percentage": )" + choices[i].second + "}";
  e += R"(, "choice_amount": )" + std::to_string(choices.size()) +
       R"(, "duration": 60, "poll_name": "Best?", "poll_id": "p1", "vote_total": )" + total +
       R"(, "vote_total_base": 1, "vote_total_bits": 2, "vote_total_points": 3}, "type": )" + std::to_string(number) +
       "}";
  return e;
}

TEST(PubSubPoll, Table) {
  struct Row {
    const char* name;
    std::string message;
    std::string event;
    std::vector<std::string> toasts;
  };
  const std::vector<Row> rows{
      {"created, no votes", poll_message("POLL_CREATE", {"0", "0", "0"}, "0"),
       poll_event(0, "Created", "[0, 1, 2]", {{"0", "0"}, {"0", "0"}, {"0", "0"}}, "0"),
       {"New Twitch Poll has been created."}},
      {"voted, ties keep their order", poll_message("POLL_UPDATE", {"2", "7", "7"}, "16"),
       poll_event(1, "Voted", "[1, 2, 0]", {{"2", "12.5"}, {"7", "43.75"}, {"7", "43.75"}}, "16"), {}},
      {"completed, fractions kept", poll_message("POLL_COMPLETE", {"1", "5"}, "6"),
       poll_event(2, "Ended", "[1, 0]", {{"1", "16.666666666666664"}, {"5", "83.33333333333334"}}, "6"),
       {"Twitch Poll has been completed."}},
      {"archived, 5 9 5", poll_message("POLL_ARCHIVE", {"5", "9", "5"}, "19"),
       poll_event(3, "Archived", "[1, 0, 2]",
                  {{"5", "26.315789473684209"}, {"9", "47.368421052631575"}, {"5", "26.315789473684209"}}, "19"),
       {"Twitch Poll has been archived."}},
      {"other type", poll_message("POLL_TERMINATE", {"1", "3"}, "4"),
       poll_event(-1, nullptr, "[1, 0]", {{"1", "25"}, {"3", "75"}}, "4"), {}},
      {"no choices", poll_message("POLL_UPDATE", {}, "0"), poll_event(1, "Voted", "[]", {}, "0"), {}},
  };
  std::vector<TopicCase> cases;
  for (const Row& r : rows)
    cases.push_back({r.name, "polls.12", r.message.c_str(), TriggerType::TwitchPoll, r.event.c_str(), r.toasts});
  cases.push_back({"no poll", "polls.12", R"({"type": "POLL_CREATE", "data": {}})", TriggerType::TwitchPoll, nullptr,
                   {}});
  cases.push_back({"choices not a list", "polls.12", R"({"type": "POLL_CREATE", "data": {"poll": {"choices": 3}}})",
                   TriggerType::TwitchPoll, nullptr, {}});
  cases.push_back({"a choice not a map", "polls.12",
                   R"({"type": "POLL_CREATE", "data": {"poll": {"choices": [{"votes": {"total": 1}}, 7]}}})",
                   TriggerType::TwitchPoll, nullptr, {}});
  check_cases(cases);
}

// Votes that are missing or not numbers give 0 % and are never smaller
// than a count nor a count smaller than them, so the choices keep their
// order; no division by a missing total.
TEST(PubSubPoll, MissingVotes) {
  TwitchWorld w;
  w.feed("polls.1", R"({"type": "POLL_UPDATE", "data": {"poll": {"choices": [
      {"votes": {"total": "lots"}}, {}, {"votes": {"total": 4}}]}}})");
  ASSERT_EQ(w.triggers.fired.size(), 1u);
  EXPECT_EQ(w.triggers.fired[0].event,
            normal_json(w.runtime, R"({"trigger_data": {"event": "Voted", "top_vote_list": [0, 1, 2],
      "choice_1_info": {"votes": {"total": "lots"}, "percentage": 0}, "choice_2_info": {"percentage": 0},
      "choice_3_info": {"votes": {"total": 4}, "percentage": 0}, "choice_amount": 3, "duration": null,
      "poll_name": null, "poll_id": null, "vote_total": null, "vote_total_base": null, "vote_total_bits": null,
      "vote_total_points": null}, "type": 1})"));
  w.expect_nothing_left();
}

// Vote totals that are no count (negative, huge past a double, text) give
// no share and never rank; a share stays within 0 to 100 %.
TEST(PubSubPoll, VoteTotalsThatAreNoCountGiveNoShare) {
  struct Case {
    std::vector<const char*> choices;
    const char* total;
    std::vector<double> ranked;
    std::vector<double> shares;
  };
  const Case cases[] = {
      {{"2", "-6"}, "-4", {0, 1}, {0, 0}},
      {{"-1", "3"}, "3", {0, 1}, {0, 100}},
      {{"1e999", "1"}, "1", {0, 1}, {0, 100}},
      {{"\"7\"", "1"}, "1", {0, 1}, {0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choices[0]) + " " + c.choices[1] + " of " + c.total);
    TwitchWorld w;
    w.feed("polls.1", poll_message("POLL_UPDATE", c.choices, c.total));
    ASSERT_EQ(w.triggers.fired.size(), 1u);
    const rt::Handle event = rt::json::decode(w.runtime, w.triggers.fired[0].event);
    const rt::Handle data = w.runtime.maps().find(event, "trigger_data").handle();
    const rt::Handle ranked = w.runtime.maps().find(data, "top_vote_list").handle();
    std::vector<double> order;
    for (std::size_t i = 0; i < w.runtime.lists().size(ranked); ++i)
      order.push_back(w.runtime.lists().get(ranked, static_cast<std::ptrdiff_t>(i)).real());
    EXPECT_EQ(order, c.ranked);
    for (std::size_t i = 0; i < c.shares.size(); ++i) {
      const rt::Handle info = w.runtime.maps().find(data, "choice_" + std::to_string(i + 1) + "_info").handle();
      EXPECT_EQ(w.runtime.maps().find(info, "percentage").real(), c.shares[i]) << i;
    }
    w.runtime.maps().destroy(event);
  }
}

TEST(PubSubPoll, ChoicesLeaveTheEnvelopeAndHugePollsAreDropped) {
  TwitchWorld w;
  w.feed(pubsub_frame("polls.1", poll_message("POLL_UPDATE", {"1", "2"}, "3")), [&](rt::Handle e) {
    const rt::Handle choices = at(w, e, {"data", "message", "data", "poll", "choices"}).handle();
    ASSERT_EQ(w.runtime.lists().size(choices), 2u);
    for (std::ptrdiff_t i = 0; i < 2; ++i) {
      EXPECT_EQ(w.runtime.lists().get(choices, i).real(), -1);
      EXPECT_FALSE(w.runtime.lists().is_map(choices, i));
    }
  });
  std::vector<const char*> many(5000, "1");
  w.feed("polls.1", poll_message("POLL_UPDATE", many, "5000"));
  EXPECT_EQ(w.triggers.fired.size(), 1u);
  w.expect_nothing_left();
}

}  // namespace pubsub_topics_a_test
