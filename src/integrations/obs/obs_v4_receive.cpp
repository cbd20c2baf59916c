// The receive branch of protocol 4 connections: log, decode, events (the
// OBS trigger, then the event table), then replies.
#include <array>
#include <string>
#include <string_view>

#include "engine/triggers/trigger_runs.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_caches.h"
#include "integrations/obs/obs_v4_events.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {

namespace {

using EventHandler = void (*)(const ObsServices&, double socket, rt::Handle record, rt::Handle event);

void switch_scenes(const ObsServices& s, double socket, rt::Handle /*record*/, rt::Handle event) {
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle status = obs_connection_status(s, socket);
  const rt::Value scene = obs_plain_value(s, event, "scene-name");
  if (status == rt::kNoHandle || scene.is_undefined()) return;
  maps.set(status, "previous_scene", maps.find(status, "current_scene"));
  maps.set(status, "current_scene", scene);
}

struct EventRow {
  std::string_view update_type;
  EventHandler handler;
};

constexpr std::array<EventRow, 10> kEventTable = {{
    {"SourceCreated", obs_v4_source_created},
    {"SceneItemAdded", obs_v4_scene_item_added},
    {"SceneItemTransformChanged", obs_v4_scene_item_transform},
    {"SceneItemVisibilityChanged", obs_v4_scene_item_visibility},
    {"SourceMuteStateChanged", obs_v4_source_mute},
    {"SourceVolumeChanged", obs_v4_source_volume},
    {"SourceFilterAdded", obs_v4_source_filter_added},
    {"SourceRenamed", obs_v4_source_renamed},
    {"SceneItemRemoved", obs_v4_scene_item_removed},
    {"SwitchScenes", switch_scenes},
}};

// Fires the OBS trigger with a copy of the event (of a custom message: of
// its data, under its realm) when a trigger listens to it.
void fire_obs_trigger(const ObsServices& s, double socket, rt::Handle event, const rt::Value& update_type) {
  rt::MapStore& maps = s.runtime.maps();
  const bool custom = update_type.is_string() && update_type.string() == "BroadcastCustomMessage";
  const rt::Value name = custom ? obs_plain_value(s, event, "realm") : update_type;
  const rt::Handle listened = s.decks.obs_trigger_list;
  if (!maps.exists(listened) || !maps.has(listened, name)) return;
  rt::Handle data = rt::kNoHandle;
  if (!custom)
    data = maps.deep_copy(event);
  else if (maps.is_map(event, "data"))
    data = maps.deep_copy(maps.find(event, "data").handle());
  else
    data = maps.create();  // a custom message without data still fires
  const rt::Handle trigger = maps.create();
  maps.set(trigger, "obs", obs_connection_name(s, socket));
  maps.set(trigger, "updatetype", name);
  maps.set_map(trigger, "trigger_data", data);
  s.triggers.scr_trigger_system(model::TriggerType::Obs, trigger, rt::Value());
}

// The socket's record while it is still the connection the message came on
// (a socket id is reused once its connection ends), else kNoHandle.
rt::Handle same_record(const ObsServices& s, double socket, double serial) {
  return s.connections.serial(socket) == serial ? s.connections.record(socket) : rt::kNoHandle;
}

void handle_event(const ObsServices& s, double socket, double serial, rt::Handle event) {
  const rt::Value update_type = obs_plain_value(s, event, "update-type");
  fire_obs_trigger(s, socket, event, update_type);
  if (!update_type.is_string()) return;
  // A run the trigger started may have ended the connection.
  const rt::Handle record = same_record(s, socket, serial);
  if (record == rt::kNoHandle) return;
  for (const EventRow& row : kEventTable) {
    if (row.update_type == update_type.string()) {
      row.handler(s, socket, record, event);
      return;
    }
  }
}

}  // namespace

void obs_v4_receive(const ObsServices& s, double socket, std::string_view payload) {
  // A message for a connection that is gone is dropped unread.
  if (s.connections.record(socket) == rt::kNoHandle) return;
  const double serial = s.connections.serial(socket);
  const std::string_view text = obs_received_text(s, payload);
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle message = rt::json::decode(s.runtime, text);
  if (message == rt::kNoHandle) return;
  if (maps.has(message, "update-type")) handle_event(s, socket, serial, message);
  // Checked afresh: an event may have ended the connection, and a reply
  // for a record already gone is dropped.
  bool taken_over = false;
  const rt::Handle record = same_record(s, socket, serial);
  if (record != rt::kNoHandle && maps.has(message, "message-id"))
    taken_over = obs_v4_reply(s, socket, record, message, text);
  if (!taken_over && maps.exists(message)) maps.destroy(message);
}

}  // namespace integrations::obs
