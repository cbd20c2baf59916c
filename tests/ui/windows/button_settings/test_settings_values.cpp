#include <gtest/gtest.h>

#include "model/decks/deck_edit.h"
#include "ui/windows/button_settings/settings_values.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace {

using namespace deck_test;
using namespace ui::button_settings;
namespace flag = model::button_flag;

TEST(ButtonSettingsRule, TheOptionSwitchedOnLastStaysOn) {
  // Each row: the checkboxes' values in a frame, what the rule leaves and
  // whether it toasts, from the state the rows before left.
  struct Frame {
    bool queue_in, overlap_in;
    bool queue_out, overlap_out, toast;
    int status;
  };
  const struct {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"opened with both: overlap wins", {{true, true, false, true, true, 2}, {false, true, false, true, false, 2}}},
      {"queue then overlap", {{true, false, true, false, false, 1}, {true, true, false, true, true, 2}}},
      {"overlap then queue", {{false, true, false, true, false, 2}, {true, true, true, false, true, 1}}},
      {"unticking is quiet",
       {{true, false, true, false, false, 1}, {false, false, false, false, false, 0}, {false, true, false, true, false, 2}}},
  };
  for (const auto& c : cases) {
    int status = 0;
    bool queue = false, overlap = false;
    for (const Frame& f : c.frames) {
      queue = f.queue_in;
      overlap = f.overlap_in;
      EXPECT_EQ(apply_queue_rule(queue, overlap, status), f.toast) << c.name;
      EXPECT_EQ(queue, f.queue_out) << c.name;
      EXPECT_EQ(overlap, f.overlap_out) << c.name;
      EXPECT_EQ(status, f.status) << c.name;
    }
  }
}

TEST(ButtonSettingsFlags, KeepsOtherEditorsBitsAndSetsItsOwn) {
  const struct {
    int old;
    FlagInputs inputs;
    int expected;
  } cases[] = {
      {flag::kHasCommands | flag::kPlaysSound | flag::kSimulatesKeys | flag::kStopsSound | flag::kHasReleaseCommands |
           flag::kInitVariables,
       {},
       1 | 2 | 4 | 8 | 1024 | 2048},
      // Its own bits of before do not survive: they follow the keys.
      {16 | 32 | 64 | 128 | 256 | 512 | 4096, {}, 0},
      {0, {true, true, true, true, true, true, true}, 16 | 32 | 64 | 128 | 256 | 512 | 4096},
      {1, {.switches_deck = true}, 1 | 512},
      {2048 | 16, {.drag_press = true}, 2048 | 256},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_functions(c.old, c.inputs), c.expected) << c.old;
}

struct SwitchDecks : DeckWorld {
  SwitchDecks() {
    // A deck named like a keyword and a second deck named like the first.
    add_deck("ID-NEXT", "Next Deck", 1, 1, {});
    add_deck("ID-TWIN", "Fixture", 1, 1, {});
  }
};

TEST(ButtonSettingsSwitchDeck, StoredFormAndCodeBothWays) {
  SwitchDecks w;
  const struct {
    std::string stored;
    int code;
    std::string label;
    std::string stored_again;
  } cases[] = {
      {"", 0, "No Change", ""},
      {"Next Deck", 1, "Next Deck", "Next Deck"},
      {"Previous Deck", 2, "Previous Deck", "Previous Deck"},
      {"History Backward", 3, "History Backward", "History Backward"},
      {"History Forward", 4, "History Forward", "History Forward"},
      {kFixtureId, 100, "Fixture", kFixtureId},
      {"ID-NEXT", 102, "Next Deck", "ID-NEXT"},
      {"ID-TWIN", 103, "Fixture", "ID-TWIN"},
      // A deck that is gone opens as no switch and saves as none.
      {"gone", 0, "No Change", ""},
      {"next deck", 0, "No Change", ""},
  };
  for (const auto& c : cases) {
    const SwitchChoice choice = choice_of_stored(w.runtime(), w.decks.main_json, c.stored);
    EXPECT_EQ(choice.code, c.code) << c.stored;
    EXPECT_EQ(choice.label, c.label) << c.stored;
    EXPECT_EQ(stored_form(choice), c.stored_again) << c.stored;
  }
}

TEST(ButtonSettingsSwitchDeck, APickKeepsTheDeckItNamedThen) {
  SwitchDecks w;
  // The second "Fixture" and the deck named "Next Deck" are told apart by id.
  auto twin = choice_of_pick(w.runtime(), w.decks.main_json, 103, "Fixture");
  ASSERT_TRUE(twin);
  EXPECT_EQ(stored_form(*twin), "ID-TWIN");
  auto named_next = choice_of_pick(w.runtime(), w.decks.main_json, 102, "Next Deck");
  ASSERT_TRUE(named_next);
  EXPECT_EQ(stored_form(*named_next), "ID-NEXT");
  auto keyword = choice_of_pick(w.runtime(), w.decks.main_json, 1, "Next Deck");
  ASSERT_TRUE(keyword);
  EXPECT_EQ(stored_form(*keyword), "Next Deck");
  EXPECT_EQ(stored_form(*choice_of_pick(w.runtime(), w.decks.main_json, 0, "No Change")), "");
  // Codes that name nothing change nothing.
  for (double code : {5.0, 99.0, 104.0, 200.0, -1.0, 1.5})
    EXPECT_FALSE(choice_of_pick(w.runtime(), w.decks.main_json, code, "x")) << code;
}

TEST(ButtonSettingsSave, UnchangedComparesTheStoredFormsAndWriteRefreshesFunctions) {
  DeckWorld w;
  rt::MapStore& m = w.maps();
  const rt::Handle deck = w.stored_deck(0);
  const rt::Handle button = w.runtime().lists().get(m.find(deck, deck_keys::button_list).handle(), 0).handle();
  m.set(button, keys::switch_deck, "");
  m.set(button, keys::persistent, false);
  m.set(button, keys::functions, static_cast<double>(1 | 16 | 2048 | 512));
  SettingsValues values = values_of_button(w.runtime(), w.decks.main_json, button);
  EXPECT_TRUE(unchanged(w.runtime(), button, values));
  // A stored deck id that no deck has: opening as "No Change" and saving is a change.
  m.set(button, keys::switch_deck, "gone");
  values = values_of_button(w.runtime(), w.decks.main_json, button);
  EXPECT_FALSE(unchanged(w.runtime(), button, values));
  write_values(w.runtime(), button, values);
  EXPECT_EQ(m.find(button, keys::switch_deck).to_text(), "");
  // Commands and initial variables kept; no triggers, no switch: 16 and 512 gone.
  EXPECT_EQ(m.find(button, keys::functions).real(), 1 | 2048);
  values.press_type = 2;
  values.switch_deck = choice_of_stored(w.runtime(), w.decks.main_json, kEmptyId);
  write_values(w.runtime(), button, values);
  EXPECT_EQ(m.find(button, keys::switch_deck).to_text(), kEmptyId);
  EXPECT_EQ(m.find(button, keys::functions).real(), 1 | 2048 | 256 | 512);
  EXPECT_TRUE(unchanged(w.runtime(), button, values));
}

}  // namespace
