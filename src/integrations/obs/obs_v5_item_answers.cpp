// Protocol 5 item-list answers of a scene ("S") or group ("G"): every item
// enters the container's item map, new groups and sources get their
// records, and what the records still lack is asked for.
#include <string>
#include <string_view>

#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "integrations/obs/obs_v5_answer_handlers.h"
#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v5_cache.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// The audio capture kinds whose volume and mute state are asked for: those
// of OBS on Windows, and those of OBS on Linux (PulseAudio, which also
// serves PipeWire, ALSA and JACK). OBS may run on another machine than this
// program, so both sets count.
constexpr std::string_view kAudioCaptureKinds[] = {
    "wasapi_input_capture", "wasapi_output_capture", "pulse_input_capture",
    "pulse_output_capture", "alsa_input_capture",    "jack_output_capture",
};

bool is_audio_capture(const rt::Value& kind) {
  if (!kind.is_string()) return false;
  for (const std::string_view audio : kAudioCaptureKinds)
    if (kind.string() == audio) return true;
  return false;
}

// One item of the list, in the container's item map; false when the
// connection ended under a follow-up request.
bool enter_item(const ObsV5Answer& a, const ObsV5Cache& cache, const rt::Value& container, rt::Handle item_map,
                rt::Handle listed) {
  const ObsServices& s = a.s;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Value id = obs_plain_value(s, listed, "sceneItemId");
  const rt::Value name = obs_plain_value(s, listed, "sourceName");
  const bool group = obs_plain_value(s, listed, "isGroup") == rt::Value(true);
  const bool new_source = name.is_string() && !maps.has(cache.sources, name);
  if (obs_name_too_long(name) || (new_source && maps.size(cache.sources) >= kObsMaxSources) ||
      (group && !maps.has(cache.scenes, name) && maps.size(cache.scenes) >= kObsMaxScenes)) {
    obs_tell_cut(s, a.socket);
    return true;
  }
  const rt::Handle item = obs_v5_item_made(s, item_map, id, name);
  if (item == rt::kNoHandle) return true;
  obs_v5_reset_item(s, item, id, name);

  if (group && !maps.has(cache.scenes, name)) {
    maps.add_map(cache.scenes, name, maps.create());
    if (!a.follow_up({"GetGroupSceneItemList", "G" + name.string(), name})) return false;
  }
  if (!a.follow_up({"GetSceneItemTransform", "t", container, id, name}) ||
      !a.follow_up({"GetSceneItemEnabled", "e", container, id, name}))
    return false;

  const rt::Handle source = obs_v5_new_source(s, cache.sources, name);
  if (source == rt::kNoHandle) return true;  // known already: asked for once
  maps.set(source, obs_v5_keys::kName, name);
  maps.set(source, obs_v5_keys::kVolume, 0);
  maps.set(source, obs_v5_keys::kDb, 0);
  maps.set(source, obs_v5_keys::kMuted, 0);
  maps.set(source, obs_v5_keys::kScene, false);
  maps.set(source, obs_v5_keys::kSpecialSource, false);
  maps.set(source, obs_v5_keys::kGroup, group);
  if (is_audio_capture(obs_plain_value(s, listed, "inputKind")) &&
      (!a.follow_up({"GetInputVolume", "v" + name.string(), name}) ||
       !a.follow_up({"GetInputMute", "M" + name.string(), name})))
    return false;
  return a.follow_up({"GetSourceFilterList", "f" + name.string(), name});
}

}  // namespace

void obs_v5_item_list_answer(const ObsV5Answer& a) {
  const ObsServices& s = a.s;
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  const ObsV5Cache cache = obs_v5_cache(s, a.record);
  const rt::Value container = a.named();
  const rt::Handle data = a.data();
  // A container gone from the tables (a newer scene list replaced them) has
  // no items to fill.
  const rt::Handle item_map = obs_v5_item_map(s, cache.scenes, container);
  if (!cache.present() || item_map == rt::kNoHandle || data == rt::kNoHandle || !maps.is_list(data, "sceneItems"))
    return;
  const rt::Handle listed = maps.find(data, "sceneItems").handle();
  const std::size_t count = lists.size(listed);
  // Entries of the whole table: each item adds one or two.
  std::size_t entries = obs_item_entries(s, cache.scenes);
  std::size_t entered = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(listed, at)) continue;
    if (entered >= kObsMaxItemsPerScene || entries + 2 > kObsMaxItemEntries) {
      obs_tell_cut(s, a.socket);
      return;
    }
    const std::size_t before = maps.size(item_map);
    if (!enter_item(a, cache, container, item_map, lists.get(listed, at).handle())) return;
    if (!maps.exists(item_map)) return;
    if (maps.size(item_map) > before) {
      ++entered;
      entries += maps.size(item_map) - before;
    }
  }
}

}  // namespace integrations::obs
