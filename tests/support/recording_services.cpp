#include "support/recording_services.h"

#include <algorithm>

#include "core/utils/numbers.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace test_support {

// ---- RecordingTriggers ----

rt::InstanceId RecordingTriggers::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                                     const rt::Value& wildcard, bool release) {
  rt::MapStore& maps = runtime().maps();
  std::string event_json;
  if (event_map >= 0 && maps.exists(event_map)) event_json = rt::json::encode_map(runtime(), event_map);
  const rt::InstanceId run = TriggerRuns::scr_trigger_button(button_id, event_map, wildcard, release);
  started_.push_back({button_id, run, release, std::move(event_json)});
  return run;
}

void RecordingTriggers::scr_trigger_system(engine::TriggerType type, rt::Handle event_map,
                                           const rt::Value& channel_id) {
  rt::MapStore& maps = runtime().maps();
  if (maps.exists(event_map)) {
    // Logged as the engine sees it, with the keys it writes in.
    if (maps.is_map(event_map, "trigger_data")) {
      const rt::Handle data = maps.find(event_map, "trigger_data").handle();
      maps.set(data, "trigger_type", model::id_of(type));
      if (!channel_id.is_undefined()) maps.set(data, "from_channel_id", core::scr_real(channel_id));
    }
    fired_.push_back({model::id_of(type), rt::json::encode_map(runtime(), event_map)});
  }
  TriggerRuns::scr_trigger_system(type, event_map, channel_id);
}

rt::Handle index_trigger(rt::Runtime& runtime, model::Decks& decks, model::TriggerType type, const rt::Value& button_id,
                         const std::vector<std::pair<std::string, rt::Value>>& fields) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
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
  for (const auto& [key, value] : fields) maps.set(record, key, value);
  const rt::Handle list = lists.get(decks.truckers, model::id_of(type)).handle();
  lists.add(list, static_cast<double>(record));
  lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list) - 1));
  return record;
}

void RecordingTriggers::clear_logs() {
  started_.clear();
  fired_.clear();
}

// ---- RecordingConnections ----

void RecordingConnections::scr_close_socket(double socket, bool no_reconnect) {
  if (record(socket) != rt::kNoHandle) closed_.push_back({socket, no_reconnect});
  ConnectionRecords::scr_close_socket(socket, no_reconnect);
}

void RecordingConnections::scr_send_websocket(double socket, rt::Handle buffer) {
  rt::BufferStore& buffers = runtime().buffers();
  const std::size_t length = buffers.tell(buffer);
  const auto bytes = buffers.bytes(buffer);
  sent_.push_back({socket,
                   std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))),
                   SentMessage::Way::WebSocketText});
  ConnectionRecords::scr_send_websocket(socket, buffer);
}

void RecordingConnections::send_raw(double socket, rt::Handle buffer, std::size_t length, bool as_text) {
  const auto bytes = runtime().buffers().bytes(buffer);
  length = std::min(length, bytes.size());
  sent_.push_back({socket, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
                   as_text ? SentMessage::Way::RawText : SentMessage::Way::Raw});
  ConnectionRecords::send_raw(socket, buffer, length, as_text);
}

void RecordingConnections::clear_logs() {
  sent_.clear();
  closed_.clear();
}

// ---- The others ----

std::int64_t RecordingHttpRequests::request(const std::string& method, const std::string& url,
                                            net::HttpHeaders headers, const std::string& body) {
  const std::int64_t id = next_id_++;
  sent_.push_back({id, method, url, std::move(headers), body});
  return id;
}

void RecordingObsConnector::scr_connect_obs(const rt::Value& name) {
  requests_.push_back(name.to_text());
  if (on_request_) on_request_(requests_.back());
}

}  // namespace test_support
