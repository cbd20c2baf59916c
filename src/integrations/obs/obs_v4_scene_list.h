// The reply to GetSceneList on a protocol 4 connection (family "s").
#pragma once

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// Records the current scene in the connection's status map, makes or
// refreshes in place the scene and source caches of the record, and asks
// OBS for the filters of every scene and new source and for the
// properties of every item. The reply stays the caller's.
void obs_v4_scene_list_reply(const ObsServices& s, double socket, rt::Handle record, rt::Handle message);

}  // namespace integrations::obs
