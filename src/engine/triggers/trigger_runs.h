// Starting button runs and firing triggers, in the least form the scheduler,
// the begin step and reset need until the run engine lands: a run is an
// `obj_active_button` instance holding its own copy of the event data;
// events are matched against the button index (trigger_matching.h).
//
// Runs are referred to by their instance id everywhere (`ongoing_button`
// holds ids, never pointers), so a destroyed run is simply not found.
#pragma once

#include <string>
#include <vector>

#include "model/decks/deck_services.h"
#include "model/decks/trigger_types.h"
#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace model {
struct Decks;
}

namespace engine {

using model::TriggerType;

// One running button run.
class ObjActiveButton : public rt::Instance {
 public:
  // trigger_data: a map the run owns from now on, or kNoHandle.
  ObjActiveButton(rt::Value button_id, rt::Handle trigger_data, bool release, rt::Handle ongoing_button);

  const rt::Value& button_id() const { return button_id_; }
  rt::Handle trigger_data() const { return trigger_data_; }
  bool release() const { return release_; }
  std::string object_name() const override { return "obj_active_button"; }

 protected:
  void on_destroy() override;

 private:
  rt::Value button_id_;
  rt::Handle trigger_data_;
  bool release_;
  rt::Handle ongoing_button_;
};

// Runs and triggers as the rest of the program reaches them.
class Triggers : public model::Triggering {
 public:
  // `scr_trigger_button`: starts one run of the button with a deep copy of
  // the event map (kNoHandle or -1 for none); returns the run's id. It takes
  // the wildcard map (a handle, or -1) over.
  virtual rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                            const rt::Value& wildcard, bool release) = 0;
  // Whether the button has a live run that may not overlap.
  virtual bool run_going(const rt::Value& button_id) const = 0;
  // Ends every run and drops every queued one (Reset).
  virtual void end_all_runs() = 0;
};

// The least form: runs are instances; events match the triggers indexed in
// the decks' `truckers`.
class TriggerRuns : public Triggers {
 public:
  // decks: read for their trigger index; none matches nothing.
  explicit TriggerRuns(rt::Runtime& runtime, const model::Decks* decks = nullptr);
  ~TriggerRuns() override;
  TriggerRuns(const TriggerRuns&) = delete;
  TriggerRuns& operator=(const TriggerRuns&) = delete;

  // `ongoing_button`: button id to the instance id of its run that may not
  // overlap. `button_queue_list`: the queued runs by button or group; Reset
  // replaces it.
  rt::Handle ongoing_button = rt::kNoHandle;
  rt::Handle button_queue_list = rt::kNoHandle;

  rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard,
                                    bool release) override;
  // Takes the event map over (see match_trigger_event).
  void scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override;
  void keep_commands_of_runs() override;
  bool run_going(const rt::Value& button_id) const override;
  void end_all_runs() override;

  // Starts the run as a non-overlapping one (its id goes to ongoing_button).
  void mark_ongoing(const rt::Value& button_id, rt::InstanceId run);

 protected:
  rt::Runtime& runtime() const { return runtime_; }

 private:
  rt::Runtime& runtime_;
  const model::Decks* decks_;
};

}  // namespace engine
