// Steps of the command editor in the whole program, as a user takes them:
// opened on a button from the deck editor, its Save Button pressed, and
// the button's record read back from the deck file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/obj_main.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "support/program_harness.h"
#include "ui/assets.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/deck_editor/deck_editor.h"

namespace app_test {

// The command editor of button `position` of the deck, opened by the deck
// editor's own action, as a double click on the button opens it; null (and
// a test failure) when either window did not open.
inline ui::command_editor::ObjEditCommands* open_command_editor(test_support::ProgramHarness& harness,
                                                               const std::string& deck, int position) {
  EXPECT_TRUE(harness.main().open_deck_editor(deck));
  harness.step_frames(3);
  auto* editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
  EXPECT_NE(editor, nullptr);
  if (editor == nullptr) return nullptr;
  editor->gesture().selected_button = position;
  editor->dispatch(ui::deck_editor::Action::EditCommands);
  harness.step_frames(3);
  auto* window = harness.runtime().instances().first<ui::command_editor::ObjEditCommands>();
  EXPECT_NE(window, nullptr);
  return window;
}

// A click on the footer's Save Button (its left column, top row).
inline void press_save_button(test_support::ProgramHarness& harness, const ui::command_editor::ObjEditCommands& window) {
  ui::Context& ui = harness.subsystems().context;
  rt::Display& d = ui.display();
  d.set_font(ui.assets()->font(ui::FontId::normal));
  const double fw = std::max({d.string_width("Save Button"), d.string_width("Run Button"),
                              d.string_width("Save and Close"), d.string_width("Cancel")});
  harness.click(window.x + window.w_width - 2 * (fw + 20) - 90 + 10, window.y + window.w_height - 70 + 15);
}

// The record of button `id` in the deck file, from its opening brace to the
// button `next`; empty when the file does not hold it.
inline std::string stored_button(test_support::ProgramHarness& harness, const std::string& id,
                                 const std::string& next) {
  const std::string file = harness.read_file("json/decks_data.json");
  const std::size_t at_id = file.find("\"" + id + "\"");
  if (at_id == std::string::npos) return "";
  const std::size_t at = file.rfind('{', at_id);
  return file.substr(at, file.find("\"" + next + "\"") - at);
}

}  // namespace app_test
