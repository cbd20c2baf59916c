// A window that names what its picture depends on is built only when one of
// those things changed; in between its last draws are shown again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_world.h"
#include "ui/context.h"

namespace {

using ui_test::TestWindow;
using ui_test::UiWorld;

class KeptWindow final : public TestWindow {
 public:
  explicit KeptWindow(ui::Context& ui) : TestWindow(ui, 200, 120) {}
  std::string label = "first";

 protected:
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    inputs.add(label);
    return true;
  }
  void draw_content() override {
    TestWindow::draw_content();
    context().display().draw_text(x + 10, y + 10, label);
  }
};

struct KeptWorld {
  KeptWorld() {
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    window = &world.instances().create<KeptWindow>(world.context());
    world.move(5, 5);
    world.step(3);  // the window hears from its third frame
  }
  UiWorld world{400, 300};
  KeptWindow* window = nullptr;
};

TEST(WindowPicture, AnUnchangedWindowIsNotBuiltAgainAndLooksTheSame) {
  KeptWorld w;
  const int drawn = w.window->tally->contents_drawn;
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
    const int drawn = w.window->tally->contents_drawn;
    c.make(w);
    w.world.step();
    EXPECT_GT(w.window->tally->contents_drawn, drawn) << c.change;
    // What the pass itself changed (the cursor it asked for) settles in a frame.
    w.world.step(2);
    const int settled = w.window->tally->contents_drawn;
    w.world.step(3);
    EXPECT_EQ(w.window->tally->contents_drawn, settled) << c.change;
  }
}

TEST(WindowPicture, AWindowThatNamesNothingIsBuiltInEveryFrame) {
  UiWorld world(400, 300);
  world.instances().create<ui::text_box::TextInputManager>(world.context());
  auto& window = world.instances().create<TestWindow>(world.context(), 200.0, 120.0);
  world.step(3);
  const int drawn = window.tally->contents_drawn;
  world.step(5);
  EXPECT_EQ(window.tally->contents_drawn, drawn + 5);
}

}  // namespace
