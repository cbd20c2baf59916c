/*
 * Routes a decoded protocol 4 reply to the handler its "message-id" calls for: the first character
 * picks the family, and the rest is a parameter that obs_reply_parameter gives back. Error replies
 * are dealt with before the routing. The handlers share one ObsV4Reply, and the result tells the
 * caller whether a fetch has taken the message over.
 */
#include <optional>
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_scene_list.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

constexpr std::string_view kWrongPassword = "Authentication Failed.";

// An error reply: told in full, and a refused password ends the connection
// for good. True when the reply goes no further.
bool error_reply(const ObsServices& s, double socket, rt::Handle message, char family) {
  rt::MapStore& maps = s.runtime.maps();
  if (maps.find(message, "status").string() != "error") return false;
  s.alerts.scr_alert("OBS error: " + rt::json::encode_map(s.runtime, message));
  if (maps.find(message, "error").string() == kWrongPassword) {
    // The connection's name is read for the dialog before the next step closes its socket.
    s.runtime.dialogs().show_message_async(
        core::src_lan_message(s.core, "OBS", "OBSPwWrong", obs_connection_name(s, socket)), rt::Side::Program);
    s.connections.scr_close_socket(socket, true);
    return true;
  }
  // Only a fetch waits for its answer, error or not.
  return family != 'v';
}

}  // namespace

bool obs_v4_reply(const ObsServices& s, double socket, rt::Handle record, rt::Handle message) {
  return obs_v4_reply(s, socket, record, message, {});
}

bool obs_v4_reply(const ObsServices& s, double socket, rt::Handle record, rt::Handle message,
                  std::string_view received_text) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(message) || !maps.has(message, "message-id")) return false;
  // The connection ended before its reply was handled: nobody waits for it.
  if (!s.runtime.lists().exists(record)) return false;
  const std::string& id = maps.find(message, "message-id").string();
  // An empty id becomes a zero character, which matches no family and falls through to the
  // default.
  const char family = id.empty() ? '\0' : id.front();
  if (error_reply(s, socket, message, family)) return false;

  // The reply holds a reference and a view of the text, not copies, so a handler that needs them
  // after this call must keep its own.
  const ObsV4Reply reply{s, socket, record, message, received_text};
  // Case matters: 's' is the scene list, 'S' the special sources.
  switch (family) {
    case 'a': obs_v4_auth_required_reply(reply); break;
    case 'b': obs_v4_authenticate_reply(reply); break;
    case 'f': obs_v4_filter_list_reply(reply); break;
    case 'P': obs_v4_keep_alive_reply(reply); break;
    case 'S': obs_v4_special_sources_reply(reply); break;
    case 's': obs_v4_scene_list_reply(s, socket, record, message); break;
    case 'V': obs_v4_version_reply(reply); break;
    case 't': obs_v4_scene_item_reply(reply); break;
    case 'v': return obs_v4_fetch_reply(reply);
    case 'y': obs_v4_volume_reply(reply); break;
    case 'c': obs_v4_source_settings_reply(reply); break;
    case 'C': obs_v4_filter_settings_reply(reply); break;
    default: break;  // "z…" of the commands and anything unknown: nobody waits
  }
  return false;
}

// ---- Shared ----

std::string obs_reply_parameter(const ObsServices& s, rt::Handle message) {
  const std::string& id = s.runtime.maps().find(message, "message-id").string();
  // The id "fCamera" gives "Camera", and "f" alone gives an empty text.
  return id.empty() ? std::string() : id.substr(1);
}

rt::Value obs_plain_value(const ObsServices& s, rt::Handle map, std::string_view key) {
  // A missing key and a nested value both come back undefined, so the caller cannot tell them
  // apart.
  const std::optional<rt::MapStore::Item> item = s.runtime.maps().find_item(map, key);
  return item && item->mark == rt::Mark::None ? item->value : rt::Value();
}

}  // namespace integrations::obs
