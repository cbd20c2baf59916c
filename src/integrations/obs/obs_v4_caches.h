// What the protocol 4 receive code shares about one OBS connection: its
// name and status map, the scene and source caches in its record, the
// scene items' name entries, and sending a request that may end the
// connection.
//
// Scene cache: scene name -> scene items. A scene items map holds each item
// under its id (a number, owning the item's map) and under its name (a
// text, a second reference to the first item of that name).
// Source cache: source name -> source record (name, volume, muted, scene,
// specialsource, filters).
#pragma once

#include <initializer_list>

#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "runtime/value.h"

namespace integrations::obs {

// `obs_connection_list`[socket]: the connection's name, undefined when the
// socket is not a connected OBS socket.
rt::Value obs_connection_name(const ObsServices& s, double socket);

// The connection's status map (connected, current_scene, previous_scene),
// or kNoHandle when start-up made none for its name.
rt::Handle obs_connection_status(const ObsServices& s, double socket);

// The cache in slot kSceneCache or kSourceCache of a live record, or
// kNoHandle while it is not made (or the record is gone).
rt::Handle obs_cache(const ObsServices& s, rt::Handle record, int slot);
// The same, made empty first when missing.
rt::Handle obs_make_cache(const ObsServices& s, rt::Handle record, int slot);

// The child map under the key when the map owns one there, else kNoHandle.
rt::Handle owned_map(const ObsServices& s, rt::Handle map, const rt::Value& key);
// The child map under the key, made empty first when the key is absent;
// kNoHandle when the key holds something else or cannot be a key.
rt::Handle owned_map_made(const ObsServices& s, rt::Handle map, const rt::Value& key);
// A new empty list under the key of the map, owned by it.
void add_empty_list(const ObsServices& s, rt::Handle map, const char* key);

// The item a scene's name entry leads to, or kNoHandle (no entry, or one
// that leads to an item gone).
rt::Handle scene_item_by_name(const ObsServices& s, rt::Handle scene, const rt::Value& name);
// After the item `gone` left the scene (or was renamed away from `name`):
// the entry under `name` that led to it leads to the first item still
// named so, or goes when there is none.
void repoint_name_entry(const ObsServices& s, rt::Handle scene, const rt::Value& name, rt::Handle gone);

// The JSON text of a protocol 4 request sent on the socket. False when the
// record is gone afterwards (a failed send closes the connection), so the
// caller stops before touching the caches again.
bool send_v4_request(const ObsServices& s, double socket, rt::Handle record, std::initializer_list<rt::Value> args);

}  // namespace integrations::obs
