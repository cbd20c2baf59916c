// The Context as the bench begins it each frame, the way the program does:
// the pointer in interface units, and the cursor a drawing pass asked for.
#include <gtest/gtest.h>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "ui/context.h"
#include "ui_world.h"

namespace {

// Asks for the hand cursor while `wanted`, as a widget under the pointer does.
class CursorAsker : public rt::Instance {
 public:
  explicit CursorAsker(ui::Context& context) : context_(context) {}
  bool wanted = false;

 protected:
  void on_draw() override {
    if (wanted) context_.current_cursor = -21;
  }

 private:
  ui::Context& context_;
};

TEST(UiContext, ThePointerIsReadInInterfaceUnitsAtTheZoom) {
  ui_test::UiWorld world;
  world.context().interface_zoom = 1.5;
  world.move(40, 31);
  world.step();  // the begin step reads what the last frame's input saw
  EXPECT_EQ(world.context().m_x, 60);
  EXPECT_EQ(world.context().m_y, 46);  // 46.5 rounds half to even
  EXPECT_EQ(world.context().window_width, 300);
}

TEST(UiContext, TheCursorFollowsWhatTheLastDrawingPassAskedFor) {
  ui_test::UiWorld world;
  auto& asker = world.instances().create<CursorAsker>(world.context());
  asker.wanted = true;
  world.step(2);
  EXPECT_EQ(world.display().cursor(), rt::Cursor::Hand);
  asker.wanted = false;
  world.step(2);
  EXPECT_EQ(world.display().cursor(), rt::Cursor::Arrow);
}

}  // namespace
