// The deck editor's triggers entry (and Ctrl with the double click on a
// selected button): the trigger editor on that button's triggers, with the
// key tables, the linked Twitch accounts and the OBS connections it offers.
#pragma once

#include "ui/windows/deck_editor/deck_editor.h"

namespace core {
struct CoreState;
}

namespace app {

struct Subsystems;

// True when the editor opened (the button still exists).
bool open_trigger_editor(Subsystems& subsystems, core::CoreState& core, ui::deck_editor::ObjDeckEditor& editor,
                         const ui::deck_editor::ButtonAddress& button);

}  // namespace app
