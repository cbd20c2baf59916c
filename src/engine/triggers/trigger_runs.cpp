#include "engine/triggers/trigger_runs.h"

#include <utility>

#include "engine/triggers/trigger_matching.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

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

// ---- TriggerRuns ----

TriggerRuns::TriggerRuns(rt::Runtime& runtime, const model::Decks* decks) : runtime_(runtime), decks_(decks) {
  ongoing_button = runtime.maps().create();
  button_queue_list = runtime.maps().create();
}

TriggerRuns::~TriggerRuns() {
  rt::MapStore& maps = runtime_.maps();
  for (rt::Handle map : {ongoing_button, button_queue_list})
    if (maps.exists(map)) maps.destroy(map);
}

rt::InstanceId TriggerRuns::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                               const rt::Value& wildcard, bool release) {
  rt::MapStore& maps = runtime_.maps();
  // Taken over: runs keep no captures yet.
  if (wildcard.is_number() && maps.exists(wildcard.handle())) maps.destroy(wildcard.handle());
  rt::Handle copy = rt::kNoHandle;
  if (event_map >= 0 && maps.exists(event_map)) copy = maps.deep_copy(event_map);
  return runtime_.instances().create<ObjActiveButton>(button_id, copy, release, ongoing_button).id();
}

void TriggerRuns::scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id) {
  match_trigger_event(runtime_, decks_ ? decks_->truckers : rt::kNoHandle, type, event_map, channel_id,
                      [this](const rt::Value& button_id, rt::Handle data, const rt::Value& wildcard, bool release) {
                        scr_trigger_button(button_id, data, wildcard, release);
                      });
}

void TriggerRuns::keep_commands_of_runs() {
  runtime_.instances().each<ObjActiveButton>([](ObjActiveButton& run) { run.user_event(0); });
}

bool TriggerRuns::run_going(const rt::Value& button_id) const {
  const rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(ongoing_button) || !maps.has(ongoing_button, button_id)) return false;
  return runtime_.instances().find<ObjActiveButton>(maps.find(ongoing_button, button_id).int64_value()) != nullptr;
}

void TriggerRuns::mark_ongoing(const rt::Value& button_id, rt::InstanceId run) {
  runtime_.maps().set(ongoing_button, button_id, static_cast<double>(run));
}

void TriggerRuns::end_all_runs() {
  rt::MapStore& maps = runtime_.maps();
  // Every queued run is dropped first, so that no ending run starts one.
  if (maps.exists(button_queue_list)) maps.destroy(button_queue_list);
  button_queue_list = maps.create();
  rt::InstanceSystem& instances = runtime_.instances();
  std::vector<rt::InstanceId> runs;
  instances.each<ObjActiveButton>([&runs](ObjActiveButton& run) { runs.push_back(run.id()); });
  // By id: the end of one run may end or start others.
  for (rt::InstanceId run : runs) instances.destroy(run);
  // Nothing may keep naming a run that is gone.
  if (!maps.exists(ongoing_button)) return;
  std::vector<rt::Value> buttons;
  const std::size_t count = maps.size(ongoing_button);
  rt::Value key = maps.first(ongoing_button);
  for (std::size_t i = 0; i < count && !key.is_undefined(); ++i, key = maps.next(ongoing_button, key))
    buttons.push_back(key);
  for (const rt::Value& button : buttons)
    if (!instances.find<ObjActiveButton>(maps.find(ongoing_button, button).int64_value()))
      maps.remove(ongoing_button, button);
}

}  // namespace engine
