// The key name tables: stored keys are bare key codes (Windows virtual-key
// codes 0..255); these give them names for the trigger editor's hotkey field
// and the key parameters of the command editor. Hotkey matching and the
// keyboard commands work on codes alone and never read them.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

struct KeyNames {
  // `keyboard_buttons`: key code to the name a stored key is shown under
  // (175 codes; a code without an entry has no name).
  rt::Handle keyboard_buttons = rt::kNoHandle;
  // `keypress_list`: the popup menu to pick a key from, 14 pairs of a
  // category name and its key list (a nested list of name, code pairs).
  // Editors hand the menu a deep copy, since the menu frees what it gets.
  rt::Handle keypress_list = rt::kNoHandle;
};

// `scr_keyboard_list`: makes both tables, once at start-up.
void scr_keyboard_list(rt::Runtime& runtime, KeyNames& tables);

}  // namespace engine
