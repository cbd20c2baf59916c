/*
 * Applies single OBS events to the cached scenes and sources, so that they stay current without a
 * new scene list. A handler reads names and ids from the decoded event, finds the cached map
 * through event_scene or event_source, and writes the new values into it; a missing map ends the
 * work quietly. The event stays the caller's to destroy, apart from a filterSettings map moved
 * into the cache. Handlers that add or remove scene items also keep the name entries in step with
 * the ids, through repoint_name_entry.
 */
#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v4_events.h"

#include "integrations/obs/obs_v4_caches.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// The scene of the event's "scene-name" in the scene cache, or kNoHandle.
rt::Handle event_scene(const ObsServices& s, rt::Handle record, rt::Handle event) {
  const rt::Handle scenes = obs_cache(s, record, net::slot::kSceneCache);
  if (scenes == rt::kNoHandle) return rt::kNoHandle;
  return owned_map(s, scenes, obs_plain_value(s, event, "scene-name"));
}

// The source record under the event's "sourceName", or kNoHandle; made as
// a special source (no filters list) when `make_special` and missing.
rt::Handle event_source(const ObsServices& s, double socket, rt::Handle record, rt::Handle event, bool make_special) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle sources = obs_cache(s, record, net::slot::kSourceCache);
  const rt::Value name = obs_plain_value(s, event, "sourceName");
  // Ends here when the name cannot be a key, before a record could be made under it.
  if (sources == rt::kNoHandle || !rt::KeyView(name).is_key()) return rt::kNoHandle;
  // A name already in the cache is never made anew, whatever the flag says, so its volume and
  // filters survive.
  if (maps.has(sources, name) || !make_special) return owned_map(s, sources, name);
  if (!obs_table_takes(s, socket, sources, name, kObsMaxSources)) return rt::kNoHandle;
  const rt::Handle source = owned_map_made(s, sources, name);
  maps.set(source, "name", name);
  // Defaults for what the event does not carry: after a mute event on a new source, muted holds
  // the event's value and volume stays 1.
  maps.set(source, "volume", 1);
  maps.set(source, "muted", 0);
  maps.set(source, "scene", false);
  maps.set(source, "specialsource", true);
  return source;
}

// Copies the value under `from` of `source` into `key` of the item when the
// event has it, so a partial transform leaves the other fields alone.
void copy_present(const ObsServices& s, rt::Handle item, const char* key, rt::Handle source, const char* from) {
  if (source == rt::kNoHandle) return;
  const rt::Value value = obs_plain_value(s, source, from);
  // Only an undefined value is passed over; 0 and false are real values and are copied.
  if (!value.is_undefined()) s.runtime.maps().set(item, key, value);
}

}  // namespace

void obs_v4_source_created(const ObsServices& s, double socket, rt::Handle record, rt::Handle event) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle sources = obs_cache(s, record, net::slot::kSourceCache);
  const rt::Value name = obs_plain_value(s, event, "sourceName");
  // Asked before the entry is made, so a refused name leaves the cache as it was.
  if (!obs_table_takes(s, socket, sources, name, kObsMaxSources)) return;
  const rt::Handle source = sources == rt::kNoHandle ? rt::kNoHandle : owned_map_made(s, sources, name);
  if (source == rt::kNoHandle) return;
  // A source first seen through a mute or volume event gets its list now.
  if (!maps.is_list(source, "filters")) add_empty_list(s, source, "filters");
  maps.set(source, "name", name);
  // Volume and mute go back to these defaults even for a source already cached, while an existing
  // filters list keeps its entries.
  maps.set(source, "volume", 1);
  maps.set(source, "muted", false);
  const rt::Value type = obs_plain_value(s, event, "sourceType");
  maps.set(source, "scene", type.is_string() && type.string() == "scene");
  maps.set(source, "specialsource", false);
}

void obs_v4_scene_item_added(const ObsServices& s, double socket, rt::Handle record, rt::Handle event) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle scene = event_scene(s, record, event);
  const rt::Value id = obs_plain_value(s, event, "item-id");
  const rt::Value name = obs_plain_value(s, event, "item-name");
  // Numeric keys are items and text keys are name entries, so an id that is not a number must not
  // get in.
  if (scene == rt::kNoHandle || !id.is_number()) return;
  // The limit is asked only for a new id, as a known one adds no item to the scene.
  if (!maps.has(scene, id) &&
      !obs_scene_takes(s, socket, obs_cache(s, record, net::slot::kSceneCache), scene, name))
    return;
  // An id the scene already holds keeps its record, so name entries that
  // lead to it stay live; only its name entry follows a new name.
  const rt::Handle item = owned_map_made(s, scene, id);
  if (item == rt::kNoHandle) return;
  // Read before the new name overwrites it, since the entry under the old name has to be mended. A
  // new item has no name yet, and repoint_name_entry returns at once for a value that is not text.
  const rt::Value old_name = maps.find(item, "name");
  maps.set(item, "name", name);
  if (old_name != name) repoint_name_entry(s, scene, old_name, item);
  // The first item to bear a name keeps the entry: when ids 3 and 7 arrive in that order, both
  // named Cam, Cam leads to 3.
  if (name.is_string() && !maps.has(scene, name)) maps.set(scene, name, static_cast<double>(item));
  maps.set(item, "id", id);
  // Placeholders until the answer to the request below, or a transform event, brings the real
  // numbers. An id already cached is reset as well.
  for (const char* zero : {"x", "y", "cx", "cy"}) maps.set(item, zero, 0);
  maps.set(item, "visible", 1);
  for (const char* zero : {"source_cx", "source_cy", "rotation", "left", "top", "right", "bottom"}) maps.set(item, zero, 0);

  const rt::Value scene_name = obs_plain_value(s, event, "scene-name");
  // Has to stay the last step: a failed send closes the connection, and the caches must not be
  // touched after that. The scene name goes along behind the t, as in tMain for Main, and the
  // reply handler finds the scene by it.
  send_v4_request(s, socket, record, {"GetSceneItemProperties", "t" + scene_name.to_text(), scene_name, rt::Value(), id});
}

void obs_v4_scene_item_transform(const ObsServices& s, double /*socket*/, rt::Handle record, rt::Handle event) {
  const rt::Value id = obs_plain_value(s, event, "item-id");
  // A missing scene, item or numeric id ends up as kNoHandle, so the one test below covers them.
  const rt::Handle item = id.is_number() ? owned_map(s, event_scene(s, record, event), id) : rt::kNoHandle;
  const rt::Handle transform = owned_map(s, event, "transform");
  if (item == rt::kNoHandle || transform == rt::kNoHandle) return;
  // Crop and position may each be absent; copy_present then returns at once and the cached values
  // stay.
  const rt::Handle crop = owned_map(s, transform, "crop");
  const rt::Handle position = owned_map(s, transform, "position");
  copy_present(s, item, "rotation", transform, "rotation");
  for (const char* side : {"left", "top", "right", "bottom"}) copy_present(s, item, side, crop, side);
  copy_present(s, item, "x", position, "x");
  copy_present(s, item, "y", position, "y");
  // Size on the canvas and size of the source are kept apart: a source 1920 wide, shown at half
  // size, has cx 960 and source_cx 1920.
  copy_present(s, item, "cx", transform, "width");
  copy_present(s, item, "cy", transform, "height");
  copy_present(s, item, "visible", transform, "visible");
  copy_present(s, item, "source_cx", transform, "sourceWidth");
  copy_present(s, item, "source_cy", transform, "sourceHeight");
}

void obs_v4_scene_item_visibility(const ObsServices& s, double /*socket*/, rt::Handle record, rt::Handle event) {
  rt::MapStore& maps = s.runtime.maps();
  // Found through the scene's name entry, so the value is set on the one item that entry leads to.
  const rt::Handle item = scene_item_by_name(s, event_scene(s, record, event), obs_plain_value(s, event, "item-name"));
  if (item != rt::kNoHandle) maps.set(item, "visible", obs_plain_value(s, event, "item-visible"));
}

void obs_v4_source_mute(const ObsServices& s, double socket, rt::Handle record, rt::Handle event) {
  // A source not cached yet is made here, so that its mute state is not lost.
  const rt::Handle source = event_source(s, socket, record, event, true);
  if (source != rt::kNoHandle) s.runtime.maps().set(source, "muted", obs_plain_value(s, event, "muted"));
}

void obs_v4_source_volume(const ObsServices& s, double socket, rt::Handle record, rt::Handle event) {
  const rt::Handle source = event_source(s, socket, record, event, true);
  if (source != rt::kNoHandle) s.runtime.maps().set(source, "volume", obs_plain_value(s, event, "volume"));
}

void obs_v4_source_filter_added(const ObsServices& s, double socket, rt::Handle record, rt::Handle event) {
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  // Unlike mute and volume, a filter does not make its source: for an unknown one the event is
  // dropped.
  const rt::Handle source = event_source(s, socket, record, event, false);
  if (source == rt::kNoHandle) return;
  // A special source has no list yet: the filter is kept all the same.
  if (!maps.is_list(source, "filters")) add_empty_list(s, source, "filters");
  const rt::Handle filters = maps.find(source, "filters").handle();
  // Both limits are tested before the filter's map is made, so a refused filter leaves no map to
  // clean up.
  if (lists.size(filters) >= kObsMaxFiltersPerSource || obs_name_too_long(obs_plain_value(s, event, "filterName")))
    return obs_tell_cut(s, socket);
  const rt::Handle filter = maps.create();
  maps.set(filter, "name", obs_plain_value(s, event, "filterName"));
  maps.set(filter, "visible", true);
  // The event's own settings map moves into the cache, out of the event
  // that is destroyed after it.
  const rt::Handle settings = maps.is_map(event, "filterSettings") ? maps.take(event, "filterSettings") : maps.create();
  // From here the settings belong to the filter, whether they came from the event or were made
  // empty.
  maps.set_map(filter, "settings", settings);
  lists.add(filters, static_cast<double>(filter));
  // The size is read after the add: with two filters before, it is now 3 and slot 2 gets the mark.
  // Unmarked, the slot would be a plain number and not a map the list owns.
  lists.mark_map(filters, static_cast<std::ptrdiff_t>(lists.size(filters)) - 1);
}

void obs_v4_scene_item_removed(const ObsServices& s, double /*socket*/, rt::Handle record, rt::Handle event) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle scene = event_scene(s, record, event);
  const rt::Value id = obs_plain_value(s, event, "item-id");
  if (scene == rt::kNoHandle) return;
  rt::Handle gone = rt::kNoHandle;
  rt::Value own_name;
  if (id.is_number() && maps.is_map(scene, id)) {
    gone = maps.find(scene, id).handle();
    // Read before the removal, which takes the item's map with it; afterwards the handle in gone
    // serves only for comparison.
    own_name = maps.find(gone, "name");
    maps.remove(scene, id);
  }
  // The event's name and the cached one can differ, so the entries under both are mended. When
  // they are equal, the second call finds nothing left to do.
  repoint_name_entry(s, scene, obs_plain_value(s, event, "item-name"), gone);
  repoint_name_entry(s, scene, own_name, gone);
}

}  // namespace integrations::obs
