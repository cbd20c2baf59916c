#include "integrations/obs/obs_v4_scene_list.h"

#include <string>

#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v4_caches.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// One scene-list reply being walked into the caches. Every send may end
// the connection, and its caches with it: `open` says whether the walk
// may go on.
struct SceneListWalk {
  const ObsServices& s;
  double socket;
  rt::Handle record;
  rt::Handle sources = rt::kNoHandle;
  rt::Handle scenes = rt::kNoHandle;
  bool open = true;
  // Entries of every item map, kept under kObsMaxItemEntries.
  std::size_t item_entries = 0;

  rt::MapStore& maps() const { return s.runtime.maps(); }

  void ask_filters(const rt::Value& source) {
    if (open) open = send_v4_request(s, socket, record, {"GetSourceFilters", "f" + source.string(), source});
  }
  void ask_properties(const rt::Value& cache_scene, const rt::Value& scene, const rt::Value& item_name,
                      const rt::Value& item_id) {
    if (open)
      open = send_v4_request(s, socket, record,
                             {"GetSceneItemProperties", "t" + cache_scene.string(), scene, item_name, item_id});
  }

  // The entries of a list under `key` of the map that are maps themselves.
  template <class F>
  void each_entry(rt::Handle map, const char* key, F&& fn) {
    if (!maps().is_list(map, key)) return;
    const rt::Handle list = maps().find(map, key).handle();
    const std::size_t count = s.runtime.lists().size(list);
    for (std::size_t i = 0; i < count && open; ++i) {
      // Read afresh each time: a send may have ended the connection.
      if (!s.runtime.lists().exists(list) || !s.runtime.lists().is_map(list, static_cast<std::ptrdiff_t>(i))) continue;
      fn(s.runtime.lists().get(list, static_cast<std::ptrdiff_t>(i)).handle());
    }
  }

  // The item of an item or child entry in a scene's items (ids and name
  // entries), its fields written afresh; kNoHandle for an entry without a
  // numeric id and a text name.
  rt::Handle store_item(rt::Handle items, rt::Handle entry) {
    const rt::Value id = obs_plain_value(s, entry, "id");
    const rt::Value name = obs_plain_value(s, entry, "name");
    if (!id.is_number() || !name.is_string()) return rt::kNoHandle;
    const bool new_item = !maps().has(items, id);
    if (obs_name_too_long(name) ||
        (new_item && (maps().size(items) >= 2 * kObsMaxItemsPerScene || item_entries + 2 > kObsMaxItemEntries)) ||
        (!maps().has(sources, name) && maps().size(sources) >= kObsMaxSources)) {
      obs_tell_cut(s, socket);
      return rt::kNoHandle;
    }
    const std::size_t entries_before = maps().size(items);
    const rt::Handle item = owned_map_made(s, items, id);
    if (item == rt::kNoHandle) return rt::kNoHandle;
    // An id now under another name no longer answers to its old one.
    const rt::Value old_name = maps().find(item, "name");
    maps().set(item, "name", name);
    if (old_name != name) repoint_name_entry(s, items, old_name, item);
    if (!maps().has(items, name)) maps().set(items, name, static_cast<double>(item));
    maps().set(item, "id", id);
    for (const char* key : {"x", "y", "cx", "cy"}) maps().set(item, key, obs_plain_value(s, entry, key));
    maps().set(item, "visible", obs_plain_value(s, entry, "render"));
    for (const char* key : {"source_cx", "source_cy"}) maps().set(item, key, obs_plain_value(s, entry, key));
    for (const char* key : {"rotation", "left", "top", "right", "bottom"}) maps().set(item, key, 0);
    item_entries += maps().size(items) - entries_before;
    return item;
  }

  // A source record for an item's source seen for the first time (a nested
  // scene has its own, from its scene entry), and its filters asked for.
  void add_item_source(rt::Handle entry) {
    const rt::Value name = obs_plain_value(s, entry, "name");
    const rt::Value type = obs_plain_value(s, entry, "type");
    if (maps().has(sources, name) || (type.is_string() && type.string() == "scene")) return;
    const rt::Handle source = owned_map_made(s, sources, name);
    add_empty_list(s, source, "filters");
    maps().set(source, "name", name);
    maps().set(source, "volume", obs_plain_value(s, entry, "volume"));
    maps().set(source, "muted", obs_plain_value(s, entry, "muted"));
    maps().set(source, "scene", false);
    maps().set(source, "specialsource", false);
    ask_filters(name);
  }

  // A group met for the first time on the connection: its children, as a
  // scene of their own under the group's name.
  void add_group(const rt::Value& scene_name, rt::Handle entry) {
    const rt::Value group_name = obs_plain_value(s, entry, "name");
    const rt::Value type = obs_plain_value(s, entry, "type");
    if (!type.is_string() || type.string() != "group" || maps().has(scenes, group_name)) return;
    if (obs_name_too_long(group_name) || maps().size(scenes) >= kObsMaxScenes) return obs_tell_cut(s, socket);
    const rt::Handle group = owned_map_made(s, scenes, group_name);
    each_entry(entry, "groupChildren", [&](rt::Handle child) {
      if (!maps().exists(group) || store_item(group, child) == rt::kNoHandle) return;
      // The child is named in its parent scene; OBS finds it there by name.
      ask_properties(group_name, scene_name, obs_plain_value(s, child, "name"), rt::Value());
      if (open) add_item_source(child);
    });
  }

  void add_scene(rt::Handle entry) {
    const rt::Value name = obs_plain_value(s, entry, "name");
    if (!name.is_string()) return;
    if (obs_name_too_long(name) || (!maps().has(scenes, name) && maps().size(scenes) >= kObsMaxScenes))
      return obs_tell_cut(s, socket);
    const rt::Handle items = owned_map_made(s, scenes, name);
    const rt::Handle source = owned_map_made(s, sources, name);
    if (items == rt::kNoHandle || source == rt::kNoHandle) return;
    if (!maps().is_list(source, "filters")) add_empty_list(s, source, "filters");
    maps().set(source, "scene", true);
    maps().set(source, "name", name);
    maps().set(source, "volume", 1);
    maps().set(source, "muted", false);
    maps().set(source, "specialsource", false);
    ask_filters(name);
    each_entry(entry, "sources", [&](rt::Handle item_entry) {
      if (!maps().exists(items) || store_item(items, item_entry) == rt::kNoHandle) return;
      ask_properties(name, name, obs_plain_value(s, item_entry, "name"), obs_plain_value(s, item_entry, "id"));
      if (open) add_item_source(item_entry);
      if (open) add_group(name, item_entry);
    });
  }
};

}  // namespace

void obs_v4_scene_list_reply(const ObsServices& s, double socket, rt::Handle record, rt::Handle message) {
  rt::MapStore& maps = s.runtime.maps();
  // A reply for a connection that is gone has no caches to fill.
  if (!s.runtime.lists().exists(record) || !maps.exists(message)) return;
  const rt::Handle status = obs_connection_status(s, socket);
  if (status != rt::kNoHandle) {
    const rt::Value current = obs_plain_value(s, message, "current-scene");
    maps.set(status, "current_scene", current.is_undefined() ? rt::Value("") : current);
    maps.set(status, "previous_scene", "");
  }
  SceneListWalk walk{s, socket, record};
  walk.sources = obs_make_cache(s, record, net::slot::kSourceCache);
  walk.scenes = obs_make_cache(s, record, net::slot::kSceneCache);
  walk.item_entries = obs_item_entries(s, walk.scenes);
  walk.each_entry(message, "scenes", [&](rt::Handle entry) { walk.add_scene(entry); });
}

}  // namespace integrations::obs
