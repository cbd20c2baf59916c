// An app server with recording connections, a manual clock and the texts,
// for the app-client tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "net/app_server/app_server.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace app_test {

using net::ConnectionKind;

struct AppWorld {
  AppWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    core.kv_lan_default = core::src_lan_default();
    connections.add_close_listener([this](double socket, net::ConnectionKind, bool) { server.client_closed(socket); });
    server.services().peer_user = [this](double) { return peers_user; };
  }
  ~AppWorld() { runtime.maps().destroy(twitch_accounts); }

  // A client the server accepted; -1 when it was refused.
  double open(std::string_view address = "127.0.0.1", std::string_view origin = "") {
    const double socket = next_socket++;
    connections.add_record(socket, ConnectionKind::AppClientUnauthenticated);
    if (server.accept(socket, address, origin)) return socket;
    connections.scr_close_socket(socket, true);
    return -1;
  }
  // Sends the request; the replies sent on the socket since, decoded.
  std::vector<std::string> send(double socket, std::string_view text) {
    connections.clear_logs();
    server.receive(socket, text);
    std::vector<std::string> replies;
    for (const auto& message : connections.sent())
      if (message.socket == socket) replies.push_back(message.bytes);
    return replies;
  }
  std::string reply_field(const std::string& json, const char* key) {
    const rt::Handle map = rt::json::decode(runtime, json);
    const rt::Value value = runtime.maps().find(map, key);
    std::string text = value.is_undefined() ? "<none>" : rt::json::encode_value(value);
    runtime.maps().destroy(map);
    return text;
  }
  // The one reply to a request of the client the test authenticated.
  std::string ask(const std::string& json) {
    const auto replies = send(client, json);
    return replies.size() == 1 ? replies[0] : "<" + std::to_string(replies.size()) + " replies>";
  }
  int kind(double socket) { return static_cast<int>(connections.field(socket, net::slot::kKind).real()); }
  bool closed(double socket) { return connections.record(socket) == rt::kNoHandle; }
  double authenticated(std::string_view name = "DRUVO Deck") {
    const double socket = open();
    send(socket, R"({"rq":"Authentication","Name":")" + std::string(name) + R"("})");
    return socket;
  }

  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  test_support::RunWorld world{runtime, alerts, core};
  test_support::RecordingTriggers triggers{world.services()};
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingConnections connections{runtime};
  net::StayInformed informed{runtime, connections};
  rt::Handle& globals = world.runs.global_variable;
  rt::Handle& persistent = world.decks.persistent_local;
  rt::Handle twitch_accounts = runtime.maps().create();
  net::AppServerSettings settings;
  net::AppServer server{{runtime, core, alerts, timers, connections, informed, triggers, globals, world.decks,
                         twitch_accounts, settings}};
  // What the lookup of a loopback client's user finds.
  rt::PeerUser peers_user = rt::PeerUser::Own;
  double next_socket = 1;
  double client = -1;
};

inline bool has(const std::string& reply, std::string_view part) { return reply.find(part) != std::string::npos; }

}  // namespace app_test
