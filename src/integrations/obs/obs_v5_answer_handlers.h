// The protocol 5 answer handlers, one per first character of the
// requestId's "id" (the tag), and what they share. scr_obsws5_requests
// routes to them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// One answer as its handler sees it: a `d` map or one batch result, which
// holds requestStatus, requestId and (mostly) responseData.
struct ObsV5Answer {
  const ObsServices& s;
  double socket;
  rt::Handle record;  // the connection's record; kNoHandle once it is gone
  rt::Handle answer;
  std::string_view text;  // the whole received message

  // The responseData map, or kNoHandle.
  rt::Handle data() const;
  // The requestId map (present: the frame checked it).
  rt::Handle request_id() const;
  // requestStatus holds the code 100.
  bool succeeded() const;
  // The requestId's "id" after its tag: the name the request was about.
  std::string named() const;
  // Sends a follow-up request on the connection: the request type, the
  // request id text and its arguments. False when the connection is gone
  // afterwards (a failed send closes it, and its cache goes with it).
  bool follow_up(std::initializer_list<rt::Value> args) const;
};

// ---- The connection ----
void obs_v5_keep_alive_answer(const ObsV5Answer& a);  // "P"
void obs_v5_version_answer(const ObsV5Answer& a);     // "V"
void obs_v5_scene_list_answer(const ObsV5Answer& a);  // "s"

// ---- The items of scenes and groups ----
void obs_v5_item_list_answer(const ObsV5Answer& a);  // "S", "G"

// ---- What discovery asks about each source and item ----
void obs_v5_mute_answer(const ObsV5Answer& a);            // "M"
void obs_v5_volume_answer(const ObsV5Answer& a);          // "v"
void obs_v5_filter_list_answer(const ObsV5Answer& a);     // "f"
void obs_v5_item_enabled_answer(const ObsV5Answer& a);    // "e"
void obs_v5_item_transform_answer(const ObsV5Answer& a);  // "t"
void obs_v5_special_inputs_answer(const ObsV5Answer& a);  // "I"

// ---- Fetches of Send OBS Request ----
// True when the whole answer went into a variable (the caller detaches it).
bool obs_v5_fetch_answer(const ObsV5Answer& a);  // "w"

}  // namespace integrations::obs
