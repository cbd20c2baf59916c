// The button control commands through runs: starting other buttons now or
// later, stopping runs and queued runs (the executing one too), blocking,
// the looks the remote-deck apps are told of, and a run's own ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"
#include "model/catalogue/command_types.h"

namespace engine_test {
namespace button_commands {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Far longer than the few frames a test steps through, so a run with this command is still there
// unless something stops it.
const std::string kLong = R"("cmd": 137, "ms": 0, "b0": "10000")";  // Overtime: keeps a run going
// Gives the fields of one record without the braces. The text goes in unescaped, so it must not
// hold quotes or backslashes. When the command runs, log() gains the text and a comma.
std::string log_cmd(const std::string& text, int ms = 0) {
  return R"("cmd": 15, "ms": )" + std::to_string(ms) + R"(, "b0": ")" + text + "\"";
}

// The button family with the test log and wait commands beside it.
engine::CommandRegistry button_commands() {
  // Starts from nothing, so a record with a command number outside the button family and the two
  // test commands has no handler here.
  engine::CommandRegistry registry{engine::CommandRegistry::Empty{}};
  engine::register_button_commands(registry);
  registry.add(static_cast<model::CommandType>(cmd::kLog), log_text, "test");
  registry.add(static_cast<model::CommandType>(cmd::kWaitTimeout), wait_timeout, "test");
  return registry;
}

// Each test adds buttons, presses them or lets the "actor" button run one command, steps frames
// and then looks at the runs, queues, notices and log. The class adds the ownership of button
// records and the readers for that state.
class ButtonCommands : public RunWorld {
 protected:
  ButtonCommands() : RunWorld(button_commands()) {}
  // Runs work from the button records, so they end before the list that owns those records is
  // destroyed. The body finishes before the base class is torn down, so the runtime is still there
  // for both steps.
  ~ButtonCommands() override {
    runs().end_all_runs();
    runtime.lists().destroy(records_);
  }

  // As the button index holds them: by plain handle, the records owned
  // elsewhere (here by a list, as the decks own theirs).
  rt::Handle add_button(const std::string& id, const std::vector<std::string>& records, const std::string& extra = "") {
    RunWorld::add_button(id, records, extra);
    // Takes the record out of the index, which owned it until now. The list becomes the owner
    // through the map mark on its last entry, and the index gets the bare number back. Adding an
    // id again points the index at the new record, while the earlier one stays in the list until
    // the fixture ends, so a run that still uses it isn't left with a freed record.
    const rt::Handle button = runtime.maps().take(world.decks.button_id_list, id);
    runtime.lists().add(records_, static_cast<double>(button));
    runtime.lists().mark_map(records_, static_cast<std::ptrdiff_t>(runtime.lists().size(records_)) - 1);
    runtime.maps().set(world.decks.button_id_list, id, static_cast<double>(button));
    return button;
  }

  // A button whose one command (at ms 0) is the given fields; it runs in
  // the next frame.
  rt::InstanceId run_command(const std::string& fields, const std::vector<std::string>& after = {}) {
    // The "ms" key is put in front here, so the fields must not bring their own, while the records
    // in after are used as they are. One frame is enough for records at ms 0. The returned id may
    // belong to a run that has already ended, in which case run(id) gives nullptr.
    std::vector<std::string> records{"\"ms\": 0, " + fields};
    records.insert(records.end(), after.begin(), after.end());
    add_button("actor", records);
    const rt::InstanceId id = press("actor");
    frame_after(16);
    return id;
  }
  // The key is the button's id, or its group's id for a button in a group; " r" after it names the
  // queue of release runs. A key without a list counts as an empty queue.
  std::size_t queued(const std::string& key) {
    const rt::Handle queue = runtime.maps().find(runs().button_queue_list, key).handle();
    return runtime.maps().is_list(runs().button_queue_list, key) ? runtime.lists().size(queue) : 0;
  }
  std::vector<std::string> queued_ids(const std::string& key) {
    std::vector<std::string> ids;
    if (!runtime.maps().is_list(runs().button_queue_list, key)) return ids;
    const rt::Handle queue = runtime.maps().find(runs().button_queue_list, key).handle();
    // From the front of the queue on, so the result is the order in which the runs would start.
    for (std::size_t i = 0; i < runtime.lists().size(queue); ++i)
      ids.push_back(runtime.maps().find(runtime.lists().get(queue, static_cast<std::ptrdiff_t>(i)).handle(), "button_id").to_text());
    return ids;
  }
  // Runs send other notices too, such as SIButtonOver when they end, so the tests of looks pick
  // out their own kind before counting.
  std::vector<std::string> modification_notices() {
    std::vector<std::string> found;
    for (const std::string& notice : world.notices.notices)
      if (notice.find("SIModification") != std::string::npos) found.push_back(notice);
    return found;
  }
  std::string modification(const std::string& id) {
    const rt::Handle list = world.decks.modified_button_list;
    if (!runtime.maps().is_map(list, id)) return "none";
    return rt::json::encode_map(runtime, runtime.maps().find(list, id).handle());
  }
  // The run must still exist, as its pointer isn't checked; callers assert the id first.
  std::string trigger_data(rt::InstanceId id) {
    return rt::json::encode_map(runtime, run(id)->state.trigger_data);
  }
  // The run of a button that may not overlap, 0 when none.
  rt::InstanceId run_of(const std::string& button) {
    // Goes through every run and keeps the last match, so with two runs of one button it would
    // hide the other.
    rt::InstanceId found = 0;
    runtime.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& r) {
      if (r.state.button_id == rt::Value(button)) found = r.id();
    });
    return found;
  }

 private:
  rt::Handle records_ = runtime.lists().create();
};

// ---- Trigger Button ----

TEST_F(ButtonCommands, TriggerButtonStartsTheButtonAtOnceAsATriggerButtonEvent) {
  add_button("target", {log_cmd("target")});
  run_command(R"("cmd": 132, "b0": "target", "b1": "0", "v0": 0)");
  const rt::InstanceId target = run_of("target");
  // Needed before the next line, which follows the run's pointer. The target exists already in the
  // frame of the trigger, but its own first command waits for the next frame, hence one more frame
  // before the log is checked.
  ASSERT_NE(target, 0);
  EXPECT_EQ(trigger_data(target), R"({ "trigger_type": 24.0 })");
  frame_after(16);
  EXPECT_EQ(log(), "target,");
}

TEST_F(ButtonCommands, TriggerButtonOfARunningButtonFollowsQueueable) {
  struct Case {
    const char* name;
    const char* target_keys;
    int queueable;
    std::size_t runs_of_target;
    std::size_t queued;
  };
  // v0 of the command decides only about a target that is already running. At 0 nothing happens,
  // even for a queueable button. At 1 the target's own keys decide: it queues, is dropped, or runs
  // a second time beside the first.
  const Case cases[] = {
      {"off: a running button is left alone", R"("queueable": true)", 0, 1, 0},
      {"on: a queueable button queues", R"("queueable": true)", 1, 1, 1},
      {"on: a button that refuses drops it", R"("queueable": false)", 1, 1, 0},
      {"on: an overlappable one runs twice", R"("overlappable": true)", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the target and actor runs of the case before, which would otherwise be counted in this
    // one.
    runs().end_all_runs();
    add_button("target", {kLong}, c.target_keys);
    press("target");
    run_command(R"("cmd": 132, "b0": "target", "b1": "0", "v0": )" + std::to_string(c.queueable));
    std::size_t target_runs = 0;
    runtime.instances().each<engine::ObjActiveButton>(
        [&](engine::ObjActiveButton& r) { target_runs += r.state.button_id == rt::Value("target") ? 1 : 0; });
    EXPECT_EQ(target_runs, c.runs_of_target);
    EXPECT_EQ(queued("target"), c.queued);
  }
}

TEST_F(ButtonCommands, TriggerButtonWithADelayGoesThroughTheTimerQueue) {
  add_button("target", {log_cmd("target")});
  frame_after(100);
  // The raw string needs the delimiter x because the expression ends in )" and would close a plain
  // one. The delay is evaluated to 500.
  run_command(R"x("cmd": 132, "b0": "target", "b1": "(250 * 2)", "v0": 1)x");
  // Read after the frame that ran the command, so it is the time the delay counts from. The due
  // time expected below is this plus 500.
  const auto first_at = static_cast<double>(now());
  run_command(R"("cmd": 132, "b0": "target", "b1": "-5", "v0": 0)");
  const auto second_at = static_cast<double>(now());
  EXPECT_EQ(run_of("target"), 0);
  ASSERT_EQ(world.timers.delayed.size(), 2u);
  const test_support::DelayedTrigger& later = world.timers.delayed[0];
  EXPECT_EQ(later.button_id, rt::Value("target"));
  EXPECT_EQ(later.due, first_at + 500);
  EXPECT_TRUE(later.queueable.truthy());
  // A negative delay is no "now": it is due at once, through the queue.
  EXPECT_EQ(world.timers.delayed[1].due, second_at - 5);
  EXPECT_FALSE(world.timers.delayed[1].queueable.truthy());
}

TEST_F(ButtonCommands, ARunTriggeringItsOwnQueueableButtonRunsAgainAfterItself) {
  // With a delay of 0 the button triggers itself while its run is still going, so the new run goes
  // into the queue. It starts once the 100 of the last command have passed and then queues the
  // next one. The log therefore grows with each round, and the test checks just its beginning.
  add_button("self",
             {log_cmd("pass"), R"("cmd": 132, "ms": 0, "b0": "self", "b1": "0", "v0": 1)",
              R"("cmd": 137, "ms": 0, "b0": "100")"},
             R"("queueable": true)");
  press("self");
  frame_after(16);
  EXPECT_EQ(queued("self"), 1u);  // not run over itself
  EXPECT_EQ(run_count(), 1u);
  frames(10);
  EXPECT_THAT(log(), StartsWith("pass,pass,"));
}

TEST_F(ButtonCommands, TriggerButtonOfAnUnknownIdOrASwitchedOffDeckStartsNothing) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle off_deck = maps.create();
  maps.set(off_deck, "on", false);
  // The new deck is taken to be the second in the list, after one the world already has, so it is
  // marked at index 1 and the button's "deck" key below is set to 1 as well.
  runtime.lists().add(world.decks.main_json, static_cast<double>(off_deck));
  runtime.lists().mark_map(world.decks.main_json, 1);
  maps.set(add_button("asleep", {log_cmd("asleep")}), "deck", 1);

  // The unknown id doesn't end the triggering run, as its next command still logs. The button on
  // the switched-off deck exists and is left alone only because of its deck.
  run_command(R"("cmd": 132, "b0": "nobody", "b1": "0", "v0": 1)", {log_cmd("after")});
  run_command(R"("cmd": 132, "b0": "asleep", "b1": "0", "v0": 1)");
  frame_after(16);
  EXPECT_EQ(log(), "after,");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_THAT(alerts.texts, IsEmpty());
}

// ---- Stop Button/Group ----

TEST_F(ButtonCommands, StopAllEndsEveryOtherRunAndTheExecutingOneGoesOn) {
  add_button("one", {kLong});
  add_button("two", {kLong}, R"("overlappable": true)");
  press("one");
  press("two");
  press("two");
  // v0 stops ongoing runs, v1 drops queued ones and v2 includes the executing run. With v2 at 0
  // the three other runs end, two of them of the overlappable button, and the actor still reaches
  // its command at 50 ms.
  run_command(R"("cmd": 133, "b0": "all", "v0": 1, "v1": 0, "v2": 0)", {log_cmd("after"), log_cmd("later", 50)});
  EXPECT_EQ(log(), "after,");
  EXPECT_EQ(run_count(), 1u);
  frame_after(50);
  EXPECT_EQ(log(), "after,later,");
}

TEST_F(ButtonCommands, StopAllWithIncludeSelfEndsTheExecutingRunBeforeItsNextCommand) {
  add_button("one", {kLong});
  press("one");
  // The command ends the run it is executing in, so the rest of that run's records must not be
  // reached: "after" has the same ms and would log in the same frame. The two notices counted
  // below are those of "one" and of the actor itself.
  const rt::InstanceId actor = run_command(R"("cmd": 133, "b0": "all", "v0": 1, "v2": 1)", {log_cmd("after")});
  EXPECT_EQ(log(), "");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(run(actor), nullptr);
  EXPECT_EQ(world.errors.error_type, -1);
  // Every run's end was told to the clients.
  EXPECT_EQ(std::count_if(world.notices.notices.begin(), world.notices.notices.end(),
                          [](const std::string& n) { return n.find("SIButtonOver") != std::string::npos; }),
            2);
}

TEST_F(ButtonCommands, StopAllStopQueuedDropsEveryQueueButLeavesRunsWhenStopOngoingIsOff) {
  add_button("q", {kLong}, R"("queueable": true)");
  add_button("r", {kLong}, R"("queueable": true, "group_id": "G")");
  // The first press of each button runs and the second queues, q under its own id and r under its
  // group G. That makes the two queued runs asserted below.
  press("q");
  press("q");
  press("r");
  press("r");
  ASSERT_EQ(queued("q") + queued("G"), 2u);
  // v2 is set, but it has no effect without v0: the actor goes on and logs.
  run_command(R"("cmd": 133, "b0": "all", "v0": 0, "v1": 1, "v2": 1)", {log_cmd("after")});
  EXPECT_EQ(queued("q") + queued("G"), 0u);
  EXPECT_NE(run_of("q"), 0);
  EXPECT_NE(run_of("r"), 0);
  EXPECT_EQ(log(), "after,");
}

TEST_F(ButtonCommands, StopByIdEndsTheRunsOfThatButtonOrGroupOnly) {
  struct Case {
    const char* id;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"G", {"solo"}},            // a group id: every member's run
      {"g1", {"g2", "solo"}},     // a button id: that button's run
      {"solo", {"g1", "g2"}},
      {"nobody", {"g1", "g2", "solo"}},
      {"", {"g1", "g2", "solo"}},  // an empty id is no group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    runs().end_all_runs();
    // The members of a group hold each other back, so without "overlappable" g2 would not run
    // beside g1 and the lists of remaining runs would be wrong.
    add_button("g1", {kLong}, R"("group_id": "G", "overlappable": true)");
    add_button("g2", {kLong}, R"("group_id": "G", "overlappable": true)");
    add_button("solo", {kLong});
    press("g1");
    press("g2");
    press("solo");
    run_command(R"("cmd": 133, "v0": 1, "v1": 0, "v2": 0, "b0": ")" + std::string(c.id) + "\"");
    std::vector<std::string> left;
    runtime.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& r) {
      // The actor is left out because its own run may still be listed here. The rest come in the
      // order in which they were pressed, which the expected lists rely on.
      if (r.state.button_id != rt::Value("actor")) left.push_back(r.state.button_id.to_text());
    });
    EXPECT_EQ(left, c.left);
  }
}

// "all" isn't the only way to hit the executing run: naming its own button does too, and again v2
// decides. The second run adds nothing to the log, so it ended before its second record.
TEST_F(ButtonCommands, StopOfTheOwnButtonEndsTheRunOnlyWithIncludeSelf) {
  run_command(R"("cmd": 133, "b0": "actor", "v0": 1, "v2": 0)", {log_cmd("after")});
  EXPECT_EQ(log(), "after,");
  const rt::InstanceId ended = run_command(R"("cmd": 133, "b0": "actor", "v0": 1, "v2": 1)", {log_cmd("after")});
  EXPECT_EQ(log(), "after,");  // nothing more was logged
  EXPECT_EQ(run(ended), nullptr);
  EXPECT_EQ(world.errors.error_type, -1);
}

TEST_F(ButtonCommands, StopQueuedOfAGroupMemberLeavesTheOtherMembersQueuedRuns) {
  add_button("g1", {kLong}, R"("group_id": "G", "queueable": true)");
  add_button("g2", {kLong}, R"("group_id": "G", "queueable": true)");
  press("g1");  // runs; the next ones queue under the group
  press("g1");
  press("g2");
  press("g1");
  ASSERT_THAT(queued_ids("G"), ElementsAre("g1", "g2", "g1"));
  // The queue g1, g2, g1 is shared by the group, so entries are removed by button id and not by
  // emptying the queue. The one for g2 stays between the two that go.
  run_command(R"("cmd": 133, "b0": "g1", "v0": 0, "v1": 1, "v2": 0)");
  EXPECT_THAT(queued_ids("G"), ElementsAre("g2"));
  EXPECT_NE(run_of("g1"), 0);  // the running one is left: Stop Ongoing is off

  run_command(R"("cmd": 133, "b0": "g2", "v0": 0, "v1": 1, "v2": 0)");
  // When the last entry goes, the group's key goes too; no empty list stays behind under it.
  EXPECT_FALSE(runtime.maps().has(runs().button_queue_list, "G"));
}

TEST_F(ButtonCommands, StoppingARunWithoutStopQueuedStartsItsNextQueuedRun) {
  add_button("q", {kLong}, R"("queueable": true)");
  const rt::InstanceId first = press("q");
  press("q");
  // Ending the run frees the button, and the queued run takes its place within the same frame.
  // run_of("q") finds that new run, as the first id no longer exists.
  run_command(R"("cmd": 133, "b0": "q", "v0": 1, "v1": 0, "v2": 0)");
  EXPECT_EQ(run(first), nullptr);
  EXPECT_NE(run_of("q"), 0);
  EXPECT_EQ(queued("q"), 0u);
}

// ---- Block Button/Group ----

TEST_F(ButtonCommands, BlockStoresWhetherRunsQueueOrDrop) {
  // v0 at 1 blocks, and v1 says what happens to presses meanwhile. The map stores 1 for a button
  // whose runs queue and 2 for one whose runs are dropped. An empty id stores nothing, so the map
  // ends with two entries.
  run_command(R"("cmd": 189, "b0": "a", "v0": 1, "v1": 1)");
  run_command(R"("cmd": 189, "b0": "b", "v0": 1, "v1": 0)");
  run_command(R"("cmd": 189, "b0": "", "v0": 1, "v1": 0)");
  const rt::Handle blocked = world.runs.blocked_button;
  EXPECT_EQ(runtime.maps().find(blocked, "a"), rt::Value(1));
  EXPECT_EQ(runtime.maps().find(blocked, "b"), rt::Value(2));
  EXPECT_EQ(runtime.maps().size(blocked), 2u);
}

TEST_F(ButtonCommands, UnblockStartsTheFirstQueuedRunAtOnce) {
  add_button("q", {kLong}, R"("queueable": true)");
  // The button is idle when it is blocked, so both presses queue because of the block and not
  // because of a run. Unblocking starts one of them; starting both would overlap a button that
  // doesn't allow it.
  run_command(R"("cmd": 189, "b0": "q", "v0": 1, "v1": 1)");
  press("q");
  press("q");
  ASSERT_EQ(queued("q"), 2u);
  ASSERT_EQ(run_of("q"), 0);
  run_command(R"("cmd": 189, "b0": "q", "v0": 0)");
  EXPECT_FALSE(runtime.maps().has(world.runs.blocked_button, "q"));
  EXPECT_NE(run_of("q"), 0);
  EXPECT_EQ(queued("q"), 1u);  // the next one waits for that run's end
}

TEST_F(ButtonCommands, UnblockOfAGroupedButtonStartsItsGroupsQueueAndItsReleaseQueue) {
  // Press and release runs wait in separate queues, "G" and "G r", so unblocking by the button's
  // id has to find the group and then look at both. One run of each kind is expected afterwards.
  add_button("g1", {kLong}, R"("group_id": "G", "queueable": true, "release_list": [{"cmd": 137, "b0": "10000"}])");
  run_command(R"("cmd": 189, "b0": "g1", "v0": 1, "v1": 1)");
  press("g1");
  press("g1", true);
  // A grouped button's runs wait in its group's queues.
  ASSERT_EQ(queued("G"), 1u);
  ASSERT_EQ(queued("G r"), 1u);
  run_command(R"("cmd": 189, "b0": "g1", "v0": 0)");
  EXPECT_EQ(queued("G"), 0u);
  EXPECT_EQ(queued("G r"), 0u);
  std::size_t presses = 0, releases = 0;
  runtime.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& r) {
    if (r.state.button_id == rt::Value("g1")) ++(r.state.release ? releases : presses);
  });
  EXPECT_EQ(presses, 1u);
  EXPECT_EQ(releases, 1u);
}

// The queued run here waits for the run in progress and not for a block. Unblocking must not start
// it early, or the button would run over itself.
TEST_F(ButtonCommands, UnblockWhileTheButtonRunsStartsNothing) {
  add_button("q", {kLong}, R"("queueable": true)");
  const rt::InstanceId first = press("q");
  press("q");
  run_command(R"("cmd": 189, "b0": "q", "v0": 0)");
  EXPECT_EQ(queued("q"), 1u);
  EXPECT_NE(run(first), nullptr);
}

// ---- Modify Button/Group ----

TEST_F(ButtonCommands, ModifyStoresTheLookAndTellsTheClients) {
  runtime.maps().set(world.runs.global_variable, "who", "Ann");
  // The text between /$ and $/ is replaced by the variable's value before it is stored. v0 is the
  // border, and v1 says whether the colour in v2 applies. The stored map and the Data of the
  // notice are the same, and numbers are written with a decimal: 255.0.
  run_command(R"("cmd": 28, "b0": "target", "b1": "Hi /$global.who$/", "b2": "star.png", "v0": 3, "v1": 1, "v2": 255)");
  EXPECT_EQ(modification("target"), R"({ "text": "Hi Ann", "image": "star.png", "border": 3.0, "color": 255.0 })");
  EXPECT_THAT(modification_notices(),
              ElementsAre(R"({ "upd": "SIModification", "ButtonId": "target", )"
                          R"("Data": { "text": "Hi Ann", "image": "star.png", "border": 3.0, "color": 255.0 } })"));
}

TEST_F(ButtonCommands, ModifyLeavesOutWhatKeepsItsDefault) {
  // Each field has its own way to say unchanged: "-default-" for the text, empty for the image, -1
  // for the border and v1 at 0 for the colour, even though v2 is given.
  run_command(R"("cmd": 28, "b0": "target", "b1": "-default-", "b2": "", "v0": -1, "v1": 0, "v2": 255)");
  EXPECT_EQ(modification("target"), "none");
  EXPECT_THAT(modification_notices(), IsEmpty());  // nothing held, nothing to tell
  // A border of 0 is a real value and is stored, unlike -1. With v1 on and no v2 in the record,
  // the colour stored is 211.
  run_command(R"("cmd": 28, "b0": "target", "b1": "-default-", "v0": 0, "v1": 1)");
  EXPECT_EQ(modification("target"), R"({ "border": 0.0, "color": 211.0 })");
}

// A modification is compared with the one already held, and clients are told only when it differs.
// The third command, with the text B, replaces the held one and brings the second notice.
TEST_F(ButtonCommands, TheSameModificationTwiceTellsTheClientsOnce) {
  const std::string same = R"("cmd": 28, "b0": "target", "b1": "A", "v0": -1, "v1": 0)";
  run_command(same);
  run_command(same);
  EXPECT_EQ(modification_notices().size(), 1u);
  run_command(R"("cmd": 28, "b0": "target", "b1": "B", "v0": -1, "v1": 0)");
  EXPECT_EQ(modification_notices().size(), 2u);
  EXPECT_EQ(modification("target"), R"({ "text": "B" })");
}

TEST_F(ButtonCommands, AnEmptyModificationRemovesTheEarlierOneAndTellsTheClients) {
  run_command(R"("cmd": 28, "b0": "target", "b1": "A", "v0": -1, "v1": 0)");
  // With no field left to store, the entry is removed. Clients that were told of "A" get an empty
  // Data so that they can drop it too, whereas an empty modification with nothing held sends no
  // notice.
  run_command(R"("cmd": 28, "b0": "target", "b1": "-default-", "b2": "", "v0": -1, "v1": 0)");
  EXPECT_EQ(modification("target"), "none");
  ASSERT_EQ(modification_notices().size(), 2u);
  EXPECT_EQ(modification_notices()[1], R"({ "upd": "SIModification", "ButtonId": "target", "Data": { } })");
}

TEST_F(ButtonCommands, ARunModifyingItsOwnButtonGoesOn) {
  run_command(R"("cmd": 28, "b0": "actor", "b1": "busy", "v0": -1, "v1": 0)", {log_cmd("after")});
  EXPECT_EQ(modification("actor"), R"({ "text": "busy" })");
  EXPECT_EQ(log(), "after,");
}

TEST_F(ButtonCommands, ModifyFromObjectTakesACopyOfTheObjectsKeysAsTheyAre) {
  const rt::Handle look = rt::json::decode(runtime, R"({"text": "T", "glow": {"on": true}})");
  // The variable takes over the object, but the handle still points to it, which lets the test
  // change the object afterwards. Keys the other modify command doesn't know, such as "glow", go
  // through as they are; true is written as 1.0.
  runtime.maps().set_map(world.runs.global_variable, "look", look);
  run_command(R"("cmd": 219, "b0": "target", "b1": "global.look")");
  EXPECT_EQ(modification("target"), R"({ "text": "T", "glow": { "on": 1.0 } })");
  EXPECT_THAT(modification_notices(),
              ElementsAre(R"({ "upd": "SIModification", "ButtonId": "target", "Data": { "text": "T", "glow": { "on": 1.0 } } })"));
  // A copy: the object changing later changes nothing the apps were told.
  runtime.maps().set(look, "text", "changed");
  EXPECT_EQ(modification("target"), R"({ "text": "T", "glow": { "on": 1.0 } })");
}

TEST_F(ButtonCommands, ModifyFromAVariableThatHoldsNoObjectAlertsAndChangesNothing) {
  // The variable exists but holds a text. The command alerts and keeps the earlier look "A", so
  // the one notice is from that first command, and the run goes on to log.
  runtime.maps().set(world.runs.global_variable, "look", "plain text");
  run_command(R"("cmd": 28, "b0": "target", "b1": "A", "v0": -1, "v1": 0)");
  run_command(R"("cmd": 219, "b0": "target", "b1": "global.look")", {log_cmd("after")});
  EXPECT_EQ(modification("target"), R"({ "text": "A" })");
  EXPECT_EQ(modification_notices().size(), 1u);
  EXPECT_THAT(alerts.texts, ElementsAre("Invalid object [global.look] in button actor, command Modify Button/Group "
                                        "From Object (#0)"));
  EXPECT_EQ(log(), "after,");
}

// ---- Button Get Own ID ----

TEST_F(ButtonCommands, ButtonGetOwnIdGivesTheButtonIdOrTheGroupId) {
  struct Case {
    const char* group;
    int get_group;
    const char* expected;
  };
  // With v0 at 1 the group's id is asked for, and a button without a group then gives an empty
  // text, not its own id.
  const Case cases[] = {{"", 0, "actor"}, {"G", 0, "actor"}, {"G", 1, "G"}, {"", 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.get_group));
    runs().end_all_runs();
    add_button("actor", {R"("cmd": 197, "ms": 0, "b0": "global.me", "v0": )" + std::to_string(c.get_group)},
               std::string(R"("group_id": ")") + c.group + "\"");
    // Set before each case because two neighbouring cases expect "actor": a command that stored
    // nothing would otherwise pass on the value left from the case before.
    runtime.maps().set(world.runs.global_variable, "me", 0);
    press("actor");
    frame_after(16);
    EXPECT_EQ(global("me"), rt::Value(c.expected));
  }
}

}  // namespace
}  // namespace button_commands
}  // namespace engine_test
