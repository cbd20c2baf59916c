// Button runs on a manual clock with a table of small test commands, so
// that the executor, the blocks and the run rules are seen through what
// commands did: a log of texts in the global variables, alerts, notices
// and released keys.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/runs/run_state.h"
#include "engine/triggers/trigger_runs.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/json/json.h"
#include "support/recording_services.h"

namespace engine_test {

using test_support::RecordingAlerts;

// The test commands, by the type ids they stand in for.
namespace cmd {
inline constexpr int kLog = 15;          // appends b0 and "," to the global "log"
inline constexpr int kSet = 20;          // local variable b0 = value box b1
inline constexpr int kWaitVariable = 153;  // until local b0 exists; time-out v1 (0: none)
inline constexpr int kWaitIs = 156;      // kind v0 on local b0 against value b1
inline constexpr int kWaitKey = 157;     // kind v0 (14 up, 15 down) for key b0
inline constexpr int kWaitTimeout = 190; // b0 ms
inline constexpr int kDialog = 213;      // awaits the reply to request b0
inline constexpr int kFail = 16;         // fails with "noBreakOutsideRepeat"
inline constexpr int kStop = 133;        // ends the run
inline constexpr int kHoldKey = 3;       // holds key v0 with Ctrl and Shift for b0 ms
inline constexpr int kHoldMouse = 155;   // holds mouse button v0 for b0 ms
inline constexpr int kEndOwnRun = 197;   // destroys its own run and says go on
}  // namespace cmd

engine::CommandRegistry test_commands();

// A JSON list of command records, each given as the inside of an object;
// "pos" is added by position.
std::string command_list(const std::vector<std::string>& records);

class RunWorld : public ::testing::Test {
 protected:
  RunWorld();
  // Runs with these handlers in place of the test commands, and with the
  // OBS connections given (none by default).
  explicit RunWorld(engine::CommandRegistry registry, engine::RunObs* obs = nullptr);
  ~RunWorld() override;

  // A button whose command list holds `records` (see command_list) over
  // the defaults; `extra` adds button keys, e.g. R"("overlappable": true)".
  rt::Handle add_button(const std::string& id, const std::vector<std::string>& records, const std::string& extra = "");
  rt::InstanceId press(const std::string& id, bool release = false) {
    return triggers().scr_trigger_button(id, rt::kNoHandle, -1, release, rt::Side::Streamer);
  }
  engine::TriggerRuns& triggers() { return *triggers_; }
  engine::ButtonRuns& runs() { return triggers_->runs(); }
  // Advances the clock by ms, then runs one frame (which moves it one frame
  // period on if it has not been moved further).
  void frame_after(std::int64_t ms);
  void frames(int n, std::int64_t ms_each = 16);
  std::int64_t now() { return runtime.instances().current_time(); }
  std::string log();
  rt::Value global(const std::string& key) { return runtime.maps().find(world.runs.global_variable, key); }
  std::size_t run_count() { return runtime.instances().count<engine::ObjActiveButton>(); }
  engine::ObjActiveButton* run(rt::InstanceId id) { return runtime.instances().find<engine::ObjActiveButton>(id); }

  rt::Runtime runtime;
  core::CoreState core;
  rt::ManualClock* clock = nullptr;
  RecordingAlerts alerts;
  test_support::RunWorld world{runtime, alerts, core};

 private:
  engine::TriggerRuns* triggers_ = nullptr;
};

// ---- The test commands and the world ----

namespace {

using engine::CommandCall;
using engine::CommandResult;
using engine::WaitKind;

double now(CommandCall& call) { return static_cast<double>(call.services.clock()); }

CommandResult log_text(CommandCall& call) {
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle global = call.services.global_variable;
  maps.set(global, "log", maps.find(global, "log").to_text() + call.args.text("b0") + ",");
  return CommandResult::go_on();
}

CommandResult set_local(CommandCall& call) {
  call.services.runtime.maps().set(call.run.local_variable, call.args.text("b0"), call.args.value("b1"));
  return CommandResult::go_on();
}

// The wait's values as the wait commands store them.
void begin_wait(CommandCall& call, double timeout) {
  call.run.value[2] = now(call);
  call.run.value[1] = now(call) + (timeout > 0.5 ? timeout : 1000000000.0);
}

CommandResult wait_variable(CommandCall& call) {
  call.run.object = call.run.local_variable;
  call.run.vari = call.args.text("b0");
  begin_wait(call, call.args.option("v1"));
  return CommandResult::wait(WaitKind::VariableExists);
}

CommandResult wait_is(CommandCall& call) {
  const auto kind = static_cast<int>(call.args.option("v0"));
  if (kind >= 8) {
    call.run.object = call.services.runtime.maps().find(call.run.local_variable, call.args.text("b0")).handle();
    call.run.array_value = call.args.option("v2");
  } else {
    call.run.object = call.run.local_variable;
    call.run.vari = call.args.text("b0");
  }
  call.run.value[3] = call.args.value("b1");
  begin_wait(call, call.args.option("v1"));
  return CommandResult::wait(static_cast<WaitKind>(kind));
}

CommandResult wait_key(CommandCall& call) {
  call.run.value[3] = call.args.number("b0");
  begin_wait(call, 0);
  return CommandResult::wait(static_cast<WaitKind>(static_cast<int>(call.args.option("v0"))));
}

CommandResult wait_timeout(CommandCall& call) {
  begin_wait(call, call.args.number("b0"));
  return CommandResult::wait(WaitKind::Timeout);
}

CommandResult dialog(CommandCall& call) { return CommandResult::await_reply(static_cast<std::int64_t>(call.args.number("b0"))); }

CommandResult fail(CommandCall&) { return CommandResult::fail("noBreakOutsideRepeat"); }

CommandResult stop(CommandCall&) { return CommandResult::stop(); }

CommandResult end_own_run(CommandCall& call) {
  call.services.runtime.instances().destroy(call.run.id);
  return CommandResult::go_on();
}

CommandResult hold_key(CommandCall& call) {
  const double start = now(call);
  call.services.runtime.lists().add(
      call.run.transition_list,
      rt::Value::array({static_cast<double>(call.args.record()), 3, start, start + call.args.number("b0"),
                        call.args.option("v0"), true, false, true}));
  return CommandResult::go_on();
}

CommandResult hold_mouse(CommandCall& call) {
  call.services.runtime.lists().add(call.run.transition_list,
                                    rt::Value::array({static_cast<double>(call.args.record()), 155,
                                                      call.args.option("v0"), now(call) + call.args.number("b0")}));
  return CommandResult::go_on();
}

}  // namespace

inline engine::CommandRegistry test_commands() {
  engine::CommandRegistry registry{engine::CommandRegistry::Empty{}};
  const auto add = [&registry](int type, engine::CommandHandler handler) {
    registry.add(static_cast<model::CommandType>(type), handler, "test");
  };
  add(cmd::kLog, log_text);
  add(cmd::kSet, set_local);
  add(cmd::kWaitVariable, wait_variable);
  add(cmd::kWaitIs, wait_is);
  add(cmd::kWaitKey, wait_key);
  add(cmd::kWaitTimeout, wait_timeout);
  add(cmd::kDialog, dialog);
  add(cmd::kFail, fail);
  add(cmd::kStop, stop);
  add(cmd::kHoldKey, hold_key);
  add(cmd::kHoldMouse, hold_mouse);
  add(cmd::kEndOwnRun, end_own_run);
  return registry;
}

inline std::string command_list(const std::vector<std::string>& records) {
  std::string json = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) json += ", ";
    json += "{\"pos\": " + std::to_string(i) + (records[i].empty() ? "" : ", ") + records[i] + "}";
  }
  return json + "]";
}

inline RunWorld::RunWorld() : RunWorld(test_commands()) {}

inline RunWorld::RunWorld(engine::CommandRegistry registry, engine::RunObs* obs) {
  world.obs = obs;
  auto manual = std::make_unique<rt::ManualClock>();
  clock = manual.get();
  runtime.instances().set_clock(std::move(manual));
  core.kv_lan_default = core::src_lan_default();
  runtime.maps().set(world.runs.global_variable, "log", "");
  auto triggers = std::make_unique<engine::TriggerRuns>(world.services(), std::move(registry));
  triggers_ = triggers.get();
  world.runs.triggers = std::move(triggers);
}

inline RunWorld::~RunWorld() { world.runs.triggers.reset(); }

inline rt::Handle RunWorld::add_button(const std::string& id, const std::vector<std::string>& records,
                                const std::string& extra) {
  return world.add_button(id, "{\"command_list\": " + command_list(records) + (extra.empty() ? "" : ", ") + extra + "}");
}

inline void RunWorld::frame_after(std::int64_t ms) {
  clock->advance_ms(ms);
  runtime.instances().run_frame();
}

inline void RunWorld::frames(int n, std::int64_t ms_each) {
  for (int i = 0; i < n; ++i) frame_after(ms_each);
}

inline std::string RunWorld::log() { return global("log").to_text(); }

}  // namespace engine_test
