// The PubSub topic handlers: each turns one decoded topic message into its
// trigger (and toast). `envelope` is the whole frame, its data.message
// already the decoded map; it stays the caller's. `channel_id` is the id the
// topic names.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

#include "integrations/twitch/pubsub_fields.h"
#include "integrations/twitch/twitch_events.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/value.h"

namespace integrations::twitch {

void pubsub_follow(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_whisper(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_bits(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_hype_train(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_poll(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_prediction(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_redemption(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_moderation(const TwitchEventServices& s, rt::Handle envelope, double channel_id);
void pubsub_subscription(const TwitchEventServices& s, rt::Handle envelope, double channel_id);

// ---- What every handler does with the message ------------------------------

// The nested map under `key`, or kNoHandle when `map` is none or the key
// holds anything else: a handler reads Twitch's shapes only through this.
inline rt::Handle nested_map(rt::Runtime& runtime, rt::Handle map, std::string_view key) {
  return child_map(runtime.maps(), map, key);
}
inline rt::Handle nested_list(rt::Runtime& runtime, rt::Handle map, std::string_view key) {
  return child_list(runtime.maps(), map, key);
}

// The topic's message: data.message of the envelope, a map by the time a
// handler runs.
inline rt::Handle pubsub_message(rt::Runtime& runtime, rt::Handle envelope) {
  return nested_map(runtime, nested_map(runtime, envelope, "data"), "message");
}

// A field copied into trigger data as received. A nested map or list is
// not a field: its handle would outlive the envelope, so it reads undefined
// (as does a key of a missing map).
inline rt::Value plain_field(rt::Runtime& runtime, rt::Handle map, std::string_view key) {
  return plain_value(runtime.maps(), map, key);
}

// A number Twitch counts with (bits, votes, months): a finite whole number
// from `min` to `max`, or nothing when it is anything else.
inline std::optional<double> whole_number(const rt::Value& v, double min, double max) {
  if (!v.is_real() && !v.is_int64()) return std::nullopt;
  const double n = v.real();
  if (!std::isfinite(n) || n != std::floor(n) || n < min || n > max) return std::nullopt;
  return n;
}

// `trigger_event` with its `trigger_data` nested under "trigger_data".
struct TriggerMaps {
  rt::Handle event = rt::kNoHandle;
  rt::Handle data = rt::kNoHandle;
};
inline TriggerMaps make_trigger_maps(rt::Runtime& runtime) {
  TriggerMaps t{runtime.maps().create(), runtime.maps().create()};
  runtime.maps().add_map(t.event, "trigger_data", t.data);
  return t;
}

// Moves the nested map or list under `key` of `from` into `to` under `as`
// and leaves -1 in its old place, so the envelope no longer owns it. Tells
// whether there was one to move.
inline bool move_nested(rt::Runtime& runtime, rt::Handle from, std::string_view key, rt::Handle to,
                        std::string_view as) {
  if (from == rt::kNoHandle || !runtime.maps().exists(from)) return false;
  const rt::Mark mark = runtime.maps().mark(from, key);
  if (mark != rt::Mark::Map && mark != rt::Mark::List) return false;
  const rt::Handle child = runtime.maps().take(from, key);
  runtime.maps().set(from, key, -1);
  if (mark == rt::Mark::Map)
    runtime.maps().set_map(to, as, child);
  else
    runtime.maps().set_list(to, as, child);
  return true;
}

}  // namespace integrations::twitch
