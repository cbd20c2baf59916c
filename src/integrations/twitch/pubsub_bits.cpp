// "channel-bits-events-v2": a cheer of bits. Anonymous cheers go under a
// fixed name and user id 0.
#include <optional>
#include <string>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"

namespace integrations::twitch {

namespace {
// Twitch counts bits in 32-bit whole numbers; anything past that is no cheer.
constexpr double kMostBits = 2147483647.0;
}  // namespace

void pubsub_bits(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::Runtime& rt = s.runtime;
  rt::MapStore& maps = rt.maps();
  const rt::Handle event = nested_map(rt, pubsub_message(rt, envelope), "data");
  if (event == rt::kNoHandle) {
    s.core.dev_log.log("PubSub bits message without a data object dropped");
    return;
  }
  const std::optional<double> bits = whole_number(plain_field(rt, event, "bits_used"), 1, kMostBits);
  const rt::Value total = plain_field(rt, event, "total_bits_used");
  // The total is only passed on, but a cheer whose total is no count is no
  // cheer Twitch sent either.
  if (!bits || (!total.is_undefined() && !whole_number(total, 0, 9007199254740992.0))) {
    s.core.dev_log.log("PubSub bits message with bits_used or total_bits_used out of range dropped");
    return;
  }
  if (maps.find(event, "is_anonymous").truthy()) {
    maps.set(event, "user_id", 0);
    maps.set(event, "user_name", "Anonymous User");
  }
  const TriggerMaps t = make_trigger_maps(rt);
  maps.set(t.event, "amount", *bits);
  const rt::Value user_name = plain_field(rt, event, "user_name");
  maps.set(t.data, "user_name", user_name);
  maps.set(t.data, "user_id", plain_field(rt, event, "user_id"));
  maps.set(t.data, "amount", *bits);
  maps.set(t.data, "total_amount", total);
  maps.set(t.data, "message", plain_field(rt, event, "chat_message"));
  s.alerts.scr_alert(user_name.to_text() + " tipped " + rt::Value(*bits).to_text() + " bits.");
  s.triggers.scr_trigger_system(model::TriggerType::TwitchBits, t.event, channel_id);
}

}  // namespace integrations::twitch
