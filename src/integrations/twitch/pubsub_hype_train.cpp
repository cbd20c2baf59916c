// "hype-train-events-v1": each message of a hype train fires the trigger
// with its event number, a few fields copied out and Twitch's whole `data`.
#include <array>
#include <string_view>

#include "core/core_state.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"

namespace integrations::twitch {

namespace {

// Selects which fields are copied out and what must be present: Progress needs data.progress and
// User needs data.user, while Ending and None need only data.
enum class HypeFields { None, Progress, User, Ending };

struct HypeEvent {
  std::string_view type;
  HypeFields fields;
};

// Position = event number.
constexpr std::array<HypeEvent, 7> kHypeEvents{{
    {"hype-train-approaching", HypeFields::None},
    {"hype-train-start", HypeFields::Progress},
    {"hype-train-conductor-update", HypeFields::User},
    {"hype-train-level-up", HypeFields::Progress},
    {"hype-train-end", HypeFields::Ending},
    {"hype-train-cooldown-expiration", HypeFields::None},
    {"hype-train-progression", HypeFields::Progress},
}};
// The index of "hype-train-cooldown-expiration" in the table above; the two must change together
// if rows are moved or inserted.
constexpr int kCooldownExpiration = 5;

}  // namespace

// Finds the event number, checks that the nested maps its fields come from exist, copies those
// fields and finally hands over the whole data map.
void pubsub_hype_train(const TwitchEventServices& s, rt::Handle envelope, double channel_id) {
  rt::Runtime& rt = s.runtime;
  rt::MapStore& maps = rt.maps();
  const rt::Handle message = pubsub_message(rt, envelope);
  if (message == rt::kNoHandle) return;
  const std::string& type = maps.find(message, "type").string();
  // "hype-train-level-up" gives 3 and so Progress. A type not in the table keeps -1 and copies no
  // extra fields, but still fires the trigger if it has data.
  int number = -1;
  for (std::size_t i = 0; i < kHypeEvents.size(); ++i)
    if (kHypeEvents[i].type == type) {
      number = static_cast<int>(i);
      break;
    }
  const HypeFields fields = number < 0 ? HypeFields::None : kHypeEvents[static_cast<std::size_t>(number)].fields;

  rt::Handle data = nested_map(rt, message, "data");
  // This event alone may come without data. The empty map is stored in the message as well, so
  // that the move at the end finds it there.
  if (data == rt::kNoHandle && number == kCooldownExpiration) {
    data = maps.create();
    maps.set_map(message, "data", data);
  }
  const rt::Handle progress = nested_map(rt, data, "progress");
  const rt::Handle user = nested_map(rt, data, "user");
  // What the event's fields come from must be there: a run never gets a
  // half-read train.
  if (data == rt::kNoHandle || (fields == HypeFields::Progress && progress == rt::kNoHandle) ||
      (fields == HypeFields::User && user == rt::kNoHandle)) {
    s.core.dev_log.log("PubSub hype train message without the data it names dropped");
    return;
  }

  // Made only after the checks, so a dropped message leaves no trigger maps behind.
  const TriggerMaps t = make_trigger_maps(rt);
  maps.set(t.event, "type", number);
  switch (fields) {
    case HypeFields::Progress:
      // The level sits one map deeper than the rest. A progress of level.value 2, goal 1800, value
      // 500 and total 2300 gives current_level 2, current_goal 1800, goal_progress 500 and
      // total_progress 2300.
      maps.set(t.data, "current_level", plain_field(rt, nested_map(rt, progress, "level"), "value"));
      maps.set(t.data, "current_goal", plain_field(rt, progress, "goal"));
      maps.set(t.data, "goal_progress", plain_field(rt, progress, "value"));
      maps.set(t.data, "total_progress", plain_field(rt, progress, "total"));
      break;
    case HypeFields::User:
      maps.set(t.data, "user_id", plain_field(rt, user, "id"));
      maps.set(t.data, "user_name", plain_field(rt, user, "login"));
      maps.set(t.data, "display_name", plain_field(rt, user, "display_name"));
      break;
    case HypeFields::Ending:
      // Read from data directly and not checked beforehand, so an end message without a reason is
      // not dropped here.
      maps.set(t.data, "ending_reason", plain_field(rt, data, "ending_reason"));
      break;
    case HypeFields::None:
      break;
  }
  maps.set(t.data, "type", number);
  // Comes after the switch, which still reads through data and the maps nested in it.
  move_nested(rt, message, "data", t.data, "data");
  s.triggers.scr_trigger_system(model::TriggerType::TwitchHypeTrain, t.event, channel_id);
}

}  // namespace integrations::twitch
