// The request builder, sender and authentication the receive code calls,
// as the tests see them until the connection side lands: the request's
// keys and one text frame from the connection's send buffer; no answer to
// an authentication challenge.
#include <span>
#include <string>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

std::string OBSws4_protocol(const ObsServices& s, std::span<const rt::Value> args) {
  rt::MapStore& maps = s.runtime.maps();
  const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : rt::Value(); };
  const rt::Handle request = maps.create();
  maps.set(request, "request-type", arg(0));
  maps.set(request, "message-id", arg(1));
  const std::string type = arg(0).string();
  if (type == "GetSourceFilters") maps.set(request, "sourceName", arg(2));
  if (type == "GetSceneItemProperties") {
    maps.set(request, "scene-name", arg(2));
    const rt::Handle item = maps.create();
    if (!arg(3).is_undefined()) maps.set(item, "name", arg(3));
    if (!arg(4).is_undefined()) maps.set(item, "id", arg(4));
    maps.set_map(request, "item", item);
  }
  std::string text = rt::json::encode_map(s.runtime, request);
  maps.destroy(request);
  return text;
}

void obs_send_text(const ObsServices& s, double socket, std::string_view text) {
  if (s.connections.record(socket) == rt::kNoHandle) return;
  const rt::Handle buffer = s.connections.field(socket, net::slot::kSendBuffer).handle();
  s.runtime.buffers().seek(buffer, rt::BufferSeek::Start, 0);
  s.runtime.buffers().write(buffer, rt::BufferType::Text, std::string(text));
  s.connections.scr_send_websocket(socket, buffer);
}

void scr_obs_authenticate(const ObsServices&, rt::Handle, double, int) {}

}  // namespace integrations::obs
