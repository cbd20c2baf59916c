// What the Twitch fuzz targets hand the event code in place of the program's
// alerts and trigger engine: alerts go nowhere, and every trigger event is
// checked whole and read through, as runs copy it, then freed.
#pragma once

#include <string_view>

#include "core/utils/alerts.h"
#include "fuzz_support.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace fuzz {

class SilentAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

class CheckedTriggering final : public model::Triggering {
 public:
  explicit CheckedTriggering(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType, rt::Handle event_map, const rt::Value&) override {
    check(runtime_.maps().is_map(event_map, "trigger_data"));
    check(whole(runtime_, event_map, rt::Mark::Map));
    (void)rt::json::encode_map(runtime_, event_map);
    runtime_.maps().destroy(event_map);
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

}  // namespace fuzz
