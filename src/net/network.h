// Connections, the local servers and HTTP: the one owner of the network
// layer's share of the program's state. The program owns one; tests build a
// fresh one.
#pragma once

#include <functional>
#include <memory>

#include "core/utils/result.h"
#include "net/app_server/app_server.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "net/oauth/oauth_pages.h"
#include "net/router/connect_results.h"
#include "net/router/network_router.h"
#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace net {

// Opening a local server at start-up: its handle, or why it could not be
// opened.
enum class LocalServer { AppServer, RawTcp };
using LocalServerOpener = std::function<core::Result<double>(LocalServer, double port, int max_clients)>;

struct Network {
  // Made by open(); null before. stay_informed sends through connections.
  std::unique_ptr<Connections> connections;
  std::unique_ptr<StayInformed> stay_informed;
  std::unique_ptr<HttpRequests> http;
  // The app clients' protocol and the router of every socket event; made
  // by start-up once the triggers exist.
  AppServerSettings app_settings;
  ServerPorts ports;
  std::unique_ptr<AppServer> app_server;
  // `tuvimpanel_connection`, the app clients by name: the server's own map,
  // the one it fills, handed to every reader (the command editor's
  // extension commands among them). kNoHandle before start-up made it.
  rt::Handle app_clients() const { return app_server ? app_server->clients() : rt::kNoHandle; }
  std::unique_ptr<NetworkRouter> router;
  // The program's own WebSocket client (OBS, Twitch chat).
  std::unique_ptr<WsClient> ws_client;
  // What the results of non-blocking connects reach.
  std::unique_ptr<ConnectResultServices> connect_results;
  // The pages that take a Twitch account's token while the Twitch window
  // links one.
  std::unique_ptr<OauthPages> oauth_pages;
  // Hands every HTTP reply to its demand's handler.
  std::unique_ptr<HttpReplyRouter> http_router;
  // How the local servers are opened; the socket layer fills it in. While
  // it is empty a server that the settings ask for cannot be opened, and
  // the user is told.
  LocalServerOpener open_local_server;

  rt::Handle websocket_header_buffer = rt::kNoHandle;
  rt::Handle waiting_connection = rt::kNoHandle;
  // Requests waiting for their reply, by request id.
  rt::Handle http_demands = rt::kNoHandle;

  // Local servers and the UDP socket: handles, or below 0 when not open.
  double tuvimpanel_socket = -1;
  double server_socket = -1;
  double udp_send_socket = -1;

  // Makes its buffer, maps, connections (unless a test handed its own in),
  // stay-informed notices and HTTP; the other services are made by
  // start-up.
  void open(rt::Runtime& runtime);
};

}  // namespace net
