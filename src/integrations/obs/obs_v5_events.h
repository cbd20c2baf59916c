// The events of a protocol 5 connection that keep its scene and source
// caches current between scene lists (scr_obsws5_event routes to them).
//
// Scene cache: scene or group name -> scene entry. A scene entry holds each
// item under its id (a number, owning the item's map) and under its source
// name (a text, a second reference to one item of that source).
// Source cache: source name -> source entry (name, scene, group, volume, db,
// muted, specialsource, filters).
#pragma once

#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// One event as its procedure sees it. The caches are kNoHandle while the
// connection has none; `data` is the event's "eventData", kNoHandle when
// it has none.
struct ObsV5Event {
  const ObsServices& s;
  double socket;
  rt::Handle record;
  rt::Handle data;
  rt::Handle scenes;
  rt::Handle sources;
};

// The plain value under the key of the event's data (undefined for a
// nested map or list, or without data).
rt::Value obs_v5_data(const ObsV5Event& e, std::string_view key);

// ---- Scenes and inputs ----
void obs_v5_volume_changed(const ObsV5Event& e);
void obs_v5_mute_changed(const ObsV5Event& e);
void obs_v5_scene_created(const ObsV5Event& e);
void obs_v5_input_created(const ObsV5Event& e);

// ---- Scene items ----
void obs_v5_item_enabled(const ObsV5Event& e);
void obs_v5_item_transform(const ObsV5Event& e);
// Also asks OBS for the new item's transform.
void obs_v5_item_created(const ObsV5Event& e);
void obs_v5_item_removed(const ObsV5Event& e);

// ---- Removals, filters and renames ----
void obs_v5_input_removed(const ObsV5Event& e);
// Takes the event's "defaultFilterSettings" map over into the cache.
void obs_v5_filter_created(const ObsV5Event& e);
void obs_v5_filter_removed(const ObsV5Event& e);
void obs_v5_filter_enabled(const ObsV5Event& e);
// The cache, the stored commands of every deck, then one save of the decks
// in this frame.
void obs_v5_filter_renamed(const ObsV5Event& e);
void obs_v5_input_renamed(const ObsV5Event& e);

// Copies an OBS scene-item transform (its position, size, source size,
// rotation and crop) into a cached item; fields the transform lacks are
// stored as undefined.
void obs_v5_copy_transform(const ObsServices& s, rt::Handle item, rt::Handle transform);

}  // namespace integrations::obs
