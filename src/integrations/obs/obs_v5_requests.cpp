#include "integrations/obs/obs_v5_requests.h"

#include <array>
#include <string>

#include "core/json/json_convert.h"
#include "core/json/json_decode.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/executor/conditions.h"
#include "integrations/obs/obs_request_rules.h"
#include "integrations/obs/obs_v4_caches.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {
namespace v5_requests {

const rt::Value kV5Undefined;

void create_scene(V5Request& r) { r.data().set("sceneName", r.param(1)); }

constexpr std::array<V5RequestType, 1> kFrameRequestTypes{{{"CreateScene", create_scene}}};

// The steps of a request type, compared by its whole text with letter case;
// none for any other name (the request then goes out without requestData).
V5RequestSteps steps_of(const rt::Value& type) {
  if (!type.is_string()) return nullptr;
  for (const std::span<const V5RequestType> family :
       {obs_v5_scene_request_types(), obs_v5_transform_request_types(), obs_v5_input_request_types(),
        obs_v5_filter_request_types(), obs_v5_transition_request_types(), obs_v5_settings_request_types(),
        std::span<const V5RequestType>(kFrameRequestTypes)})
    for (const V5RequestType& entry : family)
      if (entry.name == type.string()) return entry.steps;
  return nullptr;
}

}  // namespace v5_requests

const rt::Value& V5Request::arg(std::size_t i) const { return i < args.size() ? args[i] : v5_requests::kV5Undefined; }

void V5Request::set_type(std::string_view request_type) { d->set("requestType", rt::Value(request_type)); }

rt::Struct& V5Request::data() {
  if (!d->has("requestData")) d->set("requestData", rt::Value::structure());
  return *d->get("requestData").struct_ref();
}

rt::Value V5Request::scene_or_current() const {
  if (!param(1).to_text().empty()) return param(1);
  // A socket with no connection name or status map has no current scene;
  // nor has the empty text, which never names socket 0.
  const rt::Handle status = arg(0).is_number() ? obs_connection_status(s, arg(0).real()) : rt::kNoHandle;
  if (status == rt::kNoHandle) return rt::Value("");
  const rt::Value scene = s.runtime.maps().find(status, "current_scene");
  return scene.is_undefined() ? rt::Value("") : scene;
}

rt::Value obs_v5_struct(std::initializer_list<std::pair<std::string_view, rt::Value>> members) {
  rt::Value value = rt::Value::structure();
  for (const auto& [name, member] : members) value.struct_ref()->set(name, member);
  return value;
}

bool obs_v5_truth(const rt::Value& value) { return engine::value_truth(value); }

std::optional<double> obs_v5_number(const rt::Value& value) {
  if (value.is_number()) return value.real();
  if (value.is_string()) return engine::leading_number(value.string());
  return std::nullopt;
}

rt::Value obs_v5_settings_struct(const ObsServices& s, const rt::Value& text) {
  double cursor = -1;  // a read of its own, never the continuation of another
  const core::Result<rt::Handle> decoded =
      core::scr_json_decode(s.runtime, cursor, text.is_string() ? text.string() : text.to_text());
  if (!decoded) {
    if (decoded.failure().reason == core::kJsonArrayInArray)
      s.alerts.scr_alert(core::src_lan_message(s.core, "CommandsAlerts", "arrayIntoArray"));
    return rt::Value();
  }
  rt::Value settings = core::map_to_struct(s.runtime, decoded.value());
  s.runtime.maps().destroy(decoded.value());
  return settings;
}

std::string OBSws5_protocol(const ObsServices& s, std::span<const rt::Value> args, rt::Value* message_out) {
  V5Request r{s, args, nullptr, nullptr};
  // op goes out as the whole number the protocol writes; OBS 29 would read
  // "6.0" too, but nothing says every version does.
  const rt::Value message = obs_v5_struct({{"op", rt::Value::int64(6)}});
  const rt::Value d = obs_v5_struct({{"requestType", r.arg(1)}, {"requestId", obs_v5_struct({{"id", r.arg(2)}})}});
  message.struct_ref()->set("d", d);
  r.message = message.struct_ref();
  r.d = d.struct_ref();
  if (const V5RequestSteps steps = v5_requests::steps_of(r.arg(1))) steps(r);
  std::string text = rt::json::encode_value(message);
  obs_log_sent_request(s, text);
  if (message_out) *message_out = message;
  return text;
}

}  // namespace integrations::obs
