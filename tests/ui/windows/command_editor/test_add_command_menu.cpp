/*
 * Checks the add-command menu from its flat table of rows up to the built menus. The first test
 * counts the table's rows and type codes against fixed totals; the second builds the top level for
 * several developer-mode values and looks into the Utilities submenu. The last one passes
 * hand-made extension clients through number_extension_commands, which fills the list that
 * extension_layer reads, so the numbering has to run before the layer is built. No state is shared
 * between the tests.
 */
#include "ui/windows/command_editor/add_command_menu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/core_state.h"
#include "model/catalogue/command_types.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using ui::command_editor::Category;

// The totals are fixed numbers, so a new row in the menu needs its category's count raised here,
// and possibly the count of distinct types and the set of repeated ones.
TEST(AddCommandMenu, EachCategoryHoldsItsRowsAndEveryCodeIsACatalogueType) {
  const std::map<Category, std::size_t> expected = {
      {Category::Utilities, 39}, {Category::NumbersTextVariables, 81}, {Category::Obs, 63}, {Category::YouTube, 6},
      {Category::Twitch, 28},    {Category::Files, 52},                {Category::Developer, 2}};
  std::map<Category, std::size_t> rows;
  std::map<int, int> groups_of;
  std::set<int> outside_developer;
  for (const auto& row : ui::command_editor::add_menu_rows()) {
    // Counted before the heading check, so the expected totals include heading rows as well as
    // commands.
    ++rows[row.category];
    if (row.code == ui::command_editor::kHeading) continue;
    EXPECT_GE(row.code, 0) << row.text;
    EXPECT_LT(row.code, model::kCommandTypeCount) << row.text;
    ++groups_of[row.code];
    if (row.category != Category::Developer) outside_developer.insert(row.code);
  }
  EXPECT_EQ(rows, expected);
  // 242 types are offered directly; nine have no entry, and 1 and 161 only
  // for developers.
  EXPECT_EQ(groups_of.size(), 242u);
  for (int type : {0, 4, 5, 10, 13, 14, 25, 27, 138, 238}) EXPECT_EQ(groups_of.count(type), 0u) << type;
  for (int type : {1, 161}) EXPECT_EQ(outside_developer.count(type), 0u) << type;
  std::set<int> twice;
  for (const auto& [type, count] : groups_of)
    if (count > 1) twice.insert(type);
  // These types are listed more than once in the table, so a type that gains a second row must be
  // added here.
  EXPECT_EQ(twice, (std::set<int>{66, 79, 80, 95, 157, 168}));
}

std::vector<std::string> titles(const ui::menus::MenuList& menu) {
  std::vector<std::string> texts;
  for (const auto& entry : menu.entries) texts.push_back(entry.text);
  return texts;
}

TEST(AddCommandMenu, TheDeveloperCategoryComesOnlyWithDeveloperMode) {
  core::CoreState core;
  const std::vector<std::string> seven = {"Extension Commands", "Utilities",       "Numbers, Text & Variables",
                                          "OBS Commands",       "YouTube Commands", "Twitch Commands",
                                          "File Management"};
  // Of the values tried, just 1 brings the eighth category; 2 is truthy and still gives seven.
  for (double dev_mode : {0.0, 2.0}) EXPECT_EQ(titles(ui::command_editor::add_command_menu(core, dev_mode, {})), seven);
  std::vector<std::string> eight = seven;
  eight.push_back("Developer Special");
  const ui::menus::MenuList menu = ui::command_editor::add_command_menu(core, 1, {});
  EXPECT_EQ(titles(menu), eight);
  // Entry 1 is Utilities, after Extension Commands at 0. The assertion stops the test before the
  // null submenu would be dereferenced.
  ASSERT_TRUE(menu.entries[1].sub);
  const ui::menus::MenuList& utilities = *menu.entries[1].sub;
  EXPECT_EQ(utilities.entries[0].kind(), ui::menus::RowKind::Label);
  EXPECT_EQ(utilities.entries[1].text, "Comment");
  EXPECT_EQ(utilities.entries[1].code, ui::MenuCode(6.0));
  EXPECT_EQ(utilities.entries.back().kind(), ui::menus::RowKind::Separator);
}

TEST(AddCommandMenu, TheExtensionLayerListsEachClientsShownCommands) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle clients = maps.create();
  for (const char* name : {"Bridge", "Quiet"}) {
    const rt::Handle record = maps.create();
    maps.set(record, "name", name);
    const rt::Handle commands = maps.create();
    const rt::Handle definition = maps.create();
    // The one command of Quiet is hidden, the one of Bridge is shown.
    maps.set(definition, "hidden", std::string(name) == "Quiet");
    maps.set_map(commands, std::string(name) == "Quiet" ? "secret" : "shout", definition);
    maps.set_map(record, "commands", commands);
    maps.set_map(clients, name, record);
  }
  const rt::Handle pairs = runtime.lists().create();
  const rt::Handle category = runtime.lists().create();
  model::number_extension_commands(runtime, clients, pairs, category);
  const ui::menus::MenuList layer = ui::command_editor::extension_layer(runtime, category);
  ASSERT_EQ(layer.size(), 2u);
  EXPECT_EQ(layer.entries[0].text, "Bridge");
  ASSERT_TRUE(layer.entries[0].sub);
  EXPECT_EQ(layer.entries[0].sub->entries[0].text, "shout");
  EXPECT_EQ(layer.entries[0].sub->entries[0].code, ui::MenuCode(100000.0));
  // A client whose commands are hidden keeps its entry, with an empty submenu.
  EXPECT_TRUE(layer.entries[1].sub->empty());

  // The category list is emptied first, so that the rows of the two clients cannot be mistaken for
  // the result without clients.
  runtime.lists().clear(category);
  model::number_extension_commands(runtime, rt::kNoHandle, pairs, category);
  const ui::menus::MenuList empty = ui::command_editor::extension_layer(runtime, category);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.entries[0].text, "Empty");
  EXPECT_EQ(empty.entries[0].kind(), ui::menus::RowKind::Label);
}

}  // namespace
