// Persistent button variables: the index rebuild and Reset make them by one
// rule, so a button starts with the same variables either way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "model/decks/button_index.h"
#include "model/decks/persistent_variables.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

using ::testing::ElementsAre;

struct World {
  rt::Runtime runtime;
  core::CoreState core;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  core::TimerQueue timers{runtime, core.dev_log};
  model::Decks decks;
  rt::Handle global_variable = maps.create();

  // One deck of persistent buttons, init_variable as given.
  explicit World(const std::vector<std::string>& init_variables) {
    decks.main_json = lists.create();
    const rt::Handle deck = maps.create();
    const rt::Handle buttons = lists.create();
    maps.add_list(deck, "button_list", buttons);
    for (std::size_t i = 0; i < init_variables.size(); ++i) {
      const rt::Handle button = maps.create();
      maps.set(button, "button_id", "B" + std::to_string(i));
      maps.set(button, "persistent", true);
      maps.set(button, "init_variable", init_variables[i]);
      lists.add(buttons, static_cast<double>(button));
      lists.mark_map(buttons, static_cast<std::ptrdiff_t>(i));
    }
    lists.add(decks.main_json, static_cast<double>(deck));
    lists.mark_map(decks.main_json, 0);
  }

  // The variables of every button as text, "local" left out (it names the
  // map itself, so it differs between two maps by its very nature).
  std::vector<std::string> variables(rt::Handle persistent_local) {
    std::vector<std::string> out;
    for (rt::Value id = maps.first(persistent_local); !id.is_undefined(); id = maps.next(persistent_local, id)) {
      const rt::Handle map = maps.find(persistent_local, id).handle();
      EXPECT_EQ(maps.find(map, "local").handle(), map) << id.to_text();
      EXPECT_EQ(maps.find(map, "global").handle(), global_variable) << id.to_text();
      const rt::Handle shown = maps.deep_copy(map);
      maps.remove(shown, "local");
      out.push_back(id.to_text() + " " + rt::json::encode_map(runtime, shown));
      maps.destroy(shown);
    }
    return out;
  }
};

TEST(PersistentVariables, TheIndexRebuildAndResetGiveTheSameVariables) {
  World world({"", R"({"count": 5, "name": "x"})", "[1]", R"("text")", "7", "{broken", "  {\"padded\": true}"});

  model::IndexBuild build;
  build.global_variable = world.global_variable;
  model::scr_setbutton_list(world.runtime, world.decks, world.timers, world.core.dev_log, build);
  const std::vector<std::string> rebuilt = world.variables(world.decks.persistent_local);

  const rt::Handle after_reset = world.maps.create();
  model::rebuild_persistent_variables(world.runtime, after_reset, world.decks.main_json, world.global_variable);
  EXPECT_EQ(world.variables(after_reset), rebuilt);

  // Only an object gives variables; anything else starts empty.
  const std::string global = std::to_string(world.global_variable) + ".0";
  EXPECT_THAT(rebuilt, ElementsAre("B0 { \"global\": " + global + " }",
                                   "B1 { \"count\": 5.0, \"name\": \"x\", \"global\": " + global + " }",
                                   "B2 { \"global\": " + global + " }", "B3 { \"global\": " + global + " }",
                                   "B4 { \"global\": " + global + " }", "B5 { \"global\": " + global + " }",
                                   "B6 { \"padded\": 1.0, \"global\": " + global + " }"));
  world.maps.destroy(after_reset);
}

}  // namespace
