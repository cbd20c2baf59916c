#include "net/http/run_network.h"

#include <algorithm>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "net/network.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace net {

NetworkForRuns::NetworkForRuns(rt::Runtime& runtime, Network& network, core::Alerts& alerts, core::CoreState& core)
    : runtime_(runtime), network_(network), alerts_(alerts), core_(core) {
  hook_ = runtime_.instances().add_hook(rt::FramePoint::SocketPoll, [this] { sweep(); });
  runtime_.instances().set_hook_asleep(hook_, true);
}

NetworkForRuns::~NetworkForRuns() { runtime_.instances().remove_hook(hook_); }

std::int64_t NetworkForRuns::http_request(const std::string& method, const std::string& url,
                                          std::vector<std::pair<std::string, std::string>> headers,
                                          const std::string& body, rt::Handle demand) {
  rt::MapStore& maps = runtime_.maps();
  if (!network_.http || !maps.exists(network_.http_demands)) {
    maps.destroy(demand);  // nothing could route its reply
    return 0;
  }
  sweep();
  if (outstanding_.size() >= kMaxOutstanding) {
    maps.destroy(demand);
    alerts_.scr_alert(core::src_lan_message(core_, "generalAlerts", "httpTooMany", url));
    return 0;
  }
  const std::int64_t id = network_.http->request(method, url, std::move(headers), body);
  maps.set_map(network_.http_demands, static_cast<double>(id), demand);
  outstanding_.push_back({id, url});
  runtime_.instances().set_hook_asleep(hook_, false);
  return id;
}

void NetworkForRuns::sweep() {
  rt::MapStore& maps = runtime_.maps();
  std::erase_if(outstanding_, [&](const Outstanding& request) {
    if (!network_.http || !network_.http->pending(request.id)) return true;  // its reply is on the way
    const double key = static_cast<double>(request.id);
    if (!maps.exists(network_.http_demands) || !maps.is_map(network_.http_demands, key)) return true;
    const rt::Handle demand = maps.find(network_.http_demands, key).handle();
    const rt::Value object = maps.find(demand, "object");
    if (object.is_number() && maps.exists(object.handle())) return false;
    network_.http->cancel(request.id);
    maps.remove(network_.http_demands, key);
    alerts_.scr_alert(core::src_lan_message(core_, "generalAlerts", "httpFailed"));
    alerts_.scr_alert(request.url);
    return true;
  });
  runtime_.instances().set_hook_asleep(hook_, outstanding_.empty());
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
