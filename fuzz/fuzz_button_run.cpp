// A button's command list as a deck file gives it, run frame by frame to
// its end: no command record, however broken, may crash the executor, loop
// for ever or leave containers behind once every run has ended.
#include <memory>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/triggers/trigger_runs.h"
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "support/recording_services.h"

namespace {

// Fuzz input becomes the command_list of a button "b", which is triggered once and then driven by
// a manual clock through 30 frames. The map and list counts taken just before the trigger must be
// met again once the remaining runs are ended. Input that does not decode, or whose command_list
// is not a list, ends early without a run.
struct QuietAlerts final : core::Alerts {
  void scr_alert(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::Runtime& runtime = scope.runtime;
  auto manual = std::make_unique<rt::ManualClock>();
  // Taken before the move: the instances own the clock afterwards, and this reference still
  // reaches it.
  rt::ManualClock& clock = *manual;
  runtime.instances().set_clock(std::move(manual));
  scope.core.kv_lan_default = core::src_lan_default();
  QuietAlerts alerts;
  {
    test_support::RunWorld world(runtime, alerts, scope.core);
    world.runs.triggers = std::make_unique<engine::TriggerRuns>(world.services());
    const rt::Handle decoded = rt::json::decode(runtime, std::string("{\"command_list\": ") +
                                                             std::string(fuzz::text_of(data, size)) + "}");
    if (decoded == rt::kNoHandle) return 0;
    if (!runtime.maps().is_list(decoded, "command_list")) {
      runtime.maps().destroy(decoded);
      return 0;
    }
    const rt::Handle button = world.add_button("b");
    // The list is taken out before decoded is destroyed, so the button keeps it while any other
    // keys the input added go.
    runtime.maps().set_list(button, "command_list", runtime.maps().take(decoded, "command_list"));
    runtime.maps().set(button, "persistent", false);
    runtime.maps().destroy(decoded);
    const std::size_t maps_before = runtime.maps().count();
    const std::size_t lists_before = runtime.lists().count();
    world.runs.triggers->scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
    for (int frame = 0; frame < 30; ++frame) {
      // Steps grow from 0 ms to 29 * 37 = 1073 ms, 16095 ms in sum, so short and long waits both
      // come due.
      clock.advance_ms(frame * 37);
      runtime.instances().run_frame();
    }
    // Runs still waiting after the last frame would otherwise count as leftovers.
    world.runs.triggers->end_all_runs();
    fuzz::check(runtime.maps().count() == maps_before);
    fuzz::check(runtime.lists().count() == lists_before);
  }
  return 0;
}
