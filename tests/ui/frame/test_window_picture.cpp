// A window that names what its picture depends on is built only when one of
// those things changed; in between its last draws are shown again.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frame_world.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"

namespace {

using ui_test::TestWindow;
using ui_test::UiWorld;

// The plain case of a kept window: the one value of its own that it draws is also the one it
// names.
class KeptWindow final : public TestWindow {
 public:
  explicit KeptWindow(ui::Context& ui) : TestWindow(ui, 200, 120) {}
  std::string label = "first";

 protected:
  // Returning true asks for the picture to be kept as long as the named inputs stay equal. What a
  // subclass draws beyond the frame has to be named here, or a change of it stays unseen.
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    inputs.add(label);
    return true;
  }
  void draw_content() override {
    TestWindow::draw_content();
    context().display().draw_text(x + 10, y + 10, label);
  }
};

// A world with one kept window that already hears and has the pointer well away from it, so that
// nothing but the test's own change can cause a new pass.
struct KeptWorld {
  KeptWorld() {
    // Called where a kept window's contents_drawn is compared between frames; the tests that leave
    // a world checked do not compare that count.
    world.count_every_pass();
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    window = &world.instances().create<KeptWindow>(world.context());
    world.move(5, 5);
    world.step(3);  // the window hears from its third frame
  }
  UiWorld world{400, 300};
  // Points to an instance the world created; the world is declared first and is complete before
  // the constructor fills this in.
  KeptWindow* window = nullptr;
};

// Draws a note its inputs leave out: a change of it goes unseen while the
// picture is kept.
class ForgetfulWindow final : public TestWindow {
 public:
  explicit ForgetfulWindow(ui::Context& ui) : TestWindow(ui, 200, 120) {}
  std::string label = "first", note = "note";

 protected:
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    inputs.add(label);
    return true;
  }
  void draw_content() override {
    TestWindow::draw_content();
    context().display().draw_text(x + 10, y + 10, label);
    // Drawn but not named in picture_inputs(), which is the omission the check has to notice.
    context().display().draw_text(x + 10, y + 30, note);
  }
};

TEST(WindowPicture, ACheckedWorldTellsOfADrawnValueMissingFromTheInputs) {
  struct Case {
    const char* change;
    std::function<void(ForgetfulWindow&)> make;
    bool stale;
  };
  // The first two rows must stay quiet: with nothing changed the kept picture is still right, and
  // a new label makes the inputs differ, so the window is built again. A new note leaves the
  // inputs equal, so the old picture is shown and no longer matches what a pass would draw.
  const std::vector<Case> cases = {
      {"nothing", [](ForgetfulWindow&) {}, false},
      {"a value in the inputs", [](ForgetfulWindow& w) { w.label = "second"; }, false},
      {"a drawn value the inputs miss", [](ForgetfulWindow& w) { w.note = "changed"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    UiWorld world(400, 300);
    // Without the check on, stale_pictures would say nothing about the last row.
    ASSERT_TRUE(world.context().check_kept_pictures);
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    ForgetfulWindow& window = world.instances().create<ForgetfulWindow>(world.context());
    world.move(5, 5);
    // One frame more than the window needs to hear, so a picture is already kept when the change
    // comes.
    world.step(4);
    c.make(window);
    world.step(2);
    EXPECT_EQ(world.context().stale_pictures > 0, c.stale);
    // Told here; the world's own check would tell it again.
    world.context().stale_pictures = 0;
  }
}

TEST(WindowPicture, AnUnchangedWindowIsNotBuiltAgainAndLooksTheSame) {
  KeptWorld w;
  const int drawn = w.window->tally->contents_drawn;
  // The count alone would also stay the same if the window stopped being shown; the equal draw
  // lines rule that out.
  const std::vector<std::string> lines = w.world.draw_lines();
  w.world.step(10);
  EXPECT_EQ(w.window->tally->contents_drawn, drawn);
  EXPECT_EQ(w.world.draw_lines(), lines);
}

TEST(WindowPicture, EachChangeOfWhatItDependsOnBuildsItAgain) {
  struct Case {
    const char* change;
    std::function<void(KeptWorld&)> make;
  };
  // Only the first row touches something the window names itself. The rest must be noticed without
  // its help, since picture_inputs() in KeptWindow adds nothing but the label.
  const std::vector<Case> cases = {
      {"its own input", [](KeptWorld& w) { w.window->label = "second"; }},
      {"the pointer over its Save button",
       [](KeptWorld& w) { w.world.move(static_cast<int>(w.window->x + 200 - 110), static_cast<int>(w.window->y + 100)); }},
      {"a key", [](KeptWorld& w) { w.world.key('A'); }},
      {"its place", [](KeptWorld& w) { w.window->x += 10; }},
      {"its size", [](KeptWorld& w) { w.window->w_height = 140; }},
      {"its title", [](KeptWorld& w) { w.window->window_name = "Renamed"; }},
      {"its input taken away", [](KeptWorld& w) { w.window->allow_click = false; }},
      {"the application window's size", [](KeptWorld& w) { w.world.display().set_window_size(500, 300); }},
      {"the draw colour it starts with", [](KeptWorld& w) { w.world.display().set_colour(0x123456); }},
  };
  for (const Case& c : cases) {
    KeptWorld w;
    w.world.step();
    // Read after the world has settled and right before the change, so any increase comes from the
    // change.
    const int drawn = w.window->tally->contents_drawn;
    c.make(w);
    w.world.step();
    EXPECT_GT(w.window->tally->contents_drawn, drawn) << c.change;
    // What the pass itself changed (the cursor it asked for) settles in a frame.
    w.world.step(2);
    // One change may cost several passes but must come to rest. A pass whose own effects counted
    // as a new change would build the window in every frame.
    const int settled = w.window->tally->contents_drawn;
    w.world.step(3);
    EXPECT_EQ(w.window->tally->contents_drawn, settled) << c.change;
  }
}

// Compares two lists of inputs filled in different ways. Kind, value, order and the borders
// between texts count; whether a text came as a literal or a std::string does not.
TEST(PictureInputs, AreEqualExactlyWhenTheyNameTheSameThingsInTheSameOrder) {
  using ui::frame::PictureInputs;
  using Fill = std::function<void(PictureInputs&)>;
  const std::string long_text(5000, 'x');  // more than any room made so far
  struct Case {
    const char* what;
    Fill a, b;
    bool equal;
  };
  // "ab" and "a" followed by "b" hold the same letters, so the border between texts has to be part
  // of the comparison. In the same way 1 and 1.0 differ by type, and an empty text still counts as
  // an entry.
  const Case cases[] = {
      {"nothing", [](PictureInputs&) {}, [](PictureInputs&) {}, true},
      {"the same values", [](PictureInputs& in) { in.add(1).add("deck").add(2.5); },
       [](PictureInputs& in) { in.add(1).add(std::string("deck")).add(2.5); }, true},
      {"another value", [](PictureInputs& in) { in.add(1); }, [](PictureInputs& in) { in.add(2); }, false},
      {"one text or two", [](PictureInputs& in) { in.add("ab"); }, [](PictureInputs& in) { in.add("a").add("b"); },
       false},
      {"an empty text or none", [](PictureInputs& in) { in.add(""); }, [](PictureInputs&) {}, false},
      {"a number of another type", [](PictureInputs& in) { in.add(1); }, [](PictureInputs& in) { in.add(1.0); },
       false},
      {"a long text", [&](PictureInputs& in) { in.add(7).add(long_text); },
       [&](PictureInputs& in) { in.add(7).add(long_text); }, true},
      {"a long text and more", [&](PictureInputs& in) { in.add(long_text); },
       [&](PictureInputs& in) { in.add(long_text).add(0); }, false},
  };
  for (const Case& c : cases) {
    PictureInputs a, b;
    c.a(a);
    c.b(b);
    EXPECT_EQ(a == b, c.equal) << c.what;
    // Moved, and a copy: the same inputs; the one moved from names nothing.
    PictureInputs moved = std::move(a);
    EXPECT_EQ(moved == b, c.equal) << c.what;
    // Using the moved-from object is deliberate: it has to be empty and ready to be filled again,
    // with nothing left over from its former inputs.
    EXPECT_TRUE(a == PictureInputs()) << c.what;
    a.add(3);
    PictureInputs three;
    three.add(3);
    EXPECT_TRUE(a == three) << c.what;
    // A copy has to own equal inputs, also for the long text that needs more room.
    const PictureInputs copy = moved;
    EXPECT_EQ(copy == b, c.equal) << c.what;
  }
}

// A frame's inputs are written into the room the last frame's left, which
// may hold more than they do.
TEST(WindowPicture, ShorterInputsInALongerFramesRoomAreTheirOwn) {
  KeptWorld w;
  const int drawn = w.window->tally->contents_drawn;
  // Makes the room large, so that the short label set next leaves old bytes lying behind its end.
  w.window->label = std::string(3000, 'y');
  w.world.step(3);
  w.window->label = "first";
  w.world.step(3);
  const int settled = w.window->tally->contents_drawn;
  // More than one further pass: at least one for the long label and one for the return to the
  // short one.
  EXPECT_GT(settled, drawn + 1);
  // If the leftover bytes behind the end were compared, or the length ignored, these frames could
  // build the window again.
  w.world.step(5);
  EXPECT_EQ(w.window->tally->contents_drawn, settled);
  // Differs from the old label in its last letter alone, so the comparison has to reach the very
  // end of the short inputs. Exactly one new pass follows.
  w.window->label = "firsT";
  w.world.step();
  EXPECT_EQ(w.window->tally->contents_drawn, settled + 1);
}

TEST(WindowPicture, AWindowThatNamesNothingIsBuiltInEveryFrame) {
  UiWorld world(400, 300);
  world.instances().create<ui::text_box::TextInputManager>(world.context());
  // TestWindow itself names no inputs, so five frames mean five passes.
  auto& window = world.instances().create<TestWindow>(world.context(), 200.0, 120.0);
  world.step(3);
  const int drawn = window.tally->contents_drawn;
  world.step(5);
  EXPECT_EQ(window.tally->contents_drawn, drawn + 5);
}

// Two bars whose widths follow the clock, each drawn in drawing state the
// pass set before it and changes after it.
class PulsingWindow final : public TestWindow {
 public:
  // With keeps false the same window is built in every frame and serves as the model the kept one
  // is measured against.
  PulsingWindow(ui::Context& ui, bool keeps) : TestWindow(ui, 200, 120), keeps_(keeps) {}

 protected:
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    // A constant, so its own inputs never ask for a new pass and a moving bar can come from the
    // live draw alone.
    inputs.add(1);
    return keeps_;
  }
  void draw_content() override {
    TestWindow::draw_content();
    rt::Display& display = context().display();
    display.set_colour(0x00FF80);
    display.set_alpha(0.5);
    display.set_blend_mode(rt::BlendMode::Additive);
    // The clip starts at y + 30 while the bar starts at y + 25, so the bar's upper rows are cut
    // off. Shown again without this clip, colour, alpha or blend mode, the bar would look
    // different.
    display.set_clip(x + 5, y + 30, 120, 20);
    // The function runs again in later frames, so it captures plain numbers by value and is handed
    // the context it should draw with.
    live_draw([left = x + 10, top = y + 25](ui::Context& now) { bar(now, left, top); });
    // Changed after the first bar on purpose: that bar must be shown with the state from before
    // this line, and the text and second bar with the state from here on.
    display.set_colour(0x4010C0);
    display.set_alpha(1);
    display.set_blend_mode(rt::BlendMode::Normal);
    display.draw_text(x + 10, y + 50, "between");
    display.reset_clip();
    live_draw([left = x + 10, top = y + 70](ui::Context& now) { bar(now, left, top); });
    display.set_colour(rt::kColourWhite);
    display.draw_text(x + 10, y + 90, "after");
  }

 private:
  static void bar(ui::Context& now, double left, double top) {
    const auto t = now.runtime().instances().current_time();
    // Whole-number arithmetic makes the width step from 10 up to 159 and start over: a time of
    // 3100 gives 155 % 150 = 5, so a width of 15.
    now.display().draw_rectangle(left, top, left + 10 + static_cast<double>(t / 20 % 150), top + 15, false);
  }
  bool keeps_;
};

TEST(WindowPicture, ALiveDrawFollowsTheClockWithoutAPassAsAPassDrawsIt) {
  struct Pulsing {
    explicit Pulsing(bool keeps) {
      world.count_every_pass();
      world.instances().create<ui::text_box::TextInputManager>(world.context());
      window = &world.instances().create<PulsingWindow>(world.context(), keeps);
      world.move(5, 5);
      world.step(3);
    }
    UiWorld world{400, 300};
    PulsingWindow* window = nullptr;
  };
  // Both worlds are set up alike and step the same number of frames, so their clocks agree and
  // their pictures can be compared directly.
  Pulsing kept(true), built(false);
  const int passes = kept.window->tally->contents_drawn;
  std::vector<std::string> shown;
  for (const int frames : {1, 4, 17, 60, 9}) {
    kept.world.step(frames);
    built.world.step(frames);
    // The kept window moved its bars without a single pass.
    EXPECT_EQ(kept.window->tally->contents_drawn, passes) << frames;
    EXPECT_EQ(kept.world.draw_lines(), built.world.draw_lines()) << frames;
    EXPECT_EQ(kept.world.screen().pixels, built.world.screen().pixels) << frames;
    // The picture must also differ from the one before; otherwise two bars standing still would
    // pass the comparisons above.
    EXPECT_NE(kept.world.draw_lines(), shown) << frames;
    shown = kept.world.draw_lines();
  }
}

// A pass may leave the interface state every window shares other than it
// found it; a frame that shows its draws again leaves it the same way.
class LeavingWindow final : public TestWindow {
 public:
  LeavingWindow(ui::Context& ui, bool keeps, std::function<void(ui::Context&)> leave)
      : TestWindow(ui, 200, 120), keeps_(keeps), leave_(std::move(leave)) {}

 protected:
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    inputs.add(1);
    return keeps_;
  }
  void draw_content() override {
    TestWindow::draw_content();
    // Runs in a pass only. A frame that shows kept draws does not call it, so its effect on the
    // context has to be brought about in another way.
    leave_(context());
  }

 private:
  bool keeps_;
  std::function<void(ui::Context&)> leave_;
};

TEST(WindowPicture, AKeptFrameLeavesTheSharedStateAsThePassDid) {
  struct Case {
    const char* what;
    std::function<void(ui::Context&)> leave;
  };
  const Case cases[] = {
      {"nothing changed", [](ui::Context&) {}},
      {"an action the frame's start clears", [](ui::Context& c) { c.text_action = 3; }},
      {"a menu text", [](ui::Context& c) { c.show_menu_text = "Rename"; }},
      // The same bytes as the number 0 it replaces: only its kind differs.
      {"the number 0 made an empty text", [](ui::Context& c) { c.show_menu_option = std::string(); }},
  };
  for (const Case& c : cases) {
    struct Leaving {
      Leaving(bool keeps, const std::function<void(ui::Context&)>& leave) {
        world.count_every_pass();
        world.instances().create<ui::text_box::TextInputManager>(world.context());
        window = &world.instances().create<LeavingWindow>(world.context(), keeps, leave);
        world.move(5, 5);
      }
      // Clears the menu state before the frame. Without this, a value left by an earlier pass
      // would still be there and hide that a kept frame failed to set it.
      void step() {
        world.context().show_menu_option = 0.0;
        world.context().show_menu_text.clear();
        world.step();
      }
      UiWorld world{400, 300};
      LeavingWindow* window = nullptr;
    };
    Leaving kept(true, c.leave), built(false, c.leave);
    int passes = 0;
    for (int frame = 0; frame < 8; ++frame) {
      // The first four frames may still build the kept window; from here to the end the count has
      // to stand still.
      if (frame == 4) passes = kept.window->tally->contents_drawn;
      kept.step();
      built.step();
      const ui::Context& k = kept.world.context();
      const ui::Context& b = built.world.context();
      // Compared after every frame, so the change from built to kept frames is covered as well.
      EXPECT_EQ(k.text_action, b.text_action) << c.what << ", frame " << frame;
      EXPECT_EQ(k.show_menu_text, b.show_menu_text) << c.what << ", frame " << frame;
      EXPECT_EQ(k.show_menu_option, b.show_menu_option) << c.what << ", frame " << frame;
    }
    EXPECT_EQ(kept.window->tally->contents_drawn, passes) << c.what;
    // Confirms that the other window really went on being built, so the two states were reached in
    // different ways.
    EXPECT_GT(built.window->tally->contents_drawn, passes) << c.what;
  }
}

// A window with one text box, kept while the box's text stays; its pass
// may also ask for the hand cursor, which changes the shared state.
class BoxWindow final : public TestWindow {
 public:
  BoxWindow(ui::Context& ui, double top) : TestWindow(ui, 200, 120) {
    boxes.text_box.assign(1, "");
    y_at = top;
  }
  ui::text_box::BoxOwner boxes;
  double y_at = 0;
  bool asks_for_hand = false;
  // The key of the window's one box, index 0. It contains the window's number, so the boxes of two
  // windows never share the focus.
  std::int64_t box() const { return ui::text_box::box_key(box_window_id(), 0); }

 protected:
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    inputs.add(std::span<const std::string>(boxes.text_box)).add(asks_for_hand);
    return true;
  }
  void draw_content() override {
    TestWindow::draw_content();
    // Set in the pass, so the window stays at the given height. The test uses 10 and 150, which
    // with a height of 120 puts the bodies one below the other without overlap.
    y = y_at;
    // Has to match the number used in box(), or the focus the test sets would not find this box.
    boxes.window_id = box_window_id();
    ui::text_box::BoxLayout layout;
    layout.x = x + 10;
    layout.y = y + 40;
    layout.width = 150;
    layout.height = 20;
    ui::text_box::scr_text_box(context(), boxes, layout);
    if (asks_for_hand) ui::want_hand_cursor(context());
  }
};

// A window under another that took its input: a key typed into the other's
// box does not reach it, and its picture stays kept, whatever its pass left
// in the shared state; a key typed into its own focused box reaches it.
TEST(WindowPicture, AKeyTypedElsewhereLeavesAWindowThatTakesNoInputKept) {
  struct Case {
    const char* what;
    bool hand, own_box;
  };
  const Case cases[] = {
      {"into the window in front", false, false},
      {"into the window in front, the one under asking for a cursor", true, false},
      {"into the focused box of the window that takes no input", false, true},
  };
  for (const Case& c : cases)
    for (const bool checked : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (checked ? ", checked" : ""));
      UiWorld world(400, 300);
      if (!checked) world.count_every_pass();
      world.instances().create<ui::text_box::TextInputManager>(world.context());
      auto& under = world.instances().create<BoxWindow>(world.context(), 10.0);
      auto& front = world.instances().create<BoxWindow>(world.context(), 150.0);
      front.set_depth(-100);
      under.asks_for_hand = c.hand;
      // Below both bodies, the lower of which ends at y = 270, so no hover takes part.
      world.move(300, 290);
      world.step(3);
      // Taken away after the third frame, because a window starts to hear in that frame and would
      // otherwise switch this on again.
      under.allow_click = false;
      BoxWindow& typed = c.own_box ? under : front;
      world.context().text_box_id = typed.box();
      world.context().text_cursor = {0, 0};
      // Lets the loss of input and the new focus settle before passes are counted.
      world.step(3);
      const int drawn = under.tally->contents_drawn;
      for (const char* letter : {"a", "b"}) {
        // One keystroke is a key and a text in the same frame. Letter keys are named by their
        // capital, so "a" goes in as the key 'A' and the text "a".
        world.input().inject_key_down(std::toupper(letter[0]));
        world.input().inject_text(letter);
        world.step();
        world.input().inject_key_up(std::toupper(letter[0]));
        world.step();
      }
      EXPECT_EQ(typed.boxes.text_box[0], "ab");
      BoxWindow& other = c.own_box ? front : under;
      EXPECT_EQ(other.boxes.text_box[0], "");
      // Passes are counted in the unchecked runs only; the checked runs let the world itself
      // compare the kept picture.
      if (!checked && !c.own_box) {
        EXPECT_EQ(under.tally->contents_drawn, drawn);
      }
      if (!checked && c.own_box) {
        // Being deaf does not cut off a focused box: the letters arrive, change the named text,
        // and the window is built again.
        EXPECT_GT(under.tally->contents_drawn, drawn);
      }
    }
}

}  // namespace
