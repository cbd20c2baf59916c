// One button run: an `obj_active_button` instance. Its step is the
// executor, its end step the transition engine and its destroy handler the
// end of the run; all three live with the engine that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/runs/run_state.h"
#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace engine {

class ObjActiveButton;

class RunHandlers {
 public:
  virtual ~RunHandlers() = default;
  virtual void run_step(ObjActiveButton& run) = 0;
  virtual void run_end_step(ObjActiveButton& run) = 0;
  virtual void run_ended(ObjActiveButton& run) = 0;
};

class ObjActiveButton : public rt::Instance {
 public:
  explicit ObjActiveButton(RunHandlers& handlers) : handlers_(handlers) {}

  std::string object_name() const override { return "obj_active_button"; }

  const rt::Value& button_id() const { return state.button_id; }
  rt::Handle trigger_data() const { return state.trigger_data; }
  bool release() const { return state.release; }

  // What handlers may touch.
  RunState state;

  // ---- The run's own ----
  // The run's private copy of the button's list: edits and reloads of the
  // button never reach a running run.
  rt::Handle full_list = rt::kNoHandle;
  // The command records still to run, in order: records of full_list and
  // the block markers the executor makes.
  std::deque<rt::Handle> action_list;
  // The open Repeat, Re-enable and Switch passes, innermost last.
  std::vector<rt::Handle> repeat_stack;
  // A walk the frame's time ran out on: it goes on from `paused_at` in the
  // next frame, as the same walk (`paused_walk` is its number).
  bool walk_paused = false;
  std::ptrdiff_t paused_at = 0;
  std::uint64_t paused_walk = 0;
  bool overlappable = false;
  double button_duration = 0;
  double start_time = 0;

 protected:
  void on_create() override;
  void on_step() override { handlers_.run_step(*this); }
  void on_end_step() override { handlers_.run_end_step(*this); }
  void on_destroy() override { handlers_.run_ended(*this); }

 private:
  RunHandlers& handlers_;
};

}  // namespace engine
