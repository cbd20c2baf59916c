// The main window's deck operations: add, paste, edit, delete, duplicate
// and move a deck. They act at once, in the frame of the click, key or menu
// pick that asks for them, on main_json, deck_picture and selected_deck.
// Every one that changes the list lets running buttons keep private copies
// of their commands first, then saves every deck and reloads them.
#pragma once

#include <functional>
#include <string>

#include "model/decks/deck_services.h"
#include "model/decks/decks.h"

namespace rt {
class Instance;
}

namespace ui {
class Context;
}

namespace ui::main_window {

struct MainWindowState;

// The deck editor as the main window reaches it.
struct DeckEditorLink {
  // Opens the editor on the deck with this unique_id: the editor binds to
  // the deck by its id, never by its place in the list. False when it did
  // not open (the deck is gone).
  std::function<bool(const std::string& unique_id)> open;
};

// What the deck operations work on. Everything is the program's and
// outlives the call.
struct DeckOperations {
  model::DeckServices& services;
  model::Decks& decks;
  MainWindowState& window;
  Context& context;
  // obj_main, whose alarm 11 gives the clicks back; null in tests that have
  // no program.
  rt::Instance* main = nullptr;
  DeckEditorLink editor;
};

// Which question a delete asks: the deck menu's or the side icon's text.
enum class DeleteAsked { FromMenu, FromIcon };

// A new deck "Deck <n>" at the end of the list, not selected. Ctrl+N runs it
// whatever holds the keys: a text box, a menu or the deck editor.
void add_deck(DeckOperations& ops);
// Installs the clipboard's deck share string (paste_deck_string keeps it);
// the reader says what is wrong with it.
void paste_deck(DeckOperations& ops);
// Opens the deck editor on the selected deck and freezes the main window
// until it closes. False when no deck is selected or there is no editor.
bool edit_deck(DeckOperations& ops);
// Asks, then deletes the selected deck and its thumbnail; nothing is
// selected afterwards. False when nothing was deleted.
bool delete_deck(DeckOperations& ops, DeleteAsked asked);
// A copy of the selected deck at the end, with a new unique_id and new
// button ids, selected; the copy of a protected deck keeps its protection.
bool duplicate_deck(DeckOperations& ops);
// The selected deck changes places with its left or right neighbour; the
// selection follows it. False at either end or without a selection.
bool move_deck_left(DeckOperations& ops);
bool move_deck_right(DeckOperations& ops);

// The index of the selected deck, or -1 when selected_deck names none.
std::ptrdiff_t selected_index(const DeckOperations& ops);

}  // namespace ui::main_window
