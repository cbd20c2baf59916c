// The main window's dialogs around protected decks and share strings:
// copying the selected deck as a share string (menu code 4) and unlocking
// a protected deck from its lock icon. A deck's protection obfuscates its
// commands; it is no encryption: every copy of the program can read them.
#pragma once

#include <cstddef>

namespace ui::main_window {

struct DeckOperations;

// Copy Deck: asks a protected deck's password, asks whether the images go
// along, and puts the share string on the clipboard. False when nothing was
// copied (no selection, or a wrong password).
bool copy_selected_deck(DeckOperations& ops);

// The lock icon of the deck at index: asks for the password and, when its
// digest matches the stored one, takes the protection off and saves. A
// deck marked protected without a stored digest has no password that could
// match and stays protected. True when the deck was unlocked.
bool unlock_deck(DeckOperations& ops, std::ptrdiff_t index);

}  // namespace ui::main_window
