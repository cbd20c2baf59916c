// A PubSub topic message as Twitch or a local application might send it,
// decoded and handed to the prediction, redemption, moderation and
// subscription handlers in turn. Nothing may crash; every event that reaches
// the engine must stand whole on its own, every map a handler made must be
// freed or handed over, and the mass-gift counts never go below 0.
#include <string>

#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "fuzz_support.h"
#include "integrations/twitch/pubsub_topics.h"
#include "model/decks/deck_services.h"
#include "runtime/json/json.h"

namespace {

class CountingAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { fuzz::check(text.size() < 4096); }
};

// Checks each event and frees it, as the engine does.
class CheckingTriggers final : public model::Triggering {
 public:
  explicit CheckingTriggers(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType, rt::Handle event_map, const rt::Value&) override {
    rt::MapStore& maps = runtime_.maps();
    fuzz::check(fuzz::whole(runtime_, event_map, rt::Mark::Map));
    fuzz::check(maps.is_map(event_map, "trigger_data"));
    maps.destroy(event_map);
  }
  // Only runs name a side; these events fire by type alone.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}

 private:
  rt::Runtime& runtime_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::Runtime& runtime = scope.runtime;
  rt::MapStore& maps = runtime.maps();
  CountingAlerts alerts;
  CheckingTriggers triggers(runtime);
  core::TimerQueue timers(runtime, scope.core.dev_log);
  integrations::twitch::TwitchEventServices s{runtime, scope.core, alerts, timers, triggers};
  s.communitygift_sub_list = maps.create();
  maps.set(s.communitygift_sub_list, "gifter", 2.0);
  maps.set(s.communitygift_sub_list, "Anonymous User", 1.0);

  const rt::Handle message = rt::json::decode(runtime, fuzz::text_of(data, size));
  if (message == rt::kNoHandle) return 0;
  const rt::Handle envelope = maps.create();
  const rt::Handle frame_data = maps.create();
  maps.set(envelope, "type", "MESSAGE");
  maps.add_map(envelope, "data", frame_data);
  maps.set(frame_data, "topic", "any.1");
  maps.add_map(frame_data, "message", message);

  using Handler = void (*)(const integrations::twitch::TwitchEventServices&, rt::Handle, double);
  for (const Handler handler : {integrations::twitch::pubsub_prediction, integrations::twitch::pubsub_redemption,
                                integrations::twitch::pubsub_moderation, integrations::twitch::pubsub_subscription}) {
    const std::size_t maps_before = maps.count();
    const std::size_t lists_before = runtime.lists().count();
    handler(s, envelope, 1);
    fuzz::check(maps.count() == maps_before && runtime.lists().count() == lists_before);
    fuzz::check(fuzz::whole(runtime, envelope, rt::Mark::Map));
  }
  for (const char* gifter : {"gifter", "Anonymous User"})
    fuzz::check(maps.find(s.communitygift_sub_list, gifter).real() >= 0);
  maps.destroy(envelope);
  maps.destroy(s.communitygift_sub_list);
  return 0;
}
