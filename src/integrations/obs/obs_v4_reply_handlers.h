// The protocol 4 reply handlers, one family per first character of
// "message-id", and what they share. obs_v4_reply routes to them.
#pragma once

#include <string>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// One reply as its handler sees it. The record may be gone by the time a
// handler runs (an earlier step closed the socket): handlers look before
// they touch it.
struct ObsV4Reply {
  const ObsServices& s;
  double socket;
  rt::Handle record;   // the connection's `connection_record`
  rt::Handle message;  // the decoded reply, the dispatcher's unless taken over
  // The received text, for the handlers that read the reply a second way;
  // empty when the caller did not pass it.
  std::string_view text;
};

// Like obs_v4_reply, with the received text at hand: the settings replies
// read it again to tell booleans from numbers, which the decoded map cannot.
bool obs_v4_reply(const ObsServices& s, double socket, rt::Handle record, rt::Handle message,
                  std::string_view received_text);

// ---- Connection replies ----
void obs_v4_auth_required_reply(const ObsV4Reply& reply);  // "a"
void obs_v4_authenticate_reply(const ObsV4Reply& reply);   // "b"
void obs_v4_keep_alive_reply(const ObsV4Reply& reply);     // "P"
void obs_v4_version_reply(const ObsV4Reply& reply);        // "V"

// ---- Sources ----
void obs_v4_special_sources_reply(const ObsV4Reply& reply);  // "S"
void obs_v4_filter_list_reply(const ObsV4Reply& reply);      // "f"

// ---- Scene items and volumes ----
void obs_v4_scene_item_reply(const ObsV4Reply& reply);  // "t"
void obs_v4_volume_reply(const ObsV4Reply& reply);      // "y"

// ---- Fetches of Send OBS Request ----
// True when the whole reply went into a variable (the caller must not
// destroy it then).
bool obs_v4_fetch_reply(const ObsV4Reply& reply);  // "v"

// ---- Settings checks ----
void obs_v4_source_settings_reply(const ObsV4Reply& reply);  // "c"
void obs_v4_filter_settings_reply(const ObsV4Reply& reply);  // "C"

// ---- Shared ----
// The reply's "message-id" after its family character; empty for a
// message-id that is no text.
std::string obs_reply_parameter(const ObsServices& s, rt::Handle message);
// The value under the key when it is a plain value (a text, number or
// boolean); undefined for a nested map or list, whose handle would outlive
// the reply it belongs to.
rt::Value obs_plain_value(const ObsServices& s, rt::Handle map, std::string_view key);

}  // namespace integrations::obs
