// What the commands of runs send, through the network layer: HTTP requests
// registered as demands, and datagrams from the program's one UDP socket.
#pragma once

#include "engine/commands/command_services.h"

namespace rt {
class Runtime;
}

namespace net {

struct Network;

class NetworkForRuns final : public engine::RunNetwork {
 public:
  NetworkForRuns(rt::Runtime& runtime, Network& network) : runtime_(runtime), network_(network) {}

  std::int64_t http_request(const std::string& method, const std::string& url,
                            std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
                            rt::Handle demand) override;
  // Makes `udp_send_socket` at the first datagram; it stays for the
  // program's life.
  std::int64_t send_udp(const std::string& host, int port, rt::Handle buffer, std::int64_t size) override;

 private:
  rt::Runtime& runtime_;
  Network& network_;
};

}  // namespace net
