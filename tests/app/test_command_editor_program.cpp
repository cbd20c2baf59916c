// The command editor in the whole program: opened from the deck editor on a
// button, its footer's Save Button and Run Button store the deck file at
// once and Run starts the stored button; Save and Close leaves the file to
// the deck editor's own save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/obj_main.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "support/program_harness.h"
#include "ui/assets.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/variable_viewer/variable_viewer.h"
#include "ui/frame/window.h"
#include "ui/menus/popup_menu.h"
#include "model/command_lists/command_menus.h"

namespace {

using test_support::ProgramHarness;
using ui::command_editor::ObjEditCommands;

class CommandEditorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    ASSERT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
    harness.step_frames(3);
    editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
    ASSERT_NE(editor, nullptr);
    editor->gesture().selected_button = 1;  // ID2, which has no commands
    editor->dispatch(ui::deck_editor::Action::EditCommands);
    harness.step_frames(3);
    window = harness.runtime().instances().first<ObjEditCommands>();
    ASSERT_NE(window, nullptr);
    // Set Local Variable, then an overtime that keeps a run going.
    window->snapshot();
    rt::MapStore& maps = harness.runtime().maps();
    rt::ListStore& lists = harness.runtime().lists();
    for (const auto& [type, text] : {std::pair{15.0, "kept"}, std::pair{137.0, "60000"}}) {
      const rt::Handle row = maps.create();
      maps.set(row, "cmd", type);
      maps.set(row, "ms", 0.0);
      maps.set(row, "b0", text);
      lists.add(window->commands(), row);
      lists.mark_map(window->commands(), static_cast<std::ptrdiff_t>(lists.size(window->commands())) - 1);
    }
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
  // "save" and "run" on the left, "close" over "cancel" on the right.
  void footer(const std::string& which) {
    ui::Context& ui = harness.subsystems().context;
    rt::Display& d = ui.display();
    d.set_font(ui.assets()->font(ui::FontId::normal));
    const double fw = std::max({d.string_width("Save Button"), d.string_width("Run Button"),
                                d.string_width("Save and Close"), d.string_width("Cancel")});
    const bool right = which == "close" || which == "cancel";
    const bool top = which == "save" || which == "close";
    const double left = right ? window->x + window->w_width - (fw + 20) - 50
                              : window->x + window->w_width - 2 * (fw + 20) - 90;
    click(left + 10, window->y + window->w_height - (top ? 70 : 35) + 15);
  }
  // ID2's record in the deck file, from its opening brace to the next deck.
  std::string stored_id2() {
    const std::string file = harness.read_file("json/decks_data.json");
    const std::size_t id = file.find("\"ID2\"");
    if (id == std::string::npos) return "";
    const std::size_t at = file.rfind('{', id);
    return file.substr(at, file.find("\"ID3\"") - at);
  }
  const engine::ObjActiveButton* run_of(const std::string& button) {
    const engine::ObjActiveButton* found = nullptr;
    harness.runtime().instances().each<engine::ObjActiveButton>([&](const engine::ObjActiveButton& run) {
      if (run.button_id().to_text() == button) found = &run;
    });
    return found;
  }

  ProgramHarness harness{"app/main_window_decks"};
  ui::deck_editor::ObjDeckEditor* editor = nullptr;
  ObjEditCommands* window = nullptr;
};

TEST_F(CommandEditorProgram, SaveButtonWritesTheDeckFileAndACancelOfTheDeckEditorKeepsIt) {
  ASSERT_EQ(stored_id2().find("kept"), std::string::npos);
  footer("save");
  ASSERT_NE(harness.runtime().instances().first<ObjEditCommands>(), nullptr) << "the window stays open";
  EXPECT_NE(stored_id2().find("\"kept\""), std::string::npos) << stored_id2();
  EXPECT_EQ(harness.alerts().back(), "Button has been saved");
  EXPECT_EQ(run_of("ID2"), nullptr);
  // Leaving both windows without another save loses nothing of it.
  harness.dialogs().push_answer({true, ""});
  footer("cancel");
  ASSERT_EQ(harness.runtime().instances().first<ObjEditCommands>(), nullptr);
  harness.step_frames(2);
  harness.dialogs().push_answer({true, ""});
  EXPECT_TRUE(editor->cancel());
  harness.step_frames(2);
  EXPECT_NE(stored_id2().find("\"kept\""), std::string::npos);
  const rt::Handle buttons = harness.runtime().maps().find(harness.first_deck_on(), "button_list").handle();
  const rt::Handle id2 = harness.runtime().lists().get(buttons, 1).handle();
  EXPECT_EQ(harness.runtime().lists().size(harness.runtime().maps().find(id2, "command_list").handle()), 2u);
}

// A folder where the deck file should be: the save fails, the failure is
// told, and "saved" is not said beside it.
TEST_F(CommandEditorProgram, SaveButtonWhoseDeckFileCannotBeWrittenSaysNotThatItSaved) {
  const std::string store = harness.path("json/decks_data.json");
  std::filesystem::remove(store);
  std::filesystem::create_directories(store + "/inside");
  footer("save");
  harness.step_frames(2);
  ASSERT_EQ(harness.dialogs().asked().size(), 1u);
  EXPECT_NE(harness.dialogs().asked()[0].text.find("failed to save the deck file"), std::string::npos);
  EXPECT_EQ(std::count(harness.alerts().begin(), harness.alerts().end(), "Button has been saved"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(store));

  // Once the way is clear the same press saves and says so.
  std::filesystem::remove_all(store);
  footer("save");
  EXPECT_NE(stored_id2().find("\"kept\""), std::string::npos) << stored_id2();
  EXPECT_EQ(harness.alerts().back(), "Button has been saved");
}

TEST_F(CommandEditorProgram, RunButtonStoresTheDeckAndStartsTheStoredButtonAsAPressFromDruvoDeck) {
  footer("run");
  EXPECT_NE(stored_id2().find("\"kept\""), std::string::npos) << stored_id2();
  const engine::ObjActiveButton* run = run_of("ID2");
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->release());
  EXPECT_EQ(harness.runtime().maps().find(run->trigger_data(), "trigger_type").real(), 23);
}

TEST_F(CommandEditorProgram, SaveAndCloseLeavesTheFileToTheDeckEditorsSave) {
  const std::string before = harness.read_file("json/decks_data.json");
  footer("close");
  ASSERT_EQ(harness.runtime().instances().first<ObjEditCommands>(), nullptr);
  EXPECT_EQ(harness.alerts().back(), "Deck has been saved.");
  EXPECT_EQ(harness.read_file("json/decks_data.json"), before);
  const rt::Handle id2 = editor->copy().button(1);
  EXPECT_EQ(harness.runtime().lists().size(harness.runtime().maps().find(id2, "command_list").handle()), 2u);
}

// Ctrl+Tab from the command editor, as the program hands the keys to every
// window over it: the first opens the variable viewer at the edited
// button, in front of the editor, which waits; the second closes it, opens
// no other, and the editor hears again. The deck editor and the main window
// behind stay deaf throughout.
TEST_F(CommandEditorProgram, CtrlTabOpensTheVariableViewerForTheButtonAndCtrlTabAgainClosesIt) {
  rt::InstanceSystem& instances = harness.runtime().instances();
  rt::Input& input = harness.runtime().input();
  harness.step_frames(2);
  ASSERT_TRUE(window->allow_click);
  const auto ctrl_tab = [&] {
    input.inject_key_down(rt::vk::kControl);
    harness.step_frames(1);
    input.inject_key_down(rt::vk::kTab);
    harness.step_frames(1);
    input.inject_key_up(rt::vk::kTab);
    input.inject_key_up(rt::vk::kControl);
    harness.step_frames(1);
  };
  const auto hearing = [&] {
    std::string who;
    if (harness.subsystems().interface.main_window.allow_click > 0.5) who += "main ";
    instances.each<ui::frame::Window>([&](ui::frame::Window& w) {
      if (w.allow_click) who += w.object_name() + " ";
    });
    return who;
  };

  ctrl_tab();
  ASSERT_EQ(instances.count<ui::variable_viewer::ObjVariableWindow>(), 1u);
  ui::variable_viewer::ObjVariableWindow* viewer = instances.first<ui::variable_viewer::ObjVariableWindow>();
  EXPECT_EQ(viewer->master_id, window->id());
  EXPECT_TRUE(viewer->fromCommandWin);
  EXPECT_EQ(viewer->fromButtonID.to_text(), window->edited().button.button_id.to_text());
  EXPECT_EQ(viewer->fromButtonID.to_text(), "ID2");
  harness.step_frames(3);
  EXPECT_EQ(hearing(), "obj_variable_window ");

  ctrl_tab();
  EXPECT_EQ(instances.count<ui::variable_viewer::ObjVariableWindow>(), 0u);
  harness.step_frames(2);
  EXPECT_EQ(instances.count<ui::variable_viewer::ObjVariableWindow>(), 0u);
  EXPECT_EQ(hearing(), "obj_edit_commands ");
}

// The add-command menu of the editor the program opens: "Developer Special"
// comes with dev_mode 1 in settings.ini and with no other value.
TEST(CommandEditorProgramMenu, TheDeveloperCategoryComesWithDevMode1Alone) {
  const std::vector<std::string> seven = {"Extension Commands", "Utilities",        "Numbers, Text & Variables",
                                          "OBS Commands",       "YouTube Commands", "Twitch Commands",
                                          "File Management"};
  std::vector<std::string> eight = seven;
  eight.push_back("Developer Special");
  for (const auto& [dev_mode, categories] :
       {std::pair{"0", seven}, std::pair{"2", seven}, std::pair{"0.7", seven}, std::pair{"1", eight}}) {
    SCOPED_TRACE(dev_mode);
    ProgramHarness harness("app/main_window_decks");
    harness.write_file("settings.ini", std::string("[settings]\ndev_mode=") + dev_mode + "\n");
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    ASSERT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
    harness.step_frames(3);
    auto* editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
    ASSERT_NE(editor, nullptr);
    editor->gesture().selected_button = 1;
    editor->dispatch(ui::deck_editor::Action::EditCommands);
    harness.step_frames(3);
    auto* window = harness.runtime().instances().first<ObjEditCommands>();
    ASSERT_NE(window, nullptr);
    window->open_add_menu(model::CommandMenu::AtPosition, 0);
    harness.step_frames(2);
    auto* menu = harness.runtime().instances().first<ui::menus::ObjShowMenu>();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> shown;
    for (const auto& entry : menu->state().main_list.entries) shown.push_back(entry.text);
    EXPECT_EQ(shown, categories);
  }
}

}  // namespace
