// What the windows ask of the frame: key and global mouse events, the wheel,
// draw end, the visible flag, a user event for everyone, frames that are not
// drawn, and an instance that destroys itself inside its own event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "scripted_instance.h"

namespace {

using frame_test::Log;
using frame_test::Scripted;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Instances and hooks write to one log, so a test can compare how instance events and the frame's
// own points interleave. googletest builds a new fixture for each test, so nothing carries over.
class WindowEventsTest : public ::testing::Test {
 protected:
  WindowEventsTest() {
    instances.set_clock(std::make_unique<rt::ManualClock>());
    // The program's input hook, without SDL.
    instances.add_hook(rt::FramePoint::Input, [this] {
      log.push_back("hook:input");
      input.begin_frame();
    });
  }

  // Input is left out because the constructor has already hooked it; a second hook there would log
  // the point twice.
  void hook_every_other_point() {
    const std::pair<rt::FramePoint, const char*> points[] = {
        {rt::FramePoint::SocketPoll, "hook:socket poll"}, {rt::FramePoint::BeforeDraw, "hook:before draw"},
        {rt::FramePoint::DrawStart, "hook:draw start"},   {rt::FramePoint::DrawShow, "hook:draw show"},
        {rt::FramePoint::Present, "hook:present"}};
    // The init capture copies the pointer, since C++17 does not let a lambda capture a structured
    // binding by its plain name. The string literals outlive the array.
    for (const auto& [point, name] : points) instances.add_hook(point, [this, name = name] { log.push_back(name); });
  }

  // Made with a draw-end handler, so the log shows that phase too.
  Scripted& make(const std::string& name, Scripted::Action create = {}) {
    Scripted& made = instances.create<Scripted>(&log, name, std::move(create));
    made.do_draw_end = [](Scripted&) {};
    return made;
  }

  // runtime must stay above the two references: members are initialised in order of declaration,
  // and both are taken from it.
  rt::Runtime runtime;
  rt::InstanceSystem& instances = runtime.instances();
  rt::Input& input = runtime.input();
  Log log;
};

// A phase goes through both instances before the next one starts. Steps and input events come in
// order of creation, front then back; the draw phases go by depth, so back at 10 is drawn before
// front at -100.
TEST_F(WindowEventsTest, TwoFramesRunTheirEventsInOrder) {
  hook_every_other_point();
  // An alarm set to 1 during creation goes off in the first frame, after begin step and the socket
  // poll, and not again in the second.
  Scripted& front = make("front", [](Scripted& self) { self.set_alarm(0, 1); });
  front.set_depth(-100);
  Scripted& back = make("back");
  back.set_depth(10);
  // Hidden in the second frame's step: it draws no more from that frame on.
  back.do_step = [](Scripted& self) {
    // frame_count is still 0 in the step of the first run_frame, so 1 means the second. Step comes
    // before draw, so back is already missing from that frame's draw and draw end.
    if (self.instances().frame_count() == 1) self.set_visible(false);
  };
  log.clear();

  input.inject_key_down('A');
  input.inject_mouse_button(rt::MouseButton::Left, true);
  input.inject_wheel(1);
  instances.run_frame();
  input.inject_key_up('A');
  input.inject_mouse_button(rt::MouseButton::Left, false);
  // Left goes up before right goes down here, yet the log has press 2 ahead of release 1: within a
  // frame presses are handed out before releases.
  input.inject_mouse_button(rt::MouseButton::Right, true);
  input.inject_wheel(-1);
  instances.run_frame();

  const char* expected[] = {
      // Frame 1.
      "front:begin step", "back:begin step", "hook:socket poll", "front:alarm 0", "hook:input",
      "front:key press 1", "back:key press 1", "front:key press 65", "back:key press 65",
      "front:global press 1", "back:global press 1", "front:wheel up", "back:wheel up",
      "front:step", "back:step", "front:end step", "back:end step", "hook:before draw",
      "hook:draw start", "back:draw", "front:draw", "back:draw end", "front:draw end", "hook:draw show",
      "hook:present",
      // Frame 2.
      "front:begin step", "back:begin step", "hook:socket poll", "hook:input",
      "front:key release 1", "back:key release 1", "front:key release 65", "back:key release 65",
      "front:global press 2", "back:global press 2", "front:global release 1", "back:global release 1",
      "front:wheel down", "back:wheel down",
      "front:step", "back:step", "front:end step", "back:end step", "hook:before draw",
      "hook:draw start", "front:draw", "front:draw end", "hook:draw show", "hook:present"};
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST_F(WindowEventsTest, AFrameWithoutDrawingRunsNoDrawPhaseOrDrawHook) {
  hook_every_other_point();
  make("a");
  // This takes out draw start, draw, draw end and draw show, while before draw and present still
  // run.
  instances.set_drawing(false);
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "hook:socket poll", "hook:input", "a:step", "a:end step",
                               "hook:before draw", "hook:present"));
  instances.set_drawing(true);
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("a:begin step", "hook:socket poll", "hook:input", "a:step", "a:end step",
                               "hook:before draw", "hook:draw start", "a:draw", "a:draw end", "hook:draw show",
                               "hook:present"));
}

TEST_F(WindowEventsTest, WasVisibleIsTheFlagAsTheFrameBegan) {
  Scripted& a = make("a");
  std::vector<std::pair<bool, bool>> seen;  // visible, was_visible in end step
  a.do_step = [](Scripted& self) {
    const std::int64_t frame = self.instances().frame_count();
    if (frame == 1) self.set_visible(false);
    if (frame == 3) {  // back and forth within one frame
      self.set_visible(true);
      self.set_visible(false);
    }
  };
  // End step runs after step has changed the flag. Frames 0 to 3 give: untouched; hidden now but
  // visible at the start; hidden throughout; and shown and hidden again, which was_visible does
  // not notice.
  a.do_end_step = [&seen](Scripted& self) { seen.emplace_back(self.visible(), self.was_visible()); };
  for (int i = 0; i < 4; ++i) instances.run_frame();
  EXPECT_THAT(seen, ElementsAre(std::pair(true, true), std::pair(false, true), std::pair(false, false),
                                std::pair(false, false)));
  // Between frames, the flag as the last frame left it.
  EXPECT_FALSE(a.was_visible());
}

TEST_F(WindowEventsTest, AUserEventForEveryoneSkipsTheDestroyedAndTheNew) {
  Scripted& a = make("a");
  Scripted& b = make("b");
  make("c");
  // a comes first, so b is destroyed before its turn and new is made while the pass is under way.
  // c, after them, must still get the event.
  a.do_user = [&](Scripted&, int) {
    b.destroy();
    make("new");
  };
  log.clear();
  instances.user_event_all(14);
  EXPECT_THAT(log, ElementsAre("a:user 14", "b:destroy", "new:create", "c:user 14"));
  EXPECT_THROW(instances.user_event_all(16), rt::RuntimeError);
}

TEST_F(WindowEventsTest, AnInstanceThatDestroysItselfOnAPressFinishesTheEvent) {
  Scripted& menu = make("menu");
  make("other");
  // destroy logs menu:destroy at once, in the middle of the handler, and the handler then runs on.
  // The object must outlive that call, but gets no step or draw afterwards.
  menu.do_press = [](Scripted& self) {
    self.destroy();
    self.touched = 7;  // its memory is still there until the event ends
    EXPECT_EQ(self.touched, 7);
  };
  log.clear();
  input.inject_mouse_button(rt::MouseButton::Left, true);
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("menu:begin step", "other:begin step", "hook:input", "menu:global press 1",
                               "menu:destroy", "other:global press 1", "other:step", "other:end step",
                               "other:draw", "other:draw end"));
  EXPECT_EQ(instances.count(), 1u);
}

TEST_F(WindowEventsTest, AMenuMadeByAPressDoesNotSeeThatPress) {
  Scripted& opener = make("opener");
  // menu joins the running frame: it gets step, end step and the draw phases, but no begin step,
  // which had passed, and no press, which was already being handed out.
  opener.do_press = [this](Scripted&) { make("menu"); };
  log.clear();
  input.inject_mouse_button(rt::MouseButton::Left, true);
  // Press and release are injected together, but one frame carries only the press; the release
  // waits for the next.
  input.inject_mouse_button(rt::MouseButton::Left, false);
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("opener:begin step", "hook:input", "opener:global press 1", "menu:create",
                               "opener:step", "menu:step", "opener:end step", "menu:end step", "opener:draw",
                               "menu:draw", "opener:draw end", "menu:draw end"));
  // The release that came with the press is the next frame's, and both see it.
  log.clear();
  instances.run_frame();
  EXPECT_THAT(log, ::testing::IsSupersetOf({"opener:global release 1", "menu:global release 1"}));
}

}  // namespace
