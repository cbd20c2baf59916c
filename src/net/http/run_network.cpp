/*
 * Sends the HTTP requests and datagrams of runs through the shared Network state. A request is
 * started first to obtain its id, then its demand is stored in http_demands under that id, where
 * the routing of the reply looks for it. The caller gives up the demand on either path. Datagrams
 * share one socket, kept in udp_send_socket.
 */
#include "net/http/run_network.h"

#include "core/core_state.h"
#include "net/http/http_requests.h"
#include "net/network.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace net {

NetworkForRuns::NetworkForRuns(rt::Runtime& runtime, Network& network, core::CoreState& core)
    : runtime_(runtime), network_(network), core_(core) {}

std::int64_t NetworkForRuns::http_request(const std::string& method, const std::string& url,
                                          std::vector<std::pair<std::string, std::string>> headers,
                                          const std::string& body, rt::Handle demand) {
  rt::MapStore& maps = runtime_.maps();
  if (!network_.http || !maps.exists(network_.http_demands)) {
    maps.destroy(demand);  // nothing could route its reply
    return 0;
  }
  HttpLimits limits;
  limits.timeout_ms = kTimeoutMs;
  limits.bulk = true;
  const std::int64_t id = network_.http->request_within(limits, method, url, std::move(headers), body);
  const rt::Value button = maps.find(demand, "button_id");
  maps.set_map(network_.http_demands, static_cast<double>(id), demand);
  // Asked only after the demand is registered: a refused request still fails through its demand,
  // and its id is returned like that of any other.
  if (const std::string refusal = network_.http->refusal(id); !refusal.empty())
    core_.dev_log.log("HTTP request of button not sent", button, refusal);
  return id;
}

std::int64_t NetworkForRuns::send_udp(const std::string& host, int port, rt::Handle buffer, std::int64_t size) {
  rt::Sockets& sockets = runtime_.sockets();
  if (network_.udp_send_socket < 0) {
    const rt::SocketId socket = sockets.create_udp();
    // udp_send_socket stays below 0 here, so the next datagram tries again.
    if (socket == rt::kNoSocket) return -1;
    network_.udp_send_socket = static_cast<double>(socket);
  }
  return sockets.send_udp(static_cast<rt::SocketId>(network_.udp_send_socket), host, port, buffer, size);
}

}  // namespace net
