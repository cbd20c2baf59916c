// The variable viewer in the whole program: Ctrl+Tab opens it over the main
// window, the global variables are entered by a press, and a value a running
// button changes is drawn anew in the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/system/clipboard.h"
#include "support/program_harness.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace {

using test_support::ProgramHarness;
using ui::variable_viewer::ObjVariableWindow;

class VariableViewerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.runtime().display().set_draw_log(&log);
    frames(3);
  }
  void TearDown() override {
    if (harness.running()) harness.runtime().display().set_draw_log(nullptr);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      log.clear();
      harness.step_frames(1);
    }
  }
  void ctrl_tab() {
    rt::Input& input = harness.runtime().input();
    input.inject_key_down(rt::vk::kControl);
    input.inject_key_down(rt::vk::kTab);
    frames(1);
    input.inject_key_up(rt::vk::kTab);
    input.inject_key_up(rt::vk::kControl);
    frames(1);
  }
  void click(int x, int y) {
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(x, y);
    frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, true);
    frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    frames(1);
  }
  bool drew(const std::string& text) const {
    return std::any_of(log.begin(), log.end(),
                       [&](const rt::DrawCall& call) { return call.call == "text" && call.text == text; });
  }
  ObjVariableWindow* viewer() { return harness.runtime().instances().first<ObjVariableWindow>(); }

  ProgramHarness harness{"app/variable_viewer"};
  std::vector<rt::DrawCall> log;
};

TEST_F(VariableViewerProgram, CtrlTabOpensItAndARunningButtonsChangeShowsInTheNextFrame) {
  ctrl_tab();
  ObjVariableWindow* window = viewer();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(harness.subsystems().interface.main_window.allow_click, 0) << "the main window waits";
  frames(2);
  // The enter icon of "Global Variable", the first entry.
  click(static_cast<int>(window->x) + 16, static_cast<int>(window->y) + 57);
  ASSERT_EQ(window->variable_view, "global");

  harness.triggers().scr_trigger_button("counter", rt::kNoHandle, -1, false, rt::Side::Streamer);
  frames(1);
  frames(1);
  EXPECT_TRUE(drew("count : \"1\""));
  harness.advance_ms(500);
  frames(1);
  frames(1);
  EXPECT_TRUE(drew("count : \"2\"")) << "drawn in the frame after the run set it";

  ctrl_tab();
  EXPECT_EQ(viewer(), nullptr);
  frames(1);
  EXPECT_EQ(harness.subsystems().interface.main_window.allow_click, 1);
}

TEST_F(VariableViewerProgram, AValueIsCopiedToTheClipboardFromAnEnteredMap) {
  ctrl_tab();
  ObjVariableWindow* window = viewer();
  ASSERT_NE(window, nullptr);
  frames(2);
  const int left = static_cast<int>(window->x), top = static_cast<int>(window->y);
  click(left + 16, top + 57);
  // Searched for, inventory (a map) is the first row: its enter icon, then
  // in it the copy-value icon of gold.
  window->boxes.text_box[0] = "inventory";
  frames(1);
  click(left + 16, top + 57);
  ASSERT_EQ(window->variable_view, "global.inventory");
  click(left + static_cast<int>(window->w_width) - 95, top + 57);
  EXPECT_EQ(harness.runtime().clipboard().text(), "12");
}

}  // namespace
