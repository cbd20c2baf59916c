// The deck store and button index, in their least form until the decks
// subsystem lands: the protected form of a deck, the rebuild of the button
// index, and the save of every deck with its two older generations.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace app {
struct Globals;
}

namespace model {

// The deck store file and its older generations, relative to the program
// folder, for the base name `deck_profile`.
std::string deck_store_path(std::string_view deck_profile, std::string_view suffix = "");

// mode false: the deck JSON text of a protected deck; mode true: the
// protected form of a deck JSON text. Until the deck cipher is in, both
// directions give the text as it is.
std::string scr_encrypt_deck(std::string_view text, bool mode);

// Rebuilds the button index from main_json: button_id_list (button id to
// the button's record) and the counter repeat_on_a_timer_id.
void scr_setbutton_list(app::Globals& globals);

// Writes every deck of main_json to the store through a temporary file and
// keeps the two generations before it. After start-up fell back to an older
// generation (Globals::deck_store_fallback), the damaged file is replaced
// without rotating the good generations away. False, with error set, when
// nothing was written.
bool scr_save_project(app::Globals& globals, std::string* error = nullptr);

}  // namespace model
