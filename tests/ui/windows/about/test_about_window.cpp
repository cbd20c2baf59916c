#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../frame/frame_world.h"
#include "runtime/system/random.h"
#include "ui/assets.h"
#include "ui/golden.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/about/about.h"

namespace {

using ui::about::ObjAboutWindow;

// Stands for the main controller: opens About on a right press.
class AboutOpener final : public rt::Instance {
 public:
  explicit AboutOpener(ui::Context& ui) : ui_(ui) {}
  bool allow_click = true;
  ObjAboutWindow* window = nullptr;
  int pick = -1;  // the line to show instead of the random one

 protected:
  void on_alarm(int index) override {
    if (index == ui::frame::kInputAlarm) allow_click = true;
  }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button != rt::MouseButton::Right) return;
    window = ui::about::open(*this, allow_click, ui_);
    // Set in the handler that creates the window, so the frames that follow draw the picked line;
    // with -1 the random one stays.
    if (window && pick >= 0) window->randomTagsNumber = pick;
  }

 private:
  ui::Context& ui_;
};

struct AboutWorld {
  explicit AboutWorld(int width = 1000, int height = 640, int pick = -1) : world(width, height) {
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    opener = &world.instances().create<AboutOpener>(world.context());
    opener->pick = pick;
  }
  // Opened, and hearing from the next frame's input on.
  ObjAboutWindow& open() {
    world.press(0, 0, rt::MouseButton::Right);
    world.release(rt::MouseButton::Right);
    world.step();
    return *opener->window;
  }
  // Asks the world's instances, because the opener's `window` pointer is not reset when the window
  // closes.
  bool open_now() { return world.instances().exists<ObjAboutWindow>(); }
  // The display-font texts of the last frame.
  std::vector<rt::DrawCall> display_texts() {
    // Copies of the calls, so a test can keep them while later frames write a new log.
    std::vector<rt::DrawCall> texts;
    const int font = world.assets().font(ui::FontId::display);
    for (const rt::DrawCall& call : world.draw_log())
      if (call.font == font) texts.push_back(call);
    return texts;
  }
  ui_test::UiWorld world;
  AboutOpener* opener = nullptr;
};

TEST(AboutWindow, KeepsAFiftyPixelMarginAtEverySizeAndAfterAResize) {
  AboutWorld about(1000, 640);
  ObjAboutWindow& window = about.open();
  EXPECT_EQ(window.x, 50);
  EXPECT_EQ(window.y, 50);
  EXPECT_EQ(window.w_width, 900);
  EXPECT_EQ(window.w_height, 540);
  const int line = window.randomTagsNumber;
  // The last size is smaller than the two margins together: 120 x 90 must give a body of 20 x -10,
  // so no minimum size is applied.
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{801, 603}, {1166, 924}, {120, 90}}) {
    about.world.display().set_window_size(width, height);
    // One frame runs at the new size before the refit event goes out; the fields are read straight
    // after the event, with no further frame.
    about.world.step();
    about.world.instances().user_event_all(ui::frame::kRefitEvent);
    EXPECT_EQ(window.x, 50);
    EXPECT_EQ(window.y, 50);
    EXPECT_EQ(window.w_width, width - 100);
    EXPECT_EQ(window.w_height, height - 100);
  }
  EXPECT_EQ(window.randomTagsNumber, line);
}

TEST(AboutWindow, ClosesByDoneTheCloseIconOrEscapeOnlyOnceItHears) {
  struct Case {
    const char* name;
    int x, y;  // a press there, or Escape when x < 0
  };
  // Body at (50, 50), 900 x 540: Done at (863, 536) 60 x 27, close icon at (940, 33).
  const Case cases[] = {{"done", 890, 550}, {"close icon", 945, 40}, {"escape", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AboutWorld about;
    auto act = [&] {
      if (c.x < 0) {
        about.world.key(rt::vk::kEscape);
      } else {
        about.world.press(c.x, c.y);
        about.world.release();
      }
    };
    // Not about.open(): its release and extra step would carry the window past the deaf frames
    // that this test is about.
    about.world.press(0, 0, rt::MouseButton::Right);
    act();  // the window's second and third frames: deaf in the second
    ASSERT_TRUE(about.open_now());
    act();
    EXPECT_FALSE(about.open_now());
    EXPECT_TRUE(about.opener->allow_click);
  }
}

TEST(AboutWindow, APressOnDoneDrawsNoBannerOrLineInThatFrame) {
  AboutWorld about;
  about.open();
  EXPECT_EQ(about.display_texts().size(), 4u);
  // A press without its release: the window must go in the frame of the press itself, whose log is
  // then read.
  about.world.press(890, 550);
  EXPECT_FALSE(about.open_now());
  EXPECT_TRUE(about.display_texts().empty());
}

TEST(AboutWindow, DrawsTheFeaturedLineTurnedAndYellowAndEveryOtherRightAlignedAndWhite) {
  struct Case {
    int pick;
    double angle;
    rt::Colour colour;
  };
  const Case cases[] = {{0, 40, 0x66CCFF}, {7, 0, 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    AboutWorld about(1000, 640, c.pick);
    about.open();
    const std::vector<rt::DrawCall> texts = about.display_texts();
    // Two texts, each drawn twice: a black shadow first, then the face over it. Indices 0 and 1
    // are the banner, 2 and 3 the line.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "KaltozVirex 2\nCore Edition");
    EXPECT_EQ(texts[0].colour, 0x000000u);
    EXPECT_EQ(texts[1].colour, 0xFFFFFFu);
    const std::string line(ui::about::random_tags()[static_cast<std::size_t>(c.pick)]);
    EXPECT_EQ(texts[2].text, line);
    EXPECT_EQ(texts[2].colour, 0x000000u);
    EXPECT_EQ(texts[3].text, line);
    EXPECT_EQ(texts[3].colour, c.colour);
    EXPECT_EQ(texts[3].angle, c.angle);
    EXPECT_EQ(texts[2].angle, c.angle);
  }
}

TEST(AboutWindow, EveryLineComesUpOverManyOpenings) {
  ui_test::UiWorld world(400, 300);
  // A fixed seed makes the run repeatable. 600 windows over 30 lines come to about 20 a line, so a
  // line that is missing points to the choice and not to bad luck.
  world.runtime().random().set_seed(12345);
  std::set<int> seen;
  for (int i = 0; i < 600; ++i) {
    ObjAboutWindow& window = world.instances().create<ObjAboutWindow>(world.context());
    ASSERT_GE(window.randomTagsNumber, 0);
    ASSERT_LT(window.randomTagsNumber, 30);
    seen.insert(window.randomTagsNumber);
    window.destroy();
  }
  EXPECT_EQ(seen.size(), 30u);
}

TEST(AboutWindow, HoldsTheFocusByItsOwnNumberAndLeavesNoneBehind) {
  AboutWorld about;
  about.world.context().text_box_id = ui::text_box::box_key(900, 2);
  ObjAboutWindow& window = about.open();
  EXPECT_EQ(about.world.context().text_box_id, ui::text_box::box_key(window.box_window_id(), 0));
  // The focus is given to a box of another window again, this time with About open: one frame must
  // be enough for About to take it back.
  about.world.context().text_box_id = ui::text_box::box_key(900, 2);
  about.world.step();
  EXPECT_EQ(about.world.context().text_box_id, ui::text_box::box_key(window.box_window_id(), 0));
  about.world.key(rt::vk::kEscape);
  // Closing clears the focus; it does not return to the box that had it before.
  EXPECT_EQ(about.world.context().text_box_id, ui::kNoWidget);
}

TEST(AboutWindow, ThePictureStandsClearOfTheBanner) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1166, 924}, {1000, 640}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    AboutWorld about(width, height, 3);
    about.open();
    const rt::Handle picture = about.world.assets().sprite(ui::SpriteId::program_picture);
    const rt::DrawCall* drawn = nullptr;
    // Keeps the last matching call as a pointer into the log, so no frame may run before the
    // checks below.
    for (const rt::DrawCall& call : about.world.draw_log())
      if (call.call == "sprite" && call.image == picture) drawn = &call;
    ASSERT_NE(drawn, nullptr);
    const std::vector<rt::DrawCall> texts = about.display_texts();
    ASSERT_EQ(texts.size(), 4u);
    // The banner and its shadow are centred on their anchors.
    for (const rt::DrawCall& banner : {texts[0], texts[1]}) {
      const double banner_left = banner.x - banner.width / 2;
      // Clear means that the picture ends at or before the banner's left edge, or starts at or
      // below its bottom.
      const bool apart = drawn->x + drawn->width <= banner_left || drawn->y >= banner.y + banner.height;
      EXPECT_TRUE(apart) << "picture to " << drawn->x + drawn->width << ", banner from " << banner_left;
    }
  }
}

TEST(AboutWindow, LooksTheSameWithTheGeneratorSeeded) {
  AboutWorld about;
  // Seeded before the opening, since the line is chosen when the window is created.
  about.world.runtime().random().set_seed(7);
  about.open();
  about.world.move(5, 5);
  EXPECT_TRUE(ui_test::matches_golden(about.world.screen(), "about_window", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
