// The key name tables: names stored keys are shown under, and the menu
// keys are picked from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/json/json_convert.h"
#include "engine/input/key_names.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

// Builds the key tables once for each test and checks them from two sides: the map from a stored
// code to its shown name, and the menu list that keys are picked from. The menu is flat, with a
// category name at each even index and that category's own list of alternating names and codes
// right after it. The tests read the map through shown() and the menu through category(), then
// compare the two. The stores are references into the runtime, so it has to be declared before
// them.
struct KeyTables : ::testing::Test {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  engine::KeyNames tables;

  KeyTables() { engine::scr_keyboard_list(runtime, tables); }

  rt::Value shown(int code) { return maps.find(tables.keyboard_buttons, code); }
  // The (name, code) pairs of the menu category at this pair index.
  std::vector<std::pair<std::string, int>> category(rt::Handle menu, int index) {
    // Pair index 4 reads element 9, the key list that follows the name at element 8.
    const rt::Handle keys = lists.get(menu, 2 * index + 1).handle();
    std::vector<std::pair<std::string, int>> pairs;
    // Testing i + 1 keeps the unsigned arithmetic from wrapping on an empty list and skips a last
    // name that has no code.
    for (std::size_t i = 0; i + 1 < lists.size(keys); i += 2)
      pairs.emplace_back(lists.get(keys, i).string(), static_cast<int>(lists.get(keys, i + 1).real()));
    return pairs;
  }
};

TEST_F(KeyTables, ShownNamesOfStoredCodes) {
  const std::vector<std::pair<int, std::string>> names = {
      {0, ""},          {65, "A"},        {90, "Z"},       {48, "0"},         {112, "F1"},
      {143, "F32"},     {136, "F25"},     {105, "Numpad 9"}, {27, "Escape"},  {32, "Space"},
      {37, "Left"},     {91, "Left Window key"}, {93, "Select key"}, {106, "Numpad *"}, {111, "Numpad /"},
      {219, "("},       {221, ")"},       {220, "\\"},     {222, "/"},        {191, "/"},
      {18, "Alt"},      {164, "Alt"},     {108, "Seperator"}, {29, "Muenkan"}, {223, "Ctrl Right"},
      {58, "Key 0x3A"}, {173, "Mute/Unmute Sound"}, {244, "OEM ENLW"}};
  for (const auto& [code, name] : names) EXPECT_EQ(shown(code), rt::Value(name)) << code;
  // A code without a name reads as undefined, unlike code 0, which is present with an empty text.
  for (int code : {1, 62, 94, 146, 255, 7, 184, 195, 218, 241}) EXPECT_TRUE(shown(code).is_undefined()) << code;
  EXPECT_EQ(maps.size(tables.keyboard_buttons), 175u);
}

TEST_F(KeyTables, MenuHasFourteenCategoriesOfNestedKeyLists) {
  ASSERT_EQ(lists.size(tables.keypress_list), 28u);
  const std::vector<std::string> names = {"Function", "Numpad",   "Number", "Letter", "Symbol", "Editing", "Modifier",
                                          "Navigation", "Audio", "Browser", "Language", "Other", "OEM", "Undefined"};
  std::size_t entries = 0;
  std::set<int> codes;
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(lists.get(tables.keypress_list, 2 * i).string(), names[i]);
    EXPECT_FALSE(lists.is_list(tables.keypress_list, 2 * i));
    // Stops the test here if the element is not marked as a list, because category() takes its
    // handle without checking.
    ASSERT_TRUE(lists.is_list(tables.keypress_list, 2 * i + 1)) << names[i];
    for (const auto& [name, code] : category(tables.keypress_list, i)) {
      ++entries;
      codes.insert(code);
      // Every key offered has a shown name.
      EXPECT_TRUE(shown(code).is_string()) << name;
    }
  }
  EXPECT_EQ(entries, 175u);
  // One less than the entries because one code is offered twice: 219 is "[" under Symbol and
  // "0x5E" under Undefined.
  EXPECT_EQ(codes.size(), 174u);
  // The shown names are the menu's codes and code 0, nothing else.
  EXPECT_EQ(codes.count(0), 0u);
  // Every menu code was found in the map above and 0 is not among them, so 174 + 1 leaves room for
  // code 0 alone.
  EXPECT_EQ(maps.size(tables.keyboard_buttons), codes.size() + 1);
}

TEST_F(KeyTables, MenuEntriesInDisplayOrder) {
  using Pairs = std::vector<std::pair<std::string, int>>;
  const auto function = category(tables.keypress_list, 0);
  ASSERT_EQ(function.size(), 32u);
  EXPECT_EQ(function.front(), (std::pair<std::string, int>{"F1", 112}));
  EXPECT_EQ(function.back(), (std::pair<std::string, int>{"F32", 143}));
  const auto numpad = category(tables.keypress_list, 1);
  ASSERT_EQ(numpad.size(), 16u);
  EXPECT_EQ(numpad[9], (std::pair<std::string, int>{"Numpad 9", 105}));
  // Display order is not code order: 111 follows 105 directly, although 106 is also a numpad key.
  EXPECT_EQ(numpad[10], (std::pair<std::string, int>{"Numpad /", 111}));
  EXPECT_EQ(category(tables.keypress_list, 3).at(25), (std::pair<std::string, int>{"Z", 90}));
  EXPECT_EQ(category(tables.keypress_list, 4),
            (Pairs{{"`", 192}, {"-", 189}, {"=", 187}, {"[", 219}, {"]", 221}, {"/", 191}, {";", 186}, {"'", 222},
                   {",", 188}, {".", 190}, {"\\", 220}}));
  // The menu's wording may differ from the shown name: code 32 is "Space bar" here and "Space" in
  // the map.
  EXPECT_EQ(category(tables.keypress_list, 5).at(1), (std::pair<std::string, int>{"Space bar", 32}));
  EXPECT_EQ(category(tables.keypress_list, 13).at(8), (std::pair<std::string, int>{"0x5E", 219}));
}

TEST_F(KeyTables, AnEditorsDeepCopyLeavesTheMenuIntact) {
  const rt::Handle copy = core::scr_copy_json(runtime, tables.keypress_list, 2);
  ASSERT_EQ(lists.size(copy), 28u);
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(lists.is_list(copy, 2 * i + 1));
    // Equal handles would mean that the copy shares its key lists with the menu, so that an edit
    // or destroy through one reaches the other.
    EXPECT_NE(lists.get(copy, 2 * i + 1).handle(), lists.get(tables.keypress_list, 2 * i + 1).handle());
    EXPECT_EQ(category(copy, i), category(tables.keypress_list, i));
  }
  lists.destroy(copy);  // as the menu does when it closes
  EXPECT_EQ(category(tables.keypress_list, 5).at(1), (std::pair<std::string, int>{"Space bar", 32}));
  EXPECT_EQ(shown(32), rt::Value("Space"));
}

}  // namespace
