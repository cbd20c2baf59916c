// One PubSub MESSAGE frame of each topic, from its JSON text to the fired
// event: the frame decoded, the topic message decoded and handed to its
// handler, the trigger data built and taken over by a trigger engine
// without triggers of the type.
//
// Goal: under 20 µs per frame for every topic.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_dispatch.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace bench_pubsub {

struct TopicFrame {
  // Used only as the label in the report; the dispatcher never sees it.
  const char* name;
  const char* topic;
  // Kept as plain JSON here. It travels as a string inside the envelope, so it is escaped by
  // frame_text and needs a second decoding after the envelope's own.
  const char* message;
};

// The position in this array is the benchmark's argument. The size is written out: a tenth row
// does not compile until it is raised, while a size larger than the number of rows would leave
// entries with null pointers that the range below still visits. The line breaks inside the raw
// strings fall between JSON tokens, where they count as white space; inside a quoted text they
// would make the message invalid.
const std::array<TopicFrame, 9> kFrames{{
    {"follow", "following.44322889", R"({"display_name": "Ann", "username": "ann", "user_id": "123456789"})"},
    {"whisper", "whispers.44322889",
     R"({"type": "whisper_received", "data": "{}", "thread_id": "1_2", "data_object": {"message_id": "a-b",
        "id": 41, "thread_id": "1_2", "body": "hello there Kappa", "sent_ts": 1700000000, "from_id": 123456789,
        "tags": {"login": "bob", "display_name": "Bob", "color": "#8A2BE2",
        "emotes": [{"emote_id": "25", "start": 12, "end": 16}], "badges": [{"id": "staff", "version": "1"}]},
        "recipient": {"id": 44322889, "username": "me", "display_name": "Me", "color": "#FF0000"}}})"},
    {"bits", "channel-bits-events-v2.44322889",
     R"({"data": {"user_name": "dallasnchains", "channel_name": "dallas", "user_id": "129454141",
        "channel_id": "44322889", "time": "2017-02-09T13:23:58.168Z", "chat_message": "cheer10000 New badge hype!",
        "bits_used": 10000, "total_bits_used": 25000, "context": "cheer", "is_anonymous": false,
        "badge_entitlement": {"new_version": 25000, "previous_version": 10000}},
        "version": "1.0", "message_type": "bits_event", "message_id": "8145728a4-35f0-4cf7-9dc0-f2ef24de1eb6"})"},
    {"hype train", "hype-train-events-v1.44322889",
     R"({"type": "hype-train-progression", "data": {"user_id": "1", "sequence_id": 5, "action": "BITS",
        "source": "BITS", "quantity": 100, "progress": {"level": {"value": 2, "goal": 1600,
        "rewards": [{"type": "EMOTE", "id": "1", "group_id": "", "reward_level": 0}]}, "value": 700,
        "goal": 1600, "total": 2300, "remaining_seconds": 250}}})"},
    {"poll", "polls.44322889",
     R"({"type": "POLL_UPDATE", "data": {"poll": {"poll_id": "2a3b", "owned_by": "44322889",
        "title": "Which map?", "started_at": "2021-03-01T00:00:00Z", "duration_seconds": 120, "status": "ACTIVE",
        "choices": [{"choice_id": "a", "title": "One", "votes": {"total": 12, "bits": 0, "channel_points": 2, "base": 10}},
        {"choice_id": "b", "title": "Two", "votes": {"total": 30, "bits": 0, "channel_points": 5, "base": 25}},
        {"choice_id": "c", "title": "Three", "votes": {"total": 7, "bits": 0, "channel_points": 0, "base": 7}},
        {"choice_id": "d", "title": "Four", "votes": {"total": 30, "bits": 0, "channel_points": 0, "base": 30}},
        {"choice_id": "e", "title": "Five", "votes": {"total": 1, "bits": 0, "channel_points": 0, "base": 1}}],
        "votes": {"total": 80, "bits": 0, "channel_points": 7, "base": 73}}}})"},
    {"prediction", "predictions-channel-v1.44322889",
     R"({"type": "event-updated", "data": {"timestamp": "2021-03-01T00:00:00Z", "event": {"id": "e1",
        "channel_id": "44322889", "title": "Win?", "status": "ACTIVE", "prediction_window_seconds": 60,
        "outcomes": [{"id": "o1", "color": "BLUE", "title": "Yes", "total_points": 500, "total_users": 5,
        "top_predictors": []}, {"id": "o2", "color": "PINK", "title": "No", "total_points": 300,
        "total_users": 3, "top_predictors": []}]}}})"},
    {"redemption", "channel-points-channel-v1.44322889",
     R"({"type": "reward-redeemed", "data": {"timestamp": "2019-11-12T01:29:34.98329743Z", "redemption":
        {"id": "9203c6f0", "user": {"id": "30515034", "login": "davethecust", "display_name": "davethecust"},
        "channel_id": "44322889", "redeemed_at": "2019-12-11T18:52:53.128421623Z", "reward": {"id": "6ef17bb2",
        "channel_id": "44322889", "title": "hit a gleesh walk on stream", "prompt": "cleanside's finest",
        "cost": 10, "is_user_input_required": true}, "user_input": "yeooo", "status": "FULFILLED"}}})"},
    {"moderation", "chat_moderator_actions.44322889.44322889",
     R"({"type": "moderation_action", "data": {"type": "chat_login_moderation", "moderation_action": "timeout",
        "args": ["baduser", "600", "spam"], "created_by": "modname", "created_by_user_id": "555",
        "msg_id": "", "target_user_id": "777", "target_user_login": "baduser", "from_automod": false}})"},
    {"subscription", "channel-subscribe-events-v1.44322889",
     R"({"user_name": "tww2", "display_name": "TWW2", "channel_name": "mr_woodchuck", "user_id": "13405587",
        "channel_id": "89614178", "time": "2015-12-19T16:39:57-08:00", "sub_plan": "1000",
        "sub_plan_name": "Channel Subscription: mr_woodchuck", "cumulative_months": 9, "streak_months": 3,
        "context": "resub", "is_gift": false, "sub_message": {"message": "A Twitch baby is born! KappaHD",
        "emotes": [{"start": 23, "end": 7, "id": 2867}]}})"},
}};

// Takes the place of the trigger engine and keeps its side of the ownership rule: whoever receives
// the event map must destroy it. Without that, each round would leave a map behind and the store
// would grow with the number of iterations.
class FreeingTriggering final : public model::Triggering {
 public:
  explicit FreeingTriggering(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType, rt::Handle event_map, const rt::Value&) override {
    runtime_.maps().destroy(event_map);
    ++fired;
  }
  // Only runs name a side; these events fire by type alone.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id, rt::Side) override {
    // Forwards instead of repeating the work, so an event is freed and counted exactly once
    // whichever overload the handler calls.
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}
  // Runs on over all iterations and is divided by their number at the end.
  std::int64_t fired = 0;

 private:
  rt::Runtime& runtime_;
};

// Discards the text, so no time for showing an alert enters the measurement.
class NoToasts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

// Builds the envelope by hand. The topic and message go through the JSON text encoder, which adds
// the quotes and escapes those inside: the follow message starts as {"display_name" and ends up as
// "{\"display_name\" in the frame. The last two braces close data and the outer object.
std::string frame_text(const TopicFrame& f) {
  std::string frame = R"({"type": "MESSAGE", "data": {"topic": )";
  rt::json::encode_text_into(f.topic, frame);
  frame += R"(, "message": )";
  rt::json::encode_text_into(f.message, frame);
  return frame + "}}";
}

void BM_pubsub_dispatch(benchmark::State& state) {
  // The index is used unchecked; the range registered below keeps it between 0 and 8.
  const TopicFrame& f = kFrames[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(f.name);
  rt::Runtime runtime;
  core::CoreState core;
  // Built on the runtime, so it is declared after it: locals are destroyed in reverse order, and
  // the queue goes first.
  core::TimerQueue timers{runtime, core.dev_log};
  NoToasts alerts;
  FreeingTriggering triggers{runtime};
  // The services keep a pointer to this local, so it has to live as long as they are used.
  double error_type = -1;
  integrations::twitch::TwitchEventServices s{runtime, core, alerts, timers, triggers};
  s.already_followed = runtime.maps().create();
  s.communitygift_sub_list = runtime.maps().create();
  s.host_check_list = runtime.maps().create();
  s.twitch_connection = runtime.maps().create();
  s.error_data = runtime.maps().create();
  s.error_type = &error_type;
  // Built before the loop, so the cost of encoding is not timed.
  const std::string frame = frame_text(f);
  for (auto _ : state) {
    // Each round is a new follower.
    runtime.maps().clear(s.already_followed);
    // Decoded anew each round because decoding is part of what is measured, and the envelope is
    // destroyed at the end of the round.
    const rt::Handle envelope = rt::json::decode(runtime, frame);
    integrations::twitch::scr_parsepubsubmessage(s, envelope);
    // The envelope stays the caller's after dispatch, unlike the event map, which passes to the
    // triggering. Its release is inside the timed part.
    runtime.maps().destroy(envelope);
  }
  // Events per round: 1000 events in 1000 iterations give 1. A value of 0 means the handler
  // returned without firing, so the time does not cover the whole path.
  state.counters["fired"] = benchmark::Counter(static_cast<double>(triggers.fired) / state.iterations());
}
// DenseRange includes both ends, hence the minus one: nine rows give the arguments 0 to 8.
BENCHMARK(BM_pubsub_dispatch)->DenseRange(0, static_cast<int>(kFrames.size()) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace bench_pubsub
