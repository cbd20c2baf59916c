// Protocol 5 scene-item events: items appear, leave, change their enabled
// state and their transform in the scene cache.
#include <array>
#include <string_view>
#include <vector>

#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "integrations/obs/obs_v5_cache.h"
#include "integrations/obs/obs_v5_events.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// The item map of the event's "sceneName", or kNoHandle.
rt::Handle v5_event_scene(const ObsV5Event& e) { return obs_v5_item_map(e.s, e.scenes, obs_v5_data(e, "sceneName")); }

// The cached item of the event's scene and "sceneItemId", or kNoHandle.
rt::Handle v5_event_item(const ObsV5Event& e) {
  return obs_v5_item(e.s, e.scenes, obs_v5_data(e, "sceneName"), obs_v5_data(e, "sceneItemId"));
}

// `key` is the name the cache stores a value under, `from` the name the same value has in OBS's
// transform object.
struct TransformField {
  std::string_view key;
  std::string_view from;
};

// The declared count must match the rows: a larger one would leave rows with empty names, which
// the copy loop would read and write too.
constexpr std::array<TransformField, 11> kTransformFields = {{
    {obs_v5_keys::kX, "positionX"},
    {obs_v5_keys::kY, "positionY"},
    {obs_v5_keys::kWidth, "width"},
    {obs_v5_keys::kHeight, "height"},
    {obs_v5_keys::kSourceWidth, "sourceWidth"},
    {obs_v5_keys::kSourceHeight, "sourceHeight"},
    {obs_v5_keys::kRotation, "rotation"},
    {obs_v5_keys::kCropLeft, "cropLeft"},
    {obs_v5_keys::kCropTop, "cropTop"},
    {obs_v5_keys::kCropRight, "cropRight"},
    {obs_v5_keys::kCropBottom, "cropBottom"},
}};

}  // namespace

// Writes every field of the table whatever the transform holds. When `transform` names no existing
// map, the fields become undefined, so the item doesn't keep a position or size that may no longer
// hold.
void obs_v5_copy_transform(const ObsServices& s, rt::Handle item, rt::Handle transform) {
  rt::MapStore& maps = s.runtime.maps();
  const bool given = maps.exists(transform);
  for (const TransformField& field : kTransformFields)
    maps.set(item, field.key, given ? obs_plain_value(s, transform, field.from) : rt::Value());
}

void obs_v5_item_enabled(const ObsV5Event& e) {
  const rt::Handle item = v5_event_item(e);
  if (item != rt::kNoHandle) e.s.runtime.maps().set(item, obs_v5_keys::kVisible, obs_v5_data(e, "sceneItemEnabled"));
}

void obs_v5_item_transform(const ObsV5Event& e) {
  const rt::Handle item = v5_event_item(e);
  if (item != rt::kNoHandle) obs_v5_copy_transform(e.s, item, owned_map(e.s, e.data, "sceneItemTransform"));
}

// The transform request at the end goes out for an item the scene already holds as well, so a
// repeated event refreshes its geometry without building it anew.
void obs_v5_item_created(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  const rt::Handle scene = v5_event_scene(e);
  const rt::Value id = obs_v5_data(e, "sceneItemId");
  const rt::Value scene_name = obs_v5_data(e, "sceneName");
  const rt::Value source = obs_v5_data(e, "sourceName");
  if (scene == rt::kNoHandle || !id.is_number()) return;
  // The limit counts against new ids alone. With id 7 already cached, a full scene still gets past
  // this line to the request below.
  if (!maps.has(scene, id) && !obs_scene_takes(e.s, e.socket, e.scenes, scene, source)) return;
  // An id the scene already holds keeps its item, and the name entries
  // that lead to it stay live.
  if (!maps.has(scene, id)) {
    const rt::Handle item = obs_v5_item_made(e.s, scene, id, source);
    if (item != rt::kNoHandle) {
      // The visible mark follows the reset, so the reset can't overwrite it.
      obs_v5_reset_item(e.s, item, id, source);
      maps.set(item, obs_v5_keys::kVisible, 1);
    }
  }
  // Positions matter: entries 3 to 5 are request values 1 to 3, which the request type copies into
  // the request id as scene, item id and source, so the answer names its own item. The socket in
  // entry 0 may stay undefined because this request type never reads it.
  const std::vector<rt::Value> request = {rt::Value(), "GetSceneItemTransform", "t", scene_name, id, source,
                                          rt::Value(), rt::Value(),            rt::Value()};
  obs_send_text(e.s, e.socket, OBSws5_protocol(e.s, request));
}

void obs_v5_item_removed(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  const rt::Handle scene = v5_event_scene(e);
  const rt::Handle gone = v5_event_item(e);
  if (gone == rt::kNoHandle) return;
  // Read before the removal, while the item is still in the scene's map.
  const rt::Value own_name = maps.find(gone, obs_v5_keys::kName);
  maps.remove(scene, obs_v5_data(e, "sceneItemId"));
  // The event's source name and the cached one can differ, so the entries of both are repointed.
  repoint_name_entry(e.s, scene, obs_v5_data(e, "sourceName"), gone);
  repoint_name_entry(e.s, scene, own_name, gone);
}

}  // namespace integrations::obs
