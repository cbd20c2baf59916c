/*
 * Checks what picking an entry in one of the command menus does to the list. apply_add_command
 * inserts a row of the chosen type, or changes the type of an existing row, and takes an undo step
 * when it succeeds. apply_parameter_choice writes a choice into one row and tells through its
 * result whether nothing changed, a value changed, or a value changed with an undo step. Both work
 * on the current version in the history, so after a step a row has to be fetched again. Choices
 * that do not fit the row or the list must leave everything as it was.
 */
#include "model/command_lists/command_menus.h"

#include <gtest/gtest.h>

#include "command_list_world.h"
#include "model/command_lists/command_list_check.h"

namespace {

using command_list_test::World;
using model::CommandMenu;

// This type opens no block, so the inserted row has no size of its own and only the sizes around
// it can change.
constexpr double kSetBoolean = 82;

// The place is an insert index for AtPosition and the index of an existing row for the other
// menus, while "at" is the index where the new row ends up.
struct InsertCase {
  const char* list;
  CommandMenu menu;
  std::ptrdiff_t place;
  const char* after;  // the new row shows as "new"; nullptr: refused
  std::ptrdiff_t at;
};

// AtPosition at a row counts as inside the part that holds that row, but the slot at the end of
// the list is outside every block. So "R1 A" becomes "R2 new A" at place 1 and "R1 A new" at place
// 2. To add behind the last row of a block, the block's own menu is needed: EndOfElse on "I1/1 A B
// C" inserts at 0 + 1 + 1 + 1 = 3, before C.
TEST(CommandMenus, ANewCommandGoesWhereItsMenuSays) {
  const InsertCase cases[] = {
      {"", CommandMenu::AtPosition, 0, "new", 0},
      {"R1 A", CommandMenu::AtPosition, 2, "R1 A new", 2},             // the end slot: outside every block
      {"R1 A", CommandMenu::AtPosition, 1, "R2 new A", 1},             // above a block's first row
      {"R1 A B", CommandMenu::AtPosition, 2, "R1 A new B", 2},         // above the row after a block
      {"I1/1 A B", CommandMenu::AtPosition, 2, "I1/2 A new B", 2},     // above the first else row
      {"A R1 B", CommandMenu::AtPosition, 1, "A new R1 B", 1},         // above a block command
      {"R2 R1 A B", CommandMenu::AtPosition, 1, "R3 new R1 A B", 1},
      {"I1/1 A B", CommandMenu::EndOfBlock, 0, "I2/1 A new B", 2},
      {"R0 A", CommandMenu::EndOfBlock, 0, "R1 new A", 1},
      {"R2 R0 A", CommandMenu::EndOfBlock, 1, "R3 R1 new A", 2},
      {"I1/1 A B C", CommandMenu::EndOfElse, 0, "I1/2 A B new C", 3},
      {"A", CommandMenu::AtPosition, 2, nullptr, 0},
      {"A", CommandMenu::EndOfBlock, 0, nullptr, 0},
      {"R0", CommandMenu::EndOfElse, 0, nullptr, 0},
      {"A", CommandMenu::ChangeType, 1, nullptr, 0},
  };
  for (const InsertCase& c : cases) {
    World world;
    model::CommandHistory history(world.lists(), world.make(c.list));
    const std::optional<std::ptrdiff_t> at = model::apply_add_command(world.runtime, history, world.sources,
                                                                      world.extension_commands, c.menu, c.place, kSetBoolean);
    EXPECT_EQ(at.has_value(), c.after != nullptr) << c.list;
    // The step is taken only once the choice is accepted. A refused one leaves no step behind.
    EXPECT_EQ(history.undo_steps(), c.after ? 1u : 0u) << c.list;
    if (!c.after) {
      EXPECT_EQ(world.describe(history.commands()), c.list);
      continue;
    }
    EXPECT_EQ(*at, c.at) << c.list;
    // The new row is tagged through the returned index, so the text compared next also proves that
    // the index points at the right row.
    world.maps().set(world.row(history.commands(), *at), "tag", "new");
    EXPECT_EQ(world.describe(history.commands()), c.after) << c.list;
    EXPECT_EQ(world.maps().find(world.row(history.commands(), *at), "cmd"), rt::Value(kSetBoolean));
    EXPECT_TRUE(model::command_list_is_normal(world.runtime, history.commands())) << c.list;
  }
}

// The offset is the "ms" value. A new row copies it from the row directly above, whatever the row
// below has, and starts at 0 when there is none above.
TEST(CommandMenus, ANewCommandStartsWithTheOffsetOfTheRowAbove) {
  World world;
  model::CommandHistory history(world.lists(), world.make("A B"));
  world.maps().set(world.row(history.commands(), 0), "ms", 300);
  world.maps().set(world.row(history.commands(), 1), "ms", 700);
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       CommandMenu::AtPosition, 1, kSetBoolean));
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 1), "ms"), rt::Value(300));
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       CommandMenu::AtPosition, 0, kSetBoolean));
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 0), "ms"), rt::Value(0));
  // By now the offsets are 0, 300, 300 and 700. Index 4 is the end of the list, so the row above
  // is B with 700.
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       CommandMenu::AtPosition, 4, kSetBoolean));
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 4), "ms"), rt::Value(700));
}

TEST(CommandMenus, ATypeChangeKeepsTheOffsetAndTakesTheNewDefaults) {
  World world;
  world.add_obs_connection("Main", "OBSws5");
  model::CommandHistory history(world.lists(), world.make("A"));
  // This handle belongs to the opened version. The type change takes a step first, so the changed
  // row is a different map and is looked up again below.
  const rt::Handle before = world.row(history.commands(), 0);
  world.maps().set(before, "ms", 500);
  world.maps().set(before, "obsid", "Other");
  ASSERT_EQ(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                     CommandMenu::ChangeType, 0, 9),
            0);
  const rt::Handle row = world.row(history.commands(), 0);
  EXPECT_EQ(world.maps().find(row, "ms"), rt::Value(500));
  EXPECT_EQ(world.maps().find(row, "cmd"), rt::Value(9));
  // The new type opens a block, and its size starts at 0, so it takes in no rows that follow.
  EXPECT_EQ(world.maps().find(row, "v0"), rt::Value(0));
  // Values of the old type do not carry over: the tag is gone, and "obsid" holds the connection
  // that exists rather than the old "Other". Only the offset is kept.
  EXPECT_FALSE(world.maps().has(row, "tag"));
  EXPECT_EQ(world.maps().find(row, "obsid"), rt::Value("Main"));
  history.undo();
  EXPECT_EQ(world.describe(history.commands()), "A");
}

// The template depends on three things together: the type (1 or 65), a connection whose protocol
// is exactly "OBSws5", and the menu. With "Auto", "OBSws4" or no connection at all, the row gets
// the default text from the catalogue.
TEST(CommandMenus, ObsRequestsStartWithTheProtocolFiveTemplate) {
  struct ObsCase {
    const char* protocol;  // nullptr: no connection
    double type;
    const char* b0;        // nullptr: the catalogue default
  };
  const ObsCase cases[] = {
      {"OBSws5", 1, model::kObsCustomPacketTemplate},
      {"OBSws5", 65, model::kSendObsRequestTemplate},
      {"OBSws4", 65, nullptr},
      {"Auto", 1, nullptr},
      {nullptr, 1, nullptr},
  };
  for (const ObsCase& c : cases) {
    World world;
    if (c.protocol) world.add_obs_connection("Main", c.protocol);
    model::CommandHistory history(world.lists(), world.make("A"));
    ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                         CommandMenu::AtPosition, 1, c.type));
    const rt::Value b0 = world.maps().find(world.row(history.commands(), 1), "b0");
    // The catalogue is indexed by type number, so the entry for type 65 is at index 65, and its
    // "ud_d0" holds the default for "b0".
    const rt::Handle entry = world.lists().get(world.sources.command_list, static_cast<std::ptrdiff_t>(c.type)).handle();
    EXPECT_EQ(b0, c.b0 ? rt::Value(c.b0) : world.maps().find(entry, "ud_d0")) << c.type << " " << (c.protocol ? c.protocol : "none");
    // The end of a block never takes the template.
    ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                         CommandMenu::AtPosition, 0, 9));
    // The block row was just put in at index 0 with no rows, so its end is index 1, where the new
    // row is read back.
    ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                         CommandMenu::EndOfBlock, 0, c.type));
    EXPECT_EQ(world.maps().find(world.row(history.commands(), 1), "b0"), world.maps().find(entry, "ud_d0"));
  }
  // The text is compared in full because the blank lines are part of what a user gets to edit.
  EXPECT_EQ(std::string(model::kSendObsRequestTemplate), "{\"op\":6,\"d\":{\n\n\"requestType\":\"\",\n\n\"requestData\":{\n\n}\n\n}}");
}

TEST(CommandMenus, AChoiceNoMenuOffersChangesNothing) {
  World world;
  model::CommandHistory history(world.lists(), world.make("A"));
  // None of these may be rounded or cut to a nearby type: 2.5 is not 2. The check has to come
  // before the number is turned into an index, since converting a double as large as 1e300 to an
  // integer is undefined in C++.
  for (double choice : {-1.0, 252.0, 2.5, 100000.0, 1e300})
    EXPECT_FALSE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                          CommandMenu::AtPosition, 0, choice))
        << choice;
  EXPECT_EQ(history.undo_steps(), 0u);
}

// The If Statement row of a fresh list, with one condition.
rt::Handle one_condition_row(World& world, model::CommandHistory& history, double type) {
  // The returned handle is good only until the next step. After a call that takes one, it points
  // into the filed version, and the callers fetch the row again.
  EXPECT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       CommandMenu::AtPosition, 0, type));
  return world.row(history.commands(), 0);
}

TEST(CommandMenus, AConditionIsAddedUpToTwenty) {
  World world;
  model::CommandHistory history(world.lists(), world.lists().create());
  rt::Handle row = one_condition_row(world, history, 7);
  // Setting the count by hand skips 18 additions. Conditions are numbered from 0, so the next one
  // is number 19: its number goes under v(3 + 19) = "v22" and its texts under b(3 * 19) = "b57" to
  // "b59".
  world.maps().set(row, "v2", 19);
  world.maps().set(row, "xpan", 0);
  model::ParameterChoice choice{CommandMenu::AddCondition, 0, rt::Value(3), 2, "Or"};
  EXPECT_EQ(model::apply_parameter_choice(world.runtime, history, world.sources.command_list, choice),
            model::ParameterChoiceResult::ChangedWithUndo);
  row = world.row(history.commands(), 0);
  EXPECT_EQ(world.maps().find(row, "v2"), rt::Value(20));
  // The option picked in the menu, 2, is stored as the number of the new condition.
  EXPECT_EQ(world.maps().find(row, "v22"), rt::Value(2));
  // The middle text is the operator, which starts as "==", with an empty text on either side.
  EXPECT_EQ(world.maps().find(row, "b58"), rt::Value("=="));
  EXPECT_EQ(world.maps().find(row, "b57"), rt::Value(""));
  EXPECT_EQ(world.maps().find(row, "b59"), rt::Value(""));
  // The row grows by 25 with each condition added. The value is raised from what it was, not
  // worked out from the count, which would give far more for twenty conditions.
  EXPECT_EQ(world.maps().find(row, "xpan"), rt::Value(25));
  const std::size_t steps = history.undo_steps();
  EXPECT_EQ(model::apply_parameter_choice(world.runtime, history, world.sources.command_list, choice),
            model::ParameterChoiceResult::TooManyConditions);
  EXPECT_EQ(history.undo_steps(), steps);
  // A broken, huge count must also be answered with a refusal rather than used to build key names.
  world.maps().set(world.row(history.commands(), 0), "v2", 1e300);
  EXPECT_EQ(model::apply_parameter_choice(world.runtime, history, world.sources.command_list, choice),
            model::ParameterChoiceResult::TooManyConditions);
}

// For type 8 the text keys sit two places further on than for type 7. The second condition, number
// 1, uses "b5" to "b7" where type 7 would use "b3" to "b5", while its number is under "v4" in
// both. Using the wrong layout would overwrite texts of the first condition.
TEST(CommandMenus, AReEnableConditionHasItsOwnKeys) {
  World world;
  model::CommandHistory history(world.lists(), world.lists().create());
  rt::Handle row = one_condition_row(world, history, 8);
  world.maps().set(row, "v2", 1);
  model::ParameterChoice choice{CommandMenu::AddCondition, 0, rt::Value(3), 1, "And"};
  // The condition is added to a copy, so the row is fetched again before its keys are read.
  model::apply_parameter_choice(world.runtime, history, world.sources.command_list, choice);
  row = world.row(history.commands(), 0);
  EXPECT_EQ(world.maps().find(row, "b6"), rt::Value("=="));
  EXPECT_EQ(world.maps().find(row, "b5"), rt::Value(""));
  EXPECT_EQ(world.maps().find(row, "b7"), rt::Value(""));
  EXPECT_EQ(world.maps().find(row, "v4"), rt::Value(1));
}

// A box is either a parameter number, which is looked up in the catalogue entry of the row's type,
// or the name of a value key. Names such as "cmd" are refused, because writing there would turn
// the row into another command.
TEST(CommandMenus, ParameterMenusWriteTheirKeyAndOnlyRealChangesTakeAStep) {
  World world;
  world.add_obs_connection("Main", "OBSws5");
  model::CommandHistory history(world.lists(), world.lists().create());
  one_condition_row(world, history, 7);
  const std::size_t steps = history.undo_steps();
  const auto apply = [&](CommandMenu menu, rt::Value box, double option, const char* text) {
    return model::apply_parameter_choice(world.runtime, history, world.sources.command_list,
                                         model::ParameterChoice{menu, 0, std::move(box), option, text});
  };
  // The row is looked up on every read, since a choice that takes a step makes another version
  // current.
  const auto value = [&](const char* key) { return world.maps().find(world.row(history.commands(), 0), key); };
  using R = model::ParameterChoiceResult;
  EXPECT_EQ(apply(CommandMenu::ParameterText, 5, 3, "<"), R::Changed);  // parameter 5 of an If: the operator "b1"
  EXPECT_EQ(value("b1"), rt::Value("<"));
  // The picked name is stored in lower case with an underscore for the space, not as it was shown.
  EXPECT_EQ(apply(CommandMenu::PullData, "b0", 0, "My Value"), R::Changed);
  EXPECT_EQ(value("b0"), rt::Value("my_value"));
  EXPECT_EQ(apply(CommandMenu::OptionNumber, "v9", 4, ""), R::Changed);
  EXPECT_EQ(value("v9"), rt::Value(4));
  EXPECT_EQ(apply(CommandMenu::OptionText, "b9", 0, "text"), R::Changed);
  EXPECT_EQ(value("b9"), rt::Value("text"));
  EXPECT_EQ(apply(CommandMenu::OptionText, "cmd", 0, "24"), R::Unchanged) << "only value keys";
  // Option 0 writes nothing, even though the text that comes with it is not empty.
  EXPECT_EQ(apply(CommandMenu::ObsScene, 1, 0, "ignored"), R::Unchanged);
  EXPECT_EQ(history.undo_steps(), steps) << "the menus that write one value take no step";
  // The row received "Main" when it was created, as that connection already existed. Picking it
  // again is no change and takes no step.
  EXPECT_EQ(apply(CommandMenu::ObsConnection, rt::Value(), 0, "Main"), R::Unchanged);
  EXPECT_EQ(apply(CommandMenu::ObsConnection, rt::Value(), 0, "Second"), R::ChangedWithUndo);
  EXPECT_EQ(value("obsid"), rt::Value("Second"));
  world.maps().set(world.row(history.commands(), 0), "v3", 1);
  // The connector of the first condition is already 1, so choosing 1 again changes nothing.
  // Comparing before taking a step keeps empty steps out of the history.
  EXPECT_EQ(apply(CommandMenu::ConditionConnector, 3, 1, "And"), R::Unchanged);
  EXPECT_EQ(history.undo_steps(), steps + 1);
  // A menu number outside the known ones and, just below, a row that does not exist both have to
  // end as Unchanged.
  EXPECT_EQ(apply(static_cast<CommandMenu>(99), 1, 1, ""), R::Unchanged);
  EXPECT_EQ(model::apply_parameter_choice(world.runtime, history, world.sources.command_list,
                                          model::ParameterChoice{CommandMenu::ParameterText, 7, rt::Value(1), 0, "x"}),
            R::Unchanged);
}

// A field an extension declares hands its value key itself: the catalogue's
// entry of such a row ("Send to Extension") declares none.
TEST(CommandMenus, APickGoesUnderTheValueKeyAFieldHandsOver) {
  World world;
  model::CommandHistory history(world.lists(), world.lists().create());
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       CommandMenu::AtPosition, 0, 0));
  const auto apply = [&](CommandMenu menu, rt::Value box, double option, const char* text) {
    return model::apply_parameter_choice(world.runtime, history, world.sources.command_list,
                                         model::ParameterChoice{menu, 0, std::move(box), option, text});
  };
  const auto value = [&](const char* key) { return world.maps().find(world.row(history.commands(), 0), key); };
  using R = model::ParameterChoiceResult;
  // Box 0 is a number and needs a key from the catalogue entry. The next call names "v3" directly
  // and succeeds on the same row.
  EXPECT_EQ(apply(CommandMenu::ParameterOption, 0, 81, "Q"), R::Unchanged) << "a parameter number names no key of type 0";
  // ParameterOption stores the option number, here 81, and ignores the text "Q", while
  // ParameterText below stores the text and ignores the number.
  EXPECT_EQ(apply(CommandMenu::ParameterOption, "v3", 81, "Q"), R::Changed);
  EXPECT_EQ(value("v3"), rt::Value(81));
  EXPECT_EQ(apply(CommandMenu::ParameterText, "b4", 1, "!="), R::Changed);
  EXPECT_EQ(value("b4"), rt::Value("!="));
  EXPECT_EQ(apply(CommandMenu::ParameterText, "cmd", 1, "!="), R::Unchanged) << "only value keys";
  EXPECT_EQ(value("cmd"), rt::Value(0));
}

TEST(CommandMenus, RewardCategoryAndSourceChoices) {
  World world;
  model::CommandHistory history(world.lists(), world.lists().create());
  ASSERT_TRUE(model::apply_add_command(world.runtime, history, world.sources, world.extension_commands,
                                       CommandMenu::AtPosition, 0, 22));  // Source Change Position: parameter 1 an OBS source
  // The data is nested as account number, then "channel_points", then "data", then the list of
  // rewards. The account is found by its number written as text, so option 3 leads to the key "3".
  const rt::Handle accounts = world.maps().create();
  const rt::Handle account = world.maps().create();
  const rt::Handle points = world.maps().create();
  const rt::Handle rewards = world.lists().create();
  for (const char* id : {"r1", "r2", "r3"}) {
    const rt::Handle reward = world.maps().create();
    world.maps().set(reward, "title", std::string(id) == "r3" ? "Other" : "Hydrate");
    world.maps().set(reward, "id", id);
    world.lists().add(rewards, reward);
    // Adding and marking are two steps, and the mark goes on the index of the entry just added,
    // which is the size less one.
    world.lists().mark_map(rewards, static_cast<std::ptrdiff_t>(world.lists().size(rewards)) - 1);
  }
  world.maps().set_list(points, "data", rewards);
  world.maps().set_map(account, "channel_points", points);
  world.maps().set_map(accounts, "3", account);
  const auto apply = [&](CommandMenu menu, rt::Value box, double option, const char* text) {
    return model::apply_parameter_choice(world.runtime, history, world.sources.command_list,
                                         model::ParameterChoice{menu, 0, std::move(box), option, text}, accounts);
  };
  const auto value = [&](const char* key) { return world.maps().find(world.row(history.commands(), 0), key); };
  using R = model::ParameterChoiceResult;
  // The menu hands over the title, but the row stores the reward's "id". Titles need not be
  // unique: r1 and r2 are both called "Hydrate", and the search stops at the first.
  EXPECT_EQ(apply(CommandMenu::TwitchReward, "b7", 3, "Hydrate"), R::Changed);
  EXPECT_EQ(value("b7"), rt::Value("r1")) << "the first of two alike wins";
  EXPECT_EQ(apply(CommandMenu::TwitchReward, "b8", 4, "Hydrate"), R::Unchanged) << "no such account";
  EXPECT_EQ(apply(CommandMenu::TwitchReward, "b8", -1, "Empty"), R::Unchanged);
  EXPECT_EQ(apply(CommandMenu::TwitchReward, "b8", 3, "Missing"), R::Unchanged);
  // The category is stored by its number, written as text, and the name shown in the menu is
  // dropped.
  EXPECT_EQ(apply(CommandMenu::YouTubeCategory, "b9", 20, "Gaming"), R::Changed);
  EXPECT_EQ(value("b9"), rt::Value("20"));
  const rt::Handle entry = world.lists().get(world.sources.command_list, 22).handle();
  // The key for parameter 1 is read from the catalogue entry, so the checks do not depend on which
  // key this type uses.
  const std::string source_key = world.maps().find(entry, "ud_t1").to_text();
  // Option 1 stores the source by name. Option 2 stores "# " and the digits at the start of the
  // text, so "12 (Camera Left)" becomes "# 12", and a text without leading digits leaves just "#
  // ".
  EXPECT_EQ(apply(CommandMenu::ObsSource, 1, 1, "Camera Left"), R::Changed);
  EXPECT_EQ(value(source_key.c_str()), rt::Value("Camera Left"));
  EXPECT_EQ(apply(CommandMenu::ObsSource, 1, 2, "12 (Camera Left)"), R::Changed);
  EXPECT_EQ(value(source_key.c_str()), rt::Value("# 12"));
  EXPECT_EQ(apply(CommandMenu::ObsSource, 1, 2, "Camera"), R::Changed);
  EXPECT_EQ(value(source_key.c_str()), rt::Value("# "));
  EXPECT_EQ(apply(CommandMenu::ObsSource, 1, 0, "Ignored"), R::Unchanged);
  // The OBS pickers hand their declaration's own key, which an extension
  // command's definition gives and no catalogue entry has.
  EXPECT_EQ(apply(CommandMenu::ObsSource, "b6", 2, "07 (Cam)"), R::Changed);
  EXPECT_EQ(value("b6"), rt::Value("# 07"));
  EXPECT_EQ(apply(CommandMenu::ObsScene, "b5", 1, "Scene 2"), R::Changed);
  EXPECT_EQ(value("b5"), rt::Value("Scene 2"));
  EXPECT_EQ(apply(CommandMenu::ObsScene, "cmd", 1, "Scene 2"), R::Unchanged) << "only value keys";
  // "ms" exists on rows but is the offset and not a value key, so it is refused just like "cmd".
  EXPECT_EQ(apply(CommandMenu::ObsSource, "ms", 1, "Cam"), R::Unchanged);
  EXPECT_EQ(history.undo_steps(), 1u) << "only the new command took a step";
  world.maps().destroy(accounts);
}

}  // namespace
