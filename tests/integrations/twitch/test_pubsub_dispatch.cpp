#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integrations/twitch/pubsub_dispatch.h"
#include "twitch_world.h"

namespace pubsub_dispatch_test {

using twitch_test::pubsub_frame;
using twitch_test::TwitchWorld;

constexpr const char* kFollow = R"({"user_id": "77", "display_name": "Ann", "username": "ann"})";

TEST(PubSubTopicKey, KeepsOnlyAsciiLetters) {
  EXPECT_EQ(integrations::twitch::pubsub_topic_key("channel-bits-events-v2.44322889"), "channelbitseventsv");
  EXPECT_EQ(integrations::twitch::pubsub_topic_key("chat_moderator_actions.1.2"), "chatmoderatoractions");
  EXPECT_EQ(integrations::twitch::pubsub_topic_key("Hype-Train-Events-V1.9"), "HypeTrainEventsV");
  EXPECT_EQ(integrations::twitch::pubsub_topic_key("f\xc3\xb6llowing"), "fllowing");
}

// The topic picks the handler by its letters and names the channel by what
// follows its last ".".
TEST(PubSubDispatch, TopicChoosesHandlerAndChannel) {
  struct Case {
    const char* topic;
    const char* message;
    model::TriggerType type;
    double channel;
  };
  const std::vector<Case> cases{
      {"following.44", kFollow, model::TriggerType::TwitchFollower, 44},
      {"following", kFollow, model::TriggerType::TwitchFollower, 0},
      {"following.1.2", kFollow, model::TriggerType::TwitchFollower, 2},
      {"channel-bits-events-v1.9", R"({"data": {"bits_used": 5, "total_bits_used": 5}})",
       model::TriggerType::TwitchBits, 9},
      {"channel-bits-events-v2.10", R"({"data": {"bits_used": 5, "total_bits_used": 5}})",
       model::TriggerType::TwitchBits, 10},
      {"whispers.3", R"({"type": "whisper_received", "data_object": {"body": "hi"}})",
       model::TriggerType::TwitchWhispers, 3},
      {"hype-train-events-v1.5", R"({"type": "hype-train-approaching", "data": {}})",
       model::TriggerType::TwitchHypeTrain, 5},
      {"polls.6", R"({"type": "POLL_UPDATE", "data": {"poll": {"choices": []}}})", model::TriggerType::TwitchPoll, 6},
  };
  for (const Case& c : cases) {
    TwitchWorld w;
    w.feed(c.topic, c.message);
    ASSERT_EQ(w.triggers.fired.size(), 1u) << c.topic;
    EXPECT_EQ(w.triggers.fired[0].type, c.type) << c.topic;
    EXPECT_EQ(w.triggers.fired[0].channel_id.real(), c.channel) << c.topic;
    EXPECT_EQ(w.error_type, -1) << c.topic;
    w.expect_nothing_left();
  }
}

TEST(PubSubDispatch, ErrorContextHoldsTheEnvelopeWhileAHandlerRuns) {
  TwitchWorld w;
  double during = 0;
  w.triggers.on_fire = [&] { during = w.error_type; };
  rt::Handle envelope = rt::kNoHandle;
  w.feed(pubsub_frame("following.1", kFollow), [&](rt::Handle e) { envelope = e; });
  EXPECT_EQ(during, 2);
  EXPECT_EQ(w.error_type, -1);
  EXPECT_EQ(w.runtime.maps().find(w.error_data, "data").real(), static_cast<double>(envelope));
}

TEST(PubSubDispatch, DecodedMessageIsNestedBackIntoTheEnvelope) {
  TwitchWorld w;
  w.feed(pubsub_frame("unknown-topic.1", R"({"a": 1})"), [&](rt::Handle e) {
    const rt::Handle data = w.runtime.maps().find(e, "data").handle();
    ASSERT_TRUE(w.runtime.maps().is_map(data, "message"));
    EXPECT_EQ(w.runtime.maps().find(w.runtime.maps().find(data, "message").handle(), "a").real(), 1);
  });
  EXPECT_TRUE(w.triggers.fired.empty());
  EXPECT_TRUE(w.alerts.texts.empty());
  w.expect_nothing_left();
}

TEST(PubSubDispatch, OtherFrameTypesAreIgnored) {
  for (const char* type : {"RESPONSE", "PONG", "message", ""}) {
    TwitchWorld w;
    std::string frame = pubsub_frame("following.1", kFollow);
    frame.replace(frame.find("MESSAGE"), 7, type);
    w.feed(frame, [&](rt::Handle e) {
      const rt::Handle data = w.runtime.maps().find(e, "data").handle();
      EXPECT_TRUE(w.runtime.maps().find(data, "message").is_string()) << type;
    });
    EXPECT_TRUE(w.triggers.fired.empty()) << type;
    EXPECT_TRUE(w.alerts.texts.empty()) << type;
    EXPECT_EQ(w.error_type, -1) << type;
  }
}

// Arrays and bare words decode into a map under "default": the handler
// runs (and finds no follower in it), no alert.
TEST(PubSubDispatch, ArrayOrWordMessagesStillReachTheHandler) {
  for (const char* message : {"[1, 2]", "hello"}) {
    TwitchWorld w;
    w.feed("following.1", message);
    EXPECT_TRUE(w.alerts.texts.empty()) << message;
    EXPECT_TRUE(w.triggers.fired.empty()) << message;
    w.expect_nothing_left();
  }
}

// A message that is not JSON text, or a frame of the wrong shape, is
// dropped with a log line and never half-handled; the token in the message
// never reaches the log.
TEST(PubSubDispatch, BrokenFramesAreDroppedWithALogLine) {
  struct Case {
    std::string frame;
    bool alert;
    std::string log;
  };
  const std::vector<Case> cases{
      {pubsub_frame("following.1", R"({"oauth:sekrit" "x)"), true, "is not JSON"},
      {pubsub_frame("no-such-topic.1", R"({"oauth:sekrit" "x)"), true, "is not JSON"},
      {R"({"type": "MESSAGE", "data": {"topic": "following.1", "message": 12}})", true, "is not text"},
      {R"({"type": "MESSAGE", "data": {"topic": "following.1", "message": {"user_id": "1"}}})", true, "is not text"},
      {R"({"type": "MESSAGE", "data": {"topic": "following.1"}})", true, "is not text"},
      {R"({"type": "MESSAGE"})", false, "without a data object"},
      {R"({"type": "MESSAGE", "data": "oauth:sekrit"})", false, "without a data object"},
      {R"({"type": "MESSAGE", "data": [1]})", false, "without a data object"},
      {R"({"type": "MESSAGE", "data": {"message": "{}"}})", false, "without a topic"},
      {R"({"type": "MESSAGE", "data": {"topic": 5, "message": "{}"}})", false, "without a topic"},
      {pubsub_frame("following.abc", kFollow), false, "names no channel id"},
      {pubsub_frame("following.", kFollow), false, "names no channel id"},
      {pubsub_frame("following.1e999", kFollow), false, "names no channel id"},
      {pubsub_frame("following.12 ", kFollow), false, "names no channel id"},
      {pubsub_frame("following.12-3", kFollow), false, "names no channel id"},
  };
  for (const Case& c : cases) {
    TwitchWorld w;
    w.core.dev_log.set_enabled(true);
    testing::internal::CaptureStderr();
    w.feed(c.frame);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.log), std::string::npos) << c.frame << "\n" << log;
    EXPECT_EQ(log.find("sekrit"), std::string::npos) << c.frame;
    EXPECT_EQ(w.alerts.texts, c.alert ? std::vector<std::string>{"PubSub had wrong data type."}
                                      : std::vector<std::string>{})
        << c.frame;
    EXPECT_TRUE(w.triggers.fired.empty()) << c.frame;
    EXPECT_EQ(w.error_type, -1) << c.frame;
    w.expect_nothing_left();
  }
}

TEST(PubSubDispatch, AnEnvelopeThatIsNoMapIsDropped) {
  TwitchWorld w;
  integrations::twitch::scr_parsepubsubmessage(w.services(), rt::kNoHandle);
  integrations::twitch::scr_parsepubsubmessage(w.services(), 123456);
  EXPECT_TRUE(w.triggers.fired.empty());
  EXPECT_EQ(w.error_type, -1);
}

}  // namespace pubsub_dispatch_test
