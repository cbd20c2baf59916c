// The executor: once a frame, a run looks after its pending wait, then runs
// every command of its action list whose start offset has come, in list
// order, each through its handler or, for statement blocks, itself.
//
// The walks of one frame share what the frame leaves them: until shortly
// before the next frame is due, less what the rest of the frame (the runs'
// ends, drawing, the network) took lately. A walk that finds that time
// spent stops before its next command and goes on from there in the next
// frame, as the same walk (the same run time, the same pass count): a loop
// sized by a viewer costs frames, not the frame loop. A walk that ends in
// time is untouched by it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "runtime/value.h"

namespace engine {

class ObjActiveButton;
struct RunServices;

// A Repeat that has run this many passes in one walk, without its run
// waiting, stops there with an alert: a typed amount must not loop for
// good. A loop whose body waits is never cut.
inline constexpr double kMostRepeatPasses = 1'000'000;

// Microseconds of the runtime clock. The walks of a frame stop this long
// before the rest of the frame must begin for the next frame to come when
// due: slack for the steps between two looks at the clock and for a rest of
// the frame longer than lately.
inline constexpr std::int64_t kFrameMarginUs = 1'000;
// However late a frame is, its walks get this much of it, so that runs go
// on when the frame's own work fills it.
inline constexpr std::int64_t kLeastWalkUs = 2'000;
// Entries every walk looks at before the budget may stop it, so that each
// run goes on in every frame however long the runs before it took.
inline constexpr std::ptrdiff_t kLeastWalkSteps = 32;

class Executor {
 public:
  Executor(RunServices& services, const CommandRegistry& registry, ButtonRunControl& button_runs);

  // `obj_active_button_Step_0`.
  void step(ObjActiveButton& run);

  // Where the commands that fire triggers fire them; the trigger matching
  // sits above the runs and hands itself in.
  void set_trigger_system(model::Triggering* triggers) { command_services_.triggers = triggers; }


  // `scr_add_command_block`: inserts into the run's action list, from
  // `at`, the commands of full_list at first .. first + count - 1 as block
  // contents run (disabled ones, comments and nested block contents left
  // out; a command already in place counted, not doubled). Returns the
  // number of entries now in place for that range.
  std::ptrdiff_t add_command_block(ObjActiveButton& run, std::ptrdiff_t at, double count, double first);

 private:
  struct Walk {
    ObjActiveButton& run;
    std::ptrdiff_t count = 0;
    bool delete_it = true;
    rt::Handle map = rt::kNoHandle;
  };
  enum class Flow { Next, StopWalk };

  // False when the wait still holds and the step ends.
  bool wait_over(ObjActiveButton& run);
  // Hands the handlers the shared maps as they stand now.
  void refresh_services();
  // Sets when this frame's walks stop; at the frame's first walk.
  void begin_frame_budget();
  // Whether this frame's walks have used their time.
  bool budget_spent();
  // The budget ran out before the entry at walk.count: the walk goes on
  // there in the next frame.
  void pause(Walk& walk);
  Flow dispatch(Walk& walk, int type);
  Flow run_handler(Walk& walk, int type);
  void alert(ObjActiveButton& run, rt::Handle record, int type, std::string_view section, std::string_view key,
             std::vector<rt::Value> arguments);
  // A wait or Exit stops the walk; the run's entry is gone already.
  Flow stop_for_wait(Walk& walk);
  Flow end_run(Walk& walk);

  // ---- Statement blocks ----
  bool condition(Walk& walk);
  void if_statement(Walk& walk);
  void repeat(Walk& walk);
  void repeat_end(Walk& walk);
  void re_enable(Walk& walk);
  void re_enable_start(Walk& walk);
  void re_enable_end(Walk& walk);
  void switch_statement(Walk& walk);
  void switch_end(Walk& walk);
  void break_statement(Walk& walk);
  Flow exit_statement(Walk& walk);
  void overtime(Walk& walk);

  rt::Value read(rt::Handle record, std::string_view key) const;
  double number(rt::Handle record, std::string_view key) const;
  rt::Value value_box(Walk& walk, std::string_view key);
  rt::Handle new_marker(int type, double pos, double pos2, double pos3);
  void pop_pass(ObjActiveButton& run, bool destroy_marker);
  std::int64_t clock() const;

  RunServices& services_;
  const CommandRegistry& registry_;
  CommandServices command_services_;
  // Counts the walks of all runs, so that a marker can tell whether it is
  // reached again within the same walk.
  std::uint64_t walk_serial_ = 0;
  // The number of the walk under way (a paused walk keeps its own).
  std::uint64_t walk_ = 0;
  // The frame the budget is counted for, and when its walks stop.
  std::int64_t budget_frame_ = -1;
  std::int64_t deadline_us_ = 0;
  // The clock when the last walk ended, in which frame, and what the rest
  // of the frames after their walks took lately.
  std::int64_t walked_us_ = 0;
  std::int64_t walked_frame_ = -1;
  std::int64_t rest_of_frame_us_ = 0;
};

}  // namespace engine
