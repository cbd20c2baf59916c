// The network event router and the receive dispatcher: every socket event
// of the runtime reaches the program here, and every complete message goes
// to the handler of its connection's kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "net/websocket/ws_client.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace net {

class AppServer;
class Connections;

// The ports the local servers listen on, as the settings have them now.
struct ServerPorts {
  double app_server = 9425;
  double raw_tcp = 80;
  double oauth_pages = 29521;
};

class NetworkRouter final : public ReceiveDispatch {
 public:
  using MessageHandler = std::function<void(double socket, std::string_view message)>;
  using ConnectResult = std::function<void(double socket, bool succeeded)>;

  NetworkRouter(rt::Runtime& runtime, core::CoreState& core, Connections& connections, AppServer& app_server,
                const ServerPorts& ports);

  // The handler of the messages of one connection kind (OBS, Twitch chat,
  // PubSub, the OAuth pages); the app clients are the app server's.
  void set_handler(int kind, MessageHandler handler);
  // Where the bytes of the program's own WebSocket connections go to be
  // unframed, and where the results of non-blocking connects go.
  void set_websocket_client(MessageHandler parse) { websocket_client_ = std::move(parse); }
  void set_connect_result(ConnectResult handler) { connect_result_ = std::move(handler); }

  // One network event of the runtime (its map stays the runtime's).
  void on_network_event(rt::Handle event);

  // `scr_data_behavior`: one complete message of a connection.
  void scr_data_behavior(double socket, std::string_view message) override;

 private:
  void accept(rt::Handle event);

  rt::Runtime& runtime_;
  core::CoreState& core_;
  Connections& connections_;
  AppServer& app_server_;
  const ServerPorts& ports_;
  std::array<MessageHandler, 9> handlers_;
  MessageHandler websocket_client_;
  ConnectResult connect_result_;
};

}  // namespace net
