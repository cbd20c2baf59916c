/*
 * Finds, makes and mends the maps that hold what is known of a protocol 4 connection. Lookups go
 * from socket to name to status map, or from record to cache slot to child map, and give kNoHandle
 * when a step is missing, so a caller tests one result. The makers reuse these lookups and create
 * only where nothing stands. Name entries are plain numbers that own nothing, so
 * repoint_name_entry has to run whenever the item they lead to leaves or changes its name.
 */
#include "integrations/obs/obs_v4_caches.h"

#include <vector>

#include "integrations/integrations.h"
#include "net/router/connect_results.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

rt::Value obs_connection_name(const ObsServices& s, double socket) {
  const rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.state.obs_connection_list)) return {};
  return maps.find(s.state.obs_connection_list, socket);
}

rt::Handle obs_connection_status(const ObsServices& s, double socket) {
  return net::obs_connection_status(s.runtime, s.global_variable, obs_connection_name(s, socket));
}

rt::Handle obs_cache(const ObsServices& s, rt::Handle record, int slot) {
  const rt::ListStore& lists = s.runtime.lists();
  if (!lists.exists(record) || !lists.is_map(record, slot)) return rt::kNoHandle;
  return lists.get(record, slot).handle();
}

rt::Handle obs_make_cache(const ObsServices& s, rt::Handle record, int slot) {
  const rt::Handle cache = obs_cache(s, record, slot);
  if (cache != rt::kNoHandle || !s.runtime.lists().exists(record)) return cache;
  const rt::Handle made = s.runtime.maps().create();
  s.runtime.lists().set(record, slot, static_cast<double>(made));
  // Without the mark the slot holds a bare number: obs_cache would find no map there, and the next
  // call would make a second one.
  s.runtime.lists().mark_map(record, slot);
  return made;
}

rt::Handle owned_map(const ObsServices& s, rt::Handle map, const rt::Value& key) {
  return s.runtime.maps().find_map_if_exists(map, key);
}

rt::Handle owned_map_made(const ObsServices& s, rt::Handle map, const rt::Value& key) {
  rt::MapStore& maps = s.runtime.maps();
  if (!rt::KeyView(key).is_key() || !maps.exists(map)) return rt::kNoHandle;
  if (!maps.has(map, key)) {
    const rt::Handle made = maps.create();
    maps.add_map(map, key, made);
    return made;
  }
  // The key is taken: a child map is handed out, while a plain value stays untouched and gives
  // kNoHandle.
  return owned_map(s, map, key);
}

void add_empty_list(const ObsServices& s, rt::Handle map, const char* key) {
  s.runtime.maps().set_list(map, key, s.runtime.lists().create());
}

rt::Handle scene_item_by_name(const ObsServices& s, rt::Handle scene, const rt::Value& name) {
  const rt::MapStore& maps = s.runtime.maps();
  // Only texts name items: numbers are the ids.
  if (!name.is_string() || !maps.exists(scene) || maps.is_map(scene, name)) return rt::kNoHandle;
  const rt::Handle item = maps.find(scene, name).handle();
  return maps.exists(item) ? item : rt::kNoHandle;
}

void repoint_name_entry(const ObsServices& s, rt::Handle scene, const rt::Value& name, rt::Handle gone) {
  rt::MapStore& maps = s.runtime.maps();
  if (!name.is_string() || !maps.exists(scene) || !maps.has(scene, name) || maps.is_map(scene, name)) return;
  const rt::Handle led_to = maps.find(scene, name).handle();
  // An entry that leads to another live item is right already, so a repeated call for the same
  // name changes nothing.
  if (led_to != gone && maps.exists(led_to)) return;
  rt::Handle first = rt::kNoHandle;
  // With items 3 and 7 both named Cam and the entry leading to 3, removing 3 moves the entry to 7.
  for (const rt::MapStore::Item item : maps.items(scene)) {
    if (item.mark != rt::Mark::Map || !item.key.is_number()) continue;
    const rt::Handle candidate = item.value.handle();
    if (candidate != gone && maps.find(candidate, "name") == name) {
      first = candidate;
      break;
    }
  }
  if (first == rt::kNoHandle)
    maps.remove(scene, name);
  else
    maps.set(scene, name, static_cast<double>(first));
}

bool send_v4_request(const ObsServices& s, double socket, rt::Handle record, std::initializer_list<rt::Value> args) {
  const std::vector<rt::Value> values(args);
  obs_send_text(s, socket, OBSws4_protocol(s, values));
  // True says only that the record still stands, not that OBS accepted the request.
  return s.runtime.lists().exists(record);
}

}  // namespace integrations::obs
