// One run's state, its variables and the services, for calling command
// handlers one by one as the executor would.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/runs/run_state.h"
#include "engine/expressions/expression_world.h"
#include "model/catalogue/command_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace commands_test {

// Tests fill `down` to say which keys are held. Key presses and mouse events are ignored, so a
// simulated press doesn't make key_down true; releases are kept in call order for a test to
// inspect.
struct HeldKeys : engine::RunInput {
  std::set<int> down;
  std::vector<int> released;
  bool key_down(int virtual_key) const override { return down.count(virtual_key) != 0; }
  void key_press(int, rt::Side) override {}
  void key_release(int virtual_key) override { released.push_back(virtual_key); }
  void mouse_move(double, double) override {}
  void mouse_press(int) override {}
  void mouse_release(int) override {}
};

// Swallows requests to start programs, run command lines or open links, so a command under test
// can't launch anything on the machine.
struct NoPrograms : engine::RunPrograms {
  void execute_program(const std::string&, const std::string&) override {}
  void command_line(std::span<const engine::BoxPiece>, const std::string&) override {}
  void open_url(const std::string&) override {}
};

using Field = std::pair<std::string_view, rt::Value>;

// The variables of expressions_test::World, with a run and the services.
struct CommandWorld : expressions_test::World {
  // Not owned: the constructor moves the clock into the runtime's instances and keeps this pointer
  // for tests to advance time.
  rt::ManualClock* clock = nullptr;
  HeldKeys keys;
  NoPrograms programs;
  // Built from keys and programs, so those two must stay declared above it.
  engine::CommandServices services{runtime, alerts, core, keys, programs};
  engine::RunState run;
  engine::CommandRegistry registry;

  CommandWorld() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    // The services and the run get the same handles the base world uses, so a value a test sets
    // through `maps` is the one a handler reads.
    services.global_variable = global_variable;
    services.persistent_local = persistent_local;
    services.dialog_requests = maps.create();
    run.id = 100001;
    run.button_id = "btn";
    run.local_variable = local_variable;
    run.transition_list = lists.create();
  }

  // A list of these values owned by `map` under `key`.
  rt::Handle add_values(rt::Handle map, std::string_view key, std::initializer_list<rt::Value> values) {
    const rt::Handle list = lists.create();
    for (const rt::Value& v : values) lists.add(list, v);
    maps.set_list(map, key, list);
    return list;
  }

  // Runs one command of the type with these fields; the record stays alive
  // (transition entries keep it).
  engine::CommandResult run_command(model::CommandType type, std::initializer_list<Field> fields, double pos = 3) {
    // An initializer_list doesn't convert to a span by itself. Its array outlives this call, which
    // is long enough because the handler runs before the return.
    return run_command(type, std::span<const Field>(fields.begin(), fields.size()), pos);
  }
  // `pos` is the command's position in the button; alerts print it, so the default gives "(#3)" in
  // the expected texts.
  engine::CommandResult run_command(model::CommandType type, std::span<const Field> fields, double pos = 3) {
    const rt::Handle record = maps.create();
    maps.set(record, "cmd", model::command_type_id(type));
    maps.set(record, "ms", 0);
    maps.set(record, "pos", pos);
    // Written after the defaults, so a field named "ms" or "pos" replaces the value set above.
    for (const Field& f : fields) maps.set(record, f.first, f.second);
    engine::Args args(services, run, record);
    engine::CommandCall call{run, args, services};
    const engine::CommandHandler handler = registry.find(model::command_type_id(type));
    EXPECT_NE(handler, nullptr);
    return handler(call);
  }

  // Reads the map handlers store into, so this is how tests see a command's results.
  rt::Value local(std::string_view key) const { return maps.find(run.local_variable, key); }
  rt::Value global(std::string_view key) const { return maps.find(services.global_variable, key); }
};

}  // namespace commands_test
