#include "engine/triggers/trigger_runs.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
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

// ---- TriggerRuns ----

TriggerRuns::TriggerRuns(RunServices services, CommandRegistry registry)
    : runtime_(services.runtime), runs_(services, std::move(registry)) {}

TriggerRuns::~TriggerRuns() = default;

rt::InstanceId TriggerRuns::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                               const rt::Value& wildcard, bool release) {
  return runs_.scr_trigger_button(button_id, event_map, wildcard, release);
}

void TriggerRuns::scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id) {
  rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(event_map)) return;
  rt::Handle data = rt::kNoHandle;
  if (maps.is_map(event_map, "trigger_data")) {
    data = maps.find(event_map, "trigger_data").handle();
    maps.set(data, "trigger_type", model::id_of(type));
    if (!channel_id.is_undefined()) maps.set(data, "from_channel_id", channel_id);
  }
  const std::string event_name = former_event_name(maps.find(event_map, "type").to_text());
  // Copied: a started run may register nothing, but stay safe if it does.
  const std::vector<Registered> registered = registered_;
  for (const Registered& trigger : registered) {
    if (trigger.type != type) continue;
    if (type == TriggerType::System && former_event_name(trigger.event_name) != event_name) continue;
    scr_trigger_button(trigger.button_id, data, -1, false);
  }
}

// Runs work on their own copies of their lists from the start.
void TriggerRuns::keep_commands_of_runs() {}

void TriggerRuns::add_trigger(TriggerType type, rt::Value button_id, std::string event_name) {
  registered_.push_back({type, std::move(button_id), std::move(event_name)});
}

bool TriggerRuns::run_going(const rt::Value& button_id) const { return runs_.run_going(button_id); }

void TriggerRuns::end_all_runs() { runs_.end_all_runs(); }

}  // namespace engine
