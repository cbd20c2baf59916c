// The network event router and the receive dispatcher: every socket event
// of the runtime reaches the program here, and every complete message goes
// to the handler of its connection's kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/app_server/app_server_limits.h"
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
  using AcceptHandler = std::function<void(double socket)>;

  NetworkRouter(rt::Runtime& runtime, core::CoreState& core, Connections& connections, AppServer& app_server,
                const ServerPorts& ports);

  // The handler of the messages of one connection kind (OBS, Twitch chat,
  // PubSub, the OAuth pages); the app clients are the app server's.
  void set_handler(int kind, MessageHandler handler);
  // Told of each new client of the OAuth pages, once its record exists.
  void set_page_client_handler(AcceptHandler handler) { page_client_ = std::move(handler); }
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
  // Makes room for a new client of the app server (or of the raw TCP
  // server, `raw`) among its address's clients of that server, closing the
  // oldest that has not logged in when the address has too many; false when
  // the address has its fill of logged-in clients.
  bool admit_client(double socket, const std::string& address, bool raw);
  // Gives the app client still to log in that a newcomer from the address
  // is over, when the clients of all addresses have their fill, a while to
  // start.
  void make_room_to_log_in(double socket, const std::string& address);
  // Connections wait while all the app server's places are taken: the
  // oldest client given a while to start that has sent nothing makes way.
  void make_room_for_a_waiting_client();
  // The client is closed unless it has sent something, or logged in,
  // the making-room time from now (AppServerLimits).
  void hurry(double socket);
  // The clients of the address on the app server (or the raw TCP server),
  // but the newcomer: all, those still to log in (the oldest of them, and
  // the oldest that has sent nothing), and those of them not on their way
  // out, with the oldest that could be hurried.
  struct AddressClients {
    int all = 0;
    int waiting = 0;
    int staying = 0;
    double oldest_waiting = -1;
    double oldest_silent = -1;
    double oldest_unhurried = -1;
  };
  AddressClients clients_of(const std::string& address, bool raw, double newcomer);

  rt::Runtime& runtime_;
  core::CoreState& core_;
  Connections& connections_;
  AppServer& app_server_;
  const ServerPorts& ports_;
  std::array<MessageHandler, 9> handlers_;
  MessageHandler websocket_client_;
  ConnectResult connect_result_;
  AcceptHandler page_client_;
  // The clients of the app and raw TCP servers by socket: which server,
  // where from, which connection, in what order.
  struct ServerClient {
    bool raw = false;
    std::string address;
    double serial = -1;
    std::uint64_t order = 0;
    // Given its while to start.
    bool hurried = false;
  };
  // Whether an app client still to log in has sent nothing since its
  // accept, and whether it is on its way out for that.
  bool silent(double socket) const;
  bool leaving(double socket, const ServerClient& client) const;
  std::unordered_map<double, ServerClient> server_clients_;
  std::uint64_t next_order_ = 0;
};

}  // namespace net
