// The bench end to end with a small window drawn with the runtime alone: it
// opens, takes a press on its button, takes typed text and a key, and is
// checked as a table of drawing calls and as a golden image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "golden.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/assets.h"
#include "ui_world.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A note window: a frame, a text line that takes typed text (Backspace
// deletes), and a button that toggles its colour. Escape closes it.
class NoteWindow : public rt::Instance {
 public:
  NoteWindow(const ui::Assets& assets) : assets_(assets) {}

  static constexpr int kX = 20, kY = 16, kWidth = 160, kHeight = 88;
  static constexpr int kButtonX = kX + 100, kButtonY = kY + 60, kButtonSize = 22;

  std::string text;
  bool on = false;
  int presses = 0;

 protected:
  void on_create() override { set_depth(-100); }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button != rt::MouseButton::Left) return;
    double x = 0, y = 0;
    const rt::Input& input = runtime().input();
    runtime().display().window_to_gui(input.mouse_x(), input.mouse_y(), x, y);
    // The button's right and bottom edges are outside it.
    if (x >= kButtonX && x < kButtonX + kButtonSize && y >= kButtonY && y < kButtonY + kButtonSize) {
      on = !on;
      ++presses;
    }
  }
  void on_key_pressed(int code) override {
    if (code == rt::vk::kEscape) destroy();
    if (code == rt::vk::kBackspace && !text.empty()) text.pop_back();
  }
  void on_step() override { text += runtime().input().frame_text(); }
  void on_draw() override {
    rt::Display& d = runtime().display();
    d.set_colour(rt::make_colour_rgb(20, 20, 24));
    d.draw_rectangle(kX + 3, kY + 3, kX + kWidth + 2, kY + kHeight + 2, false);  // shadow
    d.set_colour(rt::make_colour_rgb(58, 60, 68));
    d.draw_rectangle(kX, kY, kX + kWidth - 1, kY + kHeight - 1, false);
    d.set_colour(rt::make_colour_rgb(150, 150, 160));
    d.draw_rectangle(kX, kY, kX + kWidth - 1, kY + kHeight - 1, true);
    d.set_colour(rt::make_colour_rgb(238, 238, 238));
    d.draw_text(kX + 8, kY + 6, "Note");
    d.set_colour(rt::make_colour_rgb(30, 30, 34));
    d.draw_rectangle(kX + 8, kY + 28, kX + kWidth - 9, kY + 48, false);
    d.set_colour(rt::kColourWhite);
    d.draw_text(kX + 12, kY + 31, text);
    d.draw_sprite_ext(assets_.sprite(ui::SpriteId::icon), 9, kButtonX, kButtonY, 1, 1, 0,
                      on ? rt::make_colour_rgb(80, 220, 120) : rt::kColourWhite, 1);
  }

 private:
  const ui::Assets& assets_;
};

TEST(BenchWindow, OpensTakesAPressAndTextAndMatchesItsGolden) {
  ui_test::UiWorld world;
  NoteWindow& window = world.instances().create<NoteWindow>(world.assets());
  const rt::InstanceId id = window.id();
  world.step();
  EXPECT_THAT(world.draw_lines(),
              ElementsAre("rectangle 23,19 160x88 #141418", "rectangle 20,16 160x88 #3A3C44",
                          "outline 20,16 160x88 #9696A0", HasSubstr("text 28,22 "), "rectangle 28,44 144x21 #1E1E22",
                          HasSubstr("text 32,47 0x"), "sprite 120,76 22x22 #FFFFFF icon_sprite frame 9"));

  // The button's last pixel takes the press; the one past it does not.
  world.click(NoteWindow::kButtonX + 21, NoteWindow::kButtonY + 21);
  world.click(NoteWindow::kButtonX + 22, NoteWindow::kButtonY);
  EXPECT_EQ(window.presses, 1);
  EXPECT_TRUE(window.on);
  EXPECT_EQ(world.draw_lines().back(), "sprite 120,76 22x22 #50DC78 icon_sprite frame 9");

  world.type("Hello,");
  world.type(" bench!x");
  world.key(rt::vk::kBackspace);
  EXPECT_EQ(window.text, "Hello, bench!");
  EXPECT_THAT(world.draw_lines()[5], HasSubstr("\"Hello, bench!\""));
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "bench_window", ui_test::Tolerance::GlyphEdges));

  world.key(rt::vk::kEscape);
  EXPECT_FALSE(world.instances().exists(id));
}

TEST(BenchWindow, AFrameThatIsNotDrawnKeepsTheLastOneOnScreen) {
  ui_test::UiWorld world;
  NoteWindow& window = world.instances().create<NoteWindow>(world.assets());
  world.step();
  const long long presented = world.display().frames_presented();
  const rt::Image shown = world.screen();
  world.instances().set_drawing(false);
  world.type("unseen");
  EXPECT_EQ(window.text, "unseen");
  EXPECT_EQ(world.display().frames_presented(), presented);
  EXPECT_EQ(world.screen().pixels, shown.pixels);
  world.instances().set_drawing(true);
  world.step();
  EXPECT_NE(world.screen().pixels, shown.pixels);
}

}  // namespace
