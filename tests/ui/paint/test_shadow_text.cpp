// Shadowed texts and two-tone dividers, as the drawing calls they make.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "ui/context.h"
#include "ui/paint/shadow_text.h"
#include "ui/ui_world.h"

namespace {

using ui::Colour;
namespace paint = ui::paint;

// Checks shadowed texts and divider lines by the drawing calls they make, not by pixels. calls()
// runs a drawing function into a small surface and returns what the display logged, so a test can
// compare the shadow at index 0 with the text at index 1. Display state such as colour, alpha and
// font is set before calls() and read again after it, which shows what a function restores and
// what it leaves changed.
class ShadowTextTest : public ::testing::Test {
 protected:
  // The calls made while draw runs, into a surface.
  template <class Draw>
  std::vector<rt::DrawCall> calls(Draw draw) {
    rt::Display& d = world.display();
    const rt::Handle surface = d.surface_create(160, 80);
    d.surface_set_target(surface);
    std::vector<rt::DrawCall> log;
    // The display holds a pointer to this local vector, so the log must be switched off before the
    // function returns. Starting it after the target is set keeps the log to what draw itself
    // does.
    d.set_draw_log(&log);
    draw();
    d.set_draw_log(nullptr);
    d.surface_reset_target();
    d.surface_free(surface);
    return log;
  }

  ui_test::UiWorld world;
  // Refers to the world's own context, so a setting changed through world.context() reaches the
  // drawing functions. It must stay declared after world, which it is initialised from.
  const ui::Context& context = world.context();
};

constexpr Colour kGold = Colour::bgr(0x22FFFF);
constexpr Colour kCaller = Colour::bgr(0x123456);

TEST_F(ShadowTextTest, ShadowCopyGoesFirstAtTheOffsetItsDefaultsGive) {
  struct Case {
    const char* name;
    std::optional<Colour> shadow;
    std::optional<double> dx, dy;
    double shadow_x, shadow_y;  // relative to the text
    Colour shadow_colour;
  };
  // A missing dx is 1 and a missing dy takes the value of dx: dx 3 alone puts the shadow of a text
  // at 40,20 on 43,23, while dy 2 alone puts it on 41,22. A given 0 is a value, not a missing one.
  const Case cases[] = {
      {"all defaults", std::nullopt, std::nullopt, std::nullopt, 1, 1, ui::kBlack},
      {"dy follows dx", std::nullopt, 3.0, std::nullopt, 3, 3, ui::kBlack},
      {"dx alone defaults", std::nullopt, std::nullopt, 2.0, 1, 2, ui::kBlack},
      {"zeros are kept", ui::kBlack, 0.0, 0.0, 0, 0, ui::kBlack},
      {"negative offsets", Colour::bgr(0x0000FF), -2.0, -1.0, -2, -1, Colour::bgr(0x0000FF)},
  };
  for (const Case& c : cases) {
    world.display().set_colour(kCaller.runtime());
    const auto log = calls([&] { paint::drop_shadow_text(context, 40, 20, "Hi", kGold, c.shadow, c.dx, c.dy); });
    ASSERT_EQ(log.size(), 2u) << c.name;
    EXPECT_EQ(log[0].x, 40 + c.shadow_x) << c.name;
    EXPECT_EQ(log[0].y, 20 + c.shadow_y) << c.name;
    EXPECT_EQ(log[0].colour, c.shadow_colour.runtime()) << c.name;
    EXPECT_EQ(log[1].x, 40) << c.name;
    EXPECT_EQ(log[1].y, 20) << c.name;
    EXPECT_EQ(log[1].colour, kGold.runtime()) << c.name;
    EXPECT_EQ(log[0].text, "Hi");
    EXPECT_EQ(world.display().colour(), kCaller.runtime()) << c.name << ": the caller's colour comes back";
  }
}

TEST_F(ShadowTextTest, ShadowsOffDrawsTheTextAloneAndStillRestoresTheColour) {
  // The setting is a number, and 0.5 still counts as off.
  for (double shadows : {0.0, 0.5}) {
    world.context().shadows = shadows;
    world.display().set_colour(kCaller.runtime());
    const auto log = calls([&] { paint::drop_shadow_text(context, 5, 6, "x", kGold); });
    ASSERT_EQ(log.size(), 1u) << shadows;
    EXPECT_EQ(log[0].colour, kGold.runtime());
    EXPECT_EQ(world.display().colour(), kCaller.runtime());
  }
}

TEST_F(ShadowTextTest, EveryFormPassesItsLayoutToBothCopiesAndKeepsTheCallersAlpha) {
  rt::Display& d = world.display();
  d.set_alpha(0.5);
  // The measurements below use the display's current font, so it has to be the one the texts are
  // drawn with.
  d.set_font(world.assets().font(ui::FontId::normal));
  const auto wrapped = calls([&] {
    // With dx 2 and no dy, the shadow lies 2 off on both axes. The two copies must also break
    // their lines alike, or the shadow would not match the text.
    paint::drop_shadow_text_ext(context, 10, 10, "one two three four five", 14, 50, kGold, std::nullopt, 2.0);
  });
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0].call, "text");
  EXPECT_EQ(wrapped[0].height, wrapped[1].height) << "both copies wrap alike";
  EXPECT_GT(wrapped[1].height, d.string_height("one")) << "wrapped over lines";
  EXPECT_EQ(wrapped[0].x - wrapped[1].x, 2);
  EXPECT_EQ(wrapped[0].y - wrapped[1].y, 2);

  // Just the horizontal scale is given, so the height has to shrink by 0.8 as well.
  const auto scaled = calls([&] { paint::drop_shadow_text_transformed(context, 50, 40, "Title", kGold, std::nullopt,
                                                                      std::nullopt, std::nullopt, 0.8); });
  ASSERT_EQ(scaled.size(), 2u);
  for (const rt::DrawCall& call : scaled) {
    EXPECT_NEAR(call.width, d.string_width("Title") * 0.8, 1e-9) << "yscale follows xscale";
    EXPECT_NEAR(call.height, d.string_height("Title") * 0.8, 1e-9);
    EXPECT_EQ(call.alpha, 0.5);
  }
  // The default offset of 1 is added after scaling: 50 + 1 = 51, where a scaled offset would give
  // 50.8.
  EXPECT_EQ(scaled[0].x, 51) << "the offset is not scaled";
  EXPECT_EQ(scaled[0].y, 41);

  const auto turned = calls([&] {
    paint::drop_shadow_text_transformed(context, 50, 40, "Up", kGold, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, 90.0);
  });
  ASSERT_EQ(turned.size(), 2u);
  // Turning the offset of 1,1 by 90 degrees would flip its sign on one axis, so 51,41 shows that
  // it stays as given.
  EXPECT_EQ(turned[0].x, 51) << "the offset is not turned";
  EXPECT_EQ(turned[0].y, 41);
  EXPECT_EQ(turned[1].angle, 90);
  EXPECT_EQ(d.alpha(), 0.5);
}

// Unlike the shadowed texts, the dividers do not put the caller's colour back: the second line's
// colour stays set on the display.
TEST_F(ShadowTextTest, DividersDrawTwoLinesAndLeaveTheSecondColour) {
  struct Case {
    bool horizontal;
    std::optional<Colour> colour, second;
    Colour first_drawn, second_drawn;
    double width, height;  // of each line, end minus start
  };
  const Case cases[] = {
      {true, std::nullopt, std::nullopt, Colour::bgr(0xCCCCCC), ui::kBlack, 100, 0},
      {false, Colour::bgr(0xBBBBBB), Colour::bgr(0x222222), Colour::bgr(0xBBBBBB), Colour::bgr(0x222222), 0, 100},
  };
  for (const Case& c : cases) {
    const auto log = calls([&] {
      const Colour first = c.colour.value_or(paint::kDividerLight), second = c.second.value_or(ui::kBlack);
      if (c.horizontal) {
        // Without a colour the short form is called, so the first case checks the function's own
        // defaults and not the values worked out above.
        if (c.colour) paint::draw_horizontal_line(context, 10, 20, 100, first, second);
        else paint::draw_horizontal_line(context, 10, 20, 100);
      } else {
        paint::draw_vertical_line(context, 10, 20, 100, first, second);
      }
    });
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].call, "line");
    EXPECT_EQ(log[0].x, 10);
    EXPECT_EQ(log[0].y, 20);
    EXPECT_EQ(log[0].width, c.width);
    EXPECT_EQ(log[0].height, c.height);
    EXPECT_EQ(log[0].colour, c.first_drawn.runtime());
    // The second line is the first one moved by one pixel right and down, with the same length.
    EXPECT_EQ(log[1].x, 11);
    EXPECT_EQ(log[1].y, 21);
    EXPECT_EQ(log[1].width, c.width);
    EXPECT_EQ(log[1].height, c.height);
    EXPECT_EQ(log[1].colour, c.second_drawn.runtime());
    EXPECT_EQ(world.display().colour(), c.second_drawn.runtime());
  }
}

TEST_F(ShadowTextTest, ScrWindowFillsTheOnePixelAtTheOrigin) {
  // scr_window takes no colour and fills with the current one. The BGR value 0x22FFFF is logged as
  // #FFFF22.
  world.display().set_colour(kGold.runtime());
  const auto log = calls([&] { paint::scr_window(context); });
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].describe(), "rectangle 0,0 1x1 #FFFF22");
}

}  // namespace
