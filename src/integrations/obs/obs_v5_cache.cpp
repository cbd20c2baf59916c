/*
 * Walks from a connection record to the scene and source tables, and from there to single item and
 * source records, all as handles into the runtime's map and list stores. Lookups give kNoHandle
 * when nothing fits, so callers test the handle before writing. Writers build on the same tables:
 * a record is first made under its key, then filled by a separate call or by the caller.
 */
#include "integrations/obs/obs_v5_cache.h"

#include "integrations/obs/obs_v4_caches.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// `sceneItemId` as OBS sends it; a boolean counts as no id.
bool is_item_id(const rt::Value& id) { return id.is_real() || id.is_int64(); }

}  // namespace

ObsV5Cache obs_v5_cache(const ObsServices& s, rt::Handle record) {
  ObsV5Cache cache{obs_cache(s, record, net::slot::kSceneCache), obs_cache(s, record, net::slot::kSourceCache)};
  // One table without the other counts as none, so a caller never gets half a cache.
  if (!cache.present()) return {};
  return cache;
}

rt::Handle obs_v5_item_map(const ObsServices& s, rt::Handle scenes, const rt::Value& container) {
  return owned_map(s, scenes, container);
}

rt::Handle obs_v5_item(const ObsServices& s, rt::Handle scenes, const rt::Value& container, const rt::Value& id) {
  // Only numbers own items; a text key is a name's reference.
  if (!is_item_id(id)) return rt::kNoHandle;
  return owned_map(s, obs_v5_item_map(s, scenes, container), id);
}

rt::Handle obs_v5_source(const ObsServices& s, rt::Handle sources, const rt::Value& name) {
  return owned_map(s, sources, name);
}

rt::Handle obs_v5_item_made(const ObsServices& s, rt::Handle item_map, const rt::Value& id, const rt::Value& name) {
  if (!is_item_id(id) || !name.is_string()) return rt::kNoHandle;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle item = owned_map_made(s, item_map, id);
  if (item == rt::kNoHandle) return rt::kNoHandle;
  // An id met again under another name no longer answers to its old one.
  const rt::Value old_name = maps.find(item, obs_v5_keys::kName);
  // If id 5 was "Cam" and now arrives as "Cam2", "Cam" is repointed before "Cam2" is added. The
  // record's own name field is not written here.
  if (old_name.is_string() && old_name != name) repoint_name_entry(s, item_map, old_name, item);
  // Stored as a plain number, not with add_map, so the number key stays the sole owner.
  maps.add(item_map, name, static_cast<double>(item));
  return item;
}

void obs_v5_reset_item(const ObsServices& s, rt::Handle item, const rt::Value& id, const rt::Value& name) {
  rt::MapStore& maps = s.runtime.maps();
  maps.set(item, obs_v5_keys::kId, id);
  maps.set(item, obs_v5_keys::kName, name);
  for (std::string_view key : obs_v5_keys::kItemState) maps.set(item, key, 0);
}

rt::Handle obs_v5_new_source(const ObsServices& s, rt::Handle sources, const rt::Value& name) {
  rt::MapStore& maps = s.runtime.maps();
  if (!name.is_string() || !maps.exists(sources) || maps.has(sources, name)) return rt::kNoHandle;
  const rt::Handle source = maps.create();
  maps.add_map(sources, name, source);
  add_empty_list(s, source, "filters");
  return source;
}

void obs_v5_add_filter(const ObsServices& s, rt::Handle filters, const rt::Value& name, const rt::Value& visible,
                       rt::Handle settings) {
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  const rt::Handle filter = maps.create();
  maps.set(filter, obs_v5_keys::kName, name);
  maps.set(filter, obs_v5_keys::kVisible, visible);
  maps.set_map(filter, obs_v5_keys::kSettings, settings);
  lists.add(filters, static_cast<double>(filter));
  // A handle just added is a bare number to the list. Marking the last position (index 2 of 3)
  // makes the list own the record.
  lists.mark_map(filters, static_cast<std::ptrdiff_t>(lists.size(filters)) - 1);
}

}  // namespace integrations::obs
