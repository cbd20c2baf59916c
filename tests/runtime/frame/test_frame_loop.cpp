// The frame: order of its phases and hooks, instances made and destroyed
// during it, asynchronous events, drawing by depth, rate and pacing on a
// manual clock, ending on request and unhandled errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "scripted_instance.h"

namespace {

using frame_test::Log;
using frame_test::Scripted;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives each test a runtime of its own on a manual clock. Waiting for the next frame then just
// moves the clock on, so frame times come out exact and no test has to wait for real.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    auto manual = std::make_unique<rt::ManualClock>();
    // The pointer is taken before the move, because the instance system owns the clock from then
    // on. It stays valid only until another clock is set.
    clock = manual.get();
    instances.set_clock(std::move(manual));
  }

  // Records the errors handed to the unhandled-error handler.
  void record_errors(int exit_code) {
    // exit_code is captured by value, as record_errors has returned long before the handler is
    // called. What the handler returns becomes the program's exit code.
    instances.set_unhandled_error_handler([this, exit_code](const rt::ErrorRecord& record) {
      errors.push_back(record);
      return exit_code;
    });
  }

  rt::Runtime runtime;
  // Refers into runtime, which must therefore be declared before it.
  rt::InstanceSystem& instances = runtime.instances();
  rt::ManualClock* clock = nullptr;
  Log log;
  // Copies of the records, so they can be examined after the frame that failed.
  std::vector<rt::ErrorRecord> errors;
};

TEST_F(FrameTest, PhasesAndHooksRunInFrameOrder) {
  // An alarm set to 1 goes off in the very next frame, which places the alarm phase in the order
  // checked below.
  Scripted& a = instances.create<Scripted>(&log, "a", [](Scripted& self) { self.set_alarm(1, 1); });
  // The hooks are added out of frame order on purpose: the point decides when a hook runs, not the
  // time it was added.
  instances.add_hook(rt::FramePoint::Present, [&] { log.push_back("hook:present"); });
  instances.add_hook(rt::FramePoint::Input, [&] { log.push_back("hook:input"); });
  instances.add_hook(rt::FramePoint::SocketPoll, [&] { log.push_back("hook:socket poll"); });
  instances.add_hook(rt::FramePoint::WorkDone, [&] { log.push_back("hook:work done"); });
  instances.add_hook(rt::FramePoint::BeforeDraw, [&] { log.push_back("hook:before draw"); });
  instances.queue_async(rt::AsyncEvent::Network, runtime.maps().create());
  // Drops the "a:create" line, so the log holds the frame alone.
  log.clear();

  instances.run_frame();
  // The queued event is delivered between step and end step, and the work-done hook runs after the
  // before-draw one, just ahead of the draw events.
  EXPECT_THAT(log, ElementsAre("a:begin step", "hook:socket poll", "a:alarm 1", "hook:input", "a:step",
                               "a:async network", "a:end step", "hook:before draw", "hook:work done", "a:draw",
                               "hook:present"));
  // The count rises when a frame is done. Inside the first frame it still reads 0, which handlers
  // in later tests use to act in that frame only.
  EXPECT_EQ(instances.frame_count(), 1);
  (void)a;
}

// A phase walks the instances that existed when it began. "early", made in begin step, misses that
// phase but gets step; "late", made in step, first runs in end step.
TEST_F(FrameTest, AnInstanceMadeDuringAPhaseJoinsFromTheNextPhase) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_begin_step = [&](Scripted& self) {
    if (self.instances().frame_count() == 0) self.instances().create<Scripted>(&log, "early");
  };
  a.do_step = [&](Scripted& self) {
    if (self.instances().frame_count() == 0) self.instances().create<Scripted>(&log, "late");
  };
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "early:create", "a:step", "late:create", "early:step",
                               "a:end step", "early:end step", "late:end step", "a:draw", "early:draw",
                               "late:draw"));
}

TEST_F(FrameTest, InstancesDestroyedDuringAFrameMissItsLaterPhases) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  // The destroy event runs at once, inside a's step. The walk under way then passes b by, so b has
  // no step of its own although it had its begin step.
  a.do_step = [&](Scripted&) { b.destroy(); };
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "b:begin step", "a:step", "b:destroy", "a:end step", "a:draw"));
}

TEST_F(FrameTest, DrawsHighestDepthFirstAndEqualDepthsInCreationOrder) {
  // Sorted from high to low this is 10, 10, 2.5, 0, -5. The two tens keep the order in which they
  // were created, and the fraction shows that depths are not rounded.
  const double depths[] = {0, 10, -5, 10, 2.5};
  const char* names[] = {"zero", "ten", "minus", "ten again", "two"};
  for (int i = 0; i < 5; ++i)
    instances.create<Scripted>(&log, names[i], [d = depths[i]](Scripted& self) { self.set_depth(d); });
  std::vector<std::string> drawn;
  // Handlers are set in one pass over the instances already made, and each one notes only its own
  // draw.
  instances.each<Scripted>([&](Scripted& s) { s.do_draw = [&drawn](Scripted& self) { drawn.push_back(self.name()); }; });
  instances.run_frame();
  EXPECT_THAT(drawn, ElementsAre("ten", "ten again", "two", "zero", "minus"));
}

TEST_F(FrameTest, TheDrawOrderFollowsDepthsAndInstancesChangedBetweenFrames) {
  std::vector<std::string> drawn;
  // Used as a create action: it gives the new instance a draw handler that notes its name.
  auto draws = [&drawn](Scripted& self) { self.do_draw = [&drawn](Scripted& s) { drawn.push_back(s.name()); }; };
  Scripted& a = instances.create<Scripted>(&log, "a", draws);
  Scripted& b = instances.create<Scripted>(&log, "b", draws);
  instances.run_frame();
  EXPECT_THAT(drawn, ElementsAre("a", "b"));

  drawn.clear();
  // Raises b from 0 to 5, so it moves ahead of a. The order found in the frame before must not be
  // reused.
  b.set_depth(5);
  // Made while drawing: drawn from the next frame on, at its own depth.
  bool made = false;
  a.do_draw = [&](Scripted& self) {
    drawn.push_back(self.name());
    // exchange returns the old value, so the first draw goes on and makes "c", while later draws
    // return here.
    if (std::exchange(made, true)) return;
    instances.create<Scripted>(&log, "c", [&](Scripted& c) {
      draws(c);
      c.set_depth(10);
    });
  };
  instances.run_frame();
  // "c" is missing though its depth of 10 is the highest: the draw walk had begun before it was
  // made.
  EXPECT_THAT(drawn, ElementsAre("b", "a"));

  drawn.clear();
  // b goes in the step phase, ahead of drawing, so the same frame already draws without it.
  b.do_step = [](Scripted& self) { self.destroy(); };
  instances.run_frame();
  EXPECT_THAT(drawn, ElementsAre("c", "a"));

  drawn.clear();
  // 20 puts a ahead of c, which stays at 10, and turns the order of the frame before around.
  a.set_depth(20);
  instances.run_frame();
  EXPECT_THAT(drawn, ElementsAre("a", "c"));
}

TEST_F(FrameTest, AsyncEventsReachEveryInstanceAndTheirMapsAreFreed) {
  rt::MapStore& maps = runtime.maps();
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  std::vector<std::string> seen;
  // Reads the map during delivery, the time at which it is sure to exist; after the frame it is
  // gone.
  auto read = [&](Scripted& self, rt::AsyncEvent, rt::Handle map) {
    seen.push_back(self.name() + " " + maps.find(map, "id").to_text());
  };
  a.do_async = read;
  b.do_async = read;
  // Taken before the two maps are made, so that an equal count at the end proves both were freed
  // and nothing else was left.
  const std::size_t maps_before = maps.count();

  const rt::Handle http = maps.create();
  maps.set(http, "id", 7);
  const rt::Handle dialog = maps.create();
  maps.set(dialog, "id", 8);
  instances.queue_async(rt::AsyncEvent::Http, http);
  instances.queue_async(rt::AsyncEvent::Dialog, dialog);
  EXPECT_EQ(instances.queued_async(), 2u);
  log.clear();

  instances.run_frame();
  // One event goes to the instances in creation order before the next event starts, and events
  // keep the order in which they were queued.
  EXPECT_THAT(seen, ElementsAre("a 7", "b 7", "a 8", "b 8"));
  EXPECT_THAT(log, ::testing::Contains("a:async http"));
  EXPECT_THAT(log, ::testing::Contains("b:async dialog"));
  // Queuing hands the map over: it is freed once the event has been delivered, so the code that
  // queued it must not count on it afterwards.
  EXPECT_FALSE(maps.exists(http));
  EXPECT_FALSE(maps.exists(dialog));
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_EQ(instances.queued_async(), 0u);
}

TEST_F(FrameTest, AsyncEventsQueuedDuringDeliveryWaitForTheNextFrame) {
  rt::MapStore& maps = runtime.maps();
  Scripted& a = instances.create<Scripted>(&log, "a");
  int delivered = 0;
  a.do_async = [&](Scripted& self, rt::AsyncEvent kind, rt::Handle) {
    ++delivered;
    // Only the System event queues another, so the chain ends after one link. Delivering new
    // events in the same frame would let a handler that keeps queuing hold the frame for ever.
    if (kind == rt::AsyncEvent::System) self.instances().queue_async(rt::AsyncEvent::Http, maps.create());
  };
  instances.queue_async(rt::AsyncEvent::System, maps.create());
  instances.run_frame();
  EXPECT_EQ(delivered, 1);
  // The Http event waits with its map. The next frame delivers it, bringing the count to 2, and
  // leaves the queue empty.
  EXPECT_EQ(instances.queued_async(), 1u);
  instances.run_frame();
  EXPECT_EQ(delivered, 2);
  EXPECT_EQ(instances.queued_async(), 0u);
}

TEST_F(FrameTest, AsyncEventsNeedAnExistingMap) {
  // The map is checked when the event is queued, so the error arises in the code that passed the
  // bad handle and not later in the frame.
  EXPECT_THROW(instances.queue_async(rt::AsyncEvent::Http, 424242), rt::RuntimeError);
  EXPECT_THROW(instances.queue_async(rt::AsyncEvent::Http, rt::kNoHandle), rt::RuntimeError);
}

TEST_F(FrameTest, HooksRunInOrderAndCanBeRemovedEvenWhileRunning) {
  // Captured by reference below, because the first hook needs an id that exists only after the
  // second hook has been added.
  rt::InstanceSystem::HookId second = 0;
  instances.add_hook(rt::FramePoint::SocketPoll, [&] {
    log.push_back("first");
    // The second hook is still ahead in this walk, and removing it keeps it from running even now.
    // In the next frame the id is already gone, and removing it again does no harm.
    instances.remove_hook(second);
  });
  second = instances.add_hook(rt::FramePoint::SocketPoll, [&] { log.push_back("second"); });
  const auto third = instances.add_hook(rt::FramePoint::SocketPoll, [&] {
    log.push_back("third");
    // A hook added to the point being walked waits for the next walk, so "added" is missing from
    // the first frame.
    instances.add_hook(rt::FramePoint::SocketPoll, [&] { log.push_back("added"); });
  });
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("first", "third"));
  // Without this the third hook would run again and add one more hook in the second frame.
  instances.remove_hook(third);
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("first", "added"));
  EXPECT_THROW(instances.add_hook(rt::FramePoint::Input, nullptr), rt::RuntimeError);
  // A typed null pointer takes another way into the hook than a plain nullptr, and has to be
  // refused just the same.
  void (*no_function)() = nullptr;
  EXPECT_THROW(instances.add_hook(rt::FramePoint::Input, no_function), rt::RuntimeError);
}

// A hook's own captures live until it returns, though it removed itself and
// added so many hooks that the list of its point had to move.
TEST_F(FrameTest, AHookThatRemovesItselfAndAddsHooksRunsToItsEnd) {
  rt::InstanceSystem::HookId self = 0;
  int added_ran = 0;
  // The string is a capture with a destructor and heap memory of its own. If the removal or the
  // growth of the list destroyed the running function, reading it below would touch freed memory.
  self = instances.add_hook(rt::FramePoint::Input, [&, said = std::string(100, 'x')] {
    instances.remove_hook(self);
    for (int i = 0; i < 100; ++i) instances.add_hook(rt::FramePoint::Input, [&added_ran] { ++added_ran; });
    log.push_back(said.substr(0, 3));
  });
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("xxx"));
  EXPECT_EQ(added_ran, 0);  // they join the next walk
  instances.run_frame();
  // The hook removed itself, so no second "xxx" comes, and each of the 100 added hooks has now run
  // once.
  EXPECT_THAT(log, ElementsAre("xxx"));
  EXPECT_EQ(added_ran, 100);
}

// What a removed hook holds is let go when it goes (at once, or when the
// walk that removed it ends), and later hooks take its place.
TEST_F(FrameTest, ARemovedHookLetsGoOfWhatItHolds) {
  // The use count tells who still holds the number: 1 for the test itself, plus 1 for each living
  // hook that captured it.
  auto held = std::make_shared<int>(0);
  const auto first = instances.add_hook(rt::FramePoint::Input, [held] { ++*held; });
  rt::InstanceSystem::HookId second = 0;
  second = instances.add_hook(rt::FramePoint::Input, [&, held] {
    instances.remove_hook(second);
    // The three are the test, the first hook and this one, which is already removed but must keep
    // its captures while it runs.
    EXPECT_EQ(held.use_count(), 3) << "not while it runs";
  });
  instances.run_frame();
  // The walk is over, so the second hook's share has been released, leaving the test and the first
  // hook.
  EXPECT_EQ(held.use_count(), 2);
  instances.remove_hook(first);
  // No walk is under way here, so removal releases the capture at once.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(*held, 1);
  // New hooks may take over the places of removed ones, but they still run in the order they were
  // added.
  for (int i = 0; i < 3; ++i) instances.add_hook(rt::FramePoint::Input, [&, i] { log.push_back(std::to_string(i)); });
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("0", "1", "2"));
}

// Hooks that a hook of one point adds to another join it behind its own:
// an earlier point from its next walk, a later one in the same frame. The
// walk under way runs each of its hooks once, however the others grew.
TEST_F(FrameTest, HooksAddedFromAnotherPointJoinItBehindItsOwn) {
  using rt::FramePoint;
  // Makes a hook that logs one label. Keeping only the pointer is enough, since the labels are
  // string literals.
  auto note = [this](const char* what) { return [this, what] { log.push_back(what); }; };
  bool added = false;
  instances.add_hook(FramePoint::Input, note("input 1"));
  const auto doomed = instances.add_hook(FramePoint::Input, note("input doomed"));
  instances.add_hook(FramePoint::Present, [&] {
    log.push_back("present 1");
    // The hook stays on its point, so this guard limits the additions to the first frame.
    if (added) return;
    added = true;
    // Socket poll and input have already had their walks in this frame, so these two first run in
    // the next one.
    instances.add_hook(FramePoint::SocketPoll, note("socket poll 2"));
    instances.add_hook(FramePoint::Input, note("input 2"));
    // Joins the very point being walked. It waits as well, although "present 2" is still to come
    // in this walk.
    instances.add_hook(FramePoint::Present, note("present 3"));
    // "input doomed" has already run in this frame, so its removal shows only in the second.
    instances.remove_hook(doomed);
  });
  instances.add_hook(FramePoint::Present, note("present 2"));
  instances.add_hook(FramePoint::SocketPoll, [this, note] {
    log.push_back("socket poll 1");
    // Before-draw is still ahead when sockets are polled, so this hook runs in the same frame. The
    // count keeps it from being added again in later frames.
    if (instances.frame_count() == 0) instances.add_hook(FramePoint::BeforeDraw, note("before draw 1"));
  });
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("socket poll 1", "input 1", "input doomed", "before draw 1", "present 1", "present 2"));
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("socket poll 1", "socket poll 2", "input 1", "input 2", "before draw 1", "present 1",
                               "present 2", "present 3"));
}

// A hook whose function sits in the hooks' own array (a pointer and a
// number) runs from a copy of it: it adds so many hooks that the array
// moves, more than once, and reads its captures after that.
TEST_F(FrameTest, AHookThatMovesTheHooksArrayRunsOnFromItsCopy) {
  // The position in this list is used as a number: added hook k goes to kPoints[k % 4], so 1 means
  // socket poll and 3 means input.
  static constexpr rt::FramePoint kPoints[] = {rt::FramePoint::Present, rt::FramePoint::SocketPoll,
                                               rt::FramePoint::BeforeDraw, rt::FramePoint::Input};
  constexpr int kAdded = 100;
  int mark = 7;  // not a constant: the hook must keep it among its captures
  instances.add_hook(rt::FramePoint::SocketPoll, [this, mark] {
    // Adds hooks in the first frame only; later the adder stays silent and the expected log has no
    // line of its own.
    if (instances.frame_count() > 0) return;
    for (int k = 0; k < kAdded; ++k)
      instances.add_hook(kPoints[k % 4], [this, k] { log.push_back(std::to_string(k)); });
    // Reads both captures after the array has grown. Run in place instead of from a copy, the
    // function would find them in memory already given up.
    log.push_back("adder " + std::to_string(mark));
  });
  // By point in the frame's order (of kPoints), each in the order added;
  // the socket-poll ones from the next frame on.
  auto ran = [&](std::vector<std::string> first, std::initializer_list<int> points) {
    // Point 3, for example, yields 3, 7, 11 and so on up to 99: its 25 hooks in the order added.
    for (const int point : points)
      for (int k = point; k < kAdded; k += 4) first.push_back(std::to_string(k));
    return first;
  };
  instances.run_frame();
  // The adder runs at socket poll. Input (3), before-draw (2) and present (0) follow in the same
  // frame, while the new socket-poll hooks (1) must wait.
  EXPECT_EQ(log, ran({"adder 7"}, {3, 2, 0}));
  log.clear();
  instances.run_frame();
  // Now the socket-poll hooks lead, as their point comes first of the four in a frame.
  EXPECT_EQ(log, ran({}, {1, 3, 2, 0}));
}

// A walk that starts inside a hook (the network's share of a frame while a
// dialog holds it) runs the hooks its point got before it began.
TEST_F(FrameTest, AWalkInsideAHookRunsTheHooksAddedBeforeIt) {
  // In the first frame this adds a socket-poll hook and then starts a walk of that point from
  // inside the present walk. The new hook was there before the inner walk began, so it runs
  // straight away.
  instances.add_hook(rt::FramePoint::Present, [this] {
    if (instances.frame_count() > 0) return;
    instances.add_hook(rt::FramePoint::SocketPoll, [this] { log.push_back("socket poll"); });
    instances.run_network_work();
    log.push_back("dialog closed");
  });
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("socket poll", "dialog closed"));
  log.clear();
  // In the second frame this hook returns early, so the one line comes from the frame's ordinary
  // socket poll.
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("socket poll"));
}

// A sleeping hook is passed by; woken, it runs from the next walk that
// reaches it, the one under way included.
struct SleepCase {
  const char* name;
  // The first hook of the point wakes the second, asleep from the start, in
  // this many frames; the second may put itself to sleep again.
  int wake_frames;
  // Whether the second hook puts itself back to sleep at the end of each run, so that it needs
  // waking again.
  bool sleep_again;
  std::vector<std::string> first_frame, second_frame;
};

class SleepingHookTest : public FrameTest, public ::testing::WithParamInterface<SleepCase> {};

// The first hook wakes the second while their walk is under way. The second lies further on in the
// walk, so it must run in the same frame.
TEST_P(SleepingHookTest, AWokenHookRunsInTheWalkUnderWay) {
  const SleepCase& c = GetParam();
  rt::InstanceSystem::HookId second = 0;
  instances.add_hook(rt::FramePoint::BeforeDraw, [&] {
    log.push_back("first");
    // The count is 0 in the first frame and 1 in the second: a limit of 0 never wakes, 1 wakes in
    // the first frame only, 2 in both.
    if (instances.frame_count() < c.wake_frames) instances.set_hook_asleep(second, false);
  });
  second = instances.add_hook(rt::FramePoint::BeforeDraw, [&] {
    log.push_back("second");
    if (c.sleep_again) instances.set_hook_asleep(second, true);
  });
  instances.set_hook_asleep(second, true);
  instances.set_hook_asleep(4242, true);  // no such hook: nothing changes
  instances.run_frame();
  EXPECT_EQ(log, c.first_frame) << c.name;
  log.clear();
  instances.run_frame();
  EXPECT_EQ(log, c.second_frame) << c.name;
}

// In the third case the hook is woken in the first frame, runs and falls asleep again. Nobody
// wakes it in the second, which leaves "first" alone there. The fourth differs only in being woken
// twice.
INSTANTIATE_TEST_SUITE_P(
    Hooks, SleepingHookTest,
    ::testing::Values(SleepCase{"left asleep", 0, false, {"first"}, {"first"}},
                      SleepCase{"woken, stays awake", 1, false, {"first", "second"}, {"first", "second"}},
                      SleepCase{"woken, goes back to sleep", 1, true, {"first", "second"}, {"first"}},
                      SleepCase{"woken each frame", 2, true, {"first", "second"}, {"first", "second"}}));

TEST_F(FrameTest, AHookWokenFromAnotherPointRunsInTheSameFrame) {
  const auto flush = instances.add_hook(rt::FramePoint::Present, [&] { log.push_back("present"); });
  instances.set_hook_asleep(flush, true);
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_step = [&](Scripted&) { instances.set_hook_asleep(flush, false); };
  // Undoes the wake before the present point is reached. What counts is the hook's state when the
  // walk gets to it, so the first frame shows no "present".
  a.do_end_step = [&](Scripted&) { instances.set_hook_asleep(flush, true); };
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "a:step", "a:end step", "a:draw"));
  // Empties the handler. The end step itself is still logged, but the hook now stays awake until
  // the present point.
  a.do_end_step = nullptr;
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "a:step", "a:end step", "a:draw", "present"));
}

// A point is passed by while none of its hooks is awake; however its hooks
// were put to sleep, woken and removed, those awake run and no other.
TEST_F(FrameTest, APointRunsExactlyItsAwakeHooksWhateverTheyWentThrough) {
  // One change to the hooks, and what the next frame must then log.
  struct Step {
    const char* what;
    std::function<void(rt::InstanceSystem&, std::vector<rt::InstanceSystem::HookId>&)> change;
    std::vector<std::string> ran;
  };
  // Filled by hook(): id[0] is "a" and id[1] is "b" in the steps below.
  std::vector<rt::InstanceSystem::HookId> ids;
  const auto hook = [&](const std::string& name) {
    ids.push_back(instances.add_hook(rt::FramePoint::BeforeDraw, [this, name] { log.push_back(name); }));
  };
  hook("a");
  hook("b");
  // The steps build on each other, so their order matters. Sleeping or removing twice must count
  // once, and waking the removed "b" must not make the point look awake. If a number of awake
  // hooks is kept, any of these would throw it off and a point would be skipped or walked wrongly.
  const std::vector<Step> steps = {
      {"both awake", [](auto&, auto&) {}, {"a", "b"}},
      {"a put to sleep twice", [](auto& in, auto& id) { in.set_hook_asleep(id[0], true), in.set_hook_asleep(id[0], true); }, {"b"}},
      {"a woken once", [](auto& in, auto& id) { in.set_hook_asleep(id[0], false); }, {"a", "b"}},
      {"both asleep", [](auto& in, auto& id) { in.set_hook_asleep(id[0], true), in.set_hook_asleep(id[1], true); }, {}},
      {"b removed asleep, then woken", [](auto& in, auto& id) { in.remove_hook(id[1]), in.set_hook_asleep(id[1], false); }, {}},
      {"a woken", [](auto& in, auto& id) { in.set_hook_asleep(id[0], false); }, {"a"}},
      {"a removed twice", [](auto& in, auto& id) { in.remove_hook(id[0]), in.remove_hook(id[0]); }, {}},
      {"c added", [&](auto&, auto&) { hook("c"); }, {"c"}},
  };
  for (const Step& step : steps) {
    step.change(instances, ids);
    // Cleared after the change and before the frame, so only what the hooks themselves log is
    // compared.
    log.clear();
    instances.run_frame();
    EXPECT_EQ(log, step.ran) << step.what;
  }
}

// Objects that have only some handlers, however they came by them, run in
// every phase they have one for and in the order of the others.
class OnlyStep : public rt::Instance {
 public:
  explicit OnlyStep(Log& log) : log_(log) {}

 protected:
  void on_step() override { log_.push_back("only step:step"); }
  // Protected, so that a derived type can log its own events to the same place.
  Log& log_;
};
// Takes its step from the base and adds a draw end, so its handlers come from two levels. The
// override is private, which must not keep the frame from running it.
class StepAndDrawEnd final : public OnlyStep {
 public:
  using OnlyStep::OnlyStep;

 private:
  void on_draw_end() override { log_.push_back("step and draw end:draw end"); }
};
// Overrides the draw event as a public member; access must make no difference to whether it runs.
class PublicDraw : public rt::Instance {
 public:
  explicit PublicDraw(Log& log) : log_(log) {}
  void on_draw() override { log_.push_back("public draw:draw"); }

 private:
  Log& log_;
};
// Has no handler of its own and so must leave no trace in any phase.
class Nothing : public rt::Instance {};

TEST_F(FrameTest, ObjectsWithSomeHandlersRunThoseInTheirPlace) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  instances.create<Nothing>();
  instances.create<OnlyStep>(log);
  // At -1 it comes after a in the draw-end phase, just as a depth of 1 puts the next object's draw
  // ahead of a's.
  instances.create<StepAndDrawEnd>(log).set_depth(-1);
  instances.create<PublicDraw>(log).set_depth(1);
  // The handler does nothing, but being set makes Scripted log "draw end" for a. b has none, so
  // the expected list shows none for it.
  a.do_draw_end = [](Scripted&) {};
  Scripted& b = instances.create<Scripted>(&log, "b");
  log.clear();
  instances.run_frame();
  // "only step:step" comes twice: once from OnlyStep and once from StepAndDrawEnd, which inherits
  // it. Draw ends form a phase of their own behind the last draw.
  EXPECT_THAT(log, ElementsAre("a:begin step", "b:begin step", "a:step", "only step:step", "only step:step",
                               "b:step", "a:end step", "b:end step", "public draw:draw", "a:draw", "b:draw",
                               "a:draw end", "step and draw end:draw end"));
  (void)b;
}

// The rate passed in and the one expected to be in force afterwards.
struct RateCase {
  double asked;
  double set;
};

class FrameRateTest : public FrameTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FrameRateTest, FrameRateIsClampedToTenToAThousand) {
  instances.set_frame_rate(GetParam().asked);
  EXPECT_EQ(instances.frame_rate(), GetParam().set);
}

// Infinity goes to the upper limit. NaN compares false with both limits, so simple comparisons
// would let it through; 10 is expected for it. The cases are named by index, as test names can't
// hold a point or a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Rates, FrameRateTest,
    ::testing::Values(RateCase{5, 10}, RateCase{10, 10}, RateCase{60, 60}, RateCase{144.5, 144.5},
                      RateCase{1000, 1000}, RateCase{5000, 1000}, RateCase{0, 10}, RateCase{-30, 10},
                      RateCase{std::numeric_limits<double>::infinity(), 1000},
                      RateCase{std::numeric_limits<double>::quiet_NaN(), 10}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(FrameTest, FramesArePacedOnTheClock) {
  EXPECT_EQ(instances.frame_rate(), 60);
  std::vector<std::int64_t> times;
  instances.create<Scripted>(&log, "a").do_begin_step = [&](Scripted& self) {
    times.push_back(self.instances().get_timer());
  };
  for (int i = 0; i < 4; ++i) instances.run_frame();
  // A period at 60 is 16,666.67 µs. Each due time is rounded by itself, which gives 16667, 33333
  // and 50000; adding up a rounded period would drift to 50001.
  EXPECT_THAT(times, ElementsAre(0, 16667, 33333, 50000));

  // A new rate counts from the last frame.
  instances.set_frame_rate(10);
  times.clear();
  instances.run_frame();
  instances.run_frame();
  // The last frame started at 50,000 µs and a period is now 100,000 µs, hence 150,000 and 250,000.
  EXPECT_THAT(times, ElementsAre(150000, 250000));
  EXPECT_EQ(instances.current_time(), 250);
}

TEST_F(FrameTest, FramesThatShowNothingNewKeepTheirTiming) {
  // The last argument, 0, keeps a video driver that the environment has already chosen.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  rt::Display& display = runtime.display();
  ASSERT_TRUE(display.open_window(64, 48, "timing"));
  instances.add_hook(rt::FramePoint::BeforeDraw, [&] { display.begin_frame(); });
  instances.add_hook(rt::FramePoint::Present, [&] { display.present(); });
  std::vector<std::int64_t> alarms;
  // The null log keeps this object quiet; only the alarm times matter.
  Scripted& a = instances.create<Scripted>(nullptr, "a", [](Scripted& self) { self.set_alarm(0, 3); });
  a.do_alarm = [&](Scripted& self, int) {
    alarms.push_back(self.instances().get_timer());
    self.set_alarm(0, 3);
  };
  // The same rectangle each time, so the frames after the first have nothing new to show.
  a.do_draw = [&](Scripted&) { display.draw_rectangle(5, 5, 20, 20, false); };

  for (int i = 0; i < 6; ++i) instances.run_frame();
  // Hiding the window halfway must not change the pace either.
  display.hide_window();
  for (int i = 0; i < 6; ++i) instances.run_frame();
  // Every frame ran on time; only the first was drawn and shown.
  EXPECT_THAT(alarms, ElementsAre(33333, 83333, 133333, 183333));
  EXPECT_EQ(instances.frame_count(), 12);
  EXPECT_EQ(instances.get_timer(), 183333);
  EXPECT_EQ(display.frames_presented(), 1);
  EXPECT_EQ(display.screen_area_drawn(), 64 * 48);
}

TEST_F(FrameTest, ALateFrameRunsAtOnceWithoutCatchingUp) {
  std::vector<std::int64_t> times;
  instances.create<Scripted>(&log, "a").do_begin_step = [&](Scripted& self) {
    times.push_back(self.instances().current_time());
  };
  instances.set_frame_rate(10);
  instances.run_frame();
  clock->advance_ms(5000);  // a long stall
  instances.run_frame();
  instances.run_frame();
  // After the stall one frame runs at 5000 and the next a period later at 5100. The frames missed
  // since 100 are dropped, not run in a burst.
  EXPECT_THAT(times, ElementsAre(0, 5000, 5100));
}

// What work that must not hold the frame up reads, inside a frame and
// between frames: when the next frame is due, and when the last one ended.
TEST_F(FrameTest, TellsWhenTheNextFrameIsDueAndWhenTheLastEnded) {
  std::vector<std::int64_t> due_seen;
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_step = [&](Scripted& self) {
    // Read inside the step, this is already the due time of the frame to follow, not that of the
    // one running.
    due_seen.push_back(self.instances().next_frame_due_us());
    clock->advance_us(3'000);  // the frame's own work
  };
  // Before any frame has run, the first is due at time 0, which means at once.
  EXPECT_EQ(instances.next_frame_due_us(), 0);
  instances.run_frame();
  instances.run_frame();
  EXPECT_THAT(due_seen, ElementsAre(16667, 33333));
  // The second frame started at 16,667 µs and its step took 3,000, which gives 19,667. The work
  // does not shift the next due time.
  EXPECT_EQ(instances.frame_ended_us(), 19667);
  EXPECT_EQ(instances.next_frame_due_us(), 33333);

  // A new rate counts from the last frame's due time.
  instances.set_frame_rate(10);
  // 16,667 plus the new period of 100,000 µs. The change applies to the frame already being waited
  // for.
  EXPECT_EQ(instances.next_frame_due_us(), 116667);
  // A frame more than a period late starts when it can; the next is due a
  // period after it.
  clock->advance_ms(5000);
  due_seen.clear();
  instances.run_frame();
  // The clock stood at 19,667 when 5,000,000 µs were added, so the frame starts at 5,019,667. Its
  // step adds 3,000, and so it ends at 5,022,667.
  EXPECT_THAT(due_seen, ElementsAre(5019667 + 100000));
  EXPECT_EQ(instances.frame_ended_us(), 5022667);
}

TEST_F(FrameTest, MeasuredRateCountsTheFramesOfTheLastSecond) {
  EXPECT_EQ(instances.fps(), 0);
  for (int i = 0; i < 60; ++i) instances.run_frame();
  // The sixtieth frame starts 59 periods in, at about 983 ms, so there is no full second to count
  // yet.
  EXPECT_EQ(instances.fps(), 0);  // the first second is not over yet
  instances.run_frame();          // starts at 1000 ms
  EXPECT_EQ(instances.current_time(), 1000);
  // The frame that starts at 1000 ms closes the first second and is not counted in it: 60 frames
  // started before it.
  EXPECT_EQ(instances.fps(), 60);

  instances.set_frame_rate(25);
  while (instances.current_time() < 2000) instances.run_frame();
  // At 40 ms a frame, those from 1000 to 1960 ms make 25. The one at 2000 ms, which ends the loop,
  // closes the second.
  EXPECT_EQ(instances.fps(), 25);
}

TEST_F(FrameTest, RealRateIsWhatTheLastFramesWorkAllows) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_step = [&](Scripted&) { clock->advance_ms(4); };
  instances.run_frame();
  // 1,000,000 µs divided by the 4,000 the frame worked. The wait for the next frame is left out,
  // so the figure may lie far above the set rate of 60.
  EXPECT_DOUBLE_EQ(instances.fps_real(), 250);
  a.do_step = [&](Scripted&) { clock->advance_us(500); };
  instances.run_frame();
  EXPECT_DOUBLE_EQ(instances.fps_real(), 2000);
}

TEST_F(FrameTest, EndingOnRequestFinishesTheFrameThenRunsGameEnd) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  instances.create<Scripted>(&log, "b");
  a.do_step = [&](Scripted& self) {
    // Only a request: it returns, the handler goes on, and the remaining phases run for both
    // instances before game end.
    self.instances().end_program();
    log.push_back("a:goes on");
  };
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "b:begin step", "a:step", "a:goes on", "b:step", "a:end step",
                               "b:end step", "a:draw", "b:draw", "a:game end", "b:game end"));
  EXPECT_FALSE(instances.running());
  EXPECT_EQ(instances.exit_code(), 0);

  log.clear();
  // Must do nothing: no event is logged and the count stays at 1.
  instances.run_frame();  // nothing runs once ended
  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(instances.frame_count(), 1);
}

TEST_F(FrameTest, EndingBeforeTheFirstFrameRunsNoFrame) {
  instances.create<Scripted>(&log, "a", [](Scripted& self) { self.instances().end_program(); });
  // A request made outside a frame does not stop the program by itself. running() stays true until
  // run() acts on the request.
  EXPECT_TRUE(instances.running());
  EXPECT_TRUE(instances.end_requested());
  EXPECT_EQ(instances.run(), 0);
  EXPECT_THAT(log, ElementsAre("a:create", "a:game end"));
  EXPECT_EQ(instances.frame_count(), 0);
}

TEST_F(FrameTest, AnEndWithAnExitCodeKeepsItThroughALaterPlainEnd) {
  instances.create<Scripted>(&log, "a", [](Scripted& self) {
    self.instances().end_program(1);
    // Carries no code, so it must not put the 1 given before back to 0.
    self.instances().end_program();  // a caller that only wants the end
  });
  EXPECT_EQ(instances.run(), 1);
  EXPECT_EQ(instances.exit_code(), 1);
  EXPECT_THAT(log, ElementsAre("a:create", "a:game end"));
}

TEST_F(FrameTest, RunGoesOnUntilTheProgramEnds) {
  // The alarm counts down once a frame and goes off in the fifth. That frame is still finished
  // after the request, so the count ends at 5.
  Scripted& a = instances.create<Scripted>(&log, "a", [](Scripted& self) { self.set_alarm(3, 5); });
  a.do_alarm = [](Scripted& self, int) { self.instances().end_program(); };
  EXPECT_EQ(instances.run(), 0);
  EXPECT_EQ(instances.frame_count(), 5);
}

TEST_F(FrameTest, AnErrorInAHandlerReachesTheHandlerAndEndsTheProgramAtOnce) {
  record_errors(3);
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  // Runs b's event inside a's step, so the error passes through two events on its way out.
  a.do_step = [&](Scripted&) { b.user_event(2); };
  b.do_user = [](Scripted&, int) { throw rt::RuntimeError("map 99 does not exist"); };
  log.clear();
  instances.run_frame();

  ASSERT_EQ(errors.size(), 1u);
  const rt::ErrorRecord& error = errors[0];
  EXPECT_EQ(error.message, "map 99 does not exist");
  // Names the innermost event, the one that threw, and not the step that called it.
  EXPECT_EQ(error.script, "obj_b: user event 2");
  EXPECT_THAT(error.long_message, HasSubstr("obj_b: user event 2 (instance 2)"));
  EXPECT_THAT(error.long_message, HasSubstr("map 99 does not exist"));
  // Innermost first. The instance numbers follow the order of creation.
  EXPECT_THAT(error.stacktrace, ElementsAre("obj_b: user event 2 (instance 2)", "obj_a: step (instance 1)"));
  // Nothing more of the frame runs, nor the game-end handlers.
  EXPECT_THAT(log, ElementsAre("a:begin step", "b:begin step", "a:step", "b:user 2"));
  EXPECT_FALSE(instances.running());
  EXPECT_EQ(instances.exit_code(), 3);
}

// Events nested deeper than the frame keeps in place are all traced.
TEST_F(FrameTest, AnErrorDeepInNestedEventsIsTracedThroughEveryOne) {
  record_errors(1);
  Scripted& a = instances.create<Scripted>(&log, "a");
  // Calls itself with one less each time: the step starts at 5, and the error is thrown six events
  // deep at 0.
  a.do_user = [](Scripted& self, int index) {
    if (index == 0) throw rt::RuntimeError("at the bottom");
    self.user_event(index - 1);
  };
  a.do_step = [](Scripted& self) { self.user_event(5); };
  instances.run_frame();
  ASSERT_EQ(errors.size(), 1u);
  std::vector<std::string> expected;
  // The deepest event, index 0, comes first in the trace, so the expected list counts upwards and
  // ends with the step.
  for (int i = 0; i <= 5; ++i) expected.push_back("obj_a: user event " + std::to_string(i) + " (instance 1)");
  expected.push_back("obj_a: step (instance 1)");
  EXPECT_EQ(errors[0].stacktrace, expected);
}

TEST_F(FrameTest, ErrorsOfEveryKindAndPlaceAreCaught) {
  record_errors(1);
  instances.create<Scripted>(&log, "a", [](Scripted&) { throw std::out_of_range("vector index 9"); });
  // The error arose in a create event outside any frame, yet create returned normally and the
  // error had already been handed over.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "vector index 9");
  EXPECT_EQ(errors[0].script, "obj_a: create");
  EXPECT_FALSE(instances.running());

  // The first program has ended with its error and would run no more frames, so the hook's error
  // needs a second runtime.
  rt::Runtime other;
  rt::InstanceSystem& more = other.instances();
  std::vector<rt::ErrorRecord> seen;
  more.set_unhandled_error_handler([&](const rt::ErrorRecord& r) {
    seen.push_back(r);
    return 1;
  });
  more.set_clock(std::make_unique<rt::ManualClock>());
  // An int is no std::exception and carries no text, so a fixed message stands in. No instance is
  // involved, and the record names the frame's phase instead.
  more.add_hook(rt::FramePoint::SocketPoll, [] { throw 42; });
  more.run_frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "an unknown error");
  EXPECT_EQ(seen[0].script, "frame: socket poll");
}

TEST_F(FrameTest, AnErrorCaughtByTheProgramItselfIsNotReported) {
  record_errors(1);
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  b.do_user = [](Scripted&, int) { throw rt::RuntimeError("first"); };
  a.do_step = [&](Scripted&) {
    try {
      b.user_event(1);
    } catch (const rt::RuntimeError&) {
    }
    throw rt::RuntimeError("second");
  };
  instances.run_frame();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "second");
  // The error caught first must leave nothing behind: "obj_b: user event 1" in this trace would
  // mean that its events were not cleared.
  EXPECT_THAT(errors[0].stacktrace, ElementsAre("obj_a: step (instance 1)"));
}

// Events run from the handler may fail too. Such an error must neither call the handler again nor
// break it off, as either would lose the rest of its work.
TEST_F(FrameTest, TheErrorHandlerMayRunEventsAndErrorsThereDoNotRecurse) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  a.do_step = [](Scripted&) { throw rt::RuntimeError("crash"); };
  b.do_user = [](Scripted&, int) { throw rt::RuntimeError("crash while crashing"); };
  int calls = 0;
  instances.set_unhandled_error_handler([&](const rt::ErrorRecord&) {
    ++calls;
    // The crash handler's own work: events at once, a last step, destroying.
    b.user_event(0);
    // Reached although the event above threw: that error was written to stderr and swallowed at
    // the event.
    b.instances().perform_step(b);
    b.destroy();
    return 5;
  });
  ::testing::internal::CaptureStderr();
  instances.run_frame();
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(stderr_text, HasSubstr("crash while crashing"));
  // The log is not cleared here, so it starts with the creates. No game end follows, since the
  // program ended with an error.
  EXPECT_THAT(log, ElementsAre("a:create", "b:create", "a:begin step", "b:begin step", "a:step", "b:user 0",
                               "b:step", "b:destroy"));
  EXPECT_EQ(instances.exit_code(), 5);
}

TEST_F(FrameTest, AnErrorWhileTheHandlerRunsGoesToTheNestedErrorHandler) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  Scripted& b = instances.create<Scripted>(&log, "b");
  a.do_step = [](Scripted&) { throw rt::RuntimeError("crash"); };
  b.do_user = [](Scripted&, int) { throw rt::RuntimeError("crash while crashing"); };
  std::vector<std::string> handled;
  std::vector<rt::ErrorRecord> nested;
  instances.set_unhandled_error_handler([&](const rt::ErrorRecord& record) {
    handled.push_back(record.message);
    // Throws inside the event, but returns here normally once the nested handler has the record,
    // so "went on" is noted.
    b.user_event(4);
    handled.push_back("went on");
    return 6;
  });
  instances.set_nested_error_handler([&](const rt::ErrorRecord& record) { nested.push_back(record); });
  instances.run_frame();
  EXPECT_THAT(handled, ElementsAre("crash", "went on"));
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].message, "crash while crashing");
  EXPECT_EQ(nested[0].script, "obj_b: user event 4");
  // The code comes from the outer handler; the nested one returns nothing and cannot change it.
  EXPECT_EQ(instances.exit_code(), 6);
}

TEST_F(FrameTest, TheDefaultErrorHandlerReportsOnStderrAndExitsWithOne) {
  instances.create<Scripted>(&log, "a").do_step = [](Scripted&) { throw rt::RuntimeError("list 4 does not exist"); };
  ::testing::internal::CaptureStderr();
  // With no handler set, the first frame's error ends the loop inside run(), which returns the
  // exit code 1.
  EXPECT_EQ(instances.run(), 1);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(stderr_text, HasSubstr("list 4 does not exist"));
  EXPECT_THAT(stderr_text, HasSubstr("obj_a: step"));
}

TEST_F(FrameTest, AFrameCannotStartInsideAnEvent) {
  record_errors(1);
  // The inner call throws in the step, where nothing catches it, so it ends up as this frame's one
  // unhandled error.
  instances.create<Scripted>(&log, "a").do_step = [](Scripted& self) { self.instances().run_frame(); };
  instances.run_frame();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0].message, HasSubstr("inside an event"));
}

}  // namespace
