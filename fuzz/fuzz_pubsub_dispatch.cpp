// What reaches the PubSub dispatch: the whole input as a frame, and the
// input cut at its first line break into a topic and the message text of a
// MESSAGE frame. Nothing may crash, every event handed on must be a whole
// tree, and everything the frame and the handlers made is freed once.
#include <cstdlib>
#include <string>

#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/twitch/pubsub_dispatch.h"
#include "model/decks/deck_services.h"
#include "runtime/json/json.h"

namespace {

struct PubSubFuzzWorld {
  PubSubFuzzWorld() {
    rt::MapStore& maps = scope.runtime.maps();
    error_data = maps.create();
    already_followed = maps.create();
    // A follower seen before, so the repeat path runs too.
    maps.set(already_followed, 1.0, 1);
  }
  void dispatch(rt::Handle envelope) {
    integrations::twitch::TwitchEventServices s{scope.runtime, scope.core, alerts, timers, triggers};
    s.already_followed = already_followed;
    s.error_type = &error_type;
    s.error_data = error_data;
    const bool owned = scope.runtime.maps().exists(envelope);
    integrations::twitch::scr_parsepubsubmessage(s, envelope);
    if (error_type != -1) std::abort();
    if (owned) scope.runtime.maps().destroy(envelope);
  }
  fuzz::Scope scope;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  fuzz::SilentAlerts alerts;
  fuzz::CheckedTriggering triggers{scope.runtime};
  double error_type = -1;
  rt::Handle error_data = rt::kNoHandle;
  rt::Handle already_followed = rt::kNoHandle;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  PubSubFuzzWorld w;
  rt::Runtime& runtime = w.scope.runtime;
  const std::size_t maps_at_start = runtime.maps().count();
  const std::size_t lists_at_start = runtime.lists().count();

  w.dispatch(rt::json::decode(runtime, input));

  const std::size_t cut = input.find('\n');
  const rt::Handle envelope = runtime.maps().create();
  runtime.maps().set(envelope, "type", "MESSAGE");
  const rt::Handle frame_data = runtime.maps().create();
  runtime.maps().add_map(envelope, "data", frame_data);
  runtime.maps().set(frame_data, "topic", std::string(input.substr(0, cut)));
  runtime.maps().set(frame_data, "message", cut == std::string_view::npos ? "" : std::string(input.substr(cut + 1)));
  w.dispatch(envelope);

  if (runtime.maps().count() != maps_at_start || runtime.lists().count() != lists_at_start) std::abort();
  return 0;
}
