/*
 * Turns the caches of one connection's record into menu entries. The connection name leads to a
 * socket, the socket to its record, and the record to a source cache and a scene cache; a break on
 * the way to the source cache ends in the lone "Empty" entry. A scene's map holds two sorts of
 * keys side by side, source names as text and item ids as numbers, so the helpers pick entries by
 * key type. Names are collected first and sorted afterwards.
 */
#include "integrations/obs/obs_resource_menu.h"

#include <string>
#include <utility>
#include <vector>

#include "core/utils/natural_sort.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

constexpr const char* kEmpty = "Empty";
constexpr const char* kSourceIds = "Source IDs";

ObsResourceMenu nothing_known() { return {ObsMenuEntry{kEmpty, kObsResourceNothing, false, {}}}; }

// The map a cache slot of the record holds, or kNoHandle while it still
// holds -1 (or anything else).
rt::Handle cache_of(rt::Runtime& runtime, rt::Handle record, int slot) {
  // The slot must be marked as a map before its value is read as a handle, since a handle is a
  // number too and -1 would otherwise be taken for one.
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(record) || !lists.is_map(record, slot)) return rt::kNoHandle;
  return lists.get(record, slot).handle();
}

// An absent parent map, or a value not marked as a map, gives kNoHandle, so callers may pass a
// scene cache that is not known yet.
rt::Handle child_map(const rt::MapStore& maps, rt::Handle map, const rt::Value& key) {
  if (!maps.exists(map) || !maps.is_map(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

bool is_number_key(const rt::Value& key) { return !key.is_string() && key.is_number(); }

// The names, each with the code, in natural order.
std::vector<ObsMenuEntry> sorted_entries(std::vector<std::string> names, double code) {
  std::vector<ObsMenuEntry> entries;
  entries.reserve(names.size());
  for (const std::size_t at : core::natural_order(names, core::NaturalRule::Letters))
    entries.push_back(ObsMenuEntry{std::move(names[at]), code, false, {}});
  return entries;
}

// Number keys are skipped. An absent map gives no names, which is how scene_list and every_scene
// arrive at "Empty" while the scene cache is missing.
std::vector<std::string> text_keys(const rt::MapStore& maps, rt::Handle map) {
  std::vector<std::string> names;
  if (!maps.exists(map)) return names;
  names.reserve(maps.size(map));
  for (const rt::MapStore::Item item : maps.items(map))
    if (item.key.is_string()) names.push_back(item.key.string());
  return names;
}

// "07 (Camera)": the item id, two digits at least, and its source's name.
std::string item_text(const rt::MapStore& maps, const rt::MapStore::Item& item) {
  const double id = item.key.real();
  // Ids below ten get a leading zero, so 7 starts as "07" while 12 stays "12". An item whose value
  // is not marked as a map still gets a line, with nothing between the brackets.
  std::string text = id < 10 ? "0" : "";
  text += rt::number_to_text(id);
  const rt::Handle record = item.mark == rt::Mark::Map ? item.value.handle() : rt::kNoHandle;
  text += " (";
  if (maps.exists(record)) text += maps.find(record, "name").to_text();
  return text + ")";
}

ObsResourceMenu scene_list(const rt::MapStore& maps, rt::Handle scenes) {
  std::vector<std::string> names = text_keys(maps, scenes);
  if (names.empty()) return nothing_known();
  return sorted_entries(std::move(names), kObsResourceName);
}

// The sources of one scene, its items first under "Source IDs".
ObsResourceMenu one_scene(const rt::MapStore& maps, rt::Handle items) {
  std::vector<std::string> names = text_keys(maps, items);
  // Only source names decide this: a scene map holding nothing but number keys also reads as
  // empty.
  if (names.empty()) return nothing_known();
  std::vector<std::string> ids;
  for (const rt::MapStore::Item item : maps.items(items))
    if (is_number_key(item.key)) ids.push_back(item_text(maps, item));
  ObsResourceMenu menu;
  menu.reserve(names.size() + 1);
  // The heading goes in even when no number keys were found; its layer is then empty.
  menu.push_back(ObsMenuEntry{kSourceIds, kObsResourceNothing, true, sorted_entries(std::move(ids), kObsResourceItem)});
  for (ObsMenuEntry& entry : sorted_entries(std::move(names), kObsResourceName)) menu.push_back(std::move(entry));
  return menu;
}

// Every scene as a heading over itself and its sources, then the special
// inputs in the source cache's own order.
ObsResourceMenu every_scene(const rt::MapStore& maps, rt::Handle scenes, rt::Handle sources) {
  std::vector<std::string> scene_names = text_keys(maps, scenes);
  if (scene_names.empty()) return nothing_known();
  ObsResourceMenu menu;
  for (ObsMenuEntry& scene : sorted_entries(std::move(scene_names), kObsResourceName)) {
    // A heading only opens its layer, so the scene's own name is repeated as the first entry there
    // to make the scene itself choosable.
    std::vector<ObsMenuEntry> layer{ObsMenuEntry{scene.text, kObsResourceName, false, {}}};
    for (ObsMenuEntry& source : sorted_entries(text_keys(maps, child_map(maps, scenes, rt::Value(scene.text))), kObsResourceName))
      layer.push_back(std::move(source));
    // The name is moved out only here, because the layer's first entry and the source lookup above
    // still read it.
    menu.push_back(ObsMenuEntry{std::move(scene.text), kObsResourceNothing, true, std::move(layer)});
  }
  for (const rt::MapStore::Item item : maps.items(sources)) {
    // The value is used as a map handle just below, so entries not marked as maps have to be
    // passed over first.
    if (!item.key.is_string() || item.mark != rt::Mark::Map) continue;
    if (maps.find(item.value.handle(), "specialsource").truthy())
      menu.push_back(ObsMenuEntry{item.key.string(), kObsResourceName, false, {}});
  }
  return menu;
}

ObsResourceMenu filter_list(rt::Runtime& runtime, rt::Handle sources, const rt::Value& parent) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  const rt::Handle source = parent.is_string() ? child_map(maps, sources, parent) : rt::kNoHandle;
  // A parent that is not text, an unknown source and a source without a "filters" list all end the
  // same way, before the list handle is read.
  if (source == rt::kNoHandle || !maps.is_list(source, "filters")) return nothing_known();
  const rt::Handle filters = maps.find(source, "filters").handle();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < lists.size(filters); ++i)
    if (lists.is_map(filters, static_cast<std::ptrdiff_t>(i)))
      names.push_back(maps.find(lists.get(filters, static_cast<std::ptrdiff_t>(i)).handle(), "name").to_text());
  if (names.empty()) return nothing_known();
  return sorted_entries(std::move(names), kObsResourceName);
}

}  // namespace

std::optional<ObsResourceMenu> scr_obs_resource_menu(rt::Runtime& runtime, const net::Connections& connections,
                                                     rt::Handle obs_connection_list, const rt::Value& name, double kind,
                                                     const rt::Value& parent) {
  // Compared before the cast further down, so 1.5 or NaN gives no menu and the switch meets only
  // the three values it handles.
  if (kind != 0 && kind != 1 && kind != 2) return std::nullopt;
  const rt::MapStore& maps = runtime.maps();
  if (!maps.exists(obs_connection_list) || !name.is_string() || !maps.has(obs_connection_list, name)) return nothing_known();
  const rt::Value socket = maps.find(obs_connection_list, name);
  // A listed name whose record has gone reads as a connection not open.
  const rt::Handle record = socket.is_number() ? connections.record(socket.real()) : rt::kNoHandle;
  const rt::Handle sources = cache_of(runtime, record, net::slot::kSourceCache);
  // The source cache is required for all three kinds, even for the plain scene list, which does
  // not read it.
  if (sources == rt::kNoHandle) return nothing_known();
  // Scenes not known yet read as no scene.
  const rt::Handle scenes = cache_of(runtime, record, net::slot::kSceneCache);
  switch (static_cast<ObsResourceKind>(kind)) {
    case ObsResourceKind::Scenes:
      return scene_list(maps, scenes);
    case ObsResourceKind::Sources: {
      const rt::Handle items = parent.is_string() ? child_map(maps, scenes, parent) : rt::kNoHandle;
      if (items != rt::kNoHandle) return one_scene(maps, items);
      return every_scene(maps, scenes, sources);
    }
    case ObsResourceKind::Filters:
      return filter_list(runtime, sources, parent);
  }
  // Not reached after the check at the top, but the compiler cannot tell that the switch covers
  // every value.
  return std::nullopt;
}

}  // namespace integrations::obs
