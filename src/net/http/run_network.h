// What the commands of runs send, through the network layer: HTTP requests
// registered as demands, and datagrams from the program's one UDP socket.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/commands/command_services.h"

namespace core {
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace net {

struct Network;

class NetworkForRuns final : public engine::RunNetwork {
 public:
  // How long a run's request may take, the wait for a place included.
  static constexpr int kTimeoutMs = 60000;

  NetworkForRuns(rt::Runtime& runtime, Network& network, core::CoreState& core);

  // Sent whether or not its run is still there when the reply comes: only
  // storing the reply needs the run's variables. Past the requests that may
  // run at once it waits for a place; one that finds none fails at the next
  // frame, as a request without a reply does, and the log says why.
  std::int64_t http_request(const std::string& method, const std::string& url,
                            std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
                            rt::Handle demand) override;
  // Makes `udp_send_socket` at the first datagram; it stays for the
  // program's life.
  std::int64_t send_udp(const std::string& host, int port, rt::Handle buffer, std::int64_t size) override;

 private:
  rt::Runtime& runtime_;
  Network& network_;
  core::CoreState& core_;
};

}  // namespace net
