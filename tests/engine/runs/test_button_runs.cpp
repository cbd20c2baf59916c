// Starting runs under the deck and button rules, queues, notices, the end of
// a run and what a run owns.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;

const std::string kLong = R"("cmd": 137, "ms": 0, "b0": "10000")";  // keeps a run going
std::string log_cmd(const std::string& text) { return R"("cmd": 15, "ms": 0, "b0": ")" + text + "\""; }

class ButtonRuns : public RunWorld {
 protected:
  rt::Handle queue(const std::string& key) {
    return runtime.maps().find(runs().button_queue_list, key).handle();
  }
  std::size_t queued(const std::string& key) {
    return runtime.lists().exists(queue(key)) ? runtime.lists().size(queue(key)) : 0;
  }
  void block(const std::string& key, int value) { runtime.maps().set(world.runs.blocked_button, key, value); }
};

TEST_F(ButtonRuns, AnUnknownButtonStartsNothingAndItsWildcardIsFreed) {
  const rt::Handle wildcard = runtime.maps().create();
  EXPECT_EQ(triggers().scr_trigger_button("nobody", rt::kNoHandle, static_cast<double>(wildcard), false,
                                          rt::Side::Streamer),
            0);
  EXPECT_FALSE(runtime.maps().exists(wildcard));
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ButtonRuns, ADisabledDeckNeverRunsOrQueues) {
  add_button("b", {kLong}, R"("queueable": true)");
  const rt::Handle deck = runtime.lists().get(world.decks.main_json, 0).handle();
  runtime.maps().set(deck, "on", false);
  const rt::Handle wildcard = runtime.maps().create();
  EXPECT_EQ(triggers().scr_trigger_button("b", rt::kNoHandle, static_cast<double>(wildcard), false,
                                          rt::Side::Streamer),
            0);
  EXPECT_FALSE(runtime.maps().exists(wildcard));
  EXPECT_EQ(run_count(), 0u);
  EXPECT_TRUE(world.notices.notices.empty());
}

TEST_F(ButtonRuns, AReleaseOfAButtonWithAnEmptyReleaseListDoesNothing) {
  add_button("b", {kLong});
  EXPECT_EQ(press("b", true), 0);
  EXPECT_EQ(run_count(), 0u);
  // A press with an empty list still runs and ends at once.
  add_button("empty", {});
  EXPECT_NE(press("empty"), 0);
  frame_after(1);
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(world.notices.notices.size(), 2u);
}

TEST_F(ButtonRuns, OverlappableButtonsRunSideBySideUnmarked) {
  add_button("b", {kLong}, R"("overlappable": true)");
  EXPECT_NE(press("b"), 0);
  EXPECT_NE(press("b"), 0);
  EXPECT_EQ(run_count(), 2u);
  EXPECT_EQ(runtime.maps().size(runs().ongoing_button), 0u);
  block("b", 1);
  EXPECT_EQ(press("b"), 0);  // blocked: never queued, whatever queueable says
  EXPECT_EQ(run_count(), 2u);
}

TEST_F(ButtonRuns, ARunningButtonRefusesOrQueuesAndItsEndStartsTheOldestRequest) {
  add_button("solo", {kLong});
  add_button("q", {log_cmd("q"), R"("cmd": 137, "ms": 0, "b0": "100")"}, R"("queueable": true)");
  EXPECT_NE(press("solo"), 0);
  EXPECT_EQ(press("solo"), 0);
  EXPECT_EQ(run_count(), 1u);
  EXPECT_TRUE(triggers().run_going("solo"));

  // Three viewers' requests, told apart by their event data: they run in
  // the order they came.
  const auto request = [&](int n) {
    const rt::Handle data = runtime.maps().create();
    runtime.maps().set(data, "n", n);
    const rt::InstanceId id = triggers().scr_trigger_button("q", data, -1, false, rt::Side::Streamer);
    runtime.maps().destroy(data);
    return id;
  };
  std::string started;
  const auto note_running = [&] {
    runtime.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& r) {
      if (r.button_id() == rt::Value("q")) started += runtime.maps().find(r.state.trigger_data, "n").to_text();
    });
  };
  EXPECT_NE(request(1), 0);
  request(2);
  request(3);
  EXPECT_EQ(queued("q"), 2u);
  note_running();
  frame_after(1);
  EXPECT_EQ(log(), "q,");
  frame_after(150);  // the first ends; exactly one queued run starts
  EXPECT_EQ(queued("q"), 1u);
  note_running();
  frame_after(1);
  EXPECT_EQ(log(), "q,q,");
  frame_after(150);
  note_running();
  frame_after(1);
  EXPECT_EQ(log(), "q,q,q,");
  EXPECT_EQ(started, "123");
  EXPECT_FALSE(runtime.maps().has(runs().button_queue_list, "q"));
}

// A flood past the bound: every request up to it waits, the rest are
// dropped with one toast until the queue has room again, and the developer
// log tells a drop from a queueing.
TEST_F(ButtonRuns, AFloodFillsTheQueueAndItsDropsShowOneToastUntilThereIsRoom) {
  add_button("q", {log_cmd("q"), R"("cmd": 137, "ms": 0, "b0": "100")"}, R"("queueable": true)");
  add_button("other", {kLong}, R"("queueable": true)");
  press("q");
  press("other");
  frame_after(1);
  core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  press("q");
  press("q");
  const std::string two = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 2);
  EXPECT_THAT(two, ::testing::HasSubstr("Queueing button q."));
  core.dev_log.set_enabled(false);
  for (std::size_t i = 2; i < engine::ButtonRuns::kMostQueuedRuns; ++i) press("q");
  EXPECT_EQ(queued("q"), engine::ButtonRuns::kMostQueuedRuns);
  EXPECT_GE(engine::ButtonRuns::kMostQueuedRuns, 10'000u);
  EXPECT_TRUE(alerts.texts.empty());

  core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 38; ++i) press("q");
  const std::string dropped = ::testing::internal::GetCapturedStderr();
  core.dev_log.set_enabled(false);
  EXPECT_EQ(queued("q"), engine::ButtonRuns::kMostQueuedRuns);
  EXPECT_THAT(alerts.texts, ElementsAre("Button q has 10000 runs waiting already; further runs are dropped until one of "
                                        "them starts."));
  EXPECT_EQ(std::count(dropped.begin(), dropped.end(), '\n'), 38);
  EXPECT_THAT(dropped, ::testing::HasSubstr("Dropping a run of button q: its queue is full."));
  EXPECT_THAT(dropped, ::testing::Not(::testing::HasSubstr("Queueing")));

  // Another button's queue is its own.
  press("other");
  EXPECT_EQ(queued("other"), 1u);
  EXPECT_EQ(alerts.texts.size(), 1u);

  // The first run ends and a queued one starts: room for one more, then the
  // next drop is told again.
  frame_after(150);
  EXPECT_EQ(queued("q"), engine::ButtonRuns::kMostQueuedRuns - 1);
  press("q");
  EXPECT_EQ(alerts.texts.size(), 1u);
  press("q");
  press("q");
  EXPECT_EQ(alerts.texts.size(), 2u);
  EXPECT_EQ(queued("q"), engine::ButtonRuns::kMostQueuedRuns);
}

TEST_F(ButtonRuns, BlockValuesQueueOrRefuseAndValueTwoDiscardsTheButtonsQueue) {
  add_button("q", {kLong}, R"("queueable": true)");
  block("q", 1);
  EXPECT_EQ(press("q"), 0);
  EXPECT_EQ(queued("q"), 1u);
  EXPECT_EQ(run_count(), 0u);
  block("q", 2);
  EXPECT_EQ(press("q"), 0);
  EXPECT_FALSE(runtime.maps().has(runs().button_queue_list, "q"));
}

TEST_F(ButtonRuns, ARequestBlockedWhenItsTurnComesGoesBackToTheEndOfTheQueue) {
  add_button("q", {R"("cmd": 137, "ms": 0, "b0": "100")"}, R"("queueable": true)");
  const auto request = [&](int n) {
    const rt::Handle data = runtime.maps().create();
    runtime.maps().set(data, "n", n);
    triggers().scr_trigger_button("q", data, -1, false, rt::Side::Streamer);
    runtime.maps().destroy(data);
  };
  // The data of the queued requests, oldest first.
  const auto waiting = [&] {
    std::string numbers;
    for (std::size_t i = 0; i < queued("q"); ++i) {
      const rt::Handle entry = runtime.lists().get(queue("q"), static_cast<std::ptrdiff_t>(i)).handle();
      numbers += runtime.maps().find(runtime.maps().find(entry, "data").handle(), "n").to_text();
    }
    return numbers;
  };
  EXPECT_NE(press("q"), 0);
  request(1);
  request(2);
  EXPECT_EQ(waiting(), "12");
  block("q", 1);
  frame_after(1);
  frame_after(150);  // the run ends; its turn comes to 1, which is blocked
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(waiting(), "21");
  // The only one left goes back into a queue of its own.
  block("q", 0);
  EXPECT_NE(press("q"), 0);
  frame_after(1);
  block("q", 1);
  runtime.lists().remove(queue("q"), 0);
  frame_after(150);
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(waiting(), "1");
}

TEST_F(ButtonRuns, AGroupSharesOneMarkAndOneQueue) {
  add_button("a", {log_cmd("a"), R"("cmd": 137, "ms": 0, "b0": "100")"}, R"("group_id": "g", "queueable": true)");
  add_button("b", {log_cmd("b")}, R"("group_id": "g", "queueable": true)");
  press("a");
  EXPECT_EQ(press("b"), 0);
  EXPECT_EQ(queued("g"), 1u);
  frame_after(1);
  frame_after(150);
  frame_after(1);
  EXPECT_EQ(log(), "a,b,");
  // A group's block wins over the member's own.
  block("g", 2);
  EXPECT_EQ(press("b"), 0);
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ButtonRuns, PressAndReleaseRunsKeepTheirMarksApart) {
  // Each its own duration, as the notices carry it to the companion apps.
  add_button("b", {kLong},
             R"("release_list": [{"pos": 0, "cmd": 137, "ms": 0, "b0": "50"}], "button_duration": 1500, )"
             R"("release_duration": 300)");
  const rt::InstanceId pressed = press("b");
  const rt::InstanceId released = press("b", true);
  ASSERT_NE(pressed, 0);
  ASSERT_NE(released, 0);
  // ... and as the Ongoing Buttons window reads it.
  EXPECT_EQ(run(pressed)->button_duration, 1500);
  EXPECT_EQ(run(released)->button_duration, 300);
  EXPECT_TRUE(runtime.maps().has(runs().ongoing_button, "b r"));
  frame_after(1);
  frame_after(100);
  EXPECT_FALSE(runtime.maps().has(runs().ongoing_button, "b r"));
  EXPECT_TRUE(runtime.maps().has(runs().ongoing_button, "b"));
  EXPECT_THAT(world.notices.notices,
              ElementsAre(R"({ "ButtonId": "b", "GroupId": "", "Overlappable": false, "Duration": 1500.0, "upd": "SIButtonTriggered" })",
                          R"({ "ButtonId": "b", "GroupId": "", "Overlappable": false, "Duration": 300.0, "upd": "SIReleaseTriggered" })",
                          R"({ "ButtonId": "b", "GroupId": "", "Overlappable": false, "upd": "SIReleaseOver" })"));
}

TEST_F(ButtonRuns, PersistentVariablesOutliveTheRunOthersGoWithIt) {
  add_button("p", {R"("cmd": 20, "ms": 0, "b0": "n", "b1": "7")"});
  add_button("t", {R"("cmd": 20, "ms": 0, "b0": "n", "b1": "7")"}, R"("persistent": false)");
  press("p");
  const rt::InstanceId temporary = press("t");
  const rt::Handle temporary_variables = run(temporary)->state.local_variable;
  frame_after(1);
  EXPECT_EQ(run_count(), 0u);
  const rt::Handle kept = runtime.maps().find(world.decks.persistent_local, "p").handle();
  EXPECT_EQ(runtime.maps().find(kept, "n"), rt::Value(7));
  EXPECT_EQ(runtime.maps().find(kept, "local").handle(), kept);
  EXPECT_FALSE(runtime.maps().exists(temporary_variables));
}

TEST_F(ButtonRuns, ARunWorksOnItsOwnCopyOfTheButtonsCommands) {
  const rt::Handle button = add_button("b", {log_cmd("first"), R"("cmd": 15, "ms": 500, "b0": "second")"});
  press("b");
  frame_after(1);
  // The button is edited and then deleted while its run waits for 500 ms.
  const rt::Handle list = runtime.maps().find(button, "command_list").handle();
  runtime.maps().set(runtime.lists().get(list, 1).handle(), "b0", "edited");
  runtime.maps().remove(world.decks.button_id_list, "b");
  frame_after(600);
  EXPECT_EQ(log(), "first,second,");
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ButtonRuns, EndingARunLetsGoOfHeldKeysAndMouseButtons) {
  add_button("b", {R"("cmd": 3, "ms": 0, "b0": "5000", "v0": 65)", R"("cmd": 155, "ms": 0, "b0": "5000", "v0": 2)"});
  press("b");
  frame_after(1);
  EXPECT_TRUE(world.input.released_keys.empty());
  triggers().end_all_runs();
  EXPECT_THAT(world.input.released_keys, ElementsAre(65, 17, 16));
  EXPECT_THAT(world.input.released_buttons, ElementsAre(2));
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(ButtonRuns, EndAllRunsDropsTheQueuesFirstAndLeavesNothingBehind) {
  add_button("q", {kLong}, R"("queueable": true, "persistent": false)");
  const std::size_t maps_before = runtime.maps().count();
  const std::size_t lists_before = runtime.lists().count();
  press("q");
  press("q");
  triggers().end_all_runs();
  EXPECT_EQ(run_count(), 0u);
  EXPECT_FALSE(triggers().run_going("q"));
  EXPECT_EQ(runtime.maps().count(), maps_before);
  EXPECT_EQ(runtime.lists().count(), lists_before);
}

TEST_F(ButtonRuns, ARunCarriesItsOwnCopyOfTheEventData) {
  add_button("b", {kLong});
  const rt::Handle event = runtime.maps().create();
  runtime.maps().set(event, "user", "ann");
  const rt::InstanceId id = triggers().scr_trigger_button("b", event, -1, false, rt::Side::Streamer);
  runtime.maps().destroy(event);
  const rt::Handle data = run(id)->state.trigger_data;
  ASSERT_TRUE(runtime.maps().exists(data));
  EXPECT_EQ(runtime.maps().find(data, "user"), rt::Value("ann"));
  triggers().end_all_runs();
  EXPECT_FALSE(runtime.maps().exists(data));
}

}  // namespace
}  // namespace engine_test
