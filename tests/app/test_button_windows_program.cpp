// The button settings, appearance and initial variables windows in the whole program:
// opened from the deck editor on a button, one edit by the mouse, Save, and
// the deck editor's own save puts it in the deck store's file.
#include <gtest/gtest.h>

#include <string>

#include "app/obj_main.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "support/program_harness.h"
#include "ui/windows/button_appearance/button_appearance.h"
#include "ui/windows/button_settings/button_settings.h"
#include "ui/windows/deck_editor/deck_geometry.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/initial_variables/initial_variables.h"

namespace {

using test_support::ProgramHarness;

class ButtonWindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    ASSERT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
    harness.step_frames(3);
    editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
    ASSERT_NE(editor, nullptr);
    editor->gesture().selected_button = 0;  // ID1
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
  void save_deck() {
    rt::Input& input = harness.runtime().input();
    input.inject_key_down(rt::vk::kControl);
    input.inject_key_down('S');
    harness.step_frames(1);
    input.inject_key_up('S');
    input.inject_key_up(rt::vk::kControl);
    harness.step_frames(2);
  }
  // The first button's record in the stored file, from its opening brace
  // (its keys are in name order) to the next button's id.
  std::string stored_first_button() {
    const std::string file = harness.read_file("json/decks_data.json");
    const std::size_t id = file.find("\"ID1\"");
    if (id == std::string::npos) return "";
    const std::size_t at = file.rfind('{', id);
    return file.substr(at, file.find("\"ID2\"") - at);
  }

  ProgramHarness harness{"app/main_window_decks"};
  ui::deck_editor::ObjDeckEditor* editor = nullptr;
};

TEST_F(ButtonWindowsProgram, SettingsSavedFromTheEditorReachTheDeckFile) {
  editor->dispatch(ui::deck_editor::Action::EditSettings);
  harness.step_frames(3);
  auto* settings = harness.runtime().instances().first<ui::button_settings::ObjButtonSettings>();
  ASSERT_NE(settings, nullptr);
  click(settings->x + 25, settings->y + 125);  // Allow Queue
  click(settings->x + 222, settings->y + 465);  // Save
  EXPECT_EQ(harness.runtime().instances().count<ui::button_settings::ObjButtonSettings>(), 0u);
  EXPECT_EQ(editor->copy().undo_steps(), 1u);
  save_deck();
  const std::string stored = stored_first_button();
  EXPECT_NE(stored.find("\"queueable\": true"), std::string::npos) << stored;
}

TEST_F(ButtonWindowsProgram, AnAppearanceSavedFromTheEditorReachesTheDeckFile) {
  editor->dispatch(ui::deck_editor::Action::EditAppearance);
  harness.step_frames(3);
  auto* appearance = harness.runtime().instances().first<ui::button_appearance::ObjAppearance>();
  ASSERT_NE(appearance, nullptr);
  click(appearance->x + 617, appearance->y + 266);  // the border slider's far end
  EXPECT_EQ(appearance->border, 8);
  click(appearance->x + 554, appearance->y + 348);  // Save
  EXPECT_EQ(harness.runtime().instances().count<ui::button_appearance::ObjAppearance>(), 0u);
  EXPECT_EQ(editor->copy().undo_steps(), 1u);
  save_deck();
  const std::string stored = stored_first_button();
  EXPECT_NE(stored.find("{ \"border\": 8.0,"), std::string::npos) << stored;
}

TEST_F(ButtonWindowsProgram, AShiftDoubleClickOnAButtonOpensItsAppearance) {
  const ui::Context& ui = harness.subsystems().context;
  const ui::deck_editor::PixelRect id1 =
      ui::deck_editor::Canvas{ui.window_width, ui.window_height}.rect_of({0, 0, 0.1, 0.1});
  const double x = (id1.left + id1.right) / 2, y = (id1.top + id1.bottom) / 2;
  rt::Input& input = harness.runtime().input();
  input.inject_key_down(rt::vk::kShift);
  click(x, y);
  click(x, y);
  input.inject_key_up(rt::vk::kShift);
  harness.step_frames(3);
  auto* appearance = harness.runtime().instances().first<ui::button_appearance::ObjAppearance>();
  ASSERT_NE(appearance, nullptr);
  EXPECT_FALSE(editor->allow_click);
  // ID2 lies over ID1 in this deck: the press takes the last one there.
  EXPECT_EQ(appearance->boxes.text_box[ui::button_appearance::kTextBox], "b2");
}

// Enabling persistence is saved only with a changed text: with the text as
// it was, Save writes nothing and takes no undo step.
TEST_F(ButtonWindowsProgram, EnablingPersistentVariablesIsSavedOnlyWithAChangedText) {
  const auto open_init = [&] {
    editor->dispatch(ui::deck_editor::Action::EditInitVariables);
    harness.step_frames(3);
    return harness.runtime().instances().first<ui::initial_variables::ObjInitVariable>();
  };
  auto* init = open_init();
  ASSERT_NE(init, nullptr);
  click(init->x + 250, init->y + 313);  // Enable Persistent Variables
  click(init->x + 450, init->y + 536);  // Save
  EXPECT_EQ(harness.runtime().instances().count<ui::initial_variables::ObjInitVariable>(), 0u);
  EXPECT_EQ(editor->copy().undo_steps(), 0u);

  init = open_init();
  ASSERT_NE(init, nullptr);
  click(init->x + 250, init->y + 313);
  init->boxes.text_box[ui::initial_variables::kJsonBox] = "{\"a\": 1}";
  click(init->x + 450, init->y + 536);
  EXPECT_EQ(editor->copy().undo_steps(), 1u);
  save_deck();
  const std::string stored = stored_first_button();
  EXPECT_NE(stored.find("\"persistent\": true"), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"init_variable\": \"{\\\"a\\\": 1}\""), std::string::npos) << stored;
}

}  // namespace
