/*
 * Checks how commands offered by clients are numbered for a menu, how such a command is added to a
 * list or exchanged for another, and which definitions are accepted. number_extension_commands has
 * to run first: it fills world.extension_commands with client and command pairs, and the add and
 * change functions are given that list. A menu choice is kExtensionChoice plus the index of a
 * pair, so it has a meaning only together with the list it was made from. The last two tests need
 * no client and pass a definition map straight to the check.
 */
#include "model/command_lists/extension_commands.h"

#include <gtest/gtest.h>

#include "command_list_world.h"
#include "model/catalogue/default_command.h"

namespace {

using command_list_test::World;

// Writes the entries separated by spaces and calls itself for a nested list, which appears in
// brackets, so the menu structure can be compared as one string.
std::string pairs_of(World& world, rt::Handle list) {
  std::string line;
  for (std::size_t i = 0; i < world.lists().size(list); ++i) {
    if (i) line += ' ';
    const rt::Value value = world.lists().get(list, static_cast<std::ptrdiff_t>(i));
    line += world.lists().is_list(list, static_cast<std::ptrdiff_t>(i)) ? "[" + pairs_of(world, value.handle()) + "]" : value.to_text();
  }
  return line;
}

// The trailing ~ keeps h out of the menu, yet h still has a pair. The pairs are p, q, h and r at 0
// to 3, so r gets 100003 and 100002 is skipped; closing that gap would make r's number point at h.
// Quiet keeps an empty submenu, while Idle, which has no commands, does not appear at all.
TEST(ExtensionCommands, NumberedInWalkOrderWithHiddenOnesTakingANumber) {
  World world;
  world.add_client("First", 11, {"p", "q"});
  world.add_client("Quiet", 12, {"h~"});
  world.add_client("Idle", 13, {});
  world.add_client("Second", 14, {"r"});
  const rt::Handle category = world.lists().create();
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, category);
  EXPECT_EQ(pairs_of(world, world.extension_commands), "First p First q Quiet h Second r");
  EXPECT_EQ(pairs_of(world, category), "First [p 100000 q 100001] Quiet [] Second [r 100003]");
  world.lists().destroy(category);
}

// The menu still gets one entry, but with -1 instead of a choice number, and there is no pair
// behind it.
TEST(ExtensionCommands, NoClientGivesTheEmptyEntry) {
  World world;
  const rt::Handle category = world.lists().create();
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, category);
  EXPECT_EQ(pairs_of(world, category), "Empty -1");
  EXPECT_EQ(world.lists().size(world.extension_commands), 0u);
  world.lists().destroy(category);
}

// Passing kNoHandle for the category leaves out the menu and fills just the pairs, which is enough
// for adding. Choice 1 is the second pair, q, and since the default text contains the command's
// name, b0 shows that the definition of q was used and not that of p.
TEST(ExtensionCommands, AnAddedExtensionCommandTakesItsDefinitionsDefaults) {
  World world;
  world.add_client("DRUVO Bridge", 11, {"p", "q"});
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, rt::kNoHandle);
  model::CommandHistory history(world.lists(), world.lists().create());
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       model::CommandMenu::AtPosition, 0, model::kExtensionChoice + 1));
  const rt::Handle row = world.row(history.commands(), 0);
  EXPECT_EQ(world.maps().find(row, "cmd"), rt::Value(0));
  EXPECT_EQ(world.maps().find(row, "extcmd"), rt::Value("q"));
  EXPECT_EQ(world.maps().find(row, "b0"), rt::Value("q default"));
}

// Both clients offer p, so the pairs are p of the first client, then p and q of Other, and choice
// 1 is Other's p. Changing to q must look at the client stored in the row. It replaces the
// parameters with q's defaults, keeps ms, and is a single undo step.
TEST(ExtensionCommands, AListChoiceTurnsTheRowIntoAnotherCommandOfItsOwnClient) {
  World world;
  world.add_client("DRUVO Bridge", 11, {"p"});
  world.add_client("Other", 12, {"p", "q"});
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, rt::kNoHandle);
  model::CommandHistory history(world.lists(), world.lists().create());
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       model::CommandMenu::AtPosition, 0, model::kExtensionChoice + 1));
  world.maps().set(world.row(history.commands(), 0), "ms", 250);
  // Counted after the add, which has its own effect on the history, so that the later comparison
  // shows the change alone.
  const std::size_t steps = history.undo_steps();
  ASSERT_TRUE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 0, "q"));
  const rt::Handle row = world.row(history.commands(), 0);
  EXPECT_EQ(world.maps().find(row, "ext"), rt::Value("Other"));
  EXPECT_EQ(world.maps().find(row, "extcmd"), rt::Value("q"));
  EXPECT_EQ(world.maps().find(row, "b0"), rt::Value("q default"));
  EXPECT_EQ(world.maps().find(row, "ms"), rt::Value(250));
  EXPECT_EQ(history.undo_steps(), steps + 1);
  history.undo();
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 0), "extcmd"), rt::Value("p"));
}

// Row 0 is the plain A and row 1 the extension command, so the four calls below each fail for a
// different reason. A refusal must also leave the undo count alone.
TEST(ExtensionCommands, AChoiceItsClientDoesNotOfferChangesNothing) {
  World world;
  world.add_client("DRUVO Bridge", 11, {"bridge only"});
  world.add_client("Other", 12, {"p"});
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, rt::kNoHandle);
  model::CommandHistory history(world.lists(), world.make("A"));
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       model::CommandMenu::AtPosition, 1, model::kExtensionChoice + 1));
  const std::size_t steps = history.undo_steps();
  // Another client's command, a separator's empty text, a plain row, no row.
  EXPECT_FALSE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 1, "bridge only"));
  EXPECT_FALSE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 1, ""));
  EXPECT_FALSE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 0, "p"));
  EXPECT_FALSE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 5, "p"));
  EXPECT_EQ(history.undo_steps(), steps);
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 1), "extcmd"), rt::Value("p"));
}

// Adding works without the Bridge, but changing does not, and the refusal must come before
// anything is touched: the row keeps its command and its ms, and no undo step appears. The pairs
// are not numbered again after the Bridge joins, so the second attempt succeeds with the list made
// earlier.
TEST(ExtensionCommands, AListChoiceWithoutTheBridgeChangesNothing) {
  World world;
  world.add_client("Other", 12, {"p", "q"});
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, rt::kNoHandle);
  model::CommandHistory history(world.lists(), world.lists().create());
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       model::CommandMenu::AtPosition, 0, model::kExtensionChoice));
  world.maps().set(world.row(history.commands(), 0), "ms", 250);
  const std::size_t steps = history.undo_steps();
  EXPECT_FALSE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 0, "q"));
  EXPECT_EQ(history.undo_steps(), steps) << "no undo snapshot";
  const rt::Handle row = world.row(history.commands(), 0);
  EXPECT_EQ(world.maps().find(row, "ext"), rt::Value("Other"));
  EXPECT_EQ(world.maps().find(row, "extcmd"), rt::Value("p"));
  EXPECT_EQ(world.maps().find(row, "ms"), rt::Value(250));

  // Once the Bridge is there the same choice switches the row.
  world.add_client("DRUVO Bridge", 11, {"b"});
  EXPECT_TRUE(model::change_extension_command(world.runtime, history, world.sources, world.extension_commands, 0, "q"));
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 0), "extcmd"), rt::Value("q"));
}

// The first parameter is valid in every case, so the outcome depends on the second. A slot must be
// text, a small b or v followed by a number; b999 passes and b1000 does not. It may also be
// absent, which differs from an empty text. The kind must be a number: 14 passes, while the text
// 14 and 14.5 are refused.
TEST(ExtensionCommands, ADefinitionNamesOnlyValueKeysAndKnownKinds) {
  struct DefinitionCase {
    rt::Value kind;
    rt::Value slot;
    bool accepted;
  };
  const DefinitionCase cases[] = {
      {14, "b0", true},     {13, "v12", true},   {30, "b999", true},  {14, "b1000", false}, {14, "cmd", false},
      {14, "v", false},     {14, "sel", false},  {14, "B1", false},   {14, "b-1", false},   {14, rt::Value(3), false},
      {14, rt::Value(), true}, {14, "", false}, {3, "b0", false}, {12, "b0", false},  {31, "b0", false},    {14.5, "b0", false},
      {"14", "b0", false},  {-1, "b0", false},
  };
  for (const DefinitionCase& c : cases) {
    World world;
    const rt::Handle definition = world.maps().create();
    world.maps().set(definition, "ud0", 2);
    world.maps().set(definition, "ud_t0", "v1");
    world.maps().set(definition, "ud1", c.kind);
    if (!c.slot.is_undefined()) world.maps().set(definition, "ud_t1", c.slot);
    EXPECT_EQ(model::check_extension_definition(world.maps(), definition).ok(), c.accepted)
        << c.kind.to_text() << " " << c.slot.to_text();
    world.maps().destroy(definition);
  }
}

TEST(ExtensionCommands, ADefinitionHasABoundedNumberOfParameters) {
  World world;
  const rt::Handle definition = world.maps().create();
  for (int i = 0; i < model::kMostExtensionParameters; ++i) {
    world.maps().set(definition, "ud" + std::to_string(i), 14);
    world.maps().set(definition, "ud_t" + std::to_string(i), "b" + std::to_string(i));
  }
  // Exactly kMostExtensionParameters is still accepted. The one added next has a valid kind and a
  // well-formed slot name, so it is the count that tips the result.
  EXPECT_TRUE(model::check_extension_definition(world.maps(), definition).ok());
  world.maps().set(definition, "ud" + std::to_string(model::kMostExtensionParameters), 14);
  world.maps().set(definition, "ud_t" + std::to_string(model::kMostExtensionParameters), "b70");
  EXPECT_FALSE(model::check_extension_definition(world.maps(), definition).ok());
  world.maps().destroy(definition);
}

}  // namespace
