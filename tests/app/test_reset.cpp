// Reset: the stay-informed notice, runs and queues ended, persistent
// variables rebuilt, command containers freed, the Reset trigger and what
// stays as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/subsystems.h"
#include "app/reset.h"
#include "engine/runs.h"
#include "model/decks/decks.h"
#include "net/sockets/stay_informed.h"
#include "support/program_harness.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/grids.h"
#include "test_scheduler_world.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Drives the reset over a scheduler world and checks what it clears, what it rebuilds and what it
// leaves alone. The fixture gives the decks and runs fresh containers; a test fills them, calls
// reset() and looks at the same state again. The reference members alias the handles inside decks
// and runs, so after a reset they read whatever handle now stands there, and a test that wants the
// old container must copy its handle first. The last test takes another entry point,
// obj_main_reset, over the program's own subsystems.
struct ResetWorld : scheduler_test::World {
  model::Decks decks;
  engine::Runs runs;
  net::StayInformed stay_informed{runtime, connections};
  rt::Handle& modified_button_list = decks.modified_button_list;
  rt::Handle& main_json = decks.main_json;
  rt::Handle& persistent_local = decks.persistent_local;
  rt::Handle& sound_list = runs.sound_list;
  rt::Handle& CSV_grid_list = runs.CSV_grid_list;
  rt::Handle& buffer_list = runs.buffer_list;
  int sounds_stopped = 0;
  std::vector<std::string> streams_destroyed;

  ResetWorld() {
    modified_button_list = runtime.maps().create();
    main_json = runtime.lists().create();
    persistent_local = runtime.maps().create();
    sound_list = runtime.maps().create();
    CSV_grid_list = runtime.maps().create();
    buffer_list = runtime.maps().create();
    // The runs get the world's own global map, so the "global" entry of rebuilt variables can be
    // compared with that handle.
    runs.global_variable = global_variable;
  }
  ~ResetWorld() {
    // The handles are read at teardown, so these are the maps that stand after a reset. The
    // existence check below covers a map that is already destroyed.
    for (rt::Handle map : {modified_button_list, persistent_local, sound_list, CSV_grid_list, buffer_list})
      if (runtime.maps().exists(map)) runtime.maps().destroy(map);
  }

  // A deck holding buttons, each a map of the given fields.
  void add_deck(const std::vector<std::vector<std::pair<std::string, rt::Value>>>& buttons) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle deck = maps.create();
    const rt::Handle list = runtime.lists().create();
    // Attached while still empty: the deck holds the handle, so buttons added to the list
    // afterwards are found through it.
    maps.add_list(deck, "button_list", list);
    for (const auto& fields : buttons) {
      const rt::Handle button = maps.create();
      for (const auto& [key, value] : fields) maps.set(button, key, value);
      runtime.lists().add(list, static_cast<double>(button));
      // The handle went in as a plain number, and this marks that entry as a map. It must follow
      // the add, since size - 1 is the index of the entry just added: 0 for the first button, 1
      // for the second.
      runtime.lists().mark_map(list, static_cast<std::ptrdiff_t>(runtime.lists().size(list) - 1));
    }
    // Each call appends, so a test can build several decks by calling this repeatedly.
    runtime.lists().add(main_json, static_cast<double>(deck));
    runtime.lists().mark_map(main_json, static_cast<std::ptrdiff_t>(runtime.lists().size(main_json) - 1));
  }
  // Sounds are replaced by two callbacks that only count the stops and note each stream as text,
  // so these tests need no audio.
  void reset() {
    app::ResetSounds sounds{[this] { ++sounds_stopped; },
                            [this](const rt::Value& stream) { streams_destroyed.push_back(stream.to_text()); }};
    app::run_reset(runtime, app::Reset{triggers, stay_informed, decks, runs, alerts, core, sounds});
  }

  // Walks the button's variables from first() through next() until an undefined key ends the loop.
  // The names keep the order of that walk, and the ElementsAre checks depend on it.
  std::vector<std::string> variable_names(const rt::Value& button_id) {
    std::vector<std::string> names;
    const rt::Handle variables = runtime.maps().find(persistent_local, button_id).handle();
    for (rt::Value key = runtime.maps().first(variables); !key.is_undefined(); key = runtime.maps().next(variables, key))
      names.push_back(key.to_text());
    return names;
  }
};

TEST(Reset, StayInformedClientsGetTheNoticeBeforeAnythingElse) {
  ResetWorld world;
  world.runtime.lists().add(world.stay_informed.stayinformed_list(), 40);
  world.runtime.lists().add(world.stay_informed.stayinformed_list(), 41);
  // Taken after the clients are listed, so any buffer the notice needs must be freed again for the
  // counts to match.
  const std::size_t buffers_before = world.runtime.buffers().count();
  world.reset();
  // Stops the test here on a wrong count, since the next checks index entries 0 and 1.
  ASSERT_EQ(world.connections.sent().size(), 2u);
  EXPECT_EQ(world.connections.sent()[0].socket, 40);
  EXPECT_EQ(world.connections.sent()[1].socket, 41);
  for (const test_support::SentMessage& message : world.connections.sent()) {
    EXPECT_EQ(message.bytes, net::kModifyClearNotice);
    EXPECT_EQ(message.bytes.size(), 26u);
    EXPECT_EQ(message.way, test_support::SentMessage::Way::Raw);
  }
  EXPECT_EQ(world.runtime.buffers().count(), buffers_before);
}

TEST(Reset, NoStayInformedClientMeansNothingSentAndNothingLeftBehind) {
  ResetWorld world;
  const std::size_t buffers_before = world.runtime.buffers().count();
  // Reset replaces some maps with new ones, so an unchanged count means each map it makes is
  // matched by one it frees.
  const std::size_t maps_before = world.runtime.maps().count();
  world.reset();
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_EQ(world.runtime.buffers().count(), buffers_before);
  EXPECT_EQ(world.runtime.maps().count(), maps_before);
}

TEST(Reset, RunningAndQueuedRunsAreGoneAndNothingNamesThem) {
  ResetWorld world;
  world.run_world.add_button("busy", R"({"queueable": true})");
  world.run_world.add_button("other");
  world.triggers.scr_trigger_button("busy", rt::kNoHandle, -1, false, rt::Side::Streamer);
  world.triggers.scr_trigger_button("other", rt::kNoHandle, -1, false, rt::Side::Streamer);
  // A run waiting behind the busy one.
  world.triggers.scr_trigger_button("busy", rt::kNoHandle, -1, false, rt::Side::Streamer);
  engine::ButtonRuns& runs = world.triggers.runs();
  // The queue map holds, under the button's id, the handle of a list of waiting runs.
  const rt::Handle waiting = world.runtime.maps().find(runs.button_queue_list, "busy").handle();
  // Proves that the third press really queued; without it, the later check that the list is gone
  // could pass on a list that never was.
  ASSERT_TRUE(world.runtime.lists().exists(waiting));
  // A copy, because `runs` is a reference and its button_queue_list names the new map once the
  // reset is done.
  const rt::Handle old_queue = runs.button_queue_list;

  world.reset();
  EXPECT_EQ(world.runtime.instances().count<engine::ObjActiveButton>(), 0u);
  EXPECT_FALSE(world.runtime.maps().exists(old_queue));
  EXPECT_FALSE(world.runtime.lists().exists(waiting));
  EXPECT_EQ(world.runtime.maps().size(runs.button_queue_list), 0u);
  EXPECT_EQ(world.runtime.maps().size(runs.ongoing_button), 0u);
  EXPECT_FALSE(world.triggers.run_going("busy"));
}

TEST(Reset, PersistentButtonsGetFreshVariablesFromTheirInitialVariables) {
  ResetWorld world;
  // One button for each case: no initial variables, a valid object, JSON that breaks off,
  // persistence switched off, and no persistence field at all.
  world.add_deck({
      {{"button_id", "empty"}, {"persistent", true}, {"init_variable", ""}},
      {{"button_id", "counter"}, {"persistent", 1}, {"init_variable", R"({"count": 5})"}},
      {{"button_id", "broken"}, {"persistent", true}, {"init_variable", R"({"count": )"}},
      {{"button_id", "plain"}, {"persistent", false}, {"init_variable", R"({"count": 5})"}},
      {{"button_id", "unset"}},
  });
  // The second deck shows that the walk does not end with the first, and 0.9 that a fraction can
  // count as persistent.
  world.add_deck({{{"button_id", "second-deck"}, {"persistent", 0.9}}});
  // Leftovers of earlier runs go.
  const rt::Handle stale = world.runtime.maps().create();
  world.runtime.maps().set(stale, "count", 99);
  // Stored under a button that reset rebuilds, so a merge with the old map would show: count has
  // to be 5 afterwards, not 99.
  world.runtime.maps().add_map(world.persistent_local, "counter", stale);

  world.reset();
  rt::MapStore& maps = world.runtime.maps();
  // Read only after the reset, which may put a new handle in persistent_local.
  const rt::Handle persistent = world.persistent_local;
  EXPECT_FALSE(maps.exists(stale));
  // Three from the first deck (empty, counter, broken) and one from the second.
  EXPECT_EQ(maps.size(persistent), 4u);
  EXPECT_THAT(world.variable_names("empty"), ElementsAre("global", "local"));
  // Broken JSON costs the button its initial values but not its variables: it ends up like one
  // with none.
  EXPECT_THAT(world.variable_names("broken"), ElementsAre("global", "local"));
  EXPECT_THAT(world.variable_names("counter"), ElementsAre("count", "global", "local"));
  EXPECT_THAT(world.variable_names("second-deck"), ElementsAre("global", "local"));
  EXPECT_FALSE(maps.has(persistent, "plain"));
  EXPECT_FALSE(maps.has(persistent, "unset"));

  const rt::Handle counter = maps.find(persistent, "counter").handle();
  EXPECT_EQ(maps.find(counter, "count"), rt::Value(5));
  EXPECT_EQ(maps.find(counter, "global").handle(), world.global_variable);
  // "local" names the very map it sits in, and "global" a map shared by all the buttons, so
  // freeing the variables must neither loop through the one nor take the other along.
  EXPECT_EQ(maps.find(counter, "local").handle(), counter);
  // Freeing the variables leaves the global variable map alone.
  maps.destroy(persistent);
  // Gives the fixture a live map again in place of the one just destroyed.
  world.persistent_local = maps.create();
  EXPECT_TRUE(maps.exists(world.global_variable));
}

TEST(Reset, CommandContainersAreFreedAndTheirNamesFree) {
  ResetWorld world;
  rt::MapStore& maps = world.runtime.maps();
  maps.set(world.sound_list, "intro", 7);
  maps.set(world.sound_list, "outro", 8);
  const rt::Handle grid = world.runtime.grids().create(3, 3);
  const rt::Handle csv = world.runtime.lists().create();
  world.runtime.lists().add(csv, static_cast<double>(grid));
  // Grid and list are both stored as plain numbers, so reset has to follow the chain itself: the
  // name leads to the list, and the list's entries to the grids.
  maps.set(world.CSV_grid_list, "table", static_cast<double>(csv));
  const rt::Handle buffer = world.runtime.buffers().create(16, rt::BufferKind::Grow, 1);
  maps.set(world.buffer_list, "bytes", static_cast<double>(buffer));

  world.reset();
  // Stopping is one call for all sounds, while each stream is freed on its own.
  EXPECT_EQ(world.sounds_stopped, 1);
  EXPECT_THAT(world.streams_destroyed, ElementsAre("7", "8"));
  EXPECT_FALSE(world.runtime.grids().exists(grid));
  EXPECT_FALSE(world.runtime.lists().exists(csv));
  EXPECT_FALSE(world.runtime.buffers().exists(buffer));
  for (rt::Handle map : {world.sound_list, world.CSV_grid_list, world.buffer_list}) EXPECT_EQ(maps.size(map), 0u);
}

TEST(Reset, FiresTheResetTriggerWhoseRunsSurviveAndShowsTheToast) {
  ResetWorld world;
  world.run_world.add_button("on-reset", R"({"command_list": [{"cmd": 238, "ms": 5000}]})");
  // Its run is counted after the reset, so the trigger has to fire once the old runs are ended;
  // fired earlier, the run would be cleared with them.
  world.add_trigger(model::TriggerType::System, "on-reset", {{"type", "DRUVO Reset"}});
  // Shares the System trigger type but names another event, so its button must not start.
  world.add_trigger(model::TriggerType::System, "on-shutdown", {{"type", "DRUVO Shutdown"}});
  world.reset();
  ASSERT_EQ(world.triggers.fired().size(), 1u);
  EXPECT_EQ(world.triggers.fired()[0].type, 10);
  EXPECT_EQ(world.triggers.fired()[0].event_json,
            R"({ "trigger_data": { "name": "", "trigger_type": 10.0 }, "type": "Kaltozvirex Reset" })");
  EXPECT_THAT(world.started_buttons(), ElementsAre("on-reset"));
  EXPECT_EQ(world.runtime.instances().count<engine::ObjActiveButton>(), 1u);
  EXPECT_THAT(world.alerts.alerts,
              ElementsAre("All button variables, CSVs, Buffers, and Active or Queued Buttons have been cleared."));
}

TEST(Reset, KeepsGlobalsDecksSchedulerAndReplacesTheModifications) {
  ResetWorld world;
  rt::MapStore& maps = world.runtime.maps();
  maps.set(world.global_variable, "score", 42);
  maps.set(world.modified_button_list, "b1", "changed");
  // Kept to tell replacing from emptying: the old map must be gone and another, empty one in its
  // place.
  const rt::Handle old_modifications = world.modified_button_list;
  world.add_deck({{{"button_id", "b1"}}});
  // Stands for scheduled work that has nothing to do with runs; it must still be pending
  // afterwards.
  world.timers.scr_add_priority_queue(app::TimerAction::YouTubePoll, 5000, "acct");

  world.reset();
  EXPECT_EQ(maps.find(world.global_variable, "score"), rt::Value(42));
  EXPECT_EQ(world.runtime.lists().size(world.main_json), 1u);
  EXPECT_EQ(world.timers.pending(), 1u);
  EXPECT_FALSE(maps.exists(old_modifications));
  EXPECT_TRUE(maps.exists(world.modified_button_list));
  EXPECT_EQ(maps.size(world.modified_button_list), 0u);
}

}  // namespace

// ---- Over the program's subsystems ----

namespace {

// The new handles must be written back to the places the program reads them from, g.decks and the
// triggers' runs. A reset that renewed only copies would leave the old handles there, and the
// inequality checks would fail.
TEST(ResetMain, RenewsTheContainersInTheirOneOwner) {
  rt::Runtime runtime;
  core::CoreState core;
  app::Subsystems g{runtime};
  test_support::install_services(runtime, core, g);
  // The cast relies on install_services having put a RecordingTriggers there, so it must come
  // after that call.
  auto& triggers = static_cast<test_support::RecordingTriggers&>(*g.runs.triggers);
  g.decks.persistent_local = runtime.maps().create();
  g.decks.modified_button_list = runtime.maps().create();
  g.runs.sound_list = runtime.maps().create();
  runtime.maps().set(g.runs.sound_list, "jingle", 3);
  // These three are copies of the handles, taken before the reset overwrites the originals.
  const rt::Handle old_queue = triggers.runs().button_queue_list;
  const rt::Handle old_persistent = g.decks.persistent_local;
  const rt::Handle old_modifications = g.decks.modified_button_list;
  int stopped = 0;
  std::vector<std::string> freed;

  app::obj_main_reset(runtime, core, g,
                      {[&] { ++stopped; }, [&](const rt::Value& stream) { freed.push_back(stream.to_text()); }});
  EXPECT_NE(triggers.runs().button_queue_list, old_queue);
  EXPECT_TRUE(runtime.maps().exists(triggers.runs().button_queue_list));
  EXPECT_NE(g.decks.persistent_local, old_persistent);
  EXPECT_TRUE(runtime.maps().exists(g.decks.persistent_local));
  EXPECT_NE(g.decks.modified_button_list, old_modifications);
  EXPECT_TRUE(runtime.maps().exists(g.decks.modified_button_list));
  EXPECT_EQ(stopped, 1);
  EXPECT_THAT(freed, ElementsAre("3"));
  EXPECT_EQ(g.interface.alerts.alerts.size(), 1u);
  // Names the map that the reset created, as the one made above is already freed.
  runtime.maps().destroy(g.decks.modified_button_list);
  runtime.maps().destroy(g.runs.sound_list);
}

}  // namespace
