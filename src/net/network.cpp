#include "net/network.h"

#include "net/http/http_requests.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {

void Network::open(rt::Runtime& runtime) {
  rt::MapStore& maps = runtime.maps();
  websocket_header_buffer = runtime.buffers().create(16, rt::BufferKind::Fixed, 1);
  waiting_connection = maps.create();
  http_demands = maps.create();
  // A test hands in a recording form of the connections (and of the HTTP
  // requests) before open: no runtime backend shows what goes out on every
  // kind of socket.
  if (!connections) connections = std::make_unique<ConnectionRecords>(runtime);
  stay_informed = std::make_unique<StayInformed>(runtime, *connections);
  if (!http) http = std::make_unique<RuntimeHttpRequests>(runtime.http());
}

}  // namespace net
