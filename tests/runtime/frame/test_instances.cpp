// Instances: ids, creation and destruction (also from inside handlers),
// lookups by object, user events and alarms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "scripted_instance.h"

namespace {

using frame_test::Button;
using frame_test::Log;
using frame_test::Scripted;
using frame_test::SettingsWindow;
using frame_test::Window;
using ::testing::ElementsAre;

// Shared fixture. Each test gets a fresh Runtime, so ids and frame counts start over, and a log to
// which the scripted instances add lines such as "a:create" as their handlers run. Tests drive
// frames by hand with run_frame() and then compare the whole log, so a missing, extra or misplaced
// handler call fails them.
class InstancesTest : public ::testing::Test {
 protected:
  // The manual clock is put in before a test can run its first frame.
  InstancesTest() { instances.set_clock(std::make_unique<rt::ManualClock>()); }

  rt::Runtime runtime;
  // Bound from runtime, so it must stay declared below it: members are initialised in declaration
  // order.
  rt::InstanceSystem& instances = runtime.instances();
  Log log;
};

TEST_F(InstancesTest, IdsStartAtOneAndAreNeverReused) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  EXPECT_EQ(a.id(), 1);
  EXPECT_EQ(b.id(), 2);
  a.destroy();
  instances.run_frame();  // releases a
  Scripted& c = instances.create<Scripted>(&log, "c");
  // Destroying and releasing a does not give id 1 back; the next id goes on from the highest one
  // handed out.
  EXPECT_EQ(c.id(), 3);
  EXPECT_EQ(instances.find(1), nullptr);
  EXPECT_EQ(instances.find(3), &c);
  // Ids start at 1, so 0 matches no instance and can stand for "none".
  EXPECT_EQ(instances.find(0), nullptr);
}

TEST_F(InstancesTest, CreateRunsTheCreateHandlerBeforeReturning) {
  rt::Instance* seen = nullptr;
  // The handler is handed to create() itself, because setting it on the returned reference would
  // be too late for the create event.
  Scripted& a = instances.create<Scripted>(&log, "a", [&](Scripted& self) {
    // Already findable and attached to the runtime in its create handler.
    seen = self.instances().find(self.id());
    EXPECT_EQ(&self.runtime(), &runtime);
  });
  EXPECT_EQ(seen, &a);
  EXPECT_THAT(log, ElementsAre("a:create"));
}

TEST_F(InstancesTest, DestroyRunsTheHandlerOnceAndRemovesFromLookups) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  // Starts as true so that the check below also fails if the destroy handler never runs.
  bool found_in_handler = true;
  a.do_destroy = [&](Scripted& self) { found_in_handler = self.instances().exists(self.id()); };
  const rt::InstanceId id = a.id();

  // The instance leaves the lookups before its destroy handler runs, so the handler can't find
  // itself by id. Reading a afterwards is still valid, since no frame has run to release it.
  EXPECT_TRUE(instances.destroy(id));
  EXPECT_FALSE(found_in_handler);
  EXPECT_FALSE(a.alive());
  EXPECT_FALSE(instances.exists(id));
  EXPECT_FALSE(instances.exists<Scripted>());
  EXPECT_EQ(instances.count(), 0u);

  // destroy() by id reports whether it destroyed something: false for an instance already
  // destroyed and for an id never handed out. Neither call throws or runs the handler again.
  EXPECT_FALSE(instances.destroy(id));
  a.destroy();  // a second destroy of the same instance does nothing
  EXPECT_FALSE(instances.destroy(12345));
  EXPECT_THAT(log, ElementsAre("a:create", "a:destroy"));
}

TEST_F(InstancesTest, AnInstanceThatDestroysItselfOrItsCallerStaysUsable) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  // a destroys itself, then b (through b's user event) destroys a's caller
  // chain: a asks b, b destroys a, a goes on.
  a.do_step = [&](Scripted& self) {
    // Destroying only marks the end of a's events. The handler carries on, and its writes to
    // touched need the object to stay in memory until the handler has returned.
    self.destroy();
    self.touched = 1;
    b.user_event(0);
    self.touched = 2;
  };
  // Here self is b, so b destroys itself while a, already destroyed, is still waiting in its own
  // step handler. Both objects must outlive the nested calls.
  b.do_user = [&](Scripted& self, int) {
    self.destroy();
    self.touched = 3;
  };
  instances.run_frame();
  EXPECT_EQ(instances.count(), 0u);
  // b has no "b:step", because it was destroyed during a's step, before the walk reached it.
  // Neither instance gets an end step or draw.
  EXPECT_THAT(log, ElementsAre("a:create", "b:create", "a:begin step", "b:begin step", "a:step", "a:destroy",
                               "b:user 0", "b:destroy"));
}

TEST_F(InstancesTest, DestroyedOutsideAFrameStaysInMemoryUntilTheNextFrame) {
  // The instance is destroyed inside its create handler, so create() returns a reference to one
  // that is no longer alive.
  Scripted& a = instances.create<Scripted>(&log, "a", [](Scripted& self) { self.destroy(); });
  // The reference create returned is still safe to use.
  EXPECT_FALSE(a.alive());
  a.touched = 1;
  instances.run_frame();
  // The frame runs no begin step, step or draw for the destroyed instance; it only adds nothing to
  // the log.
  EXPECT_THAT(log, ElementsAre("a:create", "a:destroy"));
}

TEST_F(InstancesTest, LookupsByObjectIncludeDerivedObjects) {
  Button& button = instances.create<Button>(&log, "button");
  Window& window = instances.create<Window>(&log, "window");
  SettingsWindow& settings = instances.create<SettingsWindow>(&log, "settings");

  EXPECT_TRUE(instances.exists<Button>());
  EXPECT_EQ(instances.first<Window>(), &window);
  // A SettingsWindow counts as a Window too, giving 2, and all three objects count as Scripted.
  // The narrower type counts only itself.
  EXPECT_EQ(instances.count<Window>(), 2u);
  EXPECT_EQ(instances.count<SettingsWindow>(), 1u);
  EXPECT_EQ(instances.count<Scripted>(), 3u);
  EXPECT_EQ(instances.find<Button>(button.id()), &button);
  EXPECT_EQ(instances.find<Button>(window.id()), nullptr);  // wrong object

  window.destroy();
  // With the older window gone, first() moves on to the next live match, here one of a derived
  // type.
  EXPECT_EQ(instances.first<Window>(), &settings);
  settings.destroy();
  EXPECT_FALSE(instances.exists<Window>());
  EXPECT_EQ(instances.first<Window>(), nullptr);
}

TEST_F(InstancesTest, CountsByObjectFollowEveryCreationAndDestruction) {
  EXPECT_EQ(instances.count<Button>(), 0u);
  Button& a = instances.create<Button>(&log, "a");
  EXPECT_EQ(instances.count<Button>(), 1u);
  EXPECT_EQ(instances.count<Window>(), 0u);
  // One creation raises the count of the base object as well: Window goes from 0 to 1 while Button
  // stays at 1.
  instances.create<SettingsWindow>(&log, "settings");
  EXPECT_EQ(instances.count<Window>(), 1u);
  EXPECT_EQ(instances.count<Button>(), 1u);
  Button& b = instances.create<Button>(&log, "b");
  EXPECT_EQ(instances.count<Button>(), 2u);
  a.destroy();
  // The count falls at destroy(), not when the memory is released, so the frame that follows must
  // not subtract a second time.
  EXPECT_EQ(instances.count<Button>(), 1u);
  instances.run_frame();  // a's memory goes
  EXPECT_EQ(instances.count<Button>(), 1u);
  b.destroy();
  EXPECT_EQ(instances.count<Button>(), 0u);
  EXPECT_EQ(instances.count<Window>(), 1u);
}

TEST_F(InstancesTest, EachVisitsOnlyTheLiveInstancesThatWereThereWhenItBegan) {
  Button& a = instances.create<Button>(&log, "a");
  Button& b = instances.create<Button>(&log, "b");
  instances.create<Button>(&log, "c");
  std::vector<std::string> visited;
  instances.each<Button>([&](Button& button) {
    visited.push_back(button.name());
    if (&button == &a) {
      b.destroy();                                // not visited any more
      instances.create<Button>(&log, "late");     // not visited in this walk
    }
  });
  EXPECT_THAT(visited, ElementsAre("a", "c"));
  // a, c and "late" are live: the new instance is counted at once even though the walk passed it
  // by.
  EXPECT_EQ(instances.count<Button>(), 3u);
}

TEST_F(InstancesTest, UserEventsRunAtOnceInsideTheCallingHandler) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  a.do_step = [&](Scripted&) {
    b.user_event(15);
    log.push_back("a:after");
  };
  b.do_step = [](Scripted& self) { self.user_event(0); };
  // Drops the two create entries, so the expected list holds one frame only.
  log.clear();
  instances.run_frame();
  // Each phase goes through all instances before the next begins. Within a's step, "b:user 15"
  // comes before "a:after", which shows that the call is run directly and not queued for later.
  EXPECT_THAT(log, ElementsAre("a:begin step", "b:begin step", "a:step", "b:user 15", "a:after", "b:step",
                               "b:user 0", "a:end step", "b:end step", "a:draw", "b:draw"));
}

TEST_F(InstancesTest, UserEventAndAlarmNumbersOutOfRangeAreErrors) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  // User events run from 0 to 15 and alarms from 0 to 11, so 16 and 12 are the first numbers past
  // the end. Reading an alarm checks its index just as setting one does.
  EXPECT_THROW(a.user_event(16), rt::RuntimeError);
  EXPECT_THROW(a.user_event(-1), rt::RuntimeError);
  EXPECT_THROW(a.set_alarm(12, 5), rt::RuntimeError);
  EXPECT_THROW((void)a.alarm(-1), rt::RuntimeError);
}

TEST_F(InstancesTest, AnInstanceReachesTheRuntimeOnlyOnceCreated) {
  // Built directly and not through create(), so it was never attached to a runtime, and asking for
  // one throws.
  Scripted loose(&log, "loose");
  EXPECT_THROW(loose.instances(), rt::RuntimeError);
}

// The frame in which an alarm set before the first frame fires.
struct AlarmCase {
  int set_to;
  int fires_in_frame;  // 0: never
};

class AlarmTest : public InstancesTest, public ::testing::WithParamInterface<AlarmCase> {};

// An alarm loses one per frame and fires on reaching zero. Set to 3 before the first frame, it
// goes to 2, then 1, and fires in frame 3. Zero and negative values turn it off.
TEST_P(AlarmTest, AlarmFiresInTheFrameItReachesZero) {
  const AlarmCase c = GetParam();
  Scripted& a = instances.create<Scripted>(&log, "a", [&](Scripted& self) { self.set_alarm(4, c.set_to); });
  int fired_in = 0;
  a.do_alarm = [&](Scripted& self, int index) {
    EXPECT_EQ(index, 4);
    // The alarm is already off when its handler runs, which lets the handler set it again without
    // the new value being overwritten.
    EXPECT_EQ(self.alarm(4), rt::kAlarmOff);
    // frame_count() counts finished frames, so during the first frame it is 0 and the current
    // frame is one more.
    fired_in = static_cast<int>(self.instances().frame_count()) + 1;
  };
  // Six frames go one past the longest alarm, 5, and a second firing would overwrite fired_in.
  for (int frame = 0; frame < 6; ++frame) instances.run_frame();
  EXPECT_EQ(fired_in, c.fires_in_frame);
  // Negative settings such as -7 also read back as kAlarmOff, not as the number given.
  EXPECT_EQ(a.alarm(4), rt::kAlarmOff);
}

INSTANTIATE_TEST_SUITE_P(Frames, AlarmTest,
                         ::testing::Values(AlarmCase{1, 1}, AlarmCase{3, 3}, AlarmCase{5, 5},
                                           AlarmCase{0, 0}, AlarmCase{-1, 0}, AlarmCase{-7, 0}),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so -7 becomes
                           // "minus7_frames".
                           const int set = info.param.set_to;
                           return (set < 0 ? "minus" + std::to_string(-set) : std::to_string(set)) + "_frames";
                         });

TEST_F(InstancesTest, AnAlarmSetAgainInItsHandlerRepeats) {
  Scripted& a = instances.create<Scripted>(&log, "a", [](Scripted& self) { self.set_alarm(0, 2); });
  std::vector<std::int64_t> frames;
  a.do_alarm = [&](Scripted& self, int) {
    frames.push_back(self.instances().frame_count() + 1);
    self.set_alarm(0, 2);
  };
  for (int frame = 0; frame < 7; ++frame) instances.run_frame();
  EXPECT_THAT(frames, ElementsAre(2, 4, 6));
  // The firing in frame 6 set it to 2 and frame 7 took one off.
  EXPECT_EQ(a.alarm(0), 1);  // counting down to frame 8
}

TEST_F(InstancesTest, AlarmsRunInIndexOrderAndStopWithTheirInstance) {
  Scripted& a = instances.create<Scripted>(&log, "a", [](Scripted& self) {
    // Set out of order on purpose: they run as 2, 7, 11. Alarm 7 destroys the instance, so 11
    // never fires although it was due in the same frame, and a gets no step either.
    self.set_alarm(11, 1);
    self.set_alarm(2, 1);
    self.set_alarm(7, 1);
  });
  a.do_alarm = [](Scripted& self, int index) {
    if (index == 7) self.destroy();
  };
  Scripted& b = instances.create<Scripted>(&log, "b", [](Scripted& self) { self.set_alarm(0, 2); });
  instances.run_frame();
  // b's alarm has one frame left here. Destroying b cancels it, so the second frame logs nothing.
  b.destroy();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:create", "b:create", "a:begin step", "b:begin step", "a:alarm 2",
                               "a:alarm 7", "a:destroy", "b:step", "b:end step", "b:draw", "b:destroy"));
}

// What alarm 5 of "a" does when it fires in frame 2, and the alarms that
// then fire, "name:alarm index@frame", in frames 1 to 4. The instances are
// made z, a, b: z's alarms were stepped before a's this frame, b's are not
// yet. Before the first frame z, a and b each run alarm 9 for 2 frames and
// b also alarm 1 for 3.
struct AlarmChangeCase {
  const char* name;
  // Called from inside a's alarm 5 handler, after that firing has been recorded.
  std::function<void(Scripted& z, Scripted& a, Scripted& b)> change;
  std::vector<std::string> fired;
};

class AlarmChangeTest : public InstancesTest, public ::testing::WithParamInterface<AlarmChangeCase> {};

// The walk goes by instance in creation order, then by rising index. A value set at a place still
// ahead is counted down in this same frame; one set at a place already passed, the running alarm
// included, starts counting in the next.
TEST_P(AlarmChangeTest, AlarmsSetOrStoppedInAHandlerCountFromWhereTheWalkIs) {
  const AlarmChangeCase& c = GetParam();
  std::vector<std::string> fired;
  auto make = [&](const char* name) -> Scripted& {
    Scripted& made = instances.create<Scripted>(nullptr, name, [](Scripted& self) { self.set_alarm(9, 2); });
    // Captures only fired, which outlives the instances' frames; the name is read from the
    // instance itself.
    made.do_alarm = [&fired](Scripted& self, int index) {
      fired.push_back(self.name() + ":alarm " + std::to_string(index) + "@" +
                      std::to_string(self.instances().frame_count() + 1));
    };
    return made;
  };
  Scripted& z = make("z");
  Scripted& a = make("a");
  Scripted& b = make("b");
  b.set_alarm(1, 3);
  a.set_alarm(5, 2);
  // Keeps a copy of the recording handler, since a.do_alarm is replaced next and the new handler
  // still has to record through it.
  auto note = a.do_alarm;
  a.do_alarm = [&, note](Scripted& self, int index) {
    note(self, index);
    // Alarm 9 of a also comes through here and must not trigger the change.
    if (index == 5) c.change(z, a, b);
  };
  for (int frame = 0; frame < 4; ++frame) instances.run_frame();
  EXPECT_EQ(fired, c.fired);
}

// What fires when nothing is changed: in frame 2 z's 9, then a's 5 and 9 by index, then b's 9, and
// b's alarm 1 a frame later.
const std::vector<std::string> kUnchanged = {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2", "b:alarm 9@2",
                                             "b:alarm 1@3"};

// From a's alarm 5 in frame 2, setting alarm 8 to 1 fires it still in frame 2, but setting alarm 3
// to 1 waits for frame 3. Alarm 11 set to 2 drops to 1 at once and fires in frame 3. Alarm 5 set
// to 1 again fires in frames 3 and 4, as each firing repeats the change.
INSTANTIATE_TEST_SUITE_P(
    Changes, AlarmChangeTest,
    ::testing::Values(
        AlarmChangeCase{"nothing", [](Scripted&, Scripted&, Scripted&) {}, kUnchanged},
        AlarmChangeCase{"own_earlier_index",
                        [](Scripted&, Scripted& a, Scripted&) { a.set_alarm(3, 1); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2", "b:alarm 9@2", "a:alarm 3@3", "b:alarm 1@3"}},
        AlarmChangeCase{"own_later_index_one_frame",
                        [](Scripted&, Scripted& a, Scripted&) { a.set_alarm(8, 1); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 8@2", "a:alarm 9@2", "b:alarm 9@2", "b:alarm 1@3"}},
        AlarmChangeCase{"own_later_index_two_frames",
                        [](Scripted&, Scripted& a, Scripted&) { a.set_alarm(11, 2); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2", "b:alarm 9@2", "a:alarm 11@3", "b:alarm 1@3"}},
        AlarmChangeCase{"own_alarm_again",
                        [](Scripted&, Scripted& a, Scripted&) { a.set_alarm(5, 1); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2", "b:alarm 9@2", "a:alarm 5@3", "b:alarm 1@3",
                         "a:alarm 5@4"}},
        AlarmChangeCase{"own_later_one_stopped",
                        [](Scripted&, Scripted& a, Scripted&) { a.set_alarm(9, 0); },
                        {"z:alarm 9@2", "a:alarm 5@2", "b:alarm 9@2", "b:alarm 1@3"}},
        AlarmChangeCase{"own_later_one_put_off",
                        [](Scripted&, Scripted& a, Scripted&) { a.set_alarm(9, 2); },
                        {"z:alarm 9@2", "a:alarm 5@2", "b:alarm 9@2", "a:alarm 9@3", "b:alarm 1@3"}},
        AlarmChangeCase{"an_instance_walked_already",
                        [](Scripted& z, Scripted&, Scripted&) { z.set_alarm(0, 1); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2", "b:alarm 9@2", "z:alarm 0@3", "b:alarm 1@3"}},
        AlarmChangeCase{"an_instance_not_walked_yet",
                        [](Scripted&, Scripted&, Scripted& b) { b.set_alarm(0, 1); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2", "b:alarm 0@2", "b:alarm 9@2", "b:alarm 1@3"}},
        AlarmChangeCase{"another_instance_stopped",
                        [](Scripted&, Scripted&, Scripted& b) {
                          // Both ways of stopping are used: -1 on the alarm due later in this
                          // frame and 0 on the one due in the next.
                          b.set_alarm(9, -1);
                          b.set_alarm(1, 0);
                        },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2"}},
        AlarmChangeCase{"another_instance_destroyed",
                        [](Scripted&, Scripted&, Scripted& b) { b.destroy(); },
                        {"z:alarm 9@2", "a:alarm 5@2", "a:alarm 9@2"}},
        AlarmChangeCase{"itself_destroyed",
                        [](Scripted&, Scripted& a, Scripted&) { a.destroy(); },
                        {"z:alarm 9@2", "a:alarm 5@2", "b:alarm 9@2", "b:alarm 1@3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstancesTest, DepthThatIsNotANumberCountsAsZero) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  // NaN is not equal to anything, itself included, so the comparison with 0 passes only if the
  // value was replaced. Negative and fractional depths are kept as given.
  a.set_depth(std::nan(""));
  EXPECT_EQ(a.depth(), 0);
  a.set_depth(-250.5);
  EXPECT_EQ(a.depth(), -250.5);
}

}  // namespace
