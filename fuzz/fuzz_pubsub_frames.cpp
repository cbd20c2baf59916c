// Whole frames as the PubSub connection reads them off its socket: the
// input cut at its line breaks into frames, each received in turn on an
// open connection (a frame that closes it, such as RECONNECT or a refused
// LISTEN, is followed by a fresh one). Nothing may crash, the topic
// dispatch must leave no error context behind, and everything a frame made
// is freed.
#include <cstdlib>
#include <memory>
#include <string>

#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/twitch/pubsub_dispatch.h"
#include "model/decks/deck_services.h"
#include "net/sockets/connections.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"

namespace {

constexpr double kSocket = 1;

struct FramesWorld {
  FramesWorld() {
    scope.runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    rt::MapStore& maps = scope.runtime.maps();
    global_variable = maps.create();
    already_followed = maps.create();
    twitch_connection = rt::json::decode(scope.runtime, R"({"5": {"login": "abc", "token": "secret-token"}})");
  }
  ~FramesWorld() {
    rt::MapStore& maps = scope.runtime.maps();
    for (const rt::Handle map : {global_variable, already_followed, twitch_connection}) maps.destroy(map);
  }
  void open() {
    if (connections.twitch_pubsub_socket >= 0) return;
    connections.add_record(kSocket, net::ConnectionKind::TwitchPubSub);
    connections.twitch_pubsub_socket = kSocket;
  }
  void dispatch(rt::Handle envelope) {
    integrations::twitch::TwitchEventServices s{scope.runtime, scope.core, alerts, timers, triggers};
    s.already_followed = already_followed;
    s.twitch_connection = twitch_connection;
    s.error_type = &error_type;
    integrations::twitch::scr_parsepubsubmessage(s, envelope);
    if (error_type != -1) std::abort();
  }

  fuzz::Scope scope;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  fuzz::SilentAlerts alerts;
  fuzz::CheckedTriggering triggers{scope.runtime};
  net::ConnectionRecords connections{scope.runtime};
  double error_type = -1;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle already_followed = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  bool any_pubsub_listen = false;
  bool record_pubsub = false;
  integrations::twitch::PubSubSettings settings;
  integrations::twitch::PubSubConnection pubsub{integrations::twitch::PubSubServices{
      scope.runtime, scope.core, alerts, timers, connections, twitch_connection, global_variable, any_pubsub_listen,
      record_pubsub, settings, [this](rt::Handle envelope) { dispatch(envelope); }}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::text_of(data, size);
  FramesWorld w;
  rt::Runtime& runtime = w.scope.runtime;
  const std::size_t maps_at_start = runtime.maps().count();
  const std::size_t lists_at_start = runtime.lists().count();

  while (true) {
    const std::size_t cut = input.find('\n');
    w.open();
    w.pubsub.receive(kSocket, input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + 1);
  }
  if (w.connections.twitch_pubsub_socket >= 0) w.connections.scr_close_socket(kSocket, true);

  if (runtime.maps().count() != maps_at_start || runtime.lists().count() != lists_at_start) std::abort();
  return 0;
}
