// The trigger editor in the whole program: opened from the deck editor on
// a button, triggers added by the mouse from its add menu, Save, the deck
// editor's own save; then the saved triggers start the button: a hotkey
// by its keys, a repeat interval typed as a second after it, a program event
// when it happens.
#include <gtest/gtest.h>

#include <string>

#include "app/obj_main.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "support/program_harness.h"
#include "ui/menus/menu_world.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/trigger_editor/trigger_editor.h"

namespace {

using test_support::ProgramHarness;
using ui::trigger_editor::ObjTriggers;

constexpr int kF6 = 117;  // the virtual-key code

class TriggerEditorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    ASSERT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
    harness.step_frames(3);
    editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
    ASSERT_NE(editor, nullptr);
    editor->gesture().selected_button = 0;  // ID1
    editor->dispatch(ui::deck_editor::Action::EditTriggers);
    harness.step_frames(3);
    window = harness.runtime().instances().first<ObjTriggers>();
    ASSERT_NE(window, nullptr);
  }
  void click(double x, double y) {
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(static_cast<int>(x), static_cast<int>(y));
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(2);
  }
  // From the window's corner.
  void click_at(double dx, double dy) { click(window->x + dx, window->y + dy); }
  // Picks entry `slot` of the add menu; the add row stands `row_top` below the list's top.
  void add_from_menu(long long slot, double row_top) {
    click_at(100, ui::trigger_editor::kFirstRowTop + row_top + 10);
    auto* menu = harness.runtime().instances().first<ui::menus::ObjShowMenu>();
    ASSERT_NE(menu, nullptr);
    harness.step_frames(2);
    const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, slot);
    click(mx, my);
  }
  void key(int code, int held = 0) {
    rt::Input& input = harness.runtime().input();
    if (held) input.inject_key_down(held);
    input.inject_key_down(code);
    harness.step_frames(1);
    input.inject_key_up(code);
    if (held) input.inject_key_up(held);
    harness.step_frames(2);
  }
  std::size_t started(const std::string& button_id) {
    std::size_t n = 0;
    for (const auto& run : harness.triggers().started())
      if (run.button_id.to_text() == button_id && !run.release) ++n;
    return n;
  }

  ProgramHarness harness{"app/main_window_decks"};
  ui::deck_editor::ObjDeckEditor* editor = nullptr;
  ObjTriggers* window = nullptr;
};

TEST_F(TriggerEditorProgram, TriggersAddedAndSavedInTheEditorStartTheButton) {
  add_from_menu(1, 0);  // Hotkey
  // The key: the first key pressed while its menu is open.
  click_at(200, ui::trigger_editor::kFirstRowTop + 15);
  ASSERT_NE(harness.runtime().instances().first<ui::menus::ObjShowMenu>(), nullptr);
  key(kF6);
  click_at(349, ui::trigger_editor::kFirstRowTop + 17);  // Ctrl
  add_from_menu(2, 41);  // Repeat Interval, 1 ms when new
  // Made a second: "000" typed after the 1.
  click_at(303 + 190, ui::trigger_editor::kFirstRowTop + 41 + 15);
  rt::Input& input = harness.runtime().input();
  input.inject_key_down('0');
  input.inject_text("000");
  harness.step_frames(1);
  input.inject_key_up('0');
  harness.step_frames(1);
  EXPECT_EQ(harness.runtime().maps().find(harness.runtime().lists().get(window->triggers, 1).handle(), "timer").real(),
            1000);
  add_from_menu(3, 82);  // DRUVO Trigger
  click_at(400, ui::trigger_editor::kFirstRowTop + 82 + 15);  // its event box
  auto* menu = harness.runtime().instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  harness.step_frames(2);
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 3);  // DRUVO Reset
  click(mx, my);
  click_at(632, 570);  // Save
  EXPECT_EQ(harness.runtime().instances().count<ObjTriggers>(), 0u);

  // The deck editor's save stores the deck and rebuilds the trigger index.
  input.inject_key_down(rt::vk::kControl);
  input.inject_key_down('S');
  harness.step_frames(1);
  input.inject_key_up('S');
  input.inject_key_up(rt::vk::kControl);
  harness.step_frames(2);
  const std::string stored = harness.read_file("json/decks_data.json");
  EXPECT_NE(stored.find(R"("key": 117.0, "ctrl": true, "alt": false, "shift": false, "extrakeys": 1.0)"),
            std::string::npos)
      << stored;
  EXPECT_NE(stored.find(R"("trg": 8.0, "timer": 1000.0)"), std::string::npos);
  harness.triggers().clear_logs();

  // The hotkey wants Ctrl: F6 alone starts nothing.
  key(kF6);
  EXPECT_EQ(started("ID1"), 0u);
  key(kF6, rt::vk::kControl);
  EXPECT_EQ(started("ID1"), 1u);

  // The interval as typed: a second.
  harness.advance_ms(1001);
  harness.step_frames(2);
  EXPECT_EQ(started("ID1"), 2u);

  harness.main().user_event(app::ObjMainEvent::Reset);
  harness.step_frames(2);
  EXPECT_EQ(started("ID1"), 3u);
}

}  // namespace
