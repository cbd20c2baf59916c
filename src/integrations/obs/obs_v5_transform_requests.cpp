// Protocol 5 requests that change one scene item's transform or visibility.
// The program's own "cropping", "scale", "rotation" and "centerpoint" send
// only the members they change, so OBS keeps the item's other properties.
#include <array>
#include <cmath>
#include <optional>

#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_transform_requests {

constexpr double kFullTurn = 360;

void transform(V5Request& r, std::initializer_list<std::pair<std::string_view, rt::Value>> members) {
  r.set_type("SetSceneItemTransform");
  r.data().set("sceneName", r.scene_or_current());
  r.data().set("sceneItemTransform", obs_v5_struct(members));
  obs_v5_item_batch(r);
}

void position(V5Request& r) { transform(r, {{"positionX", r.param(3)}, {"positionY", r.param(4)}}); }

void cropping(V5Request& r) {
  transform(r,
            {{"cropLeft", r.param(3)}, {"cropTop", r.param(4)}, {"cropRight", r.param(5)}, {"cropBottom", r.param(6)}});
}

void scale(V5Request& r) { transform(r, {{"scaleX", r.param(3)}, {"scaleY", r.param(4)}}); }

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
