#include <string_view>

#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "model/connections/obs_connection_keys.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// Sent once a connection is accepted, in this order, byte for byte.
constexpr std::string_view kConnectedRequests[] = {
    R"({"request-type":"GetSceneList","message-id":"s"})",
    R"({"request-type":"GetVersion","message-id":"V"})",
    R"({"request-type":"GetSpecialSources","message-id":"S"})",
};

void connected_sequence(const ObsV4Reply& r) {
  const ObsServices& s = r.s;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Value name = obs_connection_name(s, r.socket);
  // A socket that is no connected OBS socket any more has nobody to tell.
  if (name.is_undefined()) return;
  // A connection renamed while connected finds no settings: it asks for
  // nothing rather than following another connection's.
  const rt::Handle connection = scr_get_obs_connection_data(s, name);
  if (connection != rt::kNoHandle && maps.find(connection, model::obs_connection_keys::get_source_data).truthy()) {
    for (std::string_view request : kConnectedRequests) obs_send_text(s, r.socket, request);
    // A send that failed has ended the connection: nothing to announce.
    if (!s.runtime.lists().exists(r.record)) return;
  }
  obs_announce_connected(s, name);
}

}  // namespace

void obs_v4_auth_required_reply(const ObsV4Reply& r) {
  if (r.s.runtime.maps().find(r.message, "authRequired").truthy()) {
    scr_obs_authenticate(r.s, r.message, r.socket, static_cast<int>(net::ConnectionKind::Obs4));
    return;
  }
  connected_sequence(r);
}

void obs_v4_authenticate_reply(const ObsV4Reply& r) {
  if (r.s.runtime.maps().find(r.message, "status").string() != "ok") {
    r.s.connections.scr_close_socket(r.socket, false);
    return;
  }
  connected_sequence(r);
}

void obs_v4_keep_alive_reply(const ObsV4Reply& r) {
  r.s.connections.set_alive(r.socket, true);
}

void obs_v4_version_reply(const ObsV4Reply& r) {
  const ObsServices& s = r.s;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle status = obs_connection_status(s, r.socket);
  if (status == rt::kNoHandle) return;
  maps.set(status, "obs_studio_version", obs_plain_value(s, r.message, "obs-studio-version"));
  maps.set(status, "obs_websocket_version", obs_plain_value(s, r.message, "obs-websocket-version"));
}

}  // namespace integrations::obs
