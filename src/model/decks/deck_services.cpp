#include "model/decks/deck_services.h"

#include <string>

#include "core/core_state.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

DeckServices::DeckServices(rt::Runtime& runtime, core::CoreState& core, core::Alerts& alerts, Triggering& triggers,
                           DeckNotices& notices, core::TimerQueue& timers)
    : runtime(runtime), core(core), clock(core.date_time), log(core.dev_log), alerts(alerts), triggers(triggers),
      notices(notices), timers(timers) {}

void fire_system_trigger(rt::Runtime& runtime, Triggering& triggers, std::string_view event_type) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.add_map(event, "trigger_data", data);
  maps.set(event, "type", std::string(event_type));
  maps.set(data, "name", "");
  triggers.scr_trigger_system(TriggerType::System, event, rt::Value());
}

}  // namespace model
