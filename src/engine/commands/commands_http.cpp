// HTTP requests whose replies land in a variable of the button, and UDP
// datagrams from a named buffer. Neither waits: the reply is stored by the
// program's HTTP reply routing whenever it arrives.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/alerts.h"
#include "core/texts/texts.h"
#include "core/utils/percent_encoding.h"
#include "core/utils/result.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// The URL with its inserted texts kept to their places (see build_url): a
// chat value can't change the host, add a query or climb out of the path.
core::Result<std::string> url_of(const CommandCall& call) {
  const std::vector<BoxPiece> pieces = scr_parse_box_pieces(call_scope(call), call.args.raw(command_keys::b0));
  std::vector<core::UrlPiece> url;
  url.reserve(pieces.size());
  for (const BoxPiece& piece : pieces) url.push_back({piece.text, piece.inserted});
  return core::build_url(url);
}

CommandResult http_request(CommandCall& call) {
  rt::MapStore& maps = call.services.runtime.maps();
  std::vector<std::pair<std::string, std::string>> headers;
  const rt::Value header_object = scr_get_variable(call_scope(call), call.args.text(command_keys::b2));
  if (const rt::Handle headers_map = users_map(call.services.runtime, header_object); headers_map != rt::kNoHandle)
    for (const auto& item : maps.items(headers_map))
      headers.emplace_back(item.key.to_text(), item.value.to_text());

  const core::Result<std::string> url = url_of(call);
  if (!url) {
    call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "programAlerts", "httpNotSent", url.reason(),
                                                         call.args.raw(command_keys::b0).to_text()));
    return CommandResult::go_on();
  }
  std::string method = call.args.text(command_keys::b1);
  if (method.empty()) method = "GET";
  const std::string body = call.args.text(command_keys::b3);
  if (call.services.network == nullptr) return CommandResult::go_on();  // a world without a network layer

  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "http request command");
  maps.set(demand, "button_id", call.run.button_id);
  maps.set(demand, "object", static_cast<double>(call.run.local_variable));
  maps.set(demand, "persist", call.run.persist);
  maps.set(demand, "instance_id", static_cast<double>(call.run.id));
  maps.set(demand, "save", call.args.text(command_keys::b4));
  call.services.network->http_request(method, url.value(), std::move(headers), body, demand);
  return CommandResult::go_on();
}

CommandResult send_udp_packet(CommandCall& call) {
  const std::string host = call.args.text(command_keys::b0);
  const double port = call.args.number(command_keys::b1);
  const std::string name = call.args.text(command_keys::b2);
  rt::Runtime& runtime = call.services.runtime;
  const rt::MapStore& maps = runtime.maps();
  const rt::Handle registry = call.services.buffer_list;
  const rt::Handle buffer =
      maps.exists(registry) && maps.has(registry, name) ? maps.find(registry, name).handle() : rt::kNoHandle;
  if (buffer == rt::kNoHandle || !runtime.buffers().exists(buffer)) return CommandResult::fail("udpFailed");
  // A port that is no port sends nothing.
  if (!(port >= 0 && port <= 65535) || call.services.network == nullptr) return CommandResult::go_on();
  const auto size = static_cast<std::int64_t>(runtime.buffers().tell(buffer));
  call.services.network->send_udp(host, static_cast<int>(port), buffer, size);
  return CommandResult::go_on();
}

}  // namespace

void register_http_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "HTTP and UDP";
  registry.add(CommandType::HttpRequest, http_request, family);
  registry.add(CommandType::SendUdpPacket, send_udp_packet, family);
}

}  // namespace engine
