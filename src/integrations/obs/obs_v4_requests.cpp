/*
 * Builds the JSON text of protocol 4 requests and sends finished text over a connection.
 * OBSws4_protocol makes a map, writes type and message-id into it, lets the steps found for the
 * type add members or replace the type, then encodes and logs the result. The steps are functions
 * over one shared V4Request, found by name in the table here and then in the one from
 * obs_v4_later_request_types. Sending is a separate call, obs_send_text, which goes through the
 * connection's own send buffer.
 */
#include "integrations/obs/obs_v4_requests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "core/utils/numbers.h"
#include "engine/executor/conditions.h"
#include "integrations/obs/obs_request_rules.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::obs {
// Named apart: the folder's files compile together.
namespace v4_requests {

// Numbers that differ by no more than this are equal.
constexpr double kV4Tolerance = 0.00001;
// A position, scale or crop value from here up counts as not set and is left out of the request.
constexpr double kUnsetLimit = 100000;

// V4Request::arg returns a reference, so an argument past the end needs an object that outlives
// the call.
const rt::Value kV4Undefined;

bool equal_within_tolerance(double a, double b) { return std::fabs(a - b) <= kV4Tolerance; }

// Members the settings text wrote as true or false were read as 1 and 0.
// Only top-level members are visited.
void restore_booleans(rt::MapStore& maps, rt::Handle settings, std::string_view text) {
  const std::string packed = obs_packed_settings_text(text);
  // The keys are gathered first and the values set afterwards, so the map does not change while
  // its items are walked.
  std::vector<rt::Value> keys;
  for (const auto& [key, value, mark] : maps.items(settings)) {
    if (mark != rt::Mark::None || !value.is_number()) continue;
    // Only a 0 or a 1 can stem from a boolean, so other numbers need no search in the text.
    if (equal_within_tolerance(value.real(), 0) || equal_within_tolerance(value.real(), 1)) keys.push_back(key);
  }
  // For {"a": true, "b": 1} both keys are candidates, but only "a" was written as a boolean and
  // becomes true; "b" stays 1.
  for (const rt::Value& key : keys)
    if (obs_setting_written_as_boolean(packed, key.to_text()))
      maps.set(settings, key, equal_within_tolerance(maps.find(settings, key).real(), 1));
}

// A volume outside 0..1 is sent all the same, but the user is told.
void check_volume(V4Request& r) {
  const rt::Value& volume = r.arg(3);
  // Only a real or a 64-bit integer is checked; a volume of another kind goes out without a word
  // to the user.
  if (!volume.is_real() && !volume.is_int64()) return;
  const double v = volume.is_int64() ? static_cast<double>(volume.int64_value()) : volume.real();
  // The tolerance forgives rounding: 1.000001 passes, 1.5 is reported.
  if (v >= -kV4Tolerance && v <= 1 + kV4Tolerance) return;
  // Alerts already open are closed first, so repeated commands do not pile them up.
  r.s.alerts.close_all_alerts();
  r.s.alerts.scr_alert(core::src_lan_message(r.s.core, "CommandsAlerts", "volumeZeroOne"));
}

// ---- The request types ----

void get_scene_item_properties(V4Request& r) {
  r.set("scene-name", r.arg(2));
  const rt::Handle item = r.child("item");
  // Name and id are separate arguments here and either may be absent, unlike in
  // obs_v4_scene_item_target, which decides from one argument which of the two it is.
  if (!r.arg(3).is_undefined()) r.maps.set(item, "name", r.arg(3));
  if (!r.arg(4).is_undefined()) r.maps.set(item, "id", r.arg(4));
}

void get_source_filters(V4Request& r) { r.set("sourceName", r.arg(2)); }

void disable_studio_mode(V4Request& r) {
  // One command type covers both directions: a true argument turns the request into its opposite,
  // any other leaves the type that OBSws4_protocol wrote.
  if (obs_v4_truth(r.arg(2))) r.set("request-type", "EnableStudioMode");
}

void create_source(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("sourceKind", r.arg(3));
  r.set("sceneName", r.arg(4));
  obs_v4_settings_child(r, "sourceSettings", 5, false);
  r.set("setVisible", obs_v4_truth(r.arg(6)));
}

void delete_scene_item(V4Request& r) {
  r.set("scene", r.arg(2));
  // This request names its scene under "scene", so false keeps the helper from adding "scene-name"
  // as well.
  obs_v4_scene_item_target(r, false);
}

void add_scene_item(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("sceneName", r.arg(3));
  r.set("setVisible", obs_v4_truth(r.arg(4)));
}

void create_scene(V4Request& r) { r.set("sceneName", r.arg(2)); }

// With "Use dB" the volume is decibels, which OBS reads as such when told;
// only a multiplier is expected to lie between 0 and 1.
void set_volume(V4Request& r) {
  r.set("source", r.arg(2));
  const bool decibels = obs_v4_truth(r.arg(4));
  // A level of -6 is ordinary in decibels, so the range check would report it wrongly.
  if (!decibels) check_volume(r);
  r.set("volume", r.arg(3));
  if (decibels) r.set("useDecibel", true);
}

void get_volume(V4Request& r) { r.set("source", r.arg(2)); }

void play_pause_media(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("playPause", obs_v4_truth(r.arg(3)));
}

void set_media_time(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("timestamp", r.arg(3));
}

void media_source_only(V4Request& r) { r.set("sourceName", r.arg(2)); }

void set_scene_item_properties(V4Request& r) {
  obs_v4_scene_item_target(r);
  const rt::Handle position = r.child("position");
  obs_v4_set_under_unset_limit(r, position, "x", 4);
  obs_v4_set_under_unset_limit(r, position, "y", 5);
}

void set_source_filter_settings(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("filterName", r.arg(3));
  // True brings back the booleans, so that a member written as true does not reach OBS as 1.
  obs_v4_settings_child(r, "filterSettings", 4, true);
}

void set_source_settings(V4Request& r) {
  r.set("sourceName", r.arg(2));
  obs_v4_settings_child(r, "sourceSettings", 3, true);
}

constexpr std::array<V4RequestType, 18> kFirstRequestTypes{{
    {"GetSceneItemProperties", get_scene_item_properties},
    {"GetSourceFilters", get_source_filters},
    {"DisableStudioMode", disable_studio_mode},
    {"CreateSource", create_source},
    {"DeleteSceneItem", delete_scene_item},
    {"AddSceneItem", add_scene_item},
    {"CreateScene", create_scene},
    {"SetVolume", set_volume},
    {"GetVolume", get_volume},
    {"PlayPauseMedia", play_pause_media},
    {"SetMediaTime", set_media_time},
    {"RestartMedia", media_source_only},
    {"StopMedia", media_source_only},
    {"NextMedia", media_source_only},
    {"PreviousMedia", media_source_only},
    {"SetSceneItemProperties", set_scene_item_properties},
    {"SetSourceFilterSettings", set_source_filter_settings},
    {"SetSourceSettings", set_source_settings},
}};

// The steps of a request type; none for a name outside the tables (the
// request then carries its two header members alone) and for a non-text.
V4RequestSteps steps_of(const rt::Value& type) {
  if (!type.is_string()) return nullptr;
  // The tables are searched in this order and the first match wins, so a name that stood in both
  // would take its steps from the first table.
  for (const std::span<const V4RequestType> table :
       {std::span<const V4RequestType>(kFirstRequestTypes), obs_v4_later_request_types()})
    for (const V4RequestType& entry : table)
      if (entry.name == type.string()) return entry.steps;
  return nullptr;
}

// Frees the request's map however the building ends.
struct RequestMapOwner {
  rt::MapStore& maps;
  rt::Handle map;
  ~RequestMapOwner() {
    // The destructor also runs when a step throws, which is why the steps need no cleanup of their
    // own for the request map.
    if (maps.exists(map)) maps.destroy(map);
  }
};

}  // namespace v4_requests

const rt::Value& V4Request::arg(std::size_t i) const { return i < args.size() ? args[i] : v4_requests::kV4Undefined; }

void V4Request::set(std::string_view key, const rt::Value& value) { maps.set(request, key, value); }

rt::Handle V4Request::child(std::string_view key) {
  // The new map is tied to the request at once. Each call makes another one, so a step asks once
  // per key and keeps the handle for all members it sets.
  const rt::Handle map = maps.create();
  maps.set_map(request, key, map);
  return map;
}

bool obs_v4_truth(const rt::Value& value) { return engine::value_truth(value); }

void obs_v4_scene_item_target(V4Request& r, bool with_scene) {
  const rt::Value& scene = r.arg(2);
  // Only an empty text is left out; without the member OBS looks for the item in the current
  // scene.
  if (with_scene && !(scene.is_string() && scene.string().empty())) r.set("scene-name", scene);
  const rt::Handle item = r.child("item");
  // One argument serves for both forms: what obs_item_id_of reads as an id goes under "id",
  // anything else under "name".
  if (const std::optional<double> id = obs_item_id_of(r.arg(3)))
    r.maps.set(item, "id", *id);
  else
    r.maps.set(item, "name", r.arg(3));
}

void obs_v4_set_under_unset_limit(V4Request& r, rt::Handle child, std::string_view key, std::size_t arg) {
  const rt::Value& value = r.arg(arg);
  if (value.is_undefined()) return;
  // The number serves the comparison only; the argument itself is sent as given.
  const double number = value.is_string() ? std::trunc(core::scr_real(value)) : core::scr_real(value);
  // The limit less the tolerance is 99999.99999: 250 and -500 are sent, 100000 is left out. There
  // is no lower bound.
  if (number < v4_requests::kUnsetLimit - v4_requests::kV4Tolerance) r.maps.set(child, key, value);
}

void obs_v4_settings_child(V4Request& r, std::string_view key, std::size_t arg, bool restore) {
  const std::string text = r.arg(arg).is_string() ? r.arg(arg).string() : r.arg(arg).to_text();
  const rt::Handle settings = rt::json::decode(r.s.runtime, text);
  // Text that does not decode leaves the member out, and the request goes out without it.
  if (settings == rt::kNoHandle) return;
  // The original text is needed here, because the decoded map no longer tells true from 1.
  if (restore) v4_requests::restore_booleans(r.maps, settings, text);
  r.maps.set_map(r.request, key, settings);
}

std::string OBSws4_protocol(const ObsServices& s, std::span<const rt::Value> args) {
  rt::MapStore& maps = s.runtime.maps();
  const v4_requests::RequestMapOwner owner{maps, maps.create()};
  V4Request r{s, maps, owner.map, args};
  // Both header members are written before the steps run, so that a step can replace the type.
  r.set("request-type", r.arg(0));
  r.set("message-id", r.arg(1));
  if (const V4RequestSteps steps = v4_requests::steps_of(r.arg(0))) steps(r);
  // The encoding makes a text of its own, which stays valid when the map is freed on return.
  std::string text = rt::json::encode_map(s.runtime, r.request);
  obs_log_sent_request(s, text);
  return text;
}

void obs_send_text(const ObsServices& s, double socket, std::string_view text) {
  net::Connections& connections = s.connections;
  // A socket without a record has nothing to send through, so the text is dropped; the same holds
  // below when the send buffer does not exist.
  if (connections.record(socket) == rt::kNoHandle) return;
  rt::BufferStore& buffers = s.runtime.buffers();
  const rt::Handle buffer = connections.field(socket, net::slot::kSendBuffer).handle();
  if (!buffers.exists(buffer)) return;
  // The buffer serves one send after another, so writing starts again at 0; otherwise the text
  // could land behind the previous one.
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  // As text: its bytes, with no terminating zero.
  buffers.write_bytes(buffer, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  connections.scr_send_websocket(socket, buffer);
}

}  // namespace integrations::obs
