// The deck editor's command windows: its "commands" and "release commands"
// entries (and the double click on a selected button) open the command
// editor on that button's list.
#pragma once

#include "ui/windows/deck_editor/deck_editor.h"

namespace core {
struct CoreState;
}

namespace app {

struct Subsystems;

// Opens the command editor for EditCommands and EditReleaseCommands, the
// trigger editor for EditTriggers, and nothing for the other windows, which
// obj_main opens itself. True when a window opened.
bool open_button_window(Subsystems& subsystems, core::CoreState& core, ui::deck_editor::ObjDeckEditor& editor,
                        ui::deck_editor::Action window, const ui::deck_editor::ButtonAddress& button);

}  // namespace app
