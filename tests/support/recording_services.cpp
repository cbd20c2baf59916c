/*
 * Implements the recorders' longer methods and the RunWorld fixture that runs are tested in. The
 * trigger and connection recorders log a call and also hand it on to the production base class, so
 * behaviour stays real while the test reads the log. Maps and buffers are copied into the logs as
 * JSON text or bytes at the time of the call, so an entry does not depend on its handle
 * afterwards. RunWorld creates the maps and lists that runs work on, lends them out through
 * services() and destroys them at its end.
 */
#include "support/recording_services.h"

#include <algorithm>

#include "core/utils/numbers.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace test_support {

// ---- Runs ----

bool RecordingRunInput::key_down(int virtual_key) const {
  // Only held_keys counts: a key that a run presses goes to pressed_keys and does not read as down
  // here.
  return std::find(held_keys.begin(), held_keys.end(), virtual_key) != held_keys.end();
}

void RecordingRunNotices::button_run_notice(rt::Handle notice) {
  notices.push_back(rt::json::encode_map(runtime_, notice));
}

void RecordingRunNotices::button_modified(rt::Handle notice) {
  notices.push_back(rt::json::encode_map(runtime_, notice));
}

RunWorld::RunWorld(rt::Runtime& runtime, core::Alerts& alerts, core::CoreState& core)
    : runtime(runtime), alerts(alerts), core(core) {
  rt::MapStore& maps = runtime.maps();
  decks.main_json = runtime.lists().create();
  decks.button_id_list = maps.create();
  decks.persistent_local = maps.create();
  decks.modified_button_list = maps.create();
  runs.global_variable = maps.create(rt::Owner::User);  // as start-up makes it: the user's
  runs.blocked_button = maps.create();
  runs.dialog_requests = maps.create();
  const rt::Handle deck = maps.create();
  maps.set(deck, "on", true);
  // Handles are stored in lists as numbers; marking position 0 tells the list that this number is
  // a map. The destructor then destroys only the list, not this deck by name.
  runtime.lists().add(decks.main_json, static_cast<double>(deck));
  runtime.lists().mark_map(decks.main_json, 0);
}

RunWorld::~RunWorld() {
  // Runs end before the maps they name go.
  runs.triggers.reset();
  rt::MapStore& maps = runtime.maps();
  // The exists checks pass over a map that was already destroyed during the test.
  for (rt::Handle map : {decks.button_id_list, decks.persistent_local, decks.modified_button_list,
                         runs.global_variable, runs.blocked_button, runs.dialog_requests})
    if (maps.exists(map)) maps.destroy(map);
  if (runtime.lists().exists(decks.main_json)) runtime.lists().destroy(decks.main_json);
}

engine::RunServices RunWorld::services() {
  // The setting goes by address, so this world has to outlive the services made from it.
  return {runtime, alerts, core, input, programs, notices, timers, errors, decks, runs, &enhancedProtection, network, obs};
}

rt::Handle RunWorld::add_button(const std::string& button_id, const std::string& json) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle button = rt::json::decode(runtime, json);
  const std::pair<const char*, rt::Value> defaults[] = {{"overlappable", false}, {"persistent", true},
                                                        {"queueable", false},   {"group_id", ""},
                                                        {"button_duration", 0}, {"release_duration", 0}};
  // Only missing keys are filled: with {"persistent": false} the button keeps false and still gets
  // queueable false and the rest.
  for (const auto& [key, value] : defaults)
    if (!maps.has(button, key)) maps.set(button, key, value);
  if (!maps.has(button, "command_list")) maps.set_list(button, "command_list", runtime.lists().create());
  if (!maps.has(button, "release_list")) maps.set_list(button, "release_list", runtime.lists().create());
  // Set without a has() check, so these two win over the same keys in the JSON. Deck 0 is the
  // position in main_json of the deck the constructor switched on.
  maps.set(button, "button_id", button_id);
  maps.set(button, "deck", 0);
  maps.set_map(decks.button_id_list, button_id, button);
  return button;
}

// ---- RecordingTriggers ----

rt::InstanceId RecordingTriggers::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                                     const rt::Value& wildcard, bool release, rt::Side side) {
  rt::MapStore& maps = runtime().maps();
  std::string event_json;
  // Encoded before the base call, which may change or destroy the map. A negative or dead handle
  // leaves the text empty.
  if (event_map >= 0 && maps.exists(event_map)) event_json = rt::json::encode_map(runtime(), event_map);
  const rt::InstanceId run = TriggerRuns::scr_trigger_button(button_id, event_map, wildcard, release, side);
  // Logged after the base call because the run id comes from it; a start made through this method
  // during that call is therefore listed first.
  started_.push_back({button_id, run, release, std::move(event_json), side});
  if (on_start) on_start(button_id);
  return run;
}

void RecordingTriggers::scr_trigger_system(engine::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                                           rt::Side side) {
  rt::MapStore& maps = runtime().maps();
  // Without a live map nothing is logged, but the base call and on_fire still happen.
  if (maps.exists(event_map)) {
    // Logged as the engine sees it, with the keys it writes in.
    if (maps.is_map(event_map, "trigger_data")) {
      const rt::Handle data = maps.find(event_map, "trigger_data").handle();
      // Writes into the caller's own map, so the base call sees these keys too.
      maps.set(data, "trigger_type", model::id_of(type));
      if (!channel_id.is_undefined()) maps.set(data, "from_channel_id", core::scr_real(channel_id));
    }
    fired_.push_back({model::id_of(type), rt::json::encode_map(runtime(), event_map)});
  }
  TriggerRuns::scr_trigger_system(type, event_map, channel_id, side);
  if (on_fire) on_fire();
}

rt::Handle index_trigger(rt::Runtime& runtime, model::Decks& decks, model::TriggerType type, const rt::Value& button_id,
                         const std::vector<std::pair<std::string, rt::Value>>& fields) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  // The index is one outer list holding an inner list per trigger type, with the type's id as
  // position.
  if (!lists.exists(decks.truckers)) {
    decks.truckers = lists.create();
    for (int k = 0; k < model::kTriggerTypeCount; ++k) {
      lists.add(decks.truckers, static_cast<double>(lists.create()));
      lists.mark_list(decks.truckers, k);
    }
  }
  const rt::Handle record = maps.create();
  maps.set(record, "trg", model::id_of(type));
  maps.set(record, "button_id", button_id);
  // Added last, so a field named "trg" or "button_id" replaces the value set above.
  for (const auto& [key, value] : fields) maps.set(record, key, value);
  const rt::Handle list = lists.get(decks.truckers, model::id_of(type)).handle();
  lists.add(list, static_cast<double>(record));
  // The new record is the last entry: with three records the size is 3 and position 2 is marked.
  lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list) - 1));
  return record;
}

// Empties the logs only; on_fire and on_start stay set.
void RecordingTriggers::clear_logs() {
  started_.clear();
  fired_.clear();
}

// ---- RecordingConnections ----

void RecordingConnections::scr_close_socket(double socket, bool no_reconnect) {
  // Looked up before the base call closes the socket. Closing a socket that has no record is not
  // logged, yet still passed on.
  if (record(socket) != rt::kNoHandle) closed_.push_back({socket, no_reconnect});
  ConnectionRecords::scr_close_socket(socket, no_reconnect);
}

void RecordingConnections::scr_send_websocket(double socket, rt::Handle buffer) {
  rt::BufferStore& buffers = runtime().buffers();
  // The message ends at the buffer's current position, not its full size: 5 bytes written into a
  // 256-byte buffer log as 5.
  const std::size_t length = buffers.tell(buffer);
  const auto bytes = buffers.bytes(buffer);
  sent_.push_back({socket,
                   std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))),
                   SentMessage::Way::WebSocketText});
  ConnectionRecords::scr_send_websocket(socket, buffer);
}

void RecordingConnections::send_raw(double socket, rt::Handle buffer, std::size_t length, bool as_text) {
  const auto bytes = runtime().buffers().bytes(buffer);
  // Capped so the copy stays inside the buffer: 10 asked of a 4-byte buffer gives 4, which the
  // base call receives as well.
  length = std::min(length, bytes.size());
  sent_.push_back({socket, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
                   as_text ? SentMessage::Way::RawText : SentMessage::Way::Raw});
  ConnectionRecords::send_raw(socket, buffer, length, as_text);
}

void RecordingConnections::send_raw_to_each(std::span<const double> sockets, rt::Handle buffer, std::size_t length) {
  const auto bytes = runtime().buffers().bytes(buffer);
  const std::string sent(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
  // One entry per socket in the order given, each with the same bytes; no sockets, no entries.
  for (const double socket : sockets) sent_.push_back({socket, sent, SentMessage::Way::Raw});
  ConnectionRecords::send_raw_to_each(sockets, buffer, length);
}

void RecordingConnections::clear_logs() {
  sent_.clear();
  closed_.clear();
}

}  // namespace test_support
