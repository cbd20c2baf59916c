// Twitch chat frames as the chat connection reads them off its socket: the
// input is the frames' text, each byte 0x01 cutting it into the next frame,
// each received in turn on an open, logged-in connection (a refused login
// closes it; a fresh one follows). Nothing may crash; every line sent holds
// no CR, LF or NUL but its own line end; the crash context is cleared after
// each frame; and everything a frame made is freed.
#include <memory>
#include <string>

#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/twitch/twitch_chat.h"
#include "model/decks/deck_services.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/json/json.h"

namespace {

// Checks each line the chat connection sends: one line, its end only last.
class CheckedConnections final : public net::ConnectionRecords {
 public:
  using ConnectionRecords::ConnectionRecords;
  void send_raw(double, rt::Handle buffer, std::size_t length, bool) override {
    const auto bytes = runtime().buffers().bytes(buffer);
    std::string_view line(reinterpret_cast<const char*>(bytes.data()), std::min(length, bytes.size()));
    if (line.ends_with("\r\n")) line.remove_suffix(2);
    fuzz::check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
  }
};

constexpr double kSocket = 1;

struct ChatFramesWorld {
  ChatFramesWorld() {
    scope.core.kv_lan_default = core::src_lan_default();
    rt::MapStore& maps = scope.runtime.maps();
    global_variable = maps.create();
    host_check_list = maps.create();
    communitygift_sub_list = maps.create();
    error_data = maps.create();
    twitch_connection = rt::json::decode(
        scope.runtime,
        R"({"5": {"login": "abc", "token": "secret", "default_chat": true, "join_channel": true, "expire": 1e9}})");
  }
  ~ChatFramesWorld() {
    rt::MapStore& maps = scope.runtime.maps();
    for (const rt::Handle map : {global_variable, host_check_list, communitygift_sub_list, error_data, twitch_connection})
      maps.destroy(map);
  }
  void open() {
    if (connections.twitch_chat_socket >= 0) return;
    connections.add_record(kSocket, net::ConnectionKind::TwitchChat);
    connections.set_field(kSocket, net::slot::kTransport, 2);
    chat.opened(kSocket);
  }

  fuzz::Scope scope;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  fuzz::SilentAlerts alerts;
  fuzz::CheckedTriggering triggers{scope.runtime};
  CheckedConnections connections{scope.runtime};
  double error_type = -1;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle host_check_list = rt::kNoHandle;
  rt::Handle communitygift_sub_list = rt::kNoHandle;
  rt::Handle error_data = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  bool any_pubsub_listen = false;
  bool record_twitchchat = false;
  integrations::twitch::ChatSettings settings;
  integrations::twitch::TwitchChat chat{{scope.runtime, scope.core, alerts, timers, connections, nullptr, triggers,
                                         twitch_connection, global_variable, any_pubsub_listen, host_check_list,
                                         communitygift_sub_list, rt::kNoHandle, &error_type, error_data, settings,
                                         record_twitchchat}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::text_of(data, size);
  ChatFramesWorld w;
  rt::Runtime& runtime = w.scope.runtime;
  const std::size_t maps_at_start = runtime.maps().count();
  const std::size_t lists_at_start = runtime.lists().count();

  while (true) {
    const std::size_t cut = std::min(input.find('\x01'), input.size());
    w.open();
    w.chat.receive(kSocket, input.substr(0, cut));
    fuzz::check(w.error_type == -1);
    if (cut == input.size()) break;
    input.remove_prefix(cut + 1);
  }
  if (w.connections.twitch_chat_socket >= 0) w.connections.scr_close_socket(kSocket, true);

  fuzz::check(runtime.maps().count() == maps_at_start && runtime.lists().count() == lists_at_start);
  return 0;
}
