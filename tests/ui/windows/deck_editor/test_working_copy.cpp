/*
 * Checks that a deck is edited through a private copy whose history can be walked back and forth
 * without touching the stored deck. A test opens the copy by deck id, calls push() to keep the
 * present state as a step, and then writes through a handle from writable_button(), in that order.
 * Decks in the history share the buttons that no write has separated, so handle comparisons and
 * map counts matter here as much as texts do. The last test goes through ButtonTarget, which wraps
 * a write in a step of its own and finds the button by id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/windows/deck_editor/button_target.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace {

using namespace deck_test;
using ui::deck_editor::ButtonAddress;
using ui::deck_editor::ButtonTarget;
using ui::deck_editor::WorkingCopy;

TEST(DeckWorkingCopy, OpensOnTheDeckWithTheUniqueIdWithoutItsCachedKey) {
  DeckWorld w;
  // An unknown id is reported by the return value and leaves nothing open, so callers have to test
  // it before using the copy.
  EXPECT_FALSE(w.copy.open(w.decks, "no such deck"));
  EXPECT_FALSE(w.copy.is_open());
  // The deck is found by id, wherever it stands in the list.
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  EXPECT_EQ(w.copy.button_count(), 0u);
  EXPECT_EQ(w.copy.opened_position(), 1);
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  EXPECT_EQ(w.copy.button_count(), 5u);
  EXPECT_NE(w.copy.deck(), w.stored_deck(0));
  // The cached key is dropped from the copy alone; the stored deck still has it, as the next line
  // checks.
  EXPECT_FALSE(w.maps().has(w.copy.deck(), deck_keys::current_encryption));
  EXPECT_TRUE(w.maps().has(w.stored_deck(0), deck_keys::current_encryption));
  EXPECT_FALSE(w.copy.changed());
  EXPECT_EQ(w.copy.grid().columns, 4);
  EXPECT_EQ(w.copy.grid().rows, 3);
}

TEST(DeckWorkingCopy, KeepsTwentyStepsAndComesBackToUnchanged) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  // push() comes first so that the step keeps the old text. The button handed out after it is a
  // separate one, and writing to it leaves the step as it was.
  auto edit = [&w](int n) {
    w.copy.push();
    w.maps().set(w.copy.writable_button(0), keys::text, "edit " + std::to_string(n));
  };
  edit(1);
  EXPECT_TRUE(w.copy.changed());
  EXPECT_TRUE(w.copy.undo());
  EXPECT_FALSE(w.copy.changed());
  EXPECT_EQ(w.text_of(0), "Button 0");
  EXPECT_TRUE(w.copy.redo());
  EXPECT_EQ(w.text_of(0), "edit 1");
  EXPECT_TRUE(w.copy.changed());

  // A new step after an undo drops the redo steps.
  EXPECT_TRUE(w.copy.undo());
  edit(2);
  EXPECT_EQ(w.copy.redo_steps(), 0u);
  EXPECT_FALSE(w.copy.redo());

  // 21 steps in all: the oldest, the state the copy opened with, is gone.
  for (int n = 3; n <= 22; ++n) edit(n);
  // edit(2) made the first step and edits 3 to 22 made 20 more, 21 in all. The step holding
  // "Button 0" falls out, so the 20 undos below end at the state before edit(3), whose text is
  // "edit 2".
  EXPECT_EQ(w.copy.undo_steps(), WorkingCopy::kMostSteps);
  for (int n = 0; n < 20; ++n) EXPECT_TRUE(w.copy.undo());
  EXPECT_FALSE(w.copy.undo());
  EXPECT_EQ(w.text_of(0), "edit 2");
  EXPECT_TRUE(w.copy.changed());  // unchanged can't come back any more
}

TEST(DeckWorkingCopy, AnEditWithoutAStepMarksTheCopyChanged) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  // This write goes straight to the deck's map, so the copy has no way to notice it;
  // mark_changed() reports it, and undo has nothing to take back.
  w.maps().set(w.copy.deck(), deck_keys::snap_grid, false);
  w.copy.mark_changed();
  EXPECT_TRUE(w.copy.changed());
  EXPECT_EQ(w.copy.undo_steps(), 0u);
  const rt::Handle saved = w.copy.copy_for_save();
  EXPECT_FALSE(w.maps().find(saved, deck_keys::snap_grid).truthy());
  // The map from copy_for_save() belongs to the caller, who has to destroy it.
  w.maps().destroy(saved);
}

TEST(DeckWorkingCopy, StepsShareTheButtonsThatDidNotChange) {
  DeckWorld w;
  // Counted before the copy opens, so that the counts after close() show whether anything was left
  // behind.
  const std::size_t maps_before = w.maps().count();
  const std::size_t lists_before = w.runtime().lists().count();
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  const std::size_t maps_open = w.maps().count();
  const rt::Handle first = w.copy.button(0);
  w.copy.push();
  // A step makes one deck map, not five buttons with their commands.
  EXPECT_EQ(w.maps().count(), maps_open + 1);
  EXPECT_EQ(w.copy.button(0), first);
  // The first write after a step splits the button from the one the step holds. A second request
  // gets the same handle, so several writes within one step make one copy.
  const rt::Handle written = w.copy.writable_button(0);
  EXPECT_NE(written, first);
  EXPECT_EQ(w.copy.writable_button(0), written);  // its own from now on
  EXPECT_EQ(w.copy.button(1), w.copy.button(1));
  w.maps().set(written, keys::text, "changed");
  w.copy.remove_button(4);
  EXPECT_TRUE(w.copy.undo());
  EXPECT_EQ(w.copy.button(0), first);
  EXPECT_EQ(w.text_of(0), "Button 0");
  EXPECT_EQ(w.copy.button_count(), 5u);

  // The save's copy shares nothing with the history.
  const rt::Handle saved = w.copy.copy_for_save();
  EXPECT_NE(w.runtime().lists().get(w.maps().find(saved, deck_keys::button_list).handle(), 0).handle(), first);
  // Destroying the saved deck must leave the open copy readable, hence the text check after it. It
  // also has to happen before the final counts, which would otherwise include its maps.
  w.maps().destroy(saved);
  EXPECT_EQ(w.text_of(1), "Button 1");

  // Closing frees every map and list of the copy and its history.
  w.copy.close();
  EXPECT_EQ(w.maps().count(), maps_before);
  EXPECT_EQ(w.runtime().lists().count(), lists_before);
}

TEST(DeckWorkingCopy, RenamesReachTheCopyAndEveryStep) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  w.copy.push();
  w.copy.push();
  w.copy.undo();
  std::vector<rt::Handle> decks;
  w.copy.for_each_deck([&decks](rt::Handle deck) { decks.push_back(deck); });
  // Two pushes and one undo leave the current deck, one undo step and one redo step: three decks,
  // with the current one visited first.
  ASSERT_EQ(decks.size(), 3u);
  EXPECT_EQ(decks[0], w.copy.deck());
  // A rename through one deck shows in the others, which share the button.
  const rt::Handle command = w.runtime().lists().get(w.maps().find(w.copy.button(2), keys::command_list).handle(), 0).handle();
  // Written without writable_button() on purpose: the command stays shared, so the deck that
  // redo() brings back shows the new name too.
  w.maps().set(command, "ud0", "renamed");
  w.copy.redo();
  const rt::Handle again = w.runtime().lists().get(w.maps().find(w.copy.button(2), keys::command_list).handle(), 0).handle();
  EXPECT_EQ(w.maps().find(again, "ud0").to_text(), "renamed");
}

TEST(DeckWorkingCopy, EveryWriteCountsAsAnEditAndAReadDoesNot) {
  // One action and whether it must move the edits() counter. Setting a key to the value it has, or
  // handing it out without a change, must not count, while a visit by for_each_deck() counts even
  // if the visitor writes nothing.
  struct Case {
    const char* what;
    std::function<void(DeckWorld&)> act;
    bool edit;
  };
  const std::vector<Case> cases = {
      {"a step", [](DeckWorld& w) { w.copy.push(); }, true},
      {"undo", [](DeckWorld& w) { w.copy.undo(); }, true},
      {"redo", [](DeckWorld& w) { w.copy.redo(); }, true},
      {"an edit without a step", [](DeckWorld& w) { w.copy.mark_changed(); }, true},
      {"a button to write", [](DeckWorld& w) { w.copy.writable_button(2); }, true},
      {"a button added", [](DeckWorld& w) { w.copy.append_button(w.maps().create()); }, true},
      {"a button removed", [](DeckWorld& w) { w.copy.remove_button(0); }, true},
      {"a deck key set anew", [](DeckWorld& w) { w.copy.set_deck_key(deck_keys::grid_x, 5.0); }, true},
      {"a deck key set as it was", [](DeckWorld& w) { w.copy.set_deck_key(deck_keys::grid_x, 4.0); }, false},
      {"a deck key edited",
       [](DeckWorld& w) {
         // The callback writes the map itself, so the edit is recognised by the key's value having
         // changed once the callback returns.
         w.copy.edit_deck_key(deck_keys::deck_name, [&w](rt::Handle deck) { w.maps().set(deck, deck_keys::deck_name, "B"); });
       },
       true},
      {"a deck key handed out but left", [](DeckWorld& w) { w.copy.edit_deck_key(deck_keys::deck_name, [](rt::Handle) {}); },
       false},
      {"a rename's visit", [](DeckWorld& w) { w.copy.for_each_deck([](rt::Handle) {}); }, true},
      {"reads",
       [](DeckWorld& w) {
         (void)w.copy.button(1);
         (void)w.copy.places();
         (void)w.copy.grid();
         (void)w.copy.find_button(rt::Value("B3"));
         (void)w.copy.changed();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckWorld w;
    ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
    // Two steps, one undone: undo and redo both have one to take.
    w.copy.push();
    w.copy.push();
    w.copy.undo();
    // Read after the setup, whose own steps move the counter. Just the difference is tested, not
    // by how much it grew.
    const std::uint64_t before = w.copy.edits();
    c.act(w);
    EXPECT_EQ(w.copy.edits() != before, c.edit);
  }
}

TEST(DeckButtonTarget, WritesTheButtonByIdWithOneStep) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  ButtonTarget target(w.runtime(), w.copy);
  // The address holds ids and no position, so it stays good when the list shifts: B2 moves from
  // index 2 to index 1 once the first button is deleted.
  const ButtonAddress third{kFixtureId, rt::Value("B2")};
  // The list moves under the sub-editor: the first button goes.
  int selected = 0;
  ui::deck_editor::delete_button(w.copy, selected);
  // Taken after the deletion, so that the one step expected below is the write's own.
  const std::size_t steps = w.copy.undo_steps();
  ASSERT_TRUE(target.write(third, [&w](rt::Handle button) {
    const rt::Handle triggers = w.runtime().lists().create();
    const rt::Handle trigger = w.maps().create();
    w.runtime().lists().add(triggers, trigger);
    w.runtime().lists().mark_map(triggers, 0);
    w.maps().set_list(button, keys::triggers, triggers);
    w.maps().set(button, keys::text, "from the trigger editor");
  }));
  EXPECT_EQ(w.copy.undo_steps(), steps + 1);
  EXPECT_EQ(w.text_of(1), "from the trigger editor");  // B2, now second
  // Its functions follow what it holds: commands, a trigger, persistent.
  EXPECT_EQ(w.number(w.copy.button(1), keys::functions), 1 + 16 + 64);
  EXPECT_EQ(w.maps().find(target.read(third), keys::text).to_text(), "from the trigger editor");

  // Another deck, or a button that is gone: nothing written, no step.
  EXPECT_FALSE(target.write({kEmptyId, rt::Value("B2")}, [](rt::Handle) { FAIL(); }));
  // FAIL() in the callback proves that a refused write never calls it. B0 is the button deleted
  // above.
  EXPECT_FALSE(target.write({kFixtureId, rt::Value("B0")}, [](rt::Handle) { FAIL(); }));
  EXPECT_EQ(target.read({kFixtureId, rt::Value("B0")}), rt::kNoHandle);
  EXPECT_EQ(w.copy.undo_steps(), steps + 1);
  // One undo takes the whole write back.
  w.copy.undo();
  EXPECT_EQ(w.text_of(1), "Button 2");
}

}  // namespace
