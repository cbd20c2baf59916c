// Answering OBS's request to prove the password: the Identify message of
// protocol 5 and the Authenticate request of protocol 4. Both use the one
// published scheme: Base64 of the SHA-256 of (Base64 of the SHA-256 of
// password and salt) and challenge.
#include <string>

#include "core/hashing/sha256_text.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/numbers.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_v4_requests.h"
#include "model/connections/obs_connection_keys.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {
namespace obs_auth {

// Protocol 5 events asked for: General, Config, Scenes, Inputs, Transitions,
// Filters, Outputs, SceneItems and SceneItemTransformChanged; the noisy
// ones (volume meters, active and show state, media, vendors, UI) are not.
constexpr std::string_view kEventSubscriptions = "524543";

// The digest's 64 hexadecimal digits as its 32 bytes, in Base64.
std::string base64_of_digest(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(static_cast<int>(core::scr_hex_to_num(hex.substr(i, 2))));
  return rt::BufferStore::base64_bytes(bytes);
}

}  // namespace obs_auth

std::string obs_authentication_string(std::string_view password, std::string_view salt, std::string_view challenge) {
  const std::string secret = obs_auth::base64_of_digest(core::sha256(std::string(password) + std::string(salt)));
  return obs_auth::base64_of_digest(core::sha256(secret + std::string(challenge)));
}

void scr_obs_authenticate(const ObsServices& s, rt::Handle message, double socket, int kind) {
  if (kind != 0 && kind != 1) return;
  const rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(message)) return;

  // The password is the one of the connection on this socket, and only
  // that one: a record renamed or deleted meanwhile gives no password.
  const rt::Value name =
      maps.exists(s.state.obs_connection_list) ? maps.find(s.state.obs_connection_list, socket) : rt::Value();
  const rt::Handle connection = name.is_undefined() ? rt::kNoHandle : scr_get_obs_connection_data(s, name);
  const auto password = [&] { return maps.find(connection, model::obs_connection_keys::password).to_text(); };
  const auto authentication = [&](rt::Handle from) {
    return obs_authentication_string(password(), maps.find(from, "salt").string(),
                                     maps.find(from, "challenge").string());
  };
  const auto no_connection = [&] {
    s.alerts.scr_alert(
        core::src_lan_message(s.core, "OBS", "authNoConnection", name.is_undefined() ? std::string() : name.to_text()));
  };

  if (kind == 1) {
    if (connection == rt::kNoHandle) return no_connection();
    obs_send_text(s, socket,
                  R"({"request-type": "Authenticate","message-id":"b","auth":")" + authentication(message) + "\"}");
    return;
  }
  const rt::Handle hello = maps.is_map(message, "d") ? maps.find(message, "d").handle() : rt::kNoHandle;
  if (hello != rt::kNoHandle && maps.is_map(hello, "authentication")) {
    if (connection == rt::kNoHandle) return no_connection();
    obs_send_text(s, socket,
                  R"({"op":1,"d":{"rpcVersion": 1,"authentication":")" +
                      authentication(maps.find(hello, "authentication").handle()) + R"(","eventSubscriptions":)" +
                      std::string(obs_auth::kEventSubscriptions) + "}}");
    return;
  }
  obs_send_text(
      s, socket,
      R"({"op":1,"d":{"rpcVersion": 1,"eventSubscriptions":)" + std::string(obs_auth::kEventSubscriptions) + "}}");
  s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "ConnectedOBS"));
}

}  // namespace integrations::obs
