// Protocol 5 events: the OBS trigger first, then the event table that keeps
// the connection's status map and caches current.
#include "integrations/obs/obs_caps.h"
#include "integrations/obs/obs_v5_events.h"

#include <array>
#include <string_view>

#include "engine/triggers/trigger_runs.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "integrations/obs/obs_v5_cache.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

namespace v5_keys = obs_v5_keys;

void program_scene_changed(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  const rt::Handle status = obs_connection_status(e.s, e.socket);
  if (status == rt::kNoHandle) return;
  // The old scene has to be saved before the next line overwrites it. Going from "Intro" to "Game"
  // leaves previous "Intro" and current "Game"; in the other order both would read "Game".
  maps.set(status, v5_keys::kPreviousScene, maps.find(status, v5_keys::kCurrentScene));
  maps.set(status, v5_keys::kCurrentScene, obs_v5_data(e, "sceneName"));
}

struct V5EventRow {
  std::string_view type;
  void (*handler)(const ObsV5Event&);
};

// Searched from the top by exact type name, and the search ends at the first match. An event type
// without a row still reaches the OBS trigger but changes nothing in the status map or caches.
constexpr std::array<V5EventRow, 15> kV5EventTable = {{
    {"CurrentProgramSceneChanged", program_scene_changed},
    {"InputVolumeChanged", obs_v5_volume_changed},
    {"InputMuteStateChanged", obs_v5_mute_changed},
    {"SceneItemEnableStateChanged", obs_v5_item_enabled},
    {"SceneItemTransformChanged", obs_v5_item_transform},
    {"SceneCreated", obs_v5_scene_created},
    {"InputCreated", obs_v5_input_created},
    {"SceneItemCreated", obs_v5_item_created},
    {"SceneItemRemoved", obs_v5_item_removed},
    {"InputRemoved", obs_v5_input_removed},
    {"SourceFilterCreated", obs_v5_filter_created},
    {"SourceFilterRemoved", obs_v5_filter_removed},
    {"SourceFilterEnableStateChanged", obs_v5_filter_enabled},
    {"SourceFilterNameChanged", obs_v5_filter_renamed},
    {"InputNameChanged", obs_v5_input_renamed},
}};

// Fires the OBS trigger when one listens: with a copy of the event's data,
// or for a custom event under its realm with the data itself, which then
// leaves the event.
void fire_v5_obs_trigger(const ObsServices& s, double socket, rt::Handle event, const rt::Value& type) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle listened = s.decks.obs_trigger_list;
  const bool custom = type.is_string() && type.string() == "CustomEvent";
  const rt::Handle data = owned_map(s, event, "eventData");
  // A custom event is known by its realm, so one without data or without a realm fires nothing.
  if (custom && (data == rt::kNoHandle || !maps.has(data, "realm"))) return;
  const rt::Value name = custom ? obs_plain_value(s, data, "realm") : type;
  // Checked before anything is copied or taken, so an event nobody listens for costs no deep copy
  // and keeps its data.
  if (!maps.exists(listened) || !maps.has(listened, name)) return;
  rt::Handle trigger_data = rt::kNoHandle;
  if (custom) {
    trigger_data = maps.take(event, "eventData");
    // The trigger owns the map from here on, so the event keeps a plain -1 instead of a second
    // reference to it. The event table has no row for "CustomEvent", so no handler misses the
    // data.
    maps.set(event, "eventData", -1);
  } else {
    // Events without data still fire, with an empty map.
    trigger_data = data == rt::kNoHandle ? maps.create() : maps.deep_copy(data);
  }
  const rt::Handle trigger = maps.create();
  maps.set(trigger, "obs", obs_connection_name(s, socket));
  maps.set(trigger, "updatetype", name);
  // set_map ties the data to the trigger map, so both travel as one structure.
  maps.set_map(trigger, "trigger_data", trigger_data);
  // Answering a run's request, the event keeps that run's side.
  const rt::Side side = custom ? model::run_side_of(model::TriggerType::Obs)
                               : s.state.obs_caused_events.side_of(
                                     socket, type.string(), maps, trigger_data,
                                     static_cast<double>(s.runtime.instances().current_time()));
  s.triggers.scr_trigger_system(model::TriggerType::Obs, trigger, rt::Value(), side);
}

// The source record of the event's `key` in the source cache, or kNoHandle.
rt::Handle v5_event_source(const ObsV5Event& e, std::string_view key) {
  return obs_v5_source(e.s, e.sources, obs_v5_data(e, key));
}

// The source record under `name`, made when missing, with a filters list;
// one already cached keeps its filters.
rt::Handle made_source(const ObsV5Event& e, const rt::Value& name) {
  // Looked up first because obs_v5_new_source answers kNoHandle for a name that already has a
  // record, which would look like a failure here.
  const rt::Handle cached = obs_v5_source(e.s, e.sources, name);
  if (cached == rt::kNoHandle) return obs_v5_new_source(e.s, e.sources, name);
  if (!e.s.runtime.maps().is_list(cached, v5_keys::kFilters)) add_empty_list(e.s, cached, "filters");
  return cached;
}

// Starting values for a source just created: multiplier 1 and 0 dB are the same level, unchanged
// volume. The scene and group flags are left to the caller, since they differ between scenes,
// groups and inputs. A record that was already cached is reset too, apart from its filters.
void set_fresh_source(const ObsServices& s, rt::Handle source, const rt::Value& name) {
  rt::MapStore& maps = s.runtime.maps();
  maps.set(source, v5_keys::kName, name);
  maps.set(source, v5_keys::kVolume, 1);
  maps.set(source, v5_keys::kDb, 0);
  maps.set(source, v5_keys::kMuted, false);
  maps.set(source, v5_keys::kSpecialSource, false);
}

}  // namespace

rt::Value obs_v5_data(const ObsV5Event& e, std::string_view key) {
  // The check lets handlers read keys from an event without data; they get undefined instead of
  // touching a map that does not exist.
  return e.s.runtime.maps().exists(e.data) ? obs_plain_value(e.s, e.data, key) : rt::Value();
}

double scr_obsws5_event(const ObsServices& s, rt::Handle d, double socket) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(d)) return static_cast<double>(d);
  // Taken before the trigger fires, to be compared afterwards. The socket number alone would not
  // show that the connection behind it has changed meanwhile.
  const double serial = s.connections.serial(socket);
  const rt::Value type = obs_plain_value(s, d, "eventType");
  fire_v5_obs_trigger(s, socket, d, type);
  // A run the trigger started may have ended the connection.
  if (!type.is_string() || serial < 0 || s.connections.serial(socket) != serial) return static_cast<double>(d);
  // Record and tables are looked up after the trigger, since a run it started may have altered
  // them. Handles fetched earlier could be stale.
  const rt::Handle record = s.connections.record(socket);
  const ObsV5Cache cache = obs_v5_cache(s, record);
  // The handles are borrowed for this one event; handlers must not keep them, as a later scene
  // list can replace both tables.
  const ObsV5Event e{s, socket, record, owned_map(s, d, "eventData"), cache.scenes, cache.sources};
  for (const V5EventRow& row : kV5EventTable) {
    if (row.type == type.string()) {
      row.handler(e);
      break;
    }
  }
  return static_cast<double>(d);
}

void obs_v5_volume_changed(const ObsV5Event& e) {
  const rt::Handle source = v5_event_source(e, "inputName");
  if (source == rt::kNoHandle) return;
  // Multiplier and decibels describe one level and are written together, so that the two never
  // drift apart.
  e.s.runtime.maps().set(source, v5_keys::kVolume, obs_v5_data(e, "inputVolumeMul"));
  e.s.runtime.maps().set(source, v5_keys::kDb, obs_v5_data(e, "inputVolumeDb"));
}

void obs_v5_mute_changed(const ObsV5Event& e) {
  const rt::Handle source = v5_event_source(e, "inputName");
  if (source != rt::kNoHandle) e.s.runtime.maps().set(source, v5_keys::kMuted, obs_v5_data(e, "inputMuted"));
}

void obs_v5_scene_created(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  const rt::Value name = obs_v5_data(e, "sceneName");
  // Both tables are asked before either is written. A scene that fits the scene table but not the
  // source table is thus left out of both, rather than getting an item map without a source
  // record.
  if (!obs_table_takes(e.s, e.socket, e.scenes, name, kObsMaxScenes) ||
      !obs_table_takes(e.s, e.socket, e.sources, name, kObsMaxSources))
    return;
  // A scene already cached keeps its items.
  if (name.is_string()) owned_map_made(e.s, e.scenes, name);
  const rt::Handle source = made_source(e, name);
  if (source == rt::kNoHandle) return;
  // Compared with true, so a missing "isGroup" reads as an ordinary scene. The two flags are
  // always opposites here: isGroup true stores scene false and group true.
  const bool group = obs_v5_data(e, "isGroup") == rt::Value(true);
  maps.set(source, v5_keys::kScene, !group);
  maps.set(source, v5_keys::kGroup, group);
  set_fresh_source(e.s, source, name);
}

void obs_v5_input_created(const ObsV5Event& e) {
  rt::MapStore& maps = e.s.runtime.maps();
  const rt::Value name = obs_v5_data(e, "inputName");
  if (!obs_table_takes(e.s, e.socket, e.sources, name, kObsMaxSources)) return;
  const rt::Handle source = made_source(e, name);
  if (source == rt::kNoHandle) return;
  // Both flags are written even for a cached record, so a name that once belonged to a scene or
  // group now counts as an input.
  maps.set(source, v5_keys::kScene, false);
  maps.set(source, v5_keys::kGroup, false);
  set_fresh_source(e.s, source, name);
}

}  // namespace integrations::obs
