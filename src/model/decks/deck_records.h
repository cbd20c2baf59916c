// Decks and buttons as records: the keys and defaults of a new deck and a
// new button, and the identities that tie them together (a deck's
// unique_id, the default deck name, a button's button_id).
#pragma once

#include <string>

#include "runtime/system/datetime.h"
#include "runtime/value.h"

#include "model/decks/decks.h"

namespace rt {
class DateTime;
class Random;
class Runtime;
}

namespace model {

// `scr_create_new_deck`: a new deck_record map owned by the caller, named
// "Deck n" with the first n not taken in main_json. It is not added to
// main_json.
rt::Handle scr_create_new_deck(rt::Runtime& runtime, const rt::DateTime& clock, const Decks& decks);

// `scr_generate_button`: a new button_record map owned by the caller, with
// a free button_id. editor_deck is the deck editor's working copy while it
// is open (its ids are skipped too), kNoHandle otherwise.
rt::Handle scr_generate_button(rt::Runtime& runtime, const Decks& decks, rt::Handle editor_deck = rt::kNoHandle);

// `scr_get_new_buttonid`: the first "ID<n>" that is neither indexed in
// button_id_list nor used in editor_deck's button_list.
std::string scr_get_new_buttonid(rt::Runtime& runtime, const Decks& decks, rt::Handle editor_deck = rt::kNoHandle);

// The first "Deck <n>" (n from 1) that no deck of main_json is named.
std::string default_deck_name(rt::Runtime& runtime, const Decks& decks);

// 14 digits of the moment (year, then two each for month to second)
// followed by nine random digits, 100000000..999999997.
std::string deck_unique_id(const rt::DateFields& moment, rt::Random& random);

// A key text that tells numbers and texts apart, for sets of ids (a
// button_id may be stored as either).
std::string id_key(const rt::Value& id);

}  // namespace model
