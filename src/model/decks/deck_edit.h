// Writing what the editors changed back into the decks: the command
// editor's list into a button of the deck editor's working copy
// (`save_button`), and the deck editor's working copy into main_json, with
// the deck password, the thumbnail and the save of every deck
// (`save_deck`).
#pragma once

#include <functional>
#include <string>

#include "runtime/value.h"

#include "model/decks/deck_services.h"
#include "model/decks/decks.h"

namespace model {

// What the deck editor holds while a deck is open.
struct DeckEditorState {
  // The working copy; the same map as `changes` while nothing was edited.
  rt::Handle deck_json = rt::kNoHandle;
  // The map the editor started from.
  rt::Handle changes = rt::kNoHandle;
  bool lock_deck = false;
  std::string typed_name;     // element 2 of text_box
  double selected_deck = -1;  // position of the deck in main_json when opened
  double selected_button = -1;
};

// Bits of a button's `functions` (button_function_flags).
namespace button_flag {
inline constexpr int kHasCommands = 1;
inline constexpr int kPlaysSound = 2;
inline constexpr int kSimulatesKeys = 4;
inline constexpr int kStopsSound = 8;
inline constexpr int kHasTriggers = 16;
inline constexpr int kOverlappable = 32;
inline constexpr int kPersistent = 64;
inline constexpr int kQueueable = 128;
inline constexpr int kDragPress = 256;
inline constexpr int kSwitchesDeck = 512;
inline constexpr int kHasReleaseCommands = 1024;
inline constexpr int kInitVariables = 2048;
inline constexpr int kProtected = 4096;
}  // namespace button_flag

// The button_function_flags of a button from its stored lists and keys.
int button_function_flags(rt::Runtime& runtime, rt::Handle button);

// `save_button`: writes the command editor's list `commands` (a copy of it;
// the editor keeps its own) into the button `selected_button` of the
// working copy, as its release_list when release_type is true, else as its
// command_list; sets that list's duration and the button's `functions`,
// numbers the commands' `pos` and clears `sel`. True, unless the list holds
// "Twitch: Get User Info": then the answer of check_email_scope. False, and
// nothing changed, when the editor's button does not exist.
bool save_button(rt::Runtime& runtime, const DeckEditorState& editor, rt::Handle commands, bool release_type,
                 const std::function<bool()>& check_email_scope);

// `save_deck`: applies a deck password just set, renders the thumbnail,
// puts the working copy in place of the stored deck and saves and reloads
// every deck; says "No changes detected." when there is nothing to save.
// The stored deck is found by its unique_id (the list may have changed
// while the editor was open); a deck no longer there is added at the end.
// A unique_id that cannot name a file is replaced by a new one. Releases
// `changes`; the editor's handles are kNoHandle afterwards.
void save_deck(DeckServices& services, Decks& decks, DeckEditorState& editor);

// The command editor's store: puts `deck`, a copy of the deck editor's
// working deck that shares nothing (taken over), in place of the stored
// deck with its unique_id (a deck no longer there is added at the end), then
// saves and reloads every deck. Unlike save_deck it applies no password,
// renders no thumbnail and takes no typed name; a password typed in the
// deck editor and not applied yet (the deck is not `encrypted`) is left out.
// False when the deck file could not be written (the user is told).
bool store_working_deck(DeckServices& services, Decks& decks, rt::Handle deck);

}  // namespace model
