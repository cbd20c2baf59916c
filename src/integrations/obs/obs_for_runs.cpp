#include "integrations/obs/obs_for_runs.h"

#include <array>
#include <string>

#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_fetch.h"
#include "integrations/obs/obs_services.h"
#include "net/sockets/connections.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

rt::Handle cache(const ObsServices* s, double socket, int slot) {
  if (s == nullptr || s->connections.record(socket) == rt::kNoHandle) return rt::kNoHandle;
  const rt::Value value = s->connections.field(socket, slot);
  // -1 marks a connection that keeps no source data.
  if (!value.is_number() || !s->runtime.maps().exists(value.handle())) return rt::kNoHandle;
  return value.handle();
}

}  // namespace

std::optional<double> ObsForRuns::socket(const rt::Value& name) const {
  const ObsServices* s = integrations_.obs_services.get();
  if (s == nullptr) return std::nullopt;
  const rt::MapStore& maps = s->runtime.maps();
  const rt::Handle open = s->state.obs_connection_list;
  // The list also maps sockets back to names; only a text names a connection.
  if (!name.is_string() || !maps.exists(open)) return std::nullopt;
  const rt::Value socket = maps.find(open, name);
  if (!(socket.is_real() || socket.is_int64())) return std::nullopt;
  // Listed from the connect on, but open to runs only once OBS takes requests.
  if (!obs_takes_requests(*s, socket.real())) return std::nullopt;
  return socket.real();
}

bool ObsForRuns::speaks_v5(double socket) const {
  const ObsServices* s = integrations_.obs_services.get();
  return s != nullptr && s->connections.record(socket) != rt::kNoHandle &&
         s->connections.field(socket, net::slot::kKind) == rt::Value(static_cast<int>(net::ConnectionKind::Obs5));
}

void ObsForRuns::request(double socket, const rt::Value& name4, const rt::Value& name5, std::string_view id,
                         std::span<const rt::Value> values, rt::Side side) {
  const ObsServices* s = integrations_.obs_services.get();
  if (s == nullptr || s->connections.record(socket) == rt::kNoHandle) return;
  // socket, name, id, d0 ... d5
  std::array<rt::Value, 9> args;
  const bool v5 = speaks_v5(socket);
  args[0] = socket;
  args[1] = v5 ? name5 : name4;
  // A command with no request on this protocol: the builders would send a
  // request of type null, which OBS can only refuse.
  if (!args[1].is_string()) return;
  args[2] = std::string(id);
  for (std::size_t i = 0; i < values.size() && i < 6; ++i) args[3 + i] = values[i];
  rt::Value message;
  const std::string text =
      v5 ? OBSws5_protocol(*s, args, &message) : OBSws4_protocol(*s, std::span<const rt::Value>(args).subspan(1));
  if (text.empty()) return;
  obs_send_text(*s, socket, text);
  // What OBS tells of the change comes back to the run's side.
  if (v5)
    integrations_.obs_caused_events.sent(socket, message, side,
                                         static_cast<double>(s->runtime.instances().current_time()));
}

void ObsForRuns::send_text(double socket, std::string_view text) {
  if (const ObsServices* s = integrations_.obs_services.get()) obs_send_text(*s, socket, text);
}

void ObsForRuns::send_fetch(const rt::Value& connection, const std::string& text, const std::string& fetch,
                            const std::string& variable, double run, const rt::Value& button_id) {
  if (const ObsServices* s = integrations_.obs_services.get())
    obs_send_fetch(*s, ObsFetchRequest{connection, text, fetch, variable, run, button_id});
}

rt::Handle ObsForRuns::scene_cache(double socket) const {
  return cache(integrations_.obs_services.get(), socket, net::slot::kSceneCache);
}

rt::Handle ObsForRuns::audio_cache(double socket) const {
  return cache(integrations_.obs_services.get(), socket, net::slot::kSourceCache);
}

}  // namespace integrations::obs
