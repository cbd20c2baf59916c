// What the commands of runs send, through the network layer: HTTP requests
// registered as demands, and datagrams from the program's one UDP socket.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/commands/command_services.h"

namespace core {
class Alerts;
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace net {

struct Network;

class NetworkForRuns final : public engine::RunNetwork {
 public:
  // Runs' requests under way at once; a request past them is not sent.
  static constexpr std::size_t kMaxOutstanding = 32;

  NetworkForRuns(rt::Runtime& runtime, Network& network, core::Alerts& alerts, core::CoreState& core);
  ~NetworkForRuns() override;
  NetworkForRuns(const NetworkForRuns&) = delete;
  NetworkForRuns& operator=(const NetworkForRuns&) = delete;

  // A request whose run has ended, and with it the variables its reply was
  // to go to, is cancelled at the next frame: it is told as a reply that
  // found no variables would be.
  std::int64_t http_request(const std::string& method, const std::string& url,
                            std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
                            rt::Handle demand) override;
  // Makes `udp_send_socket` at the first datagram; it stays for the
  // program's life.
  std::int64_t send_udp(const std::string& host, int port, rt::Handle buffer, std::int64_t size) override;

 private:
  struct Outstanding {
    std::int64_t id;
    std::string url;
  };
  // Forgets the requests that finished and cancels those nobody waits for.
  void sweep();

  rt::Runtime& runtime_;
  Network& network_;
  core::Alerts& alerts_;
  core::CoreState& core_;
  std::vector<Outstanding> outstanding_;
  std::uint64_t hook_ = 0;
};

}  // namespace net
