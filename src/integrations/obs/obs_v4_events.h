// The events of a protocol 4 connection that keep its scene and source
// caches current between scene lists. Each is given the socket, the
// connection's record and the decoded event; each does nothing while the
// cache it needs is not made.
#pragma once

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

void obs_v4_source_created(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
// Also asks OBS for the new item's properties ("t" followed by the scene).
void obs_v4_scene_item_added(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
void obs_v4_scene_item_transform(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
void obs_v4_scene_item_visibility(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
void obs_v4_source_mute(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
void obs_v4_source_volume(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
// Takes the event's filterSettings map over into the cache.
void obs_v4_source_filter_added(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
void obs_v4_scene_item_removed(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);
// The caches, the stored commands of every deck, then one save of the decks
// in this frame (obs_v4_rename.cpp).
void obs_v4_source_renamed(const ObsServices& s, double socket, rt::Handle record, rt::Handle event);

}  // namespace integrations::obs
