// Protocol 5 answers: the failure alert, routing by the request id's tag,
// and the answers about the connection itself (keep-alive, versions, the
// scene list that starts the source discovery).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "integrations/obs/obs_settings_inspector.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "integrations/obs/obs_v5_answer_handlers.h"
#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v5_cache.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

// ---- What the handlers share ----

rt::Handle ObsV5Answer::data() const { return owned_map(s, answer, "responseData"); }

rt::Handle ObsV5Answer::request_id() const { return owned_map(s, answer, "requestId"); }

bool ObsV5Answer::succeeded() const {
  constexpr double kSuccessCode = 100;
  const rt::Value code = s.runtime.maps().find(owned_map(s, answer, "requestStatus"), "code");
  return (code.is_real() || code.is_int64()) && code.real() == kSuccessCode;
}

std::string ObsV5Answer::named() const {
  const rt::Value id = s.runtime.maps().find(request_id(), "id");
  return id.is_string() && !id.string().empty() ? id.string().substr(1) : std::string();
}

bool ObsV5Answer::follow_up(std::initializer_list<rt::Value> args) const {
  // No socket of its own: a follow-up names no scene item by default.
  std::array<rt::Value, 9> values;
  values[0] = "";
  std::copy_n(args.begin(), std::min(args.size(), values.size() - 1), values.begin() + 1);
  obs_send_text(s, socket, OBSws5_protocol(s, values));
  return s.runtime.lists().exists(record);
}

double scr_obsws5_requests(const ObsServices& s, rt::Handle d, double socket, std::string_view text) {
  rt::MapStore& maps = s.runtime.maps();
  // Every request of this program carries both; an answer without them
  // answers nothing that waits.
  if (!maps.exists(d) || !maps.is_map(d, "requestStatus") || !maps.is_map(d, "requestId")) {
    s.core.dev_log.log("OBS answer without requestStatus or requestId dropped.");
    return d;
  }
  const ObsV5Answer answer{s, socket, s.connections.record(socket), d, text};
  const rt::Value id = maps.find(answer.request_id(), "id");
  const char tag = id.is_string() && !id.string().empty() ? id.string().front() : '\0';
  if (!answer.succeeded()) {
    s.alerts.scr_alert("OBS error: " + rt::json::encode_map(s.runtime, maps.find(d, "requestStatus").handle()));
    // Only a fetch waits for its answer, failed or not.
    if (tag != 'w') return d;
  }

  switch (tag) {
    case 'P': obs_v5_keep_alive_answer(answer); break;
    case 'V': obs_v5_version_answer(answer); break;
    case 's': obs_v5_scene_list_answer(answer); break;
    case 'S':
    case 'G': obs_v5_item_list_answer(answer); break;
    case 'M': obs_v5_mute_answer(answer); break;
    case 'v': obs_v5_volume_answer(answer); break;
    case 'f': obs_v5_filter_list_answer(answer); break;
    case 'e': obs_v5_item_enabled_answer(answer); break;
    case 't': obs_v5_item_transform_answer(answer); break;
    case 'I': obs_v5_special_inputs_answer(answer); break;
    // The settings are read again from the text, where booleans are told
    // from numbers as OBS sent them.
    case 'c': obs_v5_source_settings_answer(s, text); break;
    case 'C': obs_v5_filter_settings_answer(s, text); break;
    case 'w': return obs_v5_fetch_answer(answer) ? -1 : d;
    default: break;  // "z…" of the commands, the batches' id lookups: nobody waits
  }
  return d;
}

// ---- The connection ----

void obs_v5_keep_alive_answer(const ObsV5Answer& a) {
  if (a.record != rt::kNoHandle) a.s.connections.set_alive(a.socket, true);
}

void obs_v5_version_answer(const ObsV5Answer& a) {
  const rt::Handle status = obs_connection_status(a.s, a.socket);
  const rt::Handle data = a.data();
  if (status == rt::kNoHandle || data == rt::kNoHandle) return;
  rt::MapStore& maps = a.s.runtime.maps();
  maps.set(status, obs_v5_keys::kStudioVersion, obs_plain_value(a.s, data, "obsVersion"));
  maps.set(status, obs_v5_keys::kWebsocketVersion, obs_plain_value(a.s, data, "obsWebSocketVersion"));
}

void obs_v5_scene_list_answer(const ObsV5Answer& a) {
  const ObsServices& s = a.s;
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  const rt::Handle data = a.data();
  // No connection, no cache to replace.
  if (a.record == rt::kNoHandle || data == rt::kNoHandle) return;
  const rt::Handle scenes = maps.create();
  const rt::Handle sources = maps.create();

  if (const rt::Handle status = obs_connection_status(s, a.socket); status != rt::kNoHandle) {
    const rt::Value current = obs_plain_value(s, data, "currentProgramSceneName");
    maps.set(status, obs_v5_keys::kCurrentScene, current.is_string() ? current : rt::Value(""));
    maps.set(status, obs_v5_keys::kPreviousScene, "");
  }

  bool open = true;
  if (maps.is_list(data, "scenes")) {
    const rt::Handle listed = maps.find(data, "scenes").handle();
    const std::size_t count = lists.size(listed);
    for (std::size_t i = 0; i < count && open; ++i) {
      const auto at = static_cast<std::ptrdiff_t>(i);
      if (!lists.is_map(listed, at)) continue;
      const rt::Value name = obs_plain_value(s, lists.get(listed, at).handle(), "sceneName");
      if (obs_name_too_long(name) || maps.size(scenes) >= kObsMaxScenes) {
        obs_tell_cut(s, a.socket);
        if (maps.size(scenes) >= kObsMaxScenes) break;
        continue;
      }
      const rt::Handle source = obs_v5_new_source(s, sources, name);
      if (source == rt::kNoHandle) continue;  // no name, or a name listed twice
      maps.add_map(scenes, name, maps.create());
      maps.set(source, obs_v5_keys::kScene, true);
      maps.set(source, obs_v5_keys::kGroup, false);
      maps.set(source, obs_v5_keys::kName, name);
      maps.set(source, obs_v5_keys::kVolume, 1);
      maps.set(source, obs_v5_keys::kMuted, false);
      maps.set(source, obs_v5_keys::kSpecialSource, false);
      open = a.follow_up({"GetSceneItemList", "S" + name.string(), name}) &&
             a.follow_up({"GetSourceFilterList", "f" + name.string(), name});
    }
  }
  if (!open) {
    // The connection ended under the walk: nothing is left to install into.
    maps.destroy(scenes);
    maps.destroy(sources);
    return;
  }
  // Replacing a marked slot frees the old table with all it owns.
  lists.set(a.record, net::slot::kSourceCache, static_cast<double>(sources));
  lists.mark_map(a.record, net::slot::kSourceCache);
  lists.set(a.record, net::slot::kSceneCache, static_cast<double>(scenes));
  lists.mark_map(a.record, net::slot::kSceneCache);
  a.follow_up({"GetSpecialInputs", "I"});
}

}  // namespace integrations::obs
