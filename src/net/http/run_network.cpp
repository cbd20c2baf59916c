#include "net/http/run_network.h"

#include "net/network.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace net {

std::int64_t NetworkForRuns::http_request(const std::string& method, const std::string& url,
                                          std::vector<std::pair<std::string, std::string>> headers,
                                          const std::string& body, rt::Handle demand) {
  rt::MapStore& maps = runtime_.maps();
  if (!network_.http || !maps.exists(network_.http_demands)) {
    maps.destroy(demand);  // nothing could route its reply
    return 0;
  }
  const std::int64_t id = network_.http->request(method, url, std::move(headers), body);
  maps.set_map(network_.http_demands, static_cast<double>(id), demand);
  return id;
}

std::int64_t NetworkForRuns::send_udp(const std::string& host, int port, rt::Handle buffer, std::int64_t size) {
  rt::Sockets& sockets = runtime_.sockets();
  if (network_.udp_send_socket < 0) {
    const rt::SocketId socket = sockets.create_udp();
    if (socket == rt::kNoSocket) return -1;
    network_.udp_send_socket = static_cast<double>(socket);
  }
  return sockets.send_udp(static_cast<rt::SocketId>(network_.udp_send_socket), host, port, buffer, size);
}

}  // namespace net
