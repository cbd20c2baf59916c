// What app clients send before they have authenticated, from any address and
// page origin, with and without a password: nothing may crash the server; a
// client registers only through the challenge or, without a password, as a
// program or local page of this machine; and what reaches a toast stays
// short whatever name a client gives.
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "engine/triggers/trigger_runs.h"
#include "fuzz_support.h"
#include "net/app_server/app_server.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/maps.h"
#include "support/recording_services.h"

namespace {

class ShortAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { fuzz::check(text.size() < 1024); }
};

std::string_view take_line(std::string_view& text) {
  const std::size_t end = std::min(text.find('\n'), text.size());
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}

bool local_app(std::string_view address, std::string_view origin) {
  if (address.starts_with("::ffff:")) address.remove_prefix(7);
  const bool loopback = address == "::1" || address.starts_with("127.");
  return loopback && (origin.empty() || origin == "http://absolute" || origin.starts_with("file://"));
}

}  // namespace

// Input: a line with the password ("" for none), then an address line and an
// origin line for each of three clients, then messages, one per line, whose
// first byte picks the client.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  scope.core.kv_lan_default = core::src_lan_default();
  ShortAlerts alerts;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  test_support::RecordingConnections connections{scope.runtime};
  net::StayInformed informed{scope.runtime, connections};
  test_support::RunWorld world{scope.runtime, alerts, scope.core};
  engine::TriggerRuns triggers{world.services()};
  const rt::Handle no_accounts = rt::kNoHandle;
  net::AppServerSettings settings;
  net::AppServer server{{scope.runtime, scope.core, alerts, timers, connections, informed, triggers,
                         world.runs.global_variable, world.decks, no_accounts, settings}};
  connections.add_close_listener([&](double socket, net::ConnectionKind, bool) { server.client_closed(socket); });
  // The system names the user for the first client, another user for the
  // second and nobody for the third.
  constexpr rt::PeerUser kUsers[] = {rt::PeerUser::Own, rt::PeerUser::Other, rt::PeerUser::Unknown};
  server.services().peer_user = [&](double socket) { return kUsers[static_cast<int>(socket) - 1]; };

  std::string_view text = fuzz::text_of(data, size);
  settings.password = std::string(take_line(text));
  constexpr int kClients = 3;
  bool may_register[kClients] = {};
  for (int i = 0; i < kClients; ++i) {
    const std::string_view address = take_line(text);
    const std::string_view origin = take_line(text);
    connections.add_record(i + 1, net::ConnectionKind::AppClientUnauthenticated);
    const bool accepted = server.accept(i + 1, address, origin);
    fuzz::check(accepted || settings.password.empty());
    if (!accepted) connections.scr_close_socket(i + 1, true);
    may_register[i] = settings.password.empty() && local_app(address, origin) && kUsers[i] == rt::PeerUser::Own;
  }
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    if (line.empty()) continue;
    const double socket = static_cast<unsigned char>(line[0]) % kClients + 1;
    if (connections.record(socket) != rt::kNoHandle) server.receive(socket, line.substr(1));
  }
  for (int i = 0; i < kClients; ++i) {
    const double socket = i + 1;
    const bool registered = connections.record(socket) != rt::kNoHandle &&
                            connections.field(socket, net::slot::kKind).real() ==
                                static_cast<double>(net::ConnectionKind::AppClient);
    fuzz::check(!registered || may_register[i]);
    fuzz::check(server.trusted(socket) == registered);
  }
  // Each client's address, and its IPv6 /64 network.
  fuzz::check(server.failure_addresses() <= static_cast<std::size_t>(2 * kClients));
  return 0;
}
