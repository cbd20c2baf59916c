#include "engine/triggers/trigger_runs.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// System events keep the names they had before the program was renamed; a
// trigger stored under a current name is compared through the former one.
std::string former_event_name(std::string_view name) {
  constexpr std::string_view kCurrent = "druvo ";
  std::string lowered = lower(name);
  if (lowered.starts_with(kCurrent)) return "kaltozvirex " + lowered.substr(kCurrent.size());
  return lowered;
}

}  // namespace

// ---- ObjActiveButton ----

ObjActiveButton::ObjActiveButton(rt::Value button_id, rt::Handle trigger_data, bool release, rt::Handle ongoing_button)
    : button_id_(std::move(button_id)), trigger_data_(trigger_data), release_(release), ongoing_button_(ongoing_button) {}

void ObjActiveButton::on_destroy() {
  rt::MapStore& maps = runtime().maps();
  if (maps.exists(trigger_data_)) maps.destroy(trigger_data_);
  trigger_data_ = rt::kNoHandle;
  // Only our own entry: a later run of the same button may stand there.
  if (maps.exists(ongoing_button_) && maps.find(ongoing_button_, button_id_).real() == static_cast<double>(id()))
    maps.remove(ongoing_button_, button_id_);
}

// ---- Triggers ----

Triggers::Triggers(rt::Runtime& runtime) : runtime_(runtime) {
  ongoing_button = runtime.maps().create();
  button_queue_list = runtime.maps().create();
  persistent_local = runtime.maps().create();
  stayinformed_list = runtime.lists().create();
}

Triggers::~Triggers() {
  rt::MapStore& maps = runtime_.maps();
  for (rt::Handle map : {ongoing_button, button_queue_list, persistent_local})
    if (maps.exists(map)) maps.destroy(map);
  if (runtime_.lists().exists(stayinformed_list)) runtime_.lists().destroy(stayinformed_list);
}

void Triggers::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& /*wildcard*/,
                                  bool release) {
  rt::MapStore& maps = runtime_.maps();
  rt::Handle copy = rt::kNoHandle;
  std::string event_json;
  if (event_map >= 0 && maps.exists(event_map)) {
    copy = maps.deep_copy(event_map);
    event_json = rt::json::encode_map(runtime_, copy);
  }
  ObjActiveButton& run = runtime_.instances().create<ObjActiveButton>(button_id, copy, release, ongoing_button);
  started_.push_back({button_id, run.id(), release, std::move(event_json)});
}

void Triggers::scr_trigger_system(int type, rt::Handle event_map, const rt::Value& channel_id) {
  rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(event_map)) return;
  if (maps.is_map(event_map, "trigger_data")) {
    const rt::Handle data = maps.find(event_map, "trigger_data").handle();
    maps.set(data, "trigger_type", type);
    if (!channel_id.is_undefined()) maps.set(data, "from_channel_id", channel_id);
  }
  fired_.push_back({type, rt::json::encode_map(runtime_, event_map)});

  const std::string event_name = former_event_name(maps.find(event_map, "type").to_text());
  rt::Handle data = rt::kNoHandle;
  if (maps.is_map(event_map, "trigger_data")) data = maps.find(event_map, "trigger_data").handle();
  // Copied: a started run may register nothing, but stay safe if it does.
  const std::vector<Registered> registered = registered_;
  for (const Registered& trigger : registered) {
    if (trigger.type != type) continue;
    if (type == trigger_type::kSystem && former_event_name(trigger.event_name) != event_name) continue;
    scr_trigger_button(trigger.button_id, data, -1, false);
  }
}

void Triggers::add_trigger(int type, rt::Value button_id, std::string event_name) {
  registered_.push_back({type, std::move(button_id), std::move(event_name)});
}

bool Triggers::run_going(const rt::Value& button_id) const {
  const rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(ongoing_button) || !maps.has(ongoing_button, button_id)) return false;
  return runtime_.instances().find<ObjActiveButton>(maps.find(ongoing_button, button_id).int64_value()) != nullptr;
}

void Triggers::mark_ongoing(const rt::Value& button_id, rt::InstanceId run) {
  runtime_.maps().set(ongoing_button, button_id, static_cast<double>(run));
}

void Triggers::clear_logs() {
  started_.clear();
  fired_.clear();
}

}  // namespace engine
