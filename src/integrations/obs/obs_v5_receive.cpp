// The receive branch of protocol 5 connections: log, decode, then by the
// operation code: the hello, the identification, events and responses.
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_caches.h"
#include "model/connections/obs_connection_keys.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// Operation codes of the messages OBS sends.
constexpr int kHello = 0;
constexpr int kIdentified = 2;
constexpr int kEvent = 5;
constexpr int kRequestResponse = 7;
constexpr int kRequestBatchResponse = 9;

// The message's "op" as a whole number, -1 for anything else.
int operation_code(const rt::Value& op) {
  if (!op.is_number()) return -1;
  const double code = op.real();
  return code >= 0 && code <= kRequestBatchResponse && std::floor(code) == code ? static_cast<int>(code) : -1;
}

void send_v5_request(const ObsServices& s, double socket, const char* type, const char* id) {
  const std::vector<rt::Value> args = {rt::Value(), type, id};
  obs_send_text(s, socket, OBSws5_protocol(s, args));
}

bool same_connection(const ObsServices& s, double socket, double serial) {
  return s.connections.serial(socket) == serial;
}

void identified(const ObsServices& s, double socket, double serial) {
  const rt::Value name = obs_connection_name(s, socket);
  // A socket that is no connected OBS socket any more has nobody to tell.
  if (name.is_undefined() || s.connections.field(socket, net::slot::kStage).real() == kObsIdentifiedStage) return;
  s.connections.set_field(socket, net::slot::kStage, kObsIdentifiedStage);
  // A connection renamed or deleted while connecting has no settings to
  // follow: it asks for no scene list.
  const rt::Handle connection = scr_get_obs_connection_data(s, name);
  const bool source_data = connection != rt::kNoHandle && s.runtime.maps().find(connection, model::obs_connection_keys::get_source_data).truthy();
  send_v5_request(s, socket, "GetVersion", "V");
  // A send that failed has ended the connection: nothing to announce.
  if (!same_connection(s, socket, serial)) return;
  obs_announce_connected(s, name);
  if (source_data && same_connection(s, socket, serial)) send_v5_request(s, socket, "GetSceneList", "s");
}

// Hands `d` of the message to a handler; a handler that keeps it takes it
// out of the message.
template <typename Handler>
void hand_over_d(const ObsServices& s, rt::Handle message, Handler handler) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.is_map(message, "d")) return;
  if (handler(maps.find(message, "d").handle()) == -1) {
    (void)maps.take(message, "d");
    maps.set(message, "d", -1);
  }
}

void batch_results(const ObsServices& s, double socket, double serial, rt::Handle message, std::string_view text) {
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  const rt::Handle d = owned_map(s, message, "d");
  if (d == rt::kNoHandle || !maps.is_list(d, "results")) return;
  const rt::Handle results = maps.find(d, "results").handle();
  for (std::size_t i = 0; i < lists.size(results); ++i) {
    // Answers for a connection that a handler ended go unread.
    if (!same_connection(s, socket, serial)) return;
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(results, at)) continue;
    if (scr_obsws5_requests(s, lists.get(results, at).handle(), socket, text) == -1) {
      (void)lists.take(results, at);
      lists.insert(results, at, -1);
    }
  }
}

}  // namespace

void obs_v5_receive(const ObsServices& s, double socket, std::string_view payload) {
  // A message for a connection that is gone is dropped unread.
  if (s.connections.record(socket) == rt::kNoHandle) return;
  const double serial = s.connections.serial(socket);
  const std::string_view text = obs_received_text(s, payload);
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle message = rt::json::decode(s.runtime, text);
  if (message == rt::kNoHandle) return;
  if (!maps.has(message, "d")) {
    if (text.find("failed") != std::string_view::npos)
      s.alerts.scr_alert(core::src_lan_message(s.core, "OBS", "failedConnectPw"));
    maps.destroy(message);
    return;
  }
  switch (operation_code(maps.find(message, "op"))) {
    case kHello:
      scr_obs_authenticate(s, message, socket, static_cast<int>(net::ConnectionKind::Obs5));
      break;
    case kIdentified:
      identified(s, socket, serial);
      break;
    case kEvent:
      hand_over_d(s, message, [&](rt::Handle d) { return scr_obsws5_event(s, d, socket); });
      break;
    case kRequestResponse:
      hand_over_d(s, message, [&](rt::Handle d) { return scr_obsws5_requests(s, d, socket, text); });
      break;
    case kRequestBatchResponse:
      batch_results(s, socket, serial, message, text);
      break;
    default:
      break;
  }
  if (maps.exists(message)) maps.destroy(message);
}

}  // namespace integrations::obs
