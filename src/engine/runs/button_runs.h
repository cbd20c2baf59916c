// Starting button runs under the deck and button rules, queueing what must
// wait, and the end of every run: the owner of the run instances' shared
// bookkeeping (`ongoing_button`, `button_queue_list`).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "engine/commands/command_registry.h"
#include "engine/executor/executor.h"
#include "engine/runs/obj_active_button.h"
#include "engine/runs/run_services.h"
#include "engine/transitions/transition_engine.h"

namespace engine {

class ButtonRuns final : public RunHandlers, public ButtonRunControl {
 public:
  explicit ButtonRuns(RunServices services, CommandRegistry registry = CommandRegistry());
  ~ButtonRuns() override;
  ButtonRuns(const ButtonRuns&) = delete;
  ButtonRuns& operator=(const ButtonRuns&) = delete;

  // A button or group queues at most this many runs, a bound against a flood
  // that still holds a gift bomb (a full queue of chat requests takes about
  // 4 MB, BM_full_run_queue); a further request is dropped, told by one toast
  // until the queue has room again.
  static constexpr std::size_t kMostQueuedRuns = 10'000;

  // `ongoing_button`: mark key (button id or group id, " r" for a release
  // run) -> the instance id of a run that may not overlap.
  rt::Handle ongoing_button = rt::kNoHandle;
  // `button_queue_list`: queue key -> list of queued requests, oldest first.
  rt::Handle button_queue_list = rt::kNoHandle;

  // `scr_trigger_button`. The run and a queued request each take a copy of
  // the event data, and `side`; the wildcard map (or -1) is handed over.
  // Returns the new run's id, or 0 when none started.
  rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard,
                                    bool release, rt::Side side) override;
  bool run_going(const rt::Value& button_id) const override;
  rt::Handle queued_runs() const override { return button_queue_list; }
  void start_queued(const rt::Value& queue_key) override;
  void drop_queued_runs() override { clear_queues(); }
  // Ends every run and drops every queued request.
  void end_all_runs();

  Executor& executor() { return executor_; }

  void run_step(ObjActiveButton& run) override;
  void run_end_step(ObjActiveButton& run) override;
  void run_ended(ObjActiveButton& run) override;

 private:
  rt::InstanceId start_run(const rt::Value& button_id, rt::Handle button, rt::Handle event_map, rt::Handle wildcard,
                           bool release, rt::Side side);
  void queue_request(const rt::Value& queue_key, const rt::Value& button_id, rt::Handle event_map, rt::Handle wildcard,
                     bool release, rt::Side side);
  void send_notice(const ObjActiveButton& run, bool start);
  void build_action_list(ObjActiveButton& run);
  void free_handle(rt::Handle map);
  // The mark holds a run that still exists.
  bool marked(const rt::Value& key) const;
  void clear_queues();

  RunServices services_;
  // The queues whose drop was told and that had no room since.
  std::set<std::string> full_queues_told_;

  CommandRegistry registry_;
  Executor executor_;
  TransitionEngine transitions_;
};

}  // namespace engine
