// The OBS group window: its frame, Cancel and a Save that keeps nothing.
#include <gtest/gtest.h>

#include "ui/window_world.h"
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "runtime/graphics/input.h"
#include "ui/windows/obs/obs_group.h"

namespace {

using ui::obs_group::ObjObsGroup;

// Opens the group window from the bench's opener and checks its place, the ways it closes and its
// dragging. GroupWorld joins the window bench to a CoreState whose default texts the context looks
// up. Each test steps once before open(), so that the bench's size has reached the context, and
// the window reacts to input only after its first frame.
struct GroupWorld {
  GroupWorld(int width, int height) : world(width, height) {
    core.kv_lan_default = core::src_lan_default();
    world.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
  }
  ObjObsGroup& open() {
    window = ui::frame::open_window<ObjObsGroup>(world.opener->opener(), -100, world.context());
    return *window;
  }
  bool open_now() { return world.instances().exists<ObjObsGroup>(); }

  ui_test::WindowWorld world;
  core::CoreState core;
  ObjObsGroup* window = nullptr;
};

// The places follow from a window of 460 by 590: (1280 - 460) / 2 is 410 and (720 - 590) / 2 is
// 65. A width of 1001 gives 270.5, kept as 270, and a height of 500 gives -45, which is not held
// back at 0.
TEST(ObsGroupWindow, OpensCentredWithItsOwnSizeEvenAboveTheTop) {
  struct Case {
    int width, height;
    double x, y;
  };
  for (const Case& c : {Case{1280, 720, 410, 65}, Case{1001, 720, 270, 65}, Case{1001, 500, 270, -45}}) {
    SCOPED_TRACE(c.width * 10000 + c.height);
    GroupWorld g(c.width, c.height);
    g.world.step();
    ObjObsGroup& window = g.open();
    EXPECT_EQ(window.x, c.x);
    EXPECT_EQ(window.y, c.y);
    EXPECT_EQ(window.window_name, "OBS Group");
  }
}

TEST(ObsGroupWindow, CancelTheCloseIconAndEscapeCloseItOnceItHearsAndSaveKeepsItOpen) {
  enum class Way { Cancel, CloseIcon, Escape, Save };
  for (Way way : {Way::Cancel, Way::CloseIcon, Way::Escape, Way::Save}) {
    SCOPED_TRACE(static_cast<int>(way));
    GroupWorld g(1280, 720);
    g.world.step();
    ObjObsGroup& window = g.open();
    // One press (or key) in the coming frame, released in the next.
    const auto act = [&] {
      const int x = static_cast<int>(window.x), y = static_cast<int>(window.y);
      switch (way) {
        case Way::Cancel: g.world.click(x + 90, y + 544); break;
        case Way::CloseIcon: g.world.click(x + 461, y - 6); break;
        case Way::Escape: g.world.key(rt::vk::kEscape); break;
        case Way::Save: g.world.click(x + 370, y + 544); break;
      }
    };
    // In its first frame it hears nothing.
    act();
    ASSERT_TRUE(g.open_now());
    act();
    EXPECT_EQ(g.open_now(), way == Way::Save);
    // The opener takes clicks again one frame after the close; after Save the open window still
    // blocks it.
    g.world.step();
    EXPECT_EQ(g.world.opener->allow_click, way != Way::Save);
  }
}

TEST(ObsGroupWindow, APressAnywhereInTheBandAboveTheBodyDragsIt) {
  GroupWorld g(1280, 720);
  g.world.step();
  ObjObsGroup& window = g.open();
  g.world.step(2);
  // y 55 lies 10 above the window's top at 65. The pointer then goes 50 left and 45 down, so the
  // window lands at 410 - 50 and 65 + 45.
  g.world.move(410 + 300, 55);
  g.world.press(410 + 300, 55);
  g.world.move(410 + 250, 100);
  g.world.step();
  g.world.release();
  EXPECT_EQ(window.x, 360);
  EXPECT_EQ(window.y, 110);
}

}  // namespace
