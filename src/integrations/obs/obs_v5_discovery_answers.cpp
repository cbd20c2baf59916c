// Protocol 5 answers that fill the records discovery made: a source's mute
// state, volume and filters, an item's enabled state and transform, and the
// special audio inputs, which get records of their own. An answer whose
// record is gone (a newer scene list replaced the tables, or OBS removed
// the source or item meanwhile) is dropped.
#include <array>
#include <string>
#include <string_view>

#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "integrations/obs/obs_v5_answer_handlers.h"
#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v5_cache.h"
#include "integrations/obs/obs_v5_events.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

// OBS's special input slots, in the order they are visited.
constexpr std::array<std::string_view, 6> kSpecialInputSlots = {"desktop1", "desktop2", "mic1", "mic2", "mic3", "mic4"};

// The source record the id names after its tag, or kNoHandle.
rt::Handle named_source(const ObsV5Answer& a) {
  return obs_v5_source(a.s, obs_v5_cache(a.s, a.record).sources, a.named());
}

// The item record the request id names by its scene and number id, or
// kNoHandle.
rt::Handle named_item(const ObsV5Answer& a) {
  const rt::MapStore& maps = a.s.runtime.maps();
  const rt::Handle id = a.request_id();
  return obs_v5_item(a.s, obs_v5_cache(a.s, a.record).scenes, maps.find(id, "scene"), maps.find(id, "sourceid"));
}

}  // namespace

void obs_v5_mute_answer(const ObsV5Answer& a) {
  const rt::Handle source = named_source(a);
  const rt::Handle data = a.data();
  if (source == rt::kNoHandle || data == rt::kNoHandle) return;
  a.s.runtime.maps().set(source, obs_v5_keys::kMuted, obs_plain_value(a.s, data, "inputMuted"));
}

void obs_v5_volume_answer(const ObsV5Answer& a) {
  const rt::Handle source = named_source(a);
  const rt::Handle data = a.data();
  if (source == rt::kNoHandle || data == rt::kNoHandle) return;
  rt::MapStore& maps = a.s.runtime.maps();
  maps.set(source, obs_v5_keys::kVolume, obs_plain_value(a.s, data, "inputVolumeMul"));
  maps.set(source, obs_v5_keys::kDb, obs_plain_value(a.s, data, "inputVolumeDb"));
}

void obs_v5_filter_list_answer(const ObsV5Answer& a) {
  const ObsServices& s = a.s;
  rt::MapStore& maps = s.runtime.maps();
  rt::ListStore& lists = s.runtime.lists();
  const rt::Handle source = named_source(a);
  const rt::Handle data = a.data();
  if (source == rt::kNoHandle || data == rt::kNoHandle || !maps.is_list(data, "filters")) return;
  const rt::Handle listed = maps.find(data, "filters").handle();

  // Replaced whole: a filter removed in OBS goes with the old list.
  maps.remove(source, obs_v5_keys::kFilters);
  const rt::Handle filters = lists.create();
  maps.add_list(source, obs_v5_keys::kFilters, filters);
  const std::size_t count = lists.size(listed);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(listed, at)) continue;
    const rt::Handle given = lists.get(listed, at).handle();
    if (lists.size(filters) >= kObsMaxFiltersPerSource || obs_name_too_long(obs_plain_value(s, given, "filterName"))) {
      obs_tell_cut(s, a.socket);
      if (lists.size(filters) >= kObsMaxFiltersPerSource) break;
      continue;
    }
    // Moved, not copied: the answer is destroyed after this.
    rt::Handle settings = maps.create();
    if (maps.is_map(given, "filterSettings")) {
      maps.destroy(settings);
      settings = maps.take(given, "filterSettings");
      maps.set(given, "filterSettings", -1);
    }
    obs_v5_add_filter(s, filters, obs_plain_value(s, given, "filterName"), obs_plain_value(s, given, "filterEnabled"),
                      settings);
  }
}

void obs_v5_item_enabled_answer(const ObsV5Answer& a) {
  const rt::Handle item = named_item(a);
  const rt::Handle data = a.data();
  if (item == rt::kNoHandle || data == rt::kNoHandle) return;
  a.s.runtime.maps().set(item, obs_v5_keys::kVisible, obs_plain_value(a.s, data, "sceneItemEnabled"));
}

void obs_v5_item_transform_answer(const ObsV5Answer& a) {
  const rt::Handle item = named_item(a);
  const rt::Handle transform = owned_map(a.s, a.data(), "sceneItemTransform");
  if (item == rt::kNoHandle || transform == rt::kNoHandle) return;
  obs_v5_copy_transform(a.s, item, transform);
}

void obs_v5_special_inputs_answer(const ObsV5Answer& a) {
  const ObsServices& s = a.s;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle data = a.data();
  const ObsV5Cache cache = obs_v5_cache(s, a.record);
  if (data == rt::kNoHandle || !cache.present()) return;
  for (std::string_view slot : kSpecialInputSlots) {
    const rt::Value name = obs_plain_value(s, data, slot);
    if (obs_name_too_long(name) ||
        (name.is_string() && !maps.has(cache.sources, name) && maps.size(cache.sources) >= kObsMaxSources)) {
      obs_tell_cut(s, a.socket);
      continue;
    }
    // Not a text: no input in that slot. Known already: its record stays.
    const rt::Handle source = obs_v5_new_source(s, cache.sources, name);
    if (source == rt::kNoHandle) continue;
    maps.set(source, obs_v5_keys::kName, name);
    maps.set(source, obs_v5_keys::kVolume, 0);
    maps.set(source, obs_v5_keys::kDb, 0);
    maps.set(source, obs_v5_keys::kMuted, 0);
    maps.set(source, obs_v5_keys::kScene, false);
    maps.set(source, obs_v5_keys::kGroup, false);
    maps.set(source, obs_v5_keys::kSpecialSource, true);
    if (!a.follow_up({"GetInputVolume", "v" + name.string(), name}) ||
        !a.follow_up({"GetInputMute", "M" + name.string(), name}) ||
        !a.follow_up({"GetSourceFilterList", "f" + name.string(), name}))
      return;
  }
}

}  // namespace integrations::obs
