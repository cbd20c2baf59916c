// Protocol 5 requests that change one scene item's transform or visibility.
// The program's own "cropping", "scale", "rotation" and "centerpoint" send
// only the members they change, so OBS keeps the item's other properties.
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_transform_requests {

constexpr double kFullTurn = 360;
constexpr double kUnsetLimit = 100000;

using Members = std::initializer_list<std::pair<std::string_view, rt::Value>>;

void send_transform(V5Request& r, rt::Value item_transform) {
  r.set_type("SetSceneItemTransform");
  r.data().set("sceneName", r.scene_or_current());
  r.data().set("sceneItemTransform", std::move(item_transform));
  obs_v5_item_batch(r);
}

void transform(V5Request& r, Members members) { send_transform(r, obs_v5_struct(members)); }

// A position, scale or crop value of 100000 or more marks one the motions
// leave unchanged (an empty start); a text counts by its whole number.
bool marks_unchanged(const rt::Value& value) {
  const std::optional<double> number = obs_v5_number(value);
  if (!number) return false;
  return (value.is_string() ? std::trunc(*number) : *number) >= kUnsetLimit - 0.00001;
}

void transform_leaving_marked(V5Request& r, Members members) {
  rt::Value item_transform = rt::Value::structure();
  for (const auto& [name, value] : members)
    if (!marks_unchanged(value)) item_transform.struct_ref()->set(name, value);
  send_transform(r, std::move(item_transform));
}

void position(V5Request& r) { transform_leaving_marked(r, {{"positionX", r.param(3)}, {"positionY", r.param(4)}}); }

void cropping(V5Request& r) {
  transform_leaving_marked(
      r, {{"cropLeft", r.param(3)}, {"cropTop", r.param(4)}, {"cropRight", r.param(5)}, {"cropBottom", r.param(6)}});
}

void scale(V5Request& r) { transform_leaving_marked(r, {{"scaleX", r.param(3)}, {"scaleY", r.param(4)}}); }

// An angle that is no number leaves the rotation out; the item keeps its own.
void rotation(V5Request& r) {
  const std::optional<double> angle = obs_v5_number(r.param(3));
  if (angle) return transform(r, {{"rotation", std::fmod(*angle, kFullTurn)}});
  transform(r, {});
}

void center_point(V5Request& r) { transform(r, {{"alignment", r.param(3)}}); }

void visibility(V5Request& r) {
  r.data().set("sceneName", r.scene_or_current());
  r.data().set("sceneItemEnabled", obs_v5_truth(r.param(3)));
  obs_v5_item_batch(r);
}

constexpr std::array<V5RequestType, 6> kTransformRequestTypes{{
    {"SetSceneItemTransform", position},
    {"cropping", cropping},
    {"scale", scale},
    {"rotation", rotation},
    {"SetSceneItemEnabled", visibility},
    {"centerpoint", center_point},
}};

}  // namespace v5_transform_requests

std::span<const V5RequestType> obs_v5_transform_request_types() {
  return v5_transform_requests::kTransformRequestTypes;
}

}  // namespace integrations::obs
