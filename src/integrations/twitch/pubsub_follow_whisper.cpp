// "following" and "whispers": a new follower (once per user id in a run of
// the program) and a whisper the linked account received or sent.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"

namespace integrations::twitch {

namespace {

// A Twitch user id as the number the follow list is keyed by: a text of
// digits as Twitch sends it, or a whole number.
std::optional<double> follower_number(const rt::Value& id) {
  // The whole text has to parse, so "123abc" is refused. The text "123" and the number 123 give
  // the same key and count as one follower.
  if (id.is_string()) {
    const std::string& text = id.string();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
      return std::nullopt;
    return value;
  }
  // The bounds are 2^53 either way, the range in which a double holds each whole number exactly,
  // so two different ids cannot fall on the same key.
  return whole_number(id, -9007199254740992.0, 9007199254740992.0);
}

}  // namespace

// The parsed number serves only as the key of the follow list; the trigger data gets user_id in
// the form it arrived in. A repeated follow ends silently, while one without a usable id leaves a
// log line.
void pubsub_follow(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle message = pubsub_message(s.runtime, envelope);
  const rt::Value user_id = plain_field(s.runtime, message, "user_id");
  const std::optional<double> number = follower_number(user_id);
  if (!number) {
    s.core.dev_log.log("PubSub follow without a numeric user_id dropped");
    return;
  }
  // Without a follow list nothing fires either, as there would be no place to remember the id.
  if (s.already_followed == rt::kNoHandle || maps.has(s.already_followed, rt::Value(*number))) return;
  // Recorded before the alert and the trigger, so the id counts as seen even if one of those
  // throws.
  maps.set(s.already_followed, rt::Value(*number), 1);

  const TriggerMaps t = make_trigger_maps(s.runtime);
  const rt::Value display_name = plain_field(s.runtime, message, "display_name");
  maps.set(t.data, "display_name", display_name);
  maps.set(t.data, "user_name", plain_field(s.runtime, message, "username"));
  maps.set(t.data, "user_id", user_id);
  s.alerts.scr_alert("New Follower, " + display_name.to_text());
  s.triggers.scr_trigger_system(model::TriggerType::TwitchFollower, t.event, channel_id);
}

// Works in two stages: first the message type and data_object decide whether there is a whisper to
// report, then the trigger maps are made and filled. A message dropped in the first stage
// therefore creates no trigger maps.
void pubsub_whisper(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::Runtime& rt = s.runtime;
  rt::MapStore& maps = rt.maps();
  const rt::Handle message = pubsub_message(rt, envelope);
  if (message == rt::kNoHandle) return;
  const std::string& type = maps.find(message, "type").string();
  // 0 for a received whisper, 1 for a sent one; -1 only marks other types and never reaches a
  // trigger.
  const int sent = type == "whisper_received" ? 0 : type == "whisper_sent" ? 1 : -1;
  // Thread updates and the like are no whisper.
  if (sent < 0) return;
  const rt::Handle object = nested_map(rt, message, "data_object");
  if (object == rt::kNoHandle) {
    s.core.dev_log.log("PubSub whisper without a data_object dropped");
    return;
  }
  // Unlike data_object, these two are not tested here, so a whisper is not dropped for lacking its
  // recipient or tags.
  const rt::Handle recipient = nested_map(rt, object, "recipient");
  const rt::Handle tags = nested_map(rt, object, "tags");

  const TriggerMaps t = make_trigger_maps(rt);
  const rt::Value body = plain_field(rt, object, "body");
  // The direction and the text go into both maps, while the details about the people go into
  // t.data alone.
  maps.set(t.event, "sent", sent);
  maps.set(t.event, "message", body);
  maps.set(t.data, "message", body);
  maps.set(t.data, "sent", sent);
  maps.set(t.data, "recipient_user_name", plain_field(rt, recipient, "username"));
  maps.set(t.data, "recipient_display_name", plain_field(rt, recipient, "display_name"));
  maps.set(t.data, "recipient_user_id", plain_field(rt, recipient, "id"));
  maps.set(t.data, "recipient_color", plain_field(rt, recipient, "color"));
  // The sender is put together from two places: names and color come from the tags, the id from
  // from_id on the object itself.
  maps.set(t.data, "sender_user_name", plain_field(rt, tags, "login"));
  maps.set(t.data, "sender_display_name", plain_field(rt, tags, "display_name"));
  maps.set(t.data, "sender_user_id", plain_field(rt, object, "from_id"));
  maps.set(t.data, "sender_color", plain_field(rt, tags, "color"));
  // A run always finds the two lists, empty when Twitch sent none.
  for (const auto& [from, to] : {std::pair{"emotes", "emote_list"}, std::pair{"badges", "badge_list"}})
    if (nested_list(rt, tags, from) == rt::kNoHandle || !move_nested(rt, tags, from, t.data, to))
      maps.set_list(t.data, to, rt.lists().create());
  // Fired last, when both maps are filled and the emote and badge lists are in place.
  s.triggers.scr_trigger_system(model::TriggerType::TwitchWhispers, t.event, channel_id);
}

}  // namespace integrations::twitch
