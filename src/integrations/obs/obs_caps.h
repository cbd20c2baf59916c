// What one OBS connection keeps at most. OBS's answers are outside input:
// a hostile or broken OBS may report any number of scenes, items and
// filters, and each kept one costs memory and a few requests. The bounds
// are far above a real collection; past one the rest is left out, and the
// user is told once per connection.
#pragma once

#include <cstddef>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// Scenes and groups together.
inline constexpr std::size_t kObsMaxScenes = 200;
inline constexpr std::size_t kObsMaxItemsPerScene = 200;
// Items of all scenes together, counted as their entries in the item maps
// (an item's id, and its source's name where it is the first of it).
inline constexpr std::size_t kObsMaxItemEntries = 8000;
inline constexpr std::size_t kObsMaxSources = 1000;
inline constexpr std::size_t kObsMaxFiltersPerSource = 64;
// Of a scene, source or filter name, in bytes.
inline constexpr std::size_t kObsMaxNameBytes = 256;

inline constexpr std::string_view kObsCutText =
    "OBS reports more scenes, sources or filters than the program keeps (or names that are too long): "
    "only the first ones are listed.";

// A name is kept when it is a text of at most kObsMaxNameBytes; anything
// else is no name (the callers skip it as they skip a missing one).
bool obs_name_too_long(const rt::Value& name);

// Whether the table (scenes or sources) may take the name: it has it
// already, or it is below `cap` and the name is not too long. When not, the
// user is told (once) and the caller keeps nothing.
bool obs_table_takes(const ObsServices& s, double socket, rt::Handle table, const rt::Value& name, std::size_t cap);

// Whether a scene's item map may take a new item of the source name: below
// its own bound and the connection's; told when not.
bool obs_scene_takes(const ObsServices& s, double socket, rt::Handle scenes, rt::Handle item_map,
                     const rt::Value& source_name);

// The entries of every item map of a scene table.
std::size_t obs_item_entries(const ObsServices& s, rt::Handle scenes);

// A bound cut what the connection on the socket keeps: the toast, once
// for the connection.
void obs_tell_cut(const ObsServices& s, double socket);

}  // namespace integrations::obs
