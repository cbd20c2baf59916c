// The Context as the bench begins it each frame, the way the program does:
// the pointer in interface units, and the cursor a drawing pass asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/alerts.h"
#include "platform/launcher.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "ui/context.h"
#include "ui/text_box/text_box_state.h"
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

// The common services every window reaches: unset, nothing breaks and
// nothing is shown; once handed in, every window reaches the same ones.
TEST(UiContext, CommonServicesAreQuietUntilHandedInThenReachedThroughTheContext) {
  ui_test::UiWorld world;
  ui::Context& context = world.context();
  EXPECT_EQ(context.text("Menu", "save"), "save");
  EXPECT_EQ(context.text("PatchNotes", "notLoaded", 7), "notLoaded");
  context.alert("nobody sees this");
  context.log("nor this");

  struct Toasts final : core::Alerts {
    void scr_alert(std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
  } toasts;
  std::vector<std::string> lines;
  context.texts = [](std::string_view section, std::string_view key) {
    return std::string(section) + "/" + std::string(key) + " {0} and {1}";
  };
  context.set_alerts(toasts);
  context.dev_log = [&lines](std::string_view line) { lines.emplace_back(line); };
  EXPECT_EQ(context.text("Menu", "save"), "Menu/save {0} and {1}");
  EXPECT_EQ(context.text("Menu", "save", "one", 2), "Menu/save one and 2");
  context.alert("shown");
  context.log("written");
  EXPECT_EQ(toasts.shown, std::vector<std::string>{"shown"});
  EXPECT_EQ(lines, std::vector<std::string>{"written"});

  struct Launches final : platform::Launcher {
    platform::StartResult open(const std::string& target) override {
      opened.push_back(target);
      return {true, {}};
    }
    std::vector<std::string> opened;
  };
  auto launches = std::make_unique<Launches>();
  Launches& recorded = *launches;
  context.set_launcher(std::move(launches));
  context.launcher().open("https://example.org/");
  EXPECT_EQ(recorded.opened, std::vector<std::string>{"https://example.org/"});
}

// The Context holds what the text boxes and the deck buttons keep without
// knowing their types: their own code makes it on first use, and what they
// ask to run at a frame's begin runs once a frame, before anything else.
TEST(UiContext, HoldsTheStateOfTheTextBoxesAndDeckButtonsOnlyOnceTheirCodeMakesIt) {
  ui_test::UiWorld world;
  ui::Context& context = world.context();
  EXPECT_EQ(context.text_boxes, nullptr);
  EXPECT_EQ(context.deck_button_tiles, nullptr);
  ui::text_box::SharedState& boxes = ui::text_box::shared_state(context);
  EXPECT_EQ(&boxes, context.text_boxes.get());
  EXPECT_EQ(&ui::text_box::shared_state(context), &boxes);
  int begun = 0;
  context.on_frame_begin.push_back([&] {
    ++begun;
    EXPECT_EQ(context.text_left_click, 2) << "before the clicks age";
  });
  for (int frame = 1; frame <= 3; ++frame) {
    context.text_left_click = 2;
    world.step();
    EXPECT_EQ(begun, frame);
  }
  context.on_frame_begin.clear();
}

}  // namespace
