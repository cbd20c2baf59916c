/*
 * Turns one decoded envelope into at most one handler call. The entry point rejects a handle that
 * is no map, sets the crash-report state and calls dispatch, which decodes the inner message,
 * reads the channel id from the topic's tail and looks the topic's letters up in a fixed route
 * table. The checks run in that order, and a failed one ends the frame before a handler sees it.
 */
#include "integrations/twitch/pubsub_dispatch.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_topics.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

using TopicHandler = void (*)(const TwitchEventServices&, rt::Handle, double);

// The key has to be spelled as pubsub_topic_key returns it, letters only, so a version digit never
// appears in it.
struct TopicRoute {
  std::string_view key;
  TopicHandler handler;
};

// Searched in order; the first key equal to the topic's letters wins.
constexpr std::array<TopicRoute, 9> kTopicRoutes{{
    {"hypetraineventsv", pubsub_hype_train},
    {"polls", pubsub_poll},
    {"predictionschannelv", pubsub_prediction},
    {"following", pubsub_follow},
    {"whispers", pubsub_whisper},
    {"chatmoderatoractions", pubsub_moderation},
    {"channelpointschannelv", pubsub_redemption},
    {"channelbitseventsv", pubsub_bits},
    {"channelsubscribeeventsv", pubsub_subscription},
}};

// A topic in a log line: only so much of what a peer sent.
constexpr std::size_t kLoggedTopic = 120;

// The id after the topic's last ".": 0 without one, nothing when the rest
// is not a number.
std::optional<double> topic_channel_id(std::string_view topic) {
  // "polls.123" gives 123, "polls" gives 0, and "polls." or "polls.12x" gives nothing, because the
  // number must use up the whole tail. from_chars also reads "inf" and "nan", hence the isfinite
  // test.
  const std::size_t dot = topic.rfind('.');
  if (dot == std::string_view::npos) return 0.0;
  const std::string_view id = topic.substr(dot + 1);
  double value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (id.empty() || error != std::errc{} || end != id.data() + id.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void dispatch(const TwitchEventServices& s, rt::Handle envelope) {
  rt::MapStore& maps = s.runtime.maps();
  const core::DevLog& log = s.core.dev_log;
  if (maps.find(envelope, "type").string() != "MESSAGE") return;
  const rt::Handle data = nested_map(s.runtime, envelope, "data");
  if (data == rt::kNoHandle) {
    log.log("PubSub MESSAGE without a data object dropped");
    return;
  }
  // Kept in a local because topic is a view into its text and is used down to the route lookup.
  const rt::Value topic_value = maps.find(data, "topic");
  const std::string_view topic = topic_value.string();
  const rt::Value text = maps.find(data, "message");
  const rt::Handle message =
      text.is_string() && maps.mark(data, "message") == rt::Mark::None ? rt::json::decode(s.runtime, text.string())
                                                                       : rt::kNoHandle;
  if (message == rt::kNoHandle) {
    s.alerts.scr_alert("PubSub had wrong data type.");
    log.log("PubSub message of topic", std::string(core::cut_text(topic, kLoggedTopic)),
            text.is_string() ? "is not JSON; dropped" : "is not text; dropped");
    return;
  }
  // The decoded map replaces the text before the topic is checked, so a frame dropped below still
  // leaves the caller's envelope changed.
  maps.remove(data, "message");
  maps.add_map(data, "message", message);
  if (!topic_value.is_string()) {
    log.log("PubSub MESSAGE without a topic dropped");
    return;
  }
  const std::optional<double> channel_id = topic_channel_id(topic);
  // Tests for an absent id, not for zero: a topic without a dot goes on with channel 0.
  if (!channel_id) {
    log.log("PubSub topic", std::string(core::cut_text(topic, kLoggedTopic)), "names no channel id; dropped");
    return;
  }
  const std::string key = pubsub_topic_key(topic);
  // A topic that matches no route ends here without a log line.
  for (const TopicRoute& route : kTopicRoutes) {
    if (route.key == key) {
      route.handler(s, envelope, *channel_id);
      return;
    }
  }
}

}  // namespace

std::string pubsub_topic_key(std::string_view topic) {
  std::string key;
  for (const char c : topic)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) key += c;
  return key;
}

void scr_parsepubsubmessage(const TwitchEventServices& s, rt::Handle envelope) {
  if (!s.runtime.maps().exists(envelope)) {
    s.core.dev_log.log("PubSub frame that is not a JSON object dropped");
    return;
  }
  if (s.error_type) *s.error_type = 2;
  // The handle, for the crash report while the frame is handled; it means
  // nothing once error_type is back at -1.
  if (s.error_data != rt::kNoHandle && s.runtime.maps().exists(s.error_data))
    s.runtime.maps().set(s.error_data, "data", static_cast<double>(envelope));
  // A handler's RuntimeError leaves it at 2 for the crash report.
  dispatch(s, envelope);
  // Reached for dropped and ignored frames too, since dispatch simply returns for them; only an
  // exception skips it.
  if (s.error_type) *s.error_type = -1;
}

}  // namespace integrations::twitch
