/*
 * Makes and tears down the state that the program's parts share, and bundles some of it for the
 * deck operations. Construction only binds the context to the runtime; the service pointers start
 * empty and are filled later. The destructor releases services in a fixed order while the runtime
 * still exists.
 */
#include "app/subsystems.h"

#include "app/reset.h"
#include "app/scheduler.h"
#include "core/dates/unix_time.h"
#include "platform/key_state.h"
#include "platform/probes.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/paint/deck_button.h"
#include "ui/windows/main_window/main_window.h"

namespace app {

void ObjMainVars::open(rt::Runtime& runtime, const rt::DateTime& now) {
  // Both handles are rt::kNoHandle until this runs, so nothing may use these maps earlier.
  error_data = runtime.maps().create();
  local_variable = runtime.maps().create();
  kv_start_time = core::scr_time_since_2020(now);
}

Subsystems::Subsystems(rt::Runtime& runtime) : context(runtime) {}

// The services go before the runtime does (Program holds the runtime
// longer), each freeing its own containers; the scheduler first, as it
// reaches the others.
Subsystems::~Subsystems() {
  // Members not reset here are destroyed after this body, in reverse order of their declaration.
  scheduler.reset();
  integrations.youtube.reset();
  timers.reset();
  network.http.reset();
  runs.triggers.reset();
  run_adapters.reset();
  integrations.obs.reset();
  integrations.twitch_chat.reset();
  network.stay_informed.reset();
  network.connections.reset();
}

// Triggers, stay_informed and timers are dereferenced here, so all three must exist before the
// call. The callbacks hold references to the runtime and the subsystems, so the result must not
// outlive either.
model::DeckServices deck_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& s) {
  model::DeckServices services{runtime, core, s.interface.alerts, *s.runs.triggers, *s.network.stay_informed, *s.timers};
  services.global_variable = s.runs.global_variable;
  services.sound_list = s.runs.sound_list;
  services.destroy_audio_stream = [&runtime](const rt::Value& stream) { destroy_sound_stream(runtime, stream); };
  services.reload_thumbnails = [&runtime, &s] {
    ui::main_window::load_deck_thumbnails(runtime, s.interface.main_window, s.decks.main_json);
  };
  services.compose_deck_button = [&s](rt::Handle surface, double width, double height, double border,
                                      rt::Handle image, rt::Colour colour, const std::string& text, bool stretch) {
    ui::paint::compose_deck_button(
        s.context, surface,
        {width, height, border, image, ui::Colour::bgr(colour), text, stretch});
  };
  return services;
}

}  // namespace app
