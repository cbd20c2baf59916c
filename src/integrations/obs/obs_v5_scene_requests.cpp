// Protocol 5 requests about a scene or one item of it: blend mode, removal
// and duplication of an item (batches), item lists, the program scene, and
// the item queries whose request id carries the item, so that the answer
// can be filed without state kept in between.
#include <array>

#include "engine/executor/conditions.h"
#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_scene_requests {

// By the option number of the blend mode; any other value is normal.
constexpr std::array<std::string_view, 7> kBlendModes{
    "OBS_BLEND_NORMAL",   "OBS_BLEND_ADDITIVE", "OBS_BLEND_SUBTRACT", "OBS_BLEND_SCREEN",
    "OBS_BLEND_MULTIPLY", "OBS_BLEND_LIGHTEN",  "OBS_BLEND_DARKEN",
};

std::string_view blend_mode(const rt::Value& option) {
  for (std::size_t mode = 1; mode < kBlendModes.size(); ++mode)
    if (engine::compare_values(option, engine::Comparison::Equal, static_cast<double>(mode))) return kBlendModes[mode];
  return kBlendModes[0];
}

void set_blend_mode(V5Request& r) {
  r.data().set("sceneName", r.scene_or_current());
  r.data().set("sceneItemBlendMode", rt::Value(blend_mode(r.param(3))));
  obs_v5_item_batch(r);
}

void remove_item(V5Request& r) {
  r.data().set("sceneName", r.scene_or_current());
  r.data().set("sourceName", r.param(2));
  obs_v5_item_batch(r);
}

void duplicate_item(V5Request& r) {
  r.data().set("sceneName", r.scene_or_current());
  r.data().set("destinationSceneName", r.param(3));
  obs_v5_item_batch(r);
}

void scene_only(V5Request& r) { r.data().set("sceneName", r.param(1)); }

void item_query(V5Request& r) {
  r.data().set("sceneName", r.param(1));
  r.data().set("sceneItemId", r.param(2));
  r.d->set("requestId",
           obs_v5_struct({{"id", r.arg(2)}, {"scene", r.param(1)}, {"sourceid", r.param(2)}, {"source", r.param(3)}}));
}

void filter_query(V5Request& r) {
  r.data().set("sourceName", r.param(1));
  r.data().set("filterName", r.param(2));
}

constexpr std::array<V5RequestType, 9> kSceneRequestTypes{{
    {"SetSceneItemBlendMode", set_blend_mode},
    {"RemoveSceneItem", remove_item},
    {"DuplicateSceneItem", duplicate_item},
    {"GetSceneItemList", scene_only},
    {"GetGroupSceneItemList", scene_only},
    {"SetCurrentProgramScene", scene_only},
    {"GetSceneItemTransform", item_query},
    {"GetSceneItemEnabled", item_query},
    {"GetSourceFilter", filter_query},
}};

}  // namespace v5_scene_requests

std::span<const V5RequestType> obs_v5_scene_request_types() { return v5_scene_requests::kSceneRequestTypes; }

}  // namespace integrations::obs
