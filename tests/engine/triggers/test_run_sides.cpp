// Whom a run works for: the side of what started it, by trigger type, kept
// by every run a run starts, queues or delays; the run's questions ask as
// that side, so that strangers never crowd out the streamer's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/run_world.h"
#include "engine/runs/dialog_answers.h"
#include "model/decks/trigger_types.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "support/recording_services.h"

namespace {

using rt::Side;
using model::TriggerType;

// Each named trigger type by its name, so that a row that slipped to
// another type's place shows.
TEST(RunSides, EachTriggerTypeStartsTheRunsOfItsSide) {
  const struct {
    std::string_view name;
    rt::Side side;
  } rows[] = {
      {"twitchchat", rt::Side::Stranger},       {"twitchsub", rt::Side::Stranger},
      {"twitchcommunitygift", rt::Side::Stranger}, {"twitchredeem", rt::Side::Stranger},
      {"twitchraid", rt::Side::Stranger},       {"twitchbits", rt::Side::Stranger},
      {"twitchfollower", rt::Side::Stranger},   {"hotkey", rt::Side::Streamer},
      {"timer", rt::Side::Event},               {"obstrigger", rt::Side::Event},
      {"druvo", rt::Side::Event},               {"twitchmoderation", rt::Side::Stranger},
      {"extensiontrigger", rt::Side::Stranger}, {"twitchwhispers", rt::Side::Stranger},
      {"twitchhost", rt::Side::Stranger},       {"twitchprediction", rt::Side::Stranger},
      {"twitchpoll", rt::Side::Stranger},       {"twitchhypetrain", rt::Side::Stranger},
      {"youtubechat", rt::Side::Stranger},      {"youtubesubscriber", rt::Side::Stranger},
      {"youtubesuperchat", rt::Side::Stranger}, {"youtubesupersticker", rt::Side::Stranger},
      {"youtubemember", rt::Side::Stranger},    {"Druvo Deck", rt::Side::Streamer},
      // Fired by a run, whose side its runs keep; never looked up.
      {"triggerbutton", rt::Side::Stranger},    {"triggerbuttondelay", rt::Side::Stranger},
  };
  ASSERT_EQ(std::size(rows), model::kTriggerTypeNames.size());
  for (std::size_t id = 0; id < std::size(rows); ++id) {
    SCOPED_TRACE(rows[id].name);
    EXPECT_EQ(model::kTriggerTypeNames[id], rows[id].name);
    EXPECT_EQ(model::run_side_of(static_cast<int>(id)), rows[id].side);
  }
  // An id outside input made up has no row: a stranger's.
  for (const int id : {-1, 26, 29, 1000}) EXPECT_EQ(model::run_side_of(id), rt::Side::Stranger) << id;
}

// Hands the frame's dialog answers to the runs, as the program does.
class AnswersToRuns : public rt::Instance {
 public:
  AnswersToRuns(rt::Handle requests, core::Alerts& alerts) : requests_(requests), alerts_(alerts) {}

 protected:
  void on_async_dialog(rt::Handle event_map) override {
    engine::RunInstances runs(runtime().instances());
    engine::deliver_dialog_answer(runtime(), requests_, event_map, runs, alerts_);
  }

 private:
  rt::Handle requests_;
  core::Alerts& alerts_;
};

// Real commands over the engine's runs; every question stays open until
// the test answers it.
class RunSidesWorld : public engine_test::RunWorld {
 protected:
  RunSidesWorld() : RunWorld(engine::CommandRegistry()) {
    runtime.instances().create<AnswersToRuns>(world.runs.dialog_requests, alerts);
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = backend.get();
    dialogs->set_holding(true);
    runtime.dialogs().set_backend(std::move(backend));
    world.add_button("ask", R"({"overlappable": true, "command_list": [
        {"pos": 0, "cmd": 214, "ms": 0, "b0": "Which scene next?", "b1": "", "b2": "answer"}]})");
    // Trigger Button: at once, and after half a second.
    world.add_button("relay", R"({"overlappable": true, "command_list": [
        {"pos": 0, "cmd": 132, "ms": 0, "b0": "ask", "b1": "0", "v0": 1}]})");
    world.add_button("relay later", R"({"overlappable": true, "command_list": [
        {"pos": 0, "cmd": 132, "ms": 0, "b0": "ask", "b1": "500", "v0": 1}]})");
    // Trigger Extension Triggers "scene done", which starts "ask".
    world.add_button("extension", R"({"overlappable": true, "command_list": [
        {"pos": 0, "cmd": 193, "ms": 0, "b0": "scene done"}]})");
    test_support::index_trigger(runtime, world.decks, TriggerType::Extension, "ask", {{"message", "scene done"}});
    for (const char* button : {"ask", "relay", "relay later", "extension"})
      test_support::index_trigger(runtime, world.decks, TriggerType::TwitchChat, button,
                                  {{"message", "!" + std::string(button) + " *"}});
  }

  // A viewer's chat line.
  void chat(const std::string& message) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle event = maps.create();
    maps.set(event, "message", message);
    maps.add_map(event, "trigger_data", maps.create());
    triggers().scr_trigger_system(TriggerType::TwitchChat, event, rt::Value());
  }
  std::vector<rt::Side> asked_as() const {
    std::vector<rt::Side> sources;
    for (const rt::DialogRequest& request : dialogs->asked()) sources.push_back(request.source);
    return sources;
  }

  rt::ScriptedDialogBackend* dialogs = nullptr;
};

constexpr auto kStreamers = rt::Side::Streamer;
constexpr auto kStrangers = rt::Side::Stranger;

TEST_F(RunSidesWorld, ARunsQuestionsAskAsTheSideOfWhatStartedItOrOfTheRunThatDid) {
  const struct {
    const char* name;
    std::function<void()> start;
    rt::Side asked_as;
  } cases[] = {
      {"a press", [this] { press("ask"); }, kStreamers},
      {"a viewer's chat line", [this] { chat("!ask now"); }, kStrangers},
      {"Trigger Button in the streamer's run", [this] { press("relay"); }, kStreamers},
      {"Trigger Button in a viewer's run", [this] { chat("!relay now"); }, kStrangers},
      {"Trigger Extension Triggers in the streamer's run", [this] { press("extension"); },
       kStreamers},
      {"Trigger Extension Triggers in a viewer's run", [this] { chat("!extension now"); },
       kStrangers},
      {"an extension's own event",
       [this] {
         rt::MapStore& maps = runtime.maps();
         const rt::Handle event = maps.create();
         maps.set(event, "trigger", "scene done");
         maps.add_map(event, "trigger_data", maps.create());
         triggers().scr_trigger_system(TriggerType::Extension, event, rt::Value());
       },
       kStrangers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = dialogs->asked().size();
    c.start();
    frames(3);
    ASSERT_EQ(dialogs->asked().size(), before + 1);
    EXPECT_EQ(dialogs->asked().back().source, c.asked_as);
    EXPECT_EQ(dialogs->asked().back().text, "Which scene next?");
  }
}

TEST_F(RunSidesWorld, ADelayedTriggerButtonIsAskedForWithTheSideOfItsRun) {
  press("relay later");
  chat("!relay later now");
  frames(3);
  ASSERT_EQ(world.timers.delayed.size(), 2u);
  EXPECT_EQ(world.timers.delayed[0].side, rt::Side::Streamer);
  EXPECT_EQ(world.timers.delayed[1].side, rt::Side::Stranger);
}

// A request that waits in a button's queue keeps the side of what asked for
// it, whoever's run ends and lets it start.
TEST_F(RunSidesWorld, AQueuedRunKeepsItsOwnSide) {
  world.add_button("one at a time", R"({"queueable": true, "command_list": [
      {"pos": 0, "cmd": 214, "ms": 0, "b0": "Next?", "b1": "", "b2": "answer"}]})");
  test_support::index_trigger(runtime, world.decks, TriggerType::TwitchChat, "one at a time", {{"message", "!next"}});
  press("one at a time");
  chat("!next");
  press("one at a time");
  chat("!next");
  frames(3);
  for (int answered = 0; answered < 4; ++answered) {
    ASSERT_EQ(dialogs->held(), 1u) << "one run at a time";
    ASSERT_TRUE(dialogs->answer_held({true, "done"}));
    frames(4);
  }
  EXPECT_EQ(asked_as(), (std::vector<rt::Side>{kStreamers, kStrangers, kStreamers, kStrangers}));
}

}  // namespace
