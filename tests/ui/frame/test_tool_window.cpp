/*
 * Drives tool windows frame by frame in a simulated world and checks who takes input, what closes
 * a window, where it is placed or dragged, and what it draws. A FrameWorld holds an opener;
 * press_opener() makes a TestWindow, and one more step brings that window to its third frame,
 * where it starts to hear. Presses, keys and moves run frames themselves, so the tests count
 * frames as well as events. allow_click tells whether an instance takes input at the moment. A
 * press may end the window, so its later state is read from its tally or looked up by id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_world.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "ui/golden.h"
#include "ui/text_box/text_box.h"

namespace {

using ui::frame::DragStrip;
using ui_test::FrameWorld;
using ui_test::TestWindow;

// Where the test window's body lies in the 400 x 300 world: 200 x 100, centred.
constexpr int kBodyX = 100, kBodyY = 100;

// Opens the window and steps until it takes input; returns it.
TestWindow& open_listening(FrameWorld& world) {
  // The press and its release take two frames, and the window is made in the first of them. The
  // single step below is therefore its third frame, after which the next press or key counts.
  world.press_opener();
  world.step();
  return *world.opened;
}

TEST(WindowHandOver, NewWindowHearsFromItsThirdFrameAndTheOpenerFromTheFrameAfterTheClose) {
  FrameWorld world;
  // Gives the opener a frame N-1 to be looked up in the first row of the table.
  world.step();
  const std::int64_t opened = world.press_opener();  // frame N; the release is N+1
  world.step();                                      // N+2
  world.key(rt::vk::kEscape);                        // down in N+3, up in N+4
  world.step();                                      // N+5
  ASSERT_NE(world.tally, nullptr);
  // The tally outlives the window, which is already closed here.
  const ui_test::WindowTally& window = *world.tally;
  struct Row {
    int frame;
    bool opener_hears, window_open, window_hears;
  };
  // Escape closes the window in N+3: the window has no entry for that frame any more, and the
  // opener is still deaf. If the opener heard in N+3, the same key press would reach it as well;
  // its turn comes in N+4.
  const Row rows[] = {
      {-1, true, false, false}, {0, false, true, false}, {1, false, true, false},
      {2, false, true, true},   {3, false, false, false}, {4, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("frame N" + std::to_string(row.frame));
    const std::int64_t frame = opened + row.frame;
    EXPECT_EQ(world.opener->hearing.at(frame), row.opener_hears);
    // An entry for a frame exists only while the window is open, so count() tells open from
    // closed, and at() is asked in the open rows alone.
    EXPECT_EQ(window.hearing.count(frame) == 1, row.window_open);
    if (row.window_open) {
      EXPECT_EQ(window.hearing.at(frame), row.window_hears);
    }
  }
  EXPECT_FALSE(world.window_alive());
}

TEST(WindowHandOver, NothingActsBeforeTheWindowHears) {
  // Escape, the close icon, Save and the drag strip, each in the window's
  // first two frames: the window stays, unmoved and unsaved.
  struct Case {
    const char* name;
    bool escape;
    int x, y;
  };
  // The points come to (295, 90), (190, 180) and (150, 90). Later tests press the same points on a
  // listening window and they act there, so here it is the timing alone that holds them back.
  const Case cases[] = {
      {"escape", true, 0, 0},
      {"close icon", false, kBodyX + 200 - 5, kBodyY - 10},
      {"save", false, kBodyX + 200 - 110, kBodyY + 100 - 20},
      {"drag strip", false, kBodyX + 50, kBodyY - 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld world;
    world.press(0, 0, rt::MouseButton::Right);  // frame N: the window is made
    // Frame N+1, with the right button's release.
    world.input().inject_mouse_button(rt::MouseButton::Right, false);
    if (c.escape) {
      world.input().inject_key_down(rt::vk::kEscape);
    } else {
      world.input().inject_mouse_move(c.x, c.y);
      world.input().inject_mouse_button(rt::MouseButton::Left, true);
    }
    // Takes the right button's release and the injected key or press together, in frame N+1, the
    // last frame in which the window has to be deaf.
    world.step();
    ASSERT_TRUE(world.window_alive());
    TestWindow& window = *world.opened;
    EXPECT_FALSE(window.allow_click);
    EXPECT_FALSE(window.dragging());
    EXPECT_EQ(window.tally->write_backs, 0);
  }
}

// A pick from a menu: the menu took the opener's input and, closing, armed
// its hand-back for the next frame. The window opens all the same and holds
// the input until it closes.
TEST(WindowHandOver, AWindowPickedFromAMenuTakesTheInputTheMenuHandsBack) {
  FrameWorld world;
  world.step();
  // Puts the opener in the state a closing menu leaves behind: deaf, with an alarm that would let
  // it hear again one frame later.
  world.opener->allow_click = false;
  world.opener->set_alarm(ui::frame::kInputAlarm, 1);
  TestWindow* window =
      ui::frame::open_window<TestWindow>(world.opener->opener(), -100, world.context(), 200.0, 100.0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->master_id, world.opener->id());
  // Opening has to switch the pending alarm off. Left running, it would fire in the next step, and
  // opener and window would both take input.
  EXPECT_EQ(world.opener->alarm(ui::frame::kInputAlarm), rt::kAlarmOff);
  world.step(3);
  EXPECT_TRUE(window->allow_click);
  EXPECT_FALSE(world.opener->allow_click) << "the window holds the input";
  // Closing hands the input back through the opener's alarm, so the opener hears one step later
  // and not at once.
  window->close();
  world.step();
  EXPECT_TRUE(world.opener->allow_click);
}

TEST(WindowHandOver, EscapeClosesOnlyTheNewestWindowOfAChain) {
  FrameWorld world;
  TestWindow& parent = open_listening(world);
  parent.opens_on_press = true;
  world.press(0, 0, rt::MouseButton::Right);
  // Press and release are the child's first two frames; the step further down is its third, when
  // it starts to hear.
  world.release(rt::MouseButton::Right);
  ASSERT_NE(parent.child, nullptr);
  TestWindow& child = *parent.child;
  // Copied from the child, because the child is gone by the time the tally is read.
  const auto child_tally = child.tally;
  EXPECT_FALSE(parent.allow_click);
  // A smaller depth lies nearer to the viewer, so the child is drawn over its parent.
  EXPECT_LT(child.depth(), parent.depth());
  world.step();
  ASSERT_TRUE(child.allow_click);

  world.input().inject_key_down(rt::vk::kEscape);
  world.step();
  // The counter already stands past the frame just run, hence the minus one.
  const std::int64_t closed = world.instances().frame_count() - 1;
  EXPECT_TRUE(child_tally->destroyed);
  ASSERT_TRUE(world.window_alive());
  // The parent was deaf in the frame of the Escape, so one key press cannot close two windows.
  EXPECT_FALSE(parent.tally->hearing.at(closed));
  world.input().inject_key_up(rt::vk::kEscape);
  world.step();
  EXPECT_TRUE(parent.tally->hearing.at(closed + 1));
  EXPECT_FALSE(world.opener->allow_click);

  // A second full press, down and up, now meets a parent that hears.
  world.key(rt::vk::kEscape);
  EXPECT_FALSE(world.window_alive());
  world.step();
  EXPECT_TRUE(world.opener->allow_click);
}

TEST(WindowHandOver, AClosingWindowLeavesAGoneOpenerAlone) {
  FrameWorld world;
  TestWindow& parent = open_listening(world);
  parent.opens_on_press = true;
  world.press(0, 0, rt::MouseButton::Right);
  world.release(rt::MouseButton::Right);
  world.step();
  TestWindow& child = *parent.child;
  // Both go in one phase: the opener's memory is kept until the next frame,
  // but it is no longer an instance the child may arm.
  parent.destroy();
  child.close();
  // Has to be read before the next step, while the destroyed opener's memory is still kept.
  EXPECT_EQ(parent.alarm(ui::frame::kInputAlarm), rt::kAlarmOff);
  world.step(3);
  EXPECT_EQ(world.instances().count<TestWindow>(), 0u);
}

TEST(WindowHandOver, OnlySaveWritesBack) {
  struct Case {
    const char* name;
    int x, y;
    int write_backs;
  };
  const Case cases[] = {
      {"save", kBodyX + 200 - 110, kBodyY + 100 - 20, 1},
      {"cancel", kBodyX + 200 - 40, kBodyY + 100 - 20, 0},
      {"close icon", kBodyX + 200 - 5, kBodyY - 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld world;
    // Holds on to the tally alone: each press below ends the window, and a reference to it would
    // dangle.
    const auto tally = open_listening(world).tally;
    const int drawn = tally->contents_drawn;
    world.press(c.x, c.y);
    EXPECT_FALSE(world.window_alive());
    EXPECT_EQ(tally->write_backs, c.write_backs);
    // A close from the frame stops the draw before the content.
    if (std::string(c.name) == "close icon") {
      EXPECT_EQ(tally->contents_drawn, drawn);
    }
    world.step();
    EXPECT_TRUE(world.opener->allow_click);
  }
}

// Return answers No only where Yes loses work.
TEST(WindowClose, AsksOnlyWhenThereIsWorkToLoseOrSomethingToTellAndStaysOnNo) {
  using CloseQuestion = ui::frame::Window::CloseQuestion;
  struct Case {
    const char* name;
    CloseQuestion question;
    bool answer;
    std::size_t asked;
    bool closes;
    rt::QuestionDefault on_return;
  };
  // The first row scripts a No that is never asked for: the window closes all the same, and its
  // on_return is not compared. In the other rows the answer decides whether the window goes.
  const Case cases[] = {
      {"nothing to lose", CloseQuestion::None, false, 0, true, rt::QuestionDefault::Yes},
      {"work to lose, yes", CloseQuestion::LosesWork, true, 1, true, rt::QuestionDefault::No},
      {"work to lose, no", CloseQuestion::LosesWork, false, 1, false, rt::QuestionDefault::No},
      {"a reminder, yes", CloseQuestion::Reminder, true, 1, true, rt::QuestionDefault::Yes},
      {"a reminder, no", CloseQuestion::Reminder, false, 1, false, rt::QuestionDefault::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld world;
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    // Taken before the move, since the runtime owns the backend afterwards while the test still
    // scripts answers and reads the questions.
    rt::ScriptedDialogBackend& dialogs = *backend;
    world.runtime().dialogs().set_backend(std::move(backend));
    dialogs.push_answer({c.answer, ""});
    TestWindow& window = open_listening(world);
    const auto tally = window.tally;
    EXPECT_EQ(window.close_asking("DeckEditor", "quitWithoutSaving", c.question), c.closes);
    EXPECT_EQ(tally->destroyed, c.closes);
    ASSERT_EQ(dialogs.asked().size(), c.asked);
    if (c.asked == 1) {
      EXPECT_EQ(dialogs.asked()[0].kind, rt::DialogKind::Question);
      EXPECT_EQ(dialogs.asked()[0].text, world.context().text("DeckEditor", "quitWithoutSaving"));
      EXPECT_EQ(dialogs.asked()[0].question_default, c.on_return);
    }
    // Agreeing to close is not a save, so nothing is written back whatever the answer.
    EXPECT_EQ(tally->write_backs, 0);
  }
}

TEST(WindowFrame, CentresOnItsOwnSizeEachHalfTakenDown) {
  struct Case {
    double window, body, at;
  };
  // Both halves are rounded down before they are subtracted. 1000 and 561 give 500 - 280 = 220,
  // where half the difference, 219.5, would round down to 219. 99.7 and 21.9 give 49 - 10 = 39. A
  // body larger than the window gets a negative place: 50 - 280 = -230.
  const Case cases[] = {{1166, 560, 303}, {924, 580, 172}, {1000, 561, 220}, {1001, 560, 220},
                        {100, 560, -230}, {99.7, 21.9, 39}, {0, 3, -1}};
  for (const Case& c : cases) EXPECT_EQ(ui::frame::centred(c.window, c.body), c.at) << c.window << " " << c.body;
}

TEST(WindowFrame, AResizeCentresEveryOpenWindowAgain) {
  FrameWorld world;
  TestWindow& window = open_listening(world);
  EXPECT_EQ(window.x, kBodyX);
  EXPECT_EQ(window.y, kBodyY);
  // Drags the window 30 off its centre both ways first, so the refit is seen to drop a dragged
  // place.
  world.press(kBodyX + 50, kBodyY - 10);
  world.move(kBodyX + 80, kBodyY + 20);
  world.release();
  EXPECT_EQ(window.x, kBodyX + 30);
  // Odd sizes again lose their half: 601 gives 300 and 401 gives 200.
  world.display().set_window_size(601, 401);
  world.step();
  world.instances().user_event_all(ui::frame::kRefitEvent);
  EXPECT_EQ(window.x, 300 - 100);
  EXPECT_EQ(window.y, 200 - 50);
}

TEST(WindowDrag, StartsOnlyStrictlyInsideTheBandAboveTheBody) {
  struct Case {
    int x, y;
    bool drags;
  };
  // The band is 100 < x < 300 and 80 < y < 100 with all four ends left out: (101, 81) drags, while
  // (100, 90) and (150, 80) do not.
  const Case cases[] = {
      // The band's right end lies under the close icon (x from 290): a press there closes.
      {150, 90, true},  {101, 81, true},   {289, 99, true},   {299, 99, false}, {150, 80, false}, {150, 100, false},
      {100, 90, false}, {300, 90, false},  {150, 120, false}, {50, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    FrameWorld world;
    // Keeps the id and not a reference, because the press may destroy the window.
    const rt::InstanceId id = open_listening(world).id();
    world.press(c.x, c.y);
    // A press on the close icon ends the window: then it drags nothing.
    const TestWindow* window = world.instances().find<TestWindow>(id);
    EXPECT_EQ(window != nullptr && window->dragging(), c.drags);
  }
}

TEST(WindowDrag, FollowsThePointerWithinTheBounds) {
  // Pressed at (150, 90): offsets -50, +10.
  struct Case {
    int to_x, to_y;
    double x, y;
  };
  // The place is the pointer plus the offsets, held to 10..300 in x and 20..275 in y. The pointer
  // at (0, 90) asks for x = -50 and gets 10; (59, 9) asks for (9, 19), one short on both axes, and
  // gets (10, 20).
  const Case cases[] = {
      {170, 120, 120, 130}, {0, 90, 10, 100},    {399, 90, 300, 100},
      {150, 0, 100, 20},    {150, 299, 100, 275}, {59, 9, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to_x) + "," + std::to_string(c.to_y));
    FrameWorld world;
    TestWindow& window = open_listening(world);
    world.press(150, 90);
    world.move(c.to_x, c.to_y);
    EXPECT_EQ(window.x, c.x);
    EXPECT_EQ(window.y, c.y);
    world.release();
    // The drag is over, so a further move of the pointer leaves the window where it was.
    world.move(200, 200);
    EXPECT_EQ(window.x, c.x);
  }
}

TEST(WindowDrag, ATinyApplicationWindowKeepsTheUpperXAndTheLowerYBound) {
  FrameWorld world(105, 40);
  world.window_width = 60;
  world.window_height = 30;
  TestWindow& window = open_listening(world);
  // Centred by halves: 52 - 30 = 22 and 20 - 15 = 5. The band then reaches from y = -15 to 5, so
  // the press at y = 0 falls inside it.
  ASSERT_EQ(window.x, 22);
  ASSERT_EQ(window.y, 5);
  world.press(30, 0);
  ASSERT_TRUE(window.dragging());
  // The bounds cross here: x may be at least 10 but at most 105 - 100 = 5, and y at least 20 but
  // at most 40 - 25 = 15. The pointer asks for (-8, 5). The upper bound wins in x and the lower in
  // y, so the two axes must apply their limits in opposite order.
  world.move(0, 0);
  EXPECT_EQ(window.x, 5);
  EXPECT_EQ(window.y, 20);
}

TEST(WindowDrag, AnyReleaseEndsTheDragEvenWhileDeaf) {
  FrameWorld world;
  TestWindow& window = open_listening(world);
  world.press(150, 90);
  ASSERT_TRUE(window.dragging());
  // Deaf while the button is still down. A drag that outlived the release would go on following
  // the pointer with no button held.
  window.allow_click = false;
  world.input().inject_mouse_move(5, 5);
  world.release();
  EXPECT_FALSE(window.dragging());
}

TEST(WindowDrag, StandsStillInFramesThatAreNotDrawn) {
  FrameWorld world;
  TestWindow& window = open_listening(world);
  world.press(150, 90);
  world.context().update_visual = false;
  world.move(200, 150);
  EXPECT_EQ(window.x, kBodyX);
  world.context().update_visual = true;
  world.step();
  // The place is worked out from the pointer and the offsets of the press, 200 - 50 and 150 + 10,
  // not summed up from moves. The first drawn frame thus catches up with what was missed.
  EXPECT_EQ(window.x, 150);
  EXPECT_EQ(window.y, 160);
}

TEST(WindowDrag, TheTitleTabStripIsTheTitleWidthPlusTwenty) {
  // "Test window" is 83 px wide: T = 66, strip x < m_x < x + 86.
  struct Case {
    const char* title;
    int offset;
    bool drags;
  };
  // For the titled window these are columns 185 and 186, the last inside and the first outside. An
  // empty title has T = 0 and still leaves a strip of 20 to grip.
  const Case cases[] = {{"Test window", 85, true}, {"Test window", 86, false}, {"", 19, true}, {"", 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " +" + std::to_string(c.offset));
    FrameWorld world;
    world.drag = DragStrip::TitleTab;
    TestWindow& window = open_listening(world);
    window.window_name = c.title;
    EXPECT_EQ(window.tab_width(), *c.title ? 66 : 0);
    world.press(kBodyX + c.offset, kBodyY - 10);
    EXPECT_EQ(window.dragging(), c.drags);
  }
}

TEST(WindowDrag, APressOnTheCloseIconInsideTheBandDragsAndCloses) {
  FrameWorld world;
  const auto tally = open_listening(world).tally;
  world.press(kBodyX + 200 - 5, kBodyY - 10);
  EXPECT_TRUE(tally->destroyed);
  // The drag begins before the icon ends the window, both within the same press; the tally is the
  // witness that remains.
  EXPECT_TRUE(tally->dragged_when_destroyed);
}

TEST(WindowFrame, DrawsShadowOutlineBodyPanelTabTitleAndCloseIcon) {
  FrameWorld world;
  world.context().shadows = 1;
  TestWindow& window = open_listening(world);
  const double t = window.tab_width();
  ASSERT_GT(t, 0);
  auto number = [](double v) { return std::to_string(static_cast<int>(v)); };
  const std::vector<std::string> lines = world.draw_lines();
  ASSERT_GE(lines.size(), 9u);
  // Both ends of a rectangle are drawn, so 90 to 310 is 221 wide. The shadow reaches 10 past the
  // body at the sides and below, and 20 above it for the band. It comes first because later draws
  // cover earlier ones.
  EXPECT_EQ(lines[0], "rectangle 90,80 221x131 #777777 subtractive");
  EXPECT_EQ(lines[1], "outline 90,80 221x131 #888888");
  EXPECT_EQ(lines[2], "rectangle 100,100 201x101 #333333");
  // The panel is set in by 3 on all sides: 103 to 297 is 195 wide.
  EXPECT_EQ(lines[3], "gradient 103,103 195x95 #444444");
  // The tab's two triangles, by their first corners: (x, y - 1) and (x + 10 + T, y - 19).
  EXPECT_EQ(lines[4], "triangle 100,99 0x0 #505050");
  EXPECT_EQ(lines[5], "triangle " + number(110 + t) + ",81 0x0 #505050");
  // The title is drawn twice: black at (111, 84), then light one pixel up and to the left, which
  // leaves a dark edge.
  EXPECT_NE(lines[6].find("111,84"), std::string::npos);
  EXPECT_NE(lines[6].find("#000000"), std::string::npos);
  EXPECT_NE(lines[7].find("110,83"), std::string::npos);
  EXPECT_NE(lines[7].find("#BBBBBB"), std::string::npos);
  EXPECT_NE(lines[8].find("icon_sprite frame 3"), std::string::npos);
  EXPECT_NE(lines[8].find("290,83"), std::string::npos);
}

TEST(WindowFrame, WindowsGetSmallBoxNumbersAndTakeTheirFocusAlong) {
  FrameWorld world;
  TestWindow& first = open_listening(world);
  EXPECT_EQ(first.box_window_id(), 1);
  first.opens_on_press = true;
  world.press(0, 0, rt::MouseButton::Right);
  world.release(rt::MouseButton::Right);
  TestWindow& second = *first.child;
  EXPECT_EQ(second.box_window_id(), 2);
  // Puts the focus into a box of the second window by hand; closing that window must clear it, or
  // the key would go on naming a box that is gone.
  world.context().text_box_id = ui::text_box::box_key(second.box_window_id(), 3);
  second.close();
  EXPECT_EQ(world.context().text_box_id, ui::kNoWidget);
  world.step(2);
  first.opens_on_press = true;
  world.press(0, 0, rt::MouseButton::Right);
  world.release(rt::MouseButton::Right);
  // The closed window's number 2 is free again and is given to the next one, so numbers stay small
  // however many windows come and go.
  EXPECT_EQ(first.child->box_window_id(), 2);
}

}  // namespace

namespace {

// Stripes under the windows, so the darkening shadow shows.
class Backdrop final : public rt::Instance {
 protected:
  void on_create() override { set_depth(1000); }
  void on_draw() override {
    rt::Display& d = runtime().display();
    // Sixteen stripes of 25 fill the width of 400; the ends are drawn too, hence + 24 and 299.
    for (int i = 0; i < 16; ++i) {
      d.set_colour(i % 2 ? 0x3080C0 : 0xC0C0C0);
      d.draw_rectangle(i * 25, 0, i * 25 + 24, 299, false);
    }
  }
};

TEST(WindowFrame, LooksTheSameAtTwoSizes) {
  struct Case {
    const char* golden;
    double width, height;
  };
  const Case cases[] = {{"tool_window_small", 200, 100}, {"tool_window_large", 330, 230}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    FrameWorld world;
    world.instances().create<Backdrop>();
    world.window_width = c.width;
    world.window_height = c.height;
    open_listening(world);
    // Parks the pointer outside even the large window, whose body starts at (35, 35), so nothing
    // is drawn as hovered.
    world.move(5, 5);
    EXPECT_TRUE(ui_test::matches_golden(world.screen(), c.golden, ui_test::Tolerance::GlyphEdges));
  }
}

}  // namespace
