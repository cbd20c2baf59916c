// Any text as the values of a protocol 5 request, for each request type:
// settings texts are JSON the user wrote, names and values come from
// variables. Whatever they hold, the builder gives one JSON message that
// OBS can take: op 6 with a real request type, or an op 8 batch of the id
// lookup and the request.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/utils/numbers.h"
#include "fuzz_obs.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_v5_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

struct World : fuzz::ObsFuzzWorld {
  World() : ObsFuzzWorld(net::ConnectionKind::Obs5, 0, "{}", {}) {
    const rt::Handle status = net::obs_connection_status(scope.runtime, world.runs.global_variable, "Main");
    scope.runtime.maps().set(status, "current_scene", "Live");
  }
};

// Every request type the builder knows, and the program's own among them.
std::vector<std::string> request_types() {
  std::vector<std::string> names;
  for (const auto family :
       {integrations::obs::obs_v5_scene_request_types(), integrations::obs::obs_v5_transform_request_types(),
        integrations::obs::obs_v5_input_request_types(), integrations::obs::obs_v5_filter_request_types(),
        integrations::obs::obs_v5_transition_request_types(), integrations::obs::obs_v5_settings_request_types()})
    for (const integrations::obs::V5RequestType& type : family) names.emplace_back(type.name);
  names.emplace_back("CreateScene");
  names.emplace_back("GetVersion");
  return names;
}

const std::set<std::string> kProgramTypes{"motionfilter", "alphafilter", "MediaPlayPause", "MediaStop",
                                          "MediaRestart", "MediaNext",   "MediaPrevious",  "cropping",
                                          "scale",        "rotation",    "centerpoint",    "SetText"};

// A value text starting with "#n" is read as a number, so both kinds reach
// the builder.
rt::Value value_of(std::string_view text) {
  if (text.size() > 2 && text.substr(0, 2) == "#n") return core::scr_real(std::string(text.substr(2)));
  return rt::Value(text);
}

// The request inside: a known type, its id an object or (batch) text.
void check_request(const rt::Value& request) {
  fuzz::check(request.is_struct());
  const rt::Value type = request.struct_ref()->get("requestType");
  fuzz::check(type.is_string() && !kProgramTypes.contains(type.string()));
  fuzz::check(request.struct_ref()->has("requestId"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> types = request_types();
  if (size == 0) return 0;
  World w;
  // First byte: the request type; then up to six values split at line ends.
  std::vector<rt::Value> args{fuzz::ObsFuzzWorld::kSocket, rt::Value(types[data[0] % types.size()]), "z1"};
  const std::string_view rest = fuzz::text_of(data + 1, size - 1);
  std::size_t at = 0;
  while (args.size() < 9 && at <= rest.size()) {
    const std::size_t end = std::min(rest.find('\n', at), rest.size());
    args.push_back(value_of(rest.substr(at, end - at)));
    at = end + 1;
  }
  const std::string text = integrations::obs::OBSws5_protocol(w.s, args);
  const std::optional<rt::Value> message = rt::json::decode_value(text);
  fuzz::check(message && message->is_struct());
  const rt::Struct& sent = *message->struct_ref();
  const rt::Value d = sent.get("d");
  fuzz::check(d.is_struct());
  const double op = sent.get("op").real();
  if (op == 6) {
    check_request(d);
  } else {
    fuzz::check(op == 8);
    const rt::Value requests = d.struct_ref()->get("requests");
    fuzz::check(requests.is_array() && requests.array_ref()->size() == 2);
    for (const rt::Value& request : *requests.array_ref()) check_request(request);
    fuzz::check(!d.struct_ref()->has("executionType"));
  }
  return 0;
}
