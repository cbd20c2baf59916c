// obj_main's begin step over the program's subsystems.
#pragma once

#include "app/begin_step.h"

namespace rt {
class Runtime;
}

namespace app {

struct Subsystems;

// What obj_main keeps for its begin step.
struct BeginStepKeep {
  BeginStepKeep();
  ~BeginStepKeep();
  DeckGridRows grid_rows;
  GlobalsStored globals_stored;
  KeySocketsQuiet sockets_quiet;
  HotkeyPressSides hotkey_sides;
};

// Runs the begin step of this frame; no hotkey fires while the deck editor
// is open.
void obj_main_begin_step(rt::Runtime& runtime, Subsystems& subsystems, BeginStepKeep& keep, bool deck_editor_open);

}  // namespace app
