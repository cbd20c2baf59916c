// New decks and buttons: their keys and defaults, the default deck name,
// the deck's unique_id and free button ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "model/decks/deck_records.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace {

// Checks the records the deck model makes from nothing, against a runtime and a deck store held in
// memory. World gives a test an empty deck list and an empty button id index, and its helpers add
// what a case needs. Free deck names are looked up among the decks in main_json, free button ids
// in button_id_list and, if one is passed, in a deck being edited. The creating calls hand back a
// handle that has not been put in main_json, so the test that asked for the record destroys it.
struct World {
  rt::Runtime runtime;
  core::CoreState core;
  model::Decks decks;
  // These references are bound while World is being built, so runtime has to stay declared above
  // them: members are initialised in the order of their declaration.
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  World() {
    decks.main_json = lists.create();
    decks.button_id_list = maps.create();
  }
  // Sets nothing but the name, which is enough for the search for a free one; this is not a full
  // deck record.
  void add_deck(const std::string& name) {
    const rt::Handle deck = maps.create();
    maps.set(deck, "deck_name", name);
    lists.add(decks.main_json, deck);
    // The index is the size less one, so the add has to come first: after the first deck the size
    // is 1 and entry 0 is marked as a map.
    lists.mark_map(decks.main_json, static_cast<std::ptrdiff_t>(lists.size(decks.main_json) - 1));
  }
  // Builds a deck that stands apart: it is not in main_json and its ids are not entered in
  // button_id_list. The caller owns the handle.
  rt::Handle deck_with_ids(const std::vector<std::string>& ids) {
    const rt::Handle deck = maps.create();
    const rt::Handle buttons = lists.create();
    // The list is attached while still empty; the buttons added below through the same handle are
    // then part of the deck.
    maps.set_list(deck, "button_list", buttons);
    for (const auto& id : ids) {
      const rt::Handle button = maps.create();
      maps.set(button, "button_id", id);
      lists.add(buttons, button);
      lists.mark_map(buttons, static_cast<std::ptrdiff_t>(lists.size(buttons) - 1));
    }
    return deck;
  }
};

// The lowest unused number wins, not the count plus one: "Deck 1" and "Deck 3" give "Deck 2". A
// repeated name takes up one number, and a name like "Mine" takes none.
TEST(DeckRecordsTest, DefaultDeckNameTakesTheFirstFreeNumber) {
  const struct {
    std::vector<std::string> decks;
    const char* expected;
  } cases[] = {
      {{}, "Deck 1"},
      {{"Deck 1", "Deck 3"}, "Deck 2"},
      {{"Deck 1", "Deck 2", "Deck 2"}, "Deck 3"},
      {{"Deck 2", "Mine"}, "Deck 1"},
  };
  for (const auto& c : cases) {
    // A new World for each case keeps the names of the last one from counting.
    World w;
    for (const auto& name : c.decks) w.add_deck(name);
    EXPECT_EQ(model::default_deck_name(w.runtime, w.decks), c.expected);
  }
}

TEST(DeckRecordsTest, NewDeckHasTheRecordDefaultsAndIsNotAdded) {
  World w;
  const rt::Handle first = model::scr_create_new_deck(w.runtime, w.core.date_time, w.decks);
  const rt::Handle second = model::scr_create_new_deck(w.runtime, w.core.date_time, w.decks);
  EXPECT_EQ(w.lists.size(w.decks.main_json), 0u);
  EXPECT_EQ(w.maps.find(first, "deck_name").to_text(), "Deck 1");
  EXPECT_EQ(w.maps.find(second, "deck_name").to_text(), "Deck 1") << "not added, so the name is still free";
  EXPECT_EQ(w.maps.find(first, "background_color").real(), 4210752);
  EXPECT_EQ(w.maps.find(first, "grid_x").real(), 10);
  EXPECT_EQ(w.maps.find(first, "grid_y").real(), 10);
  EXPECT_TRUE(w.maps.find(first, "on").truthy());
  EXPECT_TRUE(w.maps.find(first, "snap_grid").truthy());
  EXPECT_TRUE(w.maps.find(first, "adaptive_resizing").truthy());
  EXPECT_FALSE(w.maps.find(first, "stretch").truthy());
  EXPECT_EQ(w.maps.find(first, "background_image").to_text(), "");
  EXPECT_EQ(w.maps.find(first, "kv_version").to_text(), "2022.4.0.alpha");
  EXPECT_FALSE(w.maps.has(first, "encrypted"));
  EXPECT_TRUE(w.maps.is_list(first, "button_list"));
  const std::string id = w.maps.find(first, "unique_id").to_text();
  // Fourteen digits of date and time and nine random ones make 23.
  EXPECT_EQ(id.size(), 23u);
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
  w.maps.destroy(first);
  w.maps.destroy(second);
}

// The moment mixes one-digit and two-digit values, so a field written without its leading zero
// would shift the text: 2026, 12, 1, 0, 5, 59 becomes 20261201000559.
TEST(DeckRecordsTest, UniqueIdWritesEveryFieldWithTwoDigitsAndNineRandomOnes) {
  World w;
  rt::DateFields moment;
  moment.year = 2026;
  moment.month = 12;
  moment.day = 1;
  moment.hour = 0;
  moment.minute = 5;
  moment.second = 59;
  for (int seed = 0; seed < 50; ++seed) {
    w.runtime.random().set_seed(seed);
    const std::string id = model::deck_unique_id(moment, w.runtime.random());
    ASSERT_EQ(id.size(), 23u);
    EXPECT_EQ(id.substr(0, 14), "20261201000559");
    // What follows the 14 date digits is the random part. Its lower bound has nine digits itself,
    // so the number needs no padding and the id keeps its length.
    const long long tail = std::stoll(id.substr(14));
    EXPECT_GE(tail, 100000000);
    EXPECT_LE(tail, 999999997);
  }
}

TEST(DeckRecordsTest, NewButtonHasTheRecordDefaults) {
  World w;
  const rt::Handle button = model::scr_generate_button(w.runtime, w.decks);
  EXPECT_EQ(w.maps.find(button, "button_id").to_text(), "ID1");
  EXPECT_EQ(w.maps.find(button, "functions").real(), 64) << "persistent is on";
  EXPECT_TRUE(w.maps.find(button, "persistent").truthy());
  EXPECT_EQ(w.maps.find(button, "color").real(), 12632256);
  EXPECT_DOUBLE_EQ(w.maps.find(button, "width").real(), 0.02);
  EXPECT_EQ(w.maps.find(button, "border").real(), 2);
  for (const char* list : {"triggers", "command_list", "release_list"}) EXPECT_TRUE(w.maps.is_list(button, list)) << list;
  // Looks at the written form too: the list has to come out as an empty JSON array. The match
  // includes the encoder's spaces between the brackets.
  const std::string text = rt::json::encode_map(w.runtime, button);
  EXPECT_NE(text.find("\"command_list\": [ ]"), std::string::npos) << text;
  w.maps.destroy(button);
}

// With ID1, ID2 and ID4 indexed the first gap is ID3. Once the edited deck holds ID3 as well, the
// search passes ID3 and ID4 and ends at ID5; ID9 lies beyond the gap and changes nothing.
TEST(DeckRecordsTest, NewButtonIdSkipsIndexedIdsAndTheEditorsWorkingCopy) {
  World w;
  for (const char* id : {"ID1", "ID2", "ID4", "custom"}) w.maps.set(w.decks.button_id_list, id, 1);
  EXPECT_EQ(model::scr_get_new_buttonid(w.runtime, w.decks), "ID3");
  const rt::Handle editing = w.deck_with_ids({"ID3", "ID9"});
  EXPECT_EQ(model::scr_get_new_buttonid(w.runtime, w.decks, editing), "ID5");
  w.maps.destroy(editing);
}

}  // namespace
