/*
 * Sorts the runtime's network events: new connections are recorded, given a kind by their port and
 * admitted or closed, and received data goes to the code for the connection's kind. To keep places
 * for newcomers, server_clients_ remembers who connected from where and in what order;
 * admit_client counts these entries and may close a client or hurry one, which gives a silent
 * client a short while to send something. Entries are not removed when a socket closes, so stale
 * ones are told by comparing the stored serial with the connection's current one.
 */
#include "net/router/network_router.h"

#include <string>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "net/app_server/app_keep_alive.h"
#include "net/app_server/app_server.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace net {
namespace {

// The app server's limits, which its raw TCP sibling shares.
constexpr const AppServerLimits& kClientLimits = kAppServerLimits;

}  // namespace

NetworkRouter::NetworkRouter(rt::Runtime& runtime, core::CoreState& core, Connections& connections,
                             AppServer& app_server, const ServerPorts& ports)
    : runtime_(runtime), core_(core), connections_(connections), app_server_(app_server), ports_(ports) {}

// A kind outside the table is dropped without notice. The kinds that scr_data_behavior has its own
// case for never reach a handler set here.
void NetworkRouter::set_handler(int kind, MessageHandler handler) {
  if (kind >= 0 && kind < static_cast<int>(handlers_.size()))
    handlers_[static_cast<std::size_t>(kind)] = std::move(handler);
}

void NetworkRouter::on_network_event(rt::Handle event) {
  const rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(event)) return;
  const auto type = static_cast<rt::NetworkEvent>(static_cast<int>(maps.find(event, rt::net_key::kType).real()));
  switch (type) {
    case rt::NetworkEvent::Accept:
      accept(event);
      break;
    case rt::NetworkEvent::Disconnect: {
      const double socket = maps.find(event, rt::net_key::kSocket).real();
      // The socket service ended it itself: the log says which and why.
      if (const rt::Value reason = maps.find(event, rt::net_key::kReason); reason.is_string())
        core_.dev_log.log(app_server_.client_label(socket) + " closed: " + std::string(reason.string()) + ".");
      else
        core_.dev_log.log("Something disconnected.");
      connections_.scr_close_socket(socket, false);
      break;
    }
    case rt::NetworkEvent::Data: {
      const double socket = maps.find(event, rt::net_key::kId).real();
      if (connections_.record(socket) == rt::kNoHandle) return;
      const rt::Handle buffer = maps.find(event, rt::net_key::kBuffer).handle();
      if (!runtime_.buffers().exists(buffer)) return;
      const auto bytes = runtime_.buffers().bytes(buffer);
      // The reported size is clamped to the buffer: -1 gives 0, and 300 with 256 bytes gives 256.
      // The lower bound comes first because casting a negative double to size_t is undefined.
      const auto size = static_cast<std::size_t>(std::max(0.0, maps.find(event, rt::net_key::kSize).real()));
      const std::string_view data(reinterpret_cast<const char*>(bytes.data()), std::min(size, bytes.size()));
      if (connections_.field(socket, slot::kTransport).real() == 1) {
        if (websocket_client_) websocket_client_(socket, data);
      } else {
        scr_data_behavior(socket, data);
      }
      break;
    }
    case rt::NetworkEvent::Full:
      if (maps.find(event, rt::net_key::kPort).real() == ports_.app_server) make_room_for_a_waiting_client();
      break;
    case rt::NetworkEvent::ConnectResult: {
      const double socket = maps.find(event, rt::net_key::kSocket).real();
      const bool succeeded = maps.find(event, rt::net_key::kSucceeded).truthy();
      if (connect_result_) {
        connect_result_(socket, succeeded);
      } else {
        // Nobody started a connect that waits for this.
        runtime_.sockets().destroy(static_cast<rt::SocketId>(socket));
      }
      break;
    }
  }
}

void NetworkRouter::accept(rt::Handle event) {
  const rt::MapStore& maps = runtime_.maps();
  const double socket = maps.find(event, rt::net_key::kSocket).real();
  const double port = maps.find(event, rt::net_key::kPort).real();
  connections_.add_record(socket, ConnectionKind::AppClientUnauthenticated);
  connections_.set_field(socket, slot::kPort, port);
  ConnectionKind kind = ConnectionKind::AppClientUnauthenticated;
  // Tested in this order, so when two ports are set alike the last decides.
  if (port == ports_.oauth_pages) kind = ConnectionKind::OauthPage;
  if (port == ports_.app_server) kind = ConnectionKind::AppClientUnauthenticated;
  if (port == ports_.raw_tcp) kind = ConnectionKind::RawTcp;
  connections_.set_field(socket, slot::kKind, static_cast<int>(kind));
  if (kind == ConnectionKind::OauthPage && page_client_) page_client_(socket);
  if (kind == ConnectionKind::OauthPage) return;
  const rt::Value ip = maps.find(event, rt::net_key::kIp);
  const std::string address = ip.is_string() ? std::string(ip.string()) : std::string();
  if (kind == ConnectionKind::RawTcp) {
    if (!admit_client(socket, address, true)) {
      connections_.scr_close_socket(socket, true);
      return;
    }
    // Alive again with every byte it sends; the check closes it when not.
    connections_.set_alive(socket, false);
    core::TimerQueue& timers = app_server_.services().timers;
    timers.scr_add_priority_queue(core::TimerAction::AppClientAuthTimeout,
                                  static_cast<double>(timers.current_time() + kClientLimits.raw_client_idle_ms),
                                  socket, connections_.serial(socket));
    return;
  }
  const rt::Value origin = maps.find(event, rt::net_key::kOrigin);
  // The order counts: admit_client may close an older client to make room, so it runs only once
  // the app server has agreed to the newcomer.
  if (!app_server_.accept(socket, address, origin.is_string() ? origin.string() : std::string_view()) ||
      !admit_client(socket, address, false)) {
    connections_.scr_close_socket(socket, true);
    return;
  }
  // Alive once it sends anything: a client logging in is not idle.
  connections_.set_alive(socket, false);
}

// accept clears the alive mark and scr_data_behavior sets it, so for a client logging in, silent
// means that nothing has come yet.
bool NetworkRouter::silent(double socket) const { return !connections_.alive(socket); }

// A hurried client that has since sent something is no longer leaving, though its mark stays, and
// it counts against the limits again.
bool NetworkRouter::leaving(double socket, const ServerClient& client) const {
  return client.hurried && silent(socket);
}

// First drops entries whose connection is gone or whose socket number now belongs to another, then
// counts the rest for one address. Raw and app clients are counted apart, so neither uses up the
// other's limit.
NetworkRouter::AddressClients NetworkRouter::clients_of(const std::string& address, bool raw, double newcomer) {
  std::erase_if(server_clients_,
                [&](const auto& entry) { return connections_.serial(entry.first) != entry.second.serial; });
  AddressClients found;
  std::uint64_t oldest_order = 0, oldest_silent_order = 0, oldest_unhurried_order = 0;
  // Keeps the client with the lowest order, the one admitted first; a negative socket means none
  // yet. Orders 7, 4, 9 leave the client with 4.
  const auto older = [](double& oldest, std::uint64_t& oldest_order_of, double other, std::uint64_t order) {
    if (oldest >= 0 && order >= oldest_order_of) return;
    oldest = other;
    oldest_order_of = order;
  };
  for (const auto& [other, client] : server_clients_) {
    if (other == newcomer || client.raw != raw || client.address != address) continue;
    ++found.all;
    // A logged-in app client counts in all but not in waiting, and is no candidate for closing.
    // Raw clients skip this test, so for them the two counts are equal.
    if (!raw &&
        connections_.field(other, slot::kKind).real() != static_cast<int>(ConnectionKind::AppClientUnauthenticated))
      continue;
    ++found.waiting;
    older(found.oldest_waiting, oldest_order, other, client.order);
    if (raw) continue;
    if (silent(other)) older(found.oldest_silent, oldest_silent_order, other, client.order);
    if (leaving(other, client)) continue;
    ++found.staying;
    if (silent(other)) older(found.oldest_unhurried, oldest_unhurried_order, other, client.order);
  }
  return found;
}

// The hard limit comes first. Were clients_per_address 4, a fifth app client would take the place
// of one still logging in, and be refused if the four had logged in. True means that the newcomer
// has its entry; on false the caller closes the socket.
bool NetworkRouter::admit_client(double socket, const std::string& address, bool raw) {
  const AddressClients found = clients_of(address, raw, socket);
  const std::string client = raw ? "TCP client" : "App client";
  if ((raw && found.waiting >= kClientLimits.waiting_clients_per_address) ||
      (found.all >= kClientLimits.clients_per_address && found.waiting > 0)) {
    core_.dev_log.log(client + " closed: a newer one from " + address + " took its place.");
    // A silent client goes before one that is already sending. Raw clients leave oldest_silent
    // unset, so the oldest of them goes.
    connections_.scr_close_socket(found.oldest_silent >= 0 ? found.oldest_silent : found.oldest_waiting, false);
  } else if (found.all >= kClientLimits.clients_per_address) {
    core_.dev_log.log(client + " refused: " + address + " has as many clients as it may.");
    return false;
  }
  if (!raw) {
    // Apps that connect together each send their log-in at once: the
    // oldest that has sent nothing is ended only if it still has not a
    // while after.
    const AddressClients left = clients_of(address, raw, socket);
    // Counted anew, because a client may just have been closed. The newcomer is not in the count:
    // with a limit of 3 and 3 staying, one is hurried, which leaves 2 and the newcomer.
    if (left.staying >= kClientLimits.waiting_clients_per_address && left.oldest_unhurried >= 0)
      hurry(left.oldest_unhurried);
    make_room_to_log_in(socket, address);
  }
  server_clients_[socket] = {raw, address, connections_.serial(socket), next_order_++};
  return true;
}

// Closes nothing itself: it sets the mark and queues the log-in check for making_room_ms from now.
// The socket must have an entry, as at() throws otherwise; the callers take it from
// server_clients_.
void NetworkRouter::hurry(double socket) {
  ServerClient& client = server_clients_.at(socket);
  client.hurried = true;
  core::TimerQueue& timers = app_server_.services().timers;
  timers.scr_add_priority_queue(core::TimerAction::AppClientAuthTimeout,
                                static_cast<double>(timers.current_time() + kClientLimits.making_room_ms), socket,
                                client.serial, true);
}

namespace {

bool loopback_address(std::string_view address) { return address == "::1" || address.starts_with("127."); }

}  // namespace

// Applies the limits that hold for the addresses together. It compares no serials and so relies on
// clients_of having dropped stale entries just before.
void NetworkRouter::make_room_to_log_in(double socket, const std::string& address) {
  int waiting = 0;
  int from_outside = 0;
  double oldest = -1, oldest_outside = -1;
  std::uint64_t oldest_order = 0, oldest_outside_order = 0;
  for (const auto& [other, client] : server_clients_) {
    if (other == socket || client.raw || leaving(other, client) ||
        connections_.field(other, slot::kKind).real() != static_cast<int>(ConnectionKind::AppClientUnauthenticated))
      continue;
    const bool outside = !loopback_address(client.address);
    ++waiting;
    from_outside += outside;
    // Only one that has sent nothing may be hurried.
    if (client.hurried || !silent(other)) continue;
    if (oldest < 0 || client.order < oldest_order) {
      oldest = other;
      oldest_order = client.order;
    }
    if (outside && (oldest_outside < 0 || client.order < oldest_outside_order)) {
      oldest_outside = other;
      oldest_outside_order = client.order;
    }
  }
  double end = -1;
  // Some places are held back for this machine. With 10 waiting_clients and 2
  // local_waiting_clients, an outside newcomer has an outside client hurried once 8 of them wait;
  // a local newcomer has one hurried at 10, outside clients first.
  if (!loopback_address(address) &&
      from_outside >= kClientLimits.waiting_clients - kClientLimits.local_waiting_clients)
    end = oldest_outside;
  else if (waiting >= kClientLimits.waiting_clients)
    end = oldest_outside >= 0 ? oldest_outside : oldest;
  // When everyone waiting has sent something or is already hurried, no one is picked and the
  // newcomer is let in all the same.
  if (end >= 0) hurry(end);
}

void NetworkRouter::make_room_for_a_waiting_client() {
  // The oldest given a while to start that has still sent nothing goes now:
  // clients that come faster than their whiles run out never keep the
  // places from those that wait. Without one, the oldest that has sent
  // nothing is given its while, and the user learns that apps wait.
  double leaving_one = -1, silent_one = -1;
  std::uint64_t leaving_order = 0, silent_order = 0;
  for (const auto& [other, client] : server_clients_) {
    // No clients_of ran before this, so the serial is compared here; a stale entry could otherwise
    // close a newer connection with the same number.
    if (client.raw || connections_.serial(other) != client.serial ||
        connections_.field(other, slot::kKind).real() != static_cast<int>(ConnectionKind::AppClientUnauthenticated))
      continue;
    if (leaving(other, client)) {
      if (leaving_one < 0 || client.order < leaving_order) {
        leaving_one = other;
        leaving_order = client.order;
      }
    } else if (!client.hurried && silent(other) && (silent_one < 0 || client.order < silent_order)) {
      silent_one = other;
      silent_order = client.order;
    }
  }
  // A close makes room at once, so places_full is not called; hurrying frees nothing yet, so there
  // the app server is told.
  if (leaving_one >= 0) {
    core_.dev_log.log(app_server_.client_label(leaving_one) + " closed: " + std::string(kSilentClientClosed) + ".");
    connections_.scr_close_socket(leaving_one, false);
    return;
  }
  if (silent_one >= 0) hurry(silent_one);
  app_server_.places_full();
}

void NetworkRouter::scr_data_behavior(double socket, std::string_view message) {
  if (connections_.record(socket) == rt::kNoHandle) return;
  const int kind = static_cast<int>(connections_.field(socket, slot::kKind).real());
  switch (static_cast<ConnectionKind>(kind)) {
    case ConnectionKind::AppClientUnauthenticated:
      connections_.set_alive(socket, true);
      app_server_.receive(socket, message);
      return;
    case ConnectionKind::AppClient:
      app_server_.receive(socket, message);
      return;
    case ConnectionKind::RawTcp:
      // What it sends is ignored; that it sends keeps it open.
      connections_.set_alive(socket, true);
      return;
    case ConnectionKind::ObsDetecting:
      return;
    default:
      // The same bounds as in set_handler; a kind with no handler has its data dropped.
      if (kind >= 0 && kind < static_cast<int>(handlers_.size()) && handlers_[static_cast<std::size_t>(kind)])
        handlers_[static_cast<std::size_t>(kind)](socket, message);
  }
}

}  // namespace net
