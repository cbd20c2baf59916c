/*
 * Checks the undo history of a command list, where every step is a whole copy of the list. A
 * snapshot comes before an edit: it files the current version and makes a copy current, so the
 * edit lands on the copy. Undo and redo then only change which version is current, and code has to
 * ask commands() again after each of these calls. Whether the list counts as changed depends on
 * being back at the opened version and on that version not having been edited itself.
 */
#include "model/command_lists/command_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "command_list_world.h"

namespace {

using command_list_test::World;

TEST(CommandHistory, UndoAndRedoSwapWholeListsAndUndoingAllIsUnchanged) {
  World world;
  const std::size_t lists_before = world.lists().count();
  {
    // The history takes over the opened list. Nothing in this block destroys it, yet the list
    // count after the block is back where it started.
    const rt::Handle opened = world.make("A B");
    model::CommandHistory history(world.lists(), opened);
    EXPECT_FALSE(history.changed());
    history.snapshot();
    world.maps().set(world.row(history.commands(), 0), "tag", "Z");
    EXPECT_EQ(world.describe(opened), "A B") << "the filed version is untouched";
    EXPECT_TRUE(history.changed());
    history.snapshot();
    // Three versions exist by now: "A B" as opened, "Z B" filed by the second snapshot, and the
    // current one, which becomes "Z".
    world.lists().remove(history.commands(), 1);
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(world.describe(history.commands()), "Z B");
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(history.commands(), opened);
    EXPECT_FALSE(history.changed());
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(history.redo());
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(world.describe(history.commands()), "Z");
    EXPECT_FALSE(history.redo());
    EXPECT_TRUE(history.undo());
    history.snapshot();
    EXPECT_EQ(history.redo_steps(), 0u) << "a new step drops what was undone";
  }
  EXPECT_EQ(world.lists().count(), lists_before) << "every version is freed";
}

TEST(CommandHistory, KeepsTwentyStepsAndForgetsTheOpenedVersionPastThem) {
  World world;
  const rt::Handle opened = world.make("A");
  model::CommandHistory history(world.lists(), opened);
  // Twenty steps are the limit, so the opened version is still the oldest one kept here; the next
  // snapshot pushes it out and frees it.
  for (int i = 0; i < 20; ++i) history.snapshot();
  EXPECT_EQ(history.undo_steps(), 20u);
  EXPECT_EQ(history.start_list_id(), opened);
  history.snapshot();
  EXPECT_EQ(history.undo_steps(), 20u);
  EXPECT_EQ(history.start_list_id(), rt::kNoHandle);
  EXPECT_FALSE(world.lists().exists(opened));
  int undone = 0;
  while (history.undo()) ++undone;
  EXPECT_EQ(undone, 20);
  // With no step left to undo, the list still counts as changed, because the version reached is
  // the first copy and not the opened one.
  EXPECT_TRUE(history.changed()) << "the opened version is gone";
}

TEST(CommandHistory, AnEditInTheOpenedVersionCountsAsAChange) {
  World world;
  model::CommandHistory history(world.lists(), world.make("A"));
  // The mark sticks to the version that is current when it is set. No snapshot came first, so that
  // is the opened version itself.
  history.mark_changed();
  EXPECT_TRUE(history.changed());
  history.snapshot();
  history.undo();
  EXPECT_TRUE(history.changed()) << "back at the opened version, which was edited";
}

TEST(CommandHistory, AnEditInALaterVersionLeavesUndoingToTheStartClean) {
  World world;
  model::CommandHistory history(world.lists(), world.make("A"));
  history.snapshot();
  // Here the mark falls on the copy, and undoing leaves it behind.
  history.mark_changed();
  history.undo();
  EXPECT_FALSE(history.changed());
}

// What reaches every version (a rename of an OBS source, say) reaches the
// list the editor shows after any undo or redo, and no freed version.
TEST(CommandHistory, ForEachListVisitsTheCurrentFiledAndUndoneVersionsOnceEach) {
  World world;
  const rt::Handle opened = world.make("A B");
  model::CommandHistory history(world.lists(), opened);
  std::vector<rt::Handle> made{opened};
  history.on_snapshot([&](rt::Handle, rt::Handle copy) { made.push_back(copy); });
  // The opened version plus 22 copies make 23 lists. One current and twenty filed are kept, so the
  // two oldest are freed.
  for (int i = 0; i < 22; ++i) history.snapshot();  // the opened version and the first copy go
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(history.undo());
  ASSERT_EQ(history.undo_steps(), 17u);
  ASSERT_EQ(history.redo_steps(), 3u);

  std::vector<rt::Handle> visited;
  history.for_each_list([&](rt::Handle list) {
    EXPECT_TRUE(world.lists().exists(list));
    visited.push_back(list);
    world.maps().set(world.row(list, 0), "tag", "R");
  });
  ASSERT_FALSE(visited.empty());
  EXPECT_EQ(visited.front(), history.commands());
  // Skipping those two leaves 21 handles, matching 17 undo steps, 3 redo steps and the current
  // list. Both sides are sorted because only the first visit has a fixed place here.
  std::vector<rt::Handle> kept(made.begin() + 2, made.end());
  std::sort(kept.begin(), kept.end());
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, kept);

  while (history.redo()) EXPECT_EQ(world.describe(history.commands()), "R B");
  while (history.undo()) EXPECT_EQ(world.describe(history.commands()), "R B");
}

}  // namespace
