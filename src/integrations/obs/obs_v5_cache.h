// The protocol 5 picture of one OBS instance, `obs_source_cache`, kept in
// its connection record (slots kSceneCache and kSourceCache, -1 until the
// first scene list answer), and the keys of the connection's status map.
//
// Scene table: scene or group name -> item map. An item map holds each item
// record under its `sceneItemId` (a number, owning the record) and under its
// source name (a text, a plain second reference to the first item of that
// source in the container). Walk the number keys for the items.
// Source table: source name -> source record (filters, name, volume, db,
// muted, scene, group, specialsource). A source record owns its filter
// list; the list owns its filter records; a filter record owns its settings.
// All names are OBS's own, compared exactly.
#pragma once

#include <array>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

namespace obs_v5_keys {

// Item record.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kX = "x";
inline constexpr std::string_view kY = "y";
inline constexpr std::string_view kWidth = "cx";
inline constexpr std::string_view kHeight = "cy";
inline constexpr std::string_view kVisible = "visible";  // also the filter record's enabled state
inline constexpr std::string_view kSourceWidth = "source_cx";
inline constexpr std::string_view kSourceHeight = "source_cy";
inline constexpr std::string_view kRotation = "rotation";
inline constexpr std::string_view kCropLeft = "left";
inline constexpr std::string_view kCropTop = "top";
inline constexpr std::string_view kCropRight = "right";
inline constexpr std::string_view kCropBottom = "bottom";

// The item record's keys after id and name, in the order they are first
// written; each starts at the number 0.
inline constexpr std::array<std::string_view, 12> kItemState = {
    kX, kY, kWidth, kHeight, kVisible, kSourceWidth, kSourceHeight, kRotation, kCropLeft, kCropTop, kCropRight, kCropBottom};

// Source record.
inline constexpr std::string_view kFilters = "filters";
inline constexpr std::string_view kVolume = "volume";  // the linear multiplier
inline constexpr std::string_view kDb = "db";
inline constexpr std::string_view kMuted = "muted";
inline constexpr std::string_view kScene = "scene";
inline constexpr std::string_view kGroup = "group";
inline constexpr std::string_view kSpecialSource = "specialsource";

// Filter record: kName, kVisible and its settings map.
inline constexpr std::string_view kSettings = "settings";

// The connection's status map (`obs_status_entry`).
inline constexpr std::string_view kCurrentScene = "current_scene";
inline constexpr std::string_view kPreviousScene = "previous_scene";
inline constexpr std::string_view kStudioVersion = "obs_studio_version";
inline constexpr std::string_view kWebsocketVersion = "obs_websocket_version";

}  // namespace obs_v5_keys

// Both tables of a connection, or kNoHandle for each while there are none
// (no scene list answer yet, or the record is gone).
struct ObsV5Cache {
  rt::Handle scenes = rt::kNoHandle;
  rt::Handle sources = rt::kNoHandle;
  bool present() const { return scenes != rt::kNoHandle && sources != rt::kNoHandle; }
};
ObsV5Cache obs_v5_cache(const ObsServices& s, rt::Handle record);

// The item map of a scene or group, or kNoHandle.
rt::Handle obs_v5_item_map(const ObsServices& s, rt::Handle scenes, const rt::Value& container);
// An item record by its id (the owning number key, never the name
// reference), or kNoHandle.
rt::Handle obs_v5_item(const ObsServices& s, rt::Handle scenes, const rt::Value& container, const rt::Value& id);
// A source record by name, or kNoHandle.
rt::Handle obs_v5_source(const ObsServices& s, rt::Handle sources, const rt::Value& name);

// The item record under the id in the item map, made empty when absent (an
// existing record stays); the source name leads to it unless the name
// already leads to another item. A record met under another name than it
// has no longer answers to that name. kNoHandle for an id that is no number
// or a name that is no text.
rt::Handle obs_v5_item_made(const ObsServices& s, rt::Handle item_map, const rt::Value& id, const rt::Value& name);
// Writes id and name, then every key of kItemState as the number 0.
void obs_v5_reset_item(const ObsServices& s, rt::Handle item, const rt::Value& id, const rt::Value& name);

// A new source record under the name, owned by the table, holding an empty
// filter list; the caller writes the rest (its name too) in its own order.
// kNoHandle when the name is no text or already has a record (which stays
// as it is: the first to meet a source makes its record).
rt::Handle obs_v5_new_source(const ObsServices& s, rt::Handle sources, const rt::Value& name);

// Appends a filter record (name, visible, settings) to a source's filter
// list; the list takes the settings map over.
void obs_v5_add_filter(const ObsServices& s, rt::Handle filters, const rt::Value& name, const rt::Value& visible,
                       rt::Handle settings);

}  // namespace integrations::obs
