// Firing triggers and the runs they start: events are matched against the
// button index (trigger_matching.h); runs start under the button rules of
// ButtonRuns.
//
// Runs are referred to by their instance id everywhere (`ongoing_button`
// holds ids, never pointers), so a destroyed run is simply not found.
#pragma once

#include <string>
#include <vector>

#include "model/decks/deck_services.h"
#include "model/decks/trigger_types.h"
#include "engine/runs/button_runs.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace engine {

using model::TriggerType;

// Runs and triggers as the rest of the program reaches them.
class Triggers : public model::Triggering {
 public:
  // `scr_trigger_button`: starts one run of the button with a deep copy of
  // the event map (kNoHandle or -1 for none); returns the run's id.
  // The wildcard map (or -1) is handed over to the run or its queue entry.
  // `side`: whom the run works for, as what asks for it knows.
  virtual rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard,
                                            bool release, rt::Side side) = 0;
  // Whether the button has a live run that may not overlap.
  virtual bool run_going(const rt::Value& button_id) const = 0;
  // Ends every run and drops every queued one (Reset).
  virtual void end_all_runs() = 0;
};

// Events match the triggers indexed in the decks' `truckers`.
class TriggerRuns : public Triggers {
 public:
  explicit TriggerRuns(RunServices services, CommandRegistry registry = CommandRegistry());
  ~TriggerRuns() override;
  TriggerRuns(const TriggerRuns&) = delete;
  TriggerRuns& operator=(const TriggerRuns&) = delete;

  // The runs, their marks and queues.
  ButtonRuns& runs() { return runs_; }

  rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard,
                                    bool release, rt::Side side) override;
  // Takes the event map over and frees it.
  void scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override;
  void scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id, rt::Side side) override;
  void keep_commands_of_runs() override;
  bool run_going(const rt::Value& button_id) const override;
  void end_all_runs() override;

 protected:
  rt::Runtime& runtime() const { return runtime_; }

 private:
  rt::Runtime& runtime_;
  const model::Decks& decks_;
  ButtonRuns runs_;
};

}  // namespace engine
