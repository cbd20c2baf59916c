// The array commands, called as the executor calls them.
#include <gtest/gtest.h>

#include <string>

#include "command_world.h"
#include "runtime/json/json.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using model::CommandType;
using rt::Value;

// gtest builds a new fixture for each test, so variables, lists and alerts don't carry over from
// one test to the next.
struct ArraysTest : ::testing::Test, CommandWorld {
  // Numbers parsed from JSON are reals and encode with a decimal, so [1] comes back as "[ 1.0 ]".
  std::string json_of(std::string_view key) { return rt::json::encode_list(runtime, local(key).handle()); }
  // Goes through the parse command itself, so every test here leans on it too. Parsing again under
  // a used name replaces the old array, which the case tables rely on.
  void parse(const char* name, const char* text) {
    (void)run_command(CommandType::ParseArrayObject, {{"b0", name}, {"b1", text}});
  }
};

// Covers a missing name, a plain number and an existing array; the last two must come through
// untouched.
TEST_F(ArraysTest, CreateArrayMakesAnArrayOnlyWhereNothingIs) {
  maps.set(run.local_variable, "five", 5.5);
  parse("kept", "[1]");
  for (const char* name : {"fresh", "five", "kept"}) (void)run_command(CommandType::CreateArray, {{"b0", name}});
  EXPECT_EQ(json_of("fresh"), "[ ]");
  EXPECT_TRUE(maps.is_list(run.local_variable, "fresh"));
  EXPECT_EQ(local("five").to_text(), "5.50");
  EXPECT_EQ(json_of("kept"), "[ 1.0 ]");
}

// The element keeps its plain value: no mark means that no nested list was put in slot 0.
TEST_F(ArraysTest, CreateArrayInAnElementAlerts) {
  const rt::Handle list = add_values(run.local_variable, "arr", {1});
  const CommandResult result = run_command(CommandType::CreateArray, {{"b0", "arr[0]"}});
  EXPECT_EQ(result.key(), "arrayCreationFail");
  EXPECT_EQ(lists.mark(list, 0), rt::Mark::None);
}

// "top" is the end of the array: Insert and Replace append there, while Remove and Pull take the
// last element.
TEST_F(ArraysTest, PositionsOfInsertRemovePullAndReplace) {
  struct Case {
    CommandType type;
    const char* position;
    const char* before;
    const char* after;
    const char* pulled;  // the text form of what Pull stored
  };
  // Insert accepts 0 up to the size, so 2 appends to [1, 2] and 5 does nothing. Replace may go
  // past the end and fills the gap with zeros: position 3 on [1] gives 1, 0, 0, "v". Yet Replace
  // at "top" of an empty array changes nothing. A position may also be an expression, as "(1+0)"
  // shows.
  const Case cases[] = {
      {CommandType::ArrayInsert, "top", "[1, 2]", "[ 1.0, 2.0, \"v\" ]", nullptr},
      {CommandType::ArrayInsert, "0", "[1, 2]", "[ \"v\", 1.0, 2.0 ]", nullptr},
      {CommandType::ArrayInsert, "2", "[1, 2]", "[ 1.0, 2.0, \"v\" ]", nullptr},
      {CommandType::ArrayInsert, "5", "[1, 2]", "[ 1.0, 2.0 ]", nullptr},
      {CommandType::ArrayInsert, "-1", "[1, 2]", "[ 1.0, 2.0 ]", nullptr},
      {CommandType::ArrayInsert, "(1+0)", "[1, 2]", "[ 1.0, \"v\", 2.0 ]", nullptr},
      {CommandType::ArrayRemove, "top", "[1, 2]", "[ 1.0 ]", nullptr},
      {CommandType::ArrayRemove, "0", "[1, 2]", "[ 2.0 ]", nullptr},
      {CommandType::ArrayRemove, "2", "[1, 2]", "[ 1.0, 2.0 ]", nullptr},
      {CommandType::ArrayRemove, "top", "[]", "[ ]", nullptr},
      {CommandType::ArrayPull, "top", "[1, 2]", "[ 1.0 ]", "2"},
      {CommandType::ArrayPull, "0", "[1, 2]", "[ 2.0 ]", "1"},
      {CommandType::ArrayPull, "7", "[1, 2]", "[ 1.0, 2.0 ]", "undefined"},
      {CommandType::ArrayPull, "top", "[]", "[ ]", "undefined"},
      {CommandType::ArrayReplace, "top", "[1, 2]", "[ 1.0, \"v\" ]", nullptr},
      {CommandType::ArrayReplace, "0", "[1, 2]", "[ \"v\", 2.0 ]", nullptr},
      {CommandType::ArrayReplace, "3", "[1]", "[ 1.0, 0.0, 0.0, \"v\" ]", nullptr},
      {CommandType::ArrayReplace, "-1", "[1]", "[ 1.0 ]", nullptr},
      {CommandType::ArrayReplace, "top", "[]", "[ ]", nullptr},
  };
  for (const Case& c : cases) {
    parse("arr", c.before);
    // A known text beforehand tells a Pull that stores undefined from one that stores nothing.
    // Field b2 is the target variable for Pull, but the value 'v' for the others.
    maps.set(run.local_variable, "out", "before");
    (void)run_command(c.type, {{"b0", "arr"}, {"b1", c.position}, {"b2", c.pulled ? "out" : "'v'"}});
    EXPECT_EQ(json_of("arr"), c.after) << model::command_type_id(c.type) << " " << c.position << " " << c.before;
    if (c.pulled) {
      EXPECT_EQ(local("out").to_text(), c.pulled) << c.position << " " << c.before;
    }
  }
  // Positions out of range are ignored without an alert.
  EXPECT_TRUE(alerts.texts.empty());
}

// A variable that holds a number is refused with the same alert as one that doesn't exist.
TEST_F(ArraysTest, CommandsOnAMissingArrayAlertWithTheirNames) {
  maps.set(run.local_variable, "n", 2.5);
  const CommandType types[] = {CommandType::ArrayInsert, CommandType::ArrayRemove,  CommandType::ArrayPull,
                               CommandType::ArrayReplace, CommandType::ArrayGetSize, CommandType::ArrayRandom,
                               CommandType::ArrayShuffle, CommandType::ArraySort};
  for (const char* name : {"missing", "n"}) {
    for (CommandType type : types) {
      // Cleared so that the count of one below belongs to this command alone.
      alerts.texts.clear();
      (void)run_command(type, {{"b0", name}, {"b1", "0"}, {"b2", "1"}});
      // An ASSERT, because the next check reads the first alert.
      ASSERT_EQ(alerts.texts.size(), 1u) << model::command_type_id(type);
      EXPECT_NE(alerts.texts[0].find(std::string("Invalid array [") + name + "] in button btn"), std::string::npos)
          << alerts.texts[0];
    }
  }
  // Sort is last in `types`, so the latest alert is its own.
  EXPECT_NE(alerts.texts.back().find("command Array Sort (#3)"), std::string::npos);
  alerts.texts.clear();
  (void)run_command(CommandType::ArrayGetSize, {{"b0", "missing"}, {"b1", "size"}});
  EXPECT_EQ(alerts.texts.at(0), "Invalid array [missing] in button btn, command Array Size (#3)");
}

TEST_F(ArraysTest, PullingANestedObjectHandsItToTheVariable) {
  parse("arr", R"([{"a": 1}, 2])");
  // Taken before the pull, to show afterwards that the variable holds this very object and not a
  // copy.
  const rt::Handle object = lists.get(local("arr").handle(), 0).handle();
  (void)run_command(CommandType::ArrayPull, {{"b0", "arr"}, {"b1", "0"}, {"b2", "obj"}});
  EXPECT_EQ(json_of("arr"), "[ 2.0 ]");
  // The object must outlive its removal from the array, since the variable now refers to it.
  ASSERT_TRUE(maps.exists(object));
  EXPECT_EQ(local("obj").handle(), object);
  (void)run_command(CommandType::GetObjectVariable, {{"b0", "obj"}, {"b1", "a"}, {"b2", "a"}});
  EXPECT_EQ(local("a").to_text(), "1");
}

// Weights come from a second array named after the first with "_weight" added.
TEST_F(ArraysTest, SizeRandomAndWeights) {
  parse("arr", "['a', 'b', 'c']");
  (void)run_command(CommandType::ArrayGetSize, {{"b0", "arr"}, {"b1", "size"}});
  EXPECT_EQ(local("size").to_text(), "3");
  // Only position 2 has weight, so every draw must give "c" at 2, however the random numbers fall.
  parse("arr_weight", "[0, 0, 1]");
  for (int i = 0; i < 20; ++i) {
    (void)run_command(CommandType::ArrayRandom, {{"b0", "arr"}, {"b1", "pick"}, {"b2", "at"}});
    EXPECT_EQ(local("pick").to_text(), "c");
    EXPECT_EQ(local("at").to_text(), "2");
  }
  // Weights of another length are ignored: every position comes up.
  parse("arr_weight", "[0, 1]");
  bool seen[3] = {};
  // With three equally likely positions, 200 draws would miss one of them with a chance far below
  // one in a billion, so the check is stable.
  for (int i = 0; i < 200; ++i) {
    (void)run_command(CommandType::ArrayRandom, {{"b0", "arr"}, {"b1", ""}, {"b2", "at"}});
    seen[static_cast<int>(local("at").real())] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  // All weights 0: the position past the end, its element undefined.
  parse("arr_weight", "[0, 0, 0]");
  (void)run_command(CommandType::ArrayRandom, {{"b0", "arr"}, {"b1", "pick"}, {"b2", "at"}});
  EXPECT_EQ(local("at").to_text(), "3");
  EXPECT_TRUE(local("pick").is_undefined());
}

TEST_F(ArraysTest, SortAndShuffle) {
  struct Case {
    const char* before;
    bool ascending;
    const char* after;
  };
  // Texts compare by character code and case counts: "B" comes before "b", and "20" before "9"
  // because '2' is less than '9'.
  const Case cases[] = {
      {"[10, 9]", true, "[ 9.0, 10.0 ]"},
      {"[10, 9]", false, "[ 10.0, 9.0 ]"},
      {"['b', 'B']", true, R"([ "B", "b" ])"},
      {"['B', 'b']", false, R"([ "b", "B" ])"},
      // Numbers before texts, and descending is that order reversed.
      {"[10, '9', 3, 'b', 'B', '20']", true, R"([ 3.0, 10.0, "20", "9", "B", "b" ])"},
      {"[10, '9', 3, 'b', 'B', '20']", false, R"([ "b", "B", "9", "20", 10.0, 3.0 ])"},
  };
  for (const Case& c : cases) {
    parse("arr", c.before);
    (void)run_command(CommandType::ArraySort, {{"b0", "arr"}, {"v0", c.ascending}});
    EXPECT_EQ(json_of("arr"), c.after) << c.before;
  }
  // A shuffled order can't be predicted, so the array is sorted again to show that no element was
  // lost or doubled. Sort without v0 is ascending.
  parse("arr", "[1, 2, 3, 4, 5, 6]");
  (void)run_command(CommandType::ArrayShuffle, {{"b0", "arr"}});
  (void)run_command(CommandType::ArraySort, {{"b0", "arr"}});
  EXPECT_EQ(json_of("arr"), "[ 1.0, 2.0, 3.0, 4.0, 5.0, 6.0 ]");
}

// v0 chooses the mode: false copies the source's nested objects, true moves them and removes the
// source variable.
TEST_F(ArraysTest, ConcatCopiesOrMovesNestedObjects) {
  parse("a", "[1]");
  parse("b", R"([2, {"x": 1}])");
  (void)run_command(CommandType::ArrayConcat, {{"b0", "a"}, {"b1", "b"}, {"v0", false}});
  EXPECT_EQ(json_of("a"), R"([ 1.0, 2.0, { "x": 1.0 } ])");
  // Different handles show a real copy, so changing one object leaves the other alone.
  EXPECT_NE(lists.get(local("a").handle(), 2).handle(), lists.get(local("b").handle(), 1).handle());
  // Read while "b" still exists, because the moving command removes that variable.
  const rt::Handle moved = lists.get(local("b").handle(), 1).handle();
  (void)run_command(CommandType::ArrayConcat, {{"b0", "a"}, {"b1", "b"}, {"v0", true}});
  EXPECT_FALSE(maps.has(run.local_variable, "b"));
  EXPECT_EQ(json_of("a"), R"([ 1.0, 2.0, { "x": 1.0 }, 2.0, { "x": 1.0 } ])");
  // "a" had three elements, so position 1 of "b" lands at 3 + 1 = 4, with its handle unchanged.
  EXPECT_EQ(lists.get(local("a").handle(), 4).handle(), moved);
  EXPECT_TRUE(maps.exists(moved));
}

// Appending must stop at the original length, or the array would feed itself. The remove flag must
// not delete the array that was just extended.
TEST_F(ArraysTest, ConcatOfAnArrayOntoItselfDoublesItOnce) {
  for (bool remove : {false, true}) {
    parse("a", R"([1, {"x": 2}])");
    (void)run_command(CommandType::ArrayConcat, {{"b0", "a"}, {"b1", "a"}, {"v0", remove}});
    ASSERT_TRUE(maps.is_list(run.local_variable, "a")) << remove;
    EXPECT_EQ(json_of("a"), R"([ 1.0, { "x": 2.0 }, 1.0, { "x": 2.0 } ])") << remove;
  }
  // The target inside the source is not deleted with it either.
  parse("outer", "[[1], 2]");
  (void)run_command(CommandType::ArrayConcat, {{"b0", "outer[0]"}, {"b1", "outer"}, {"v0", true}});
  EXPECT_TRUE(maps.is_list(run.local_variable, "outer"));
}

TEST_F(ArraysTest, FindValueComparesNumbersAndTexts) {
  // One plain text, one text that looks like a number, and one number a hair above 3.
  parse("arr", "['x', '5', 3.000000001]");
  struct Case {
    const char* value;
    const char* found;
  };
  // The number 5 matches the text '5', and 3 matches 3.000000001 within a small tolerance that
  // 3.001 exceeds. Texts match by exact case, so 'X' isn't found and gives -1.
  const Case cases[] = {{"5", "1"}, {"'x'", "0"}, {"3", "2"}, {"'X'", "-1"}, {"3.001", "-1"}};
  for (const Case& c : cases) {
    (void)run_command(CommandType::ArrayFindValue, {{"b0", "arr"}, {"b1", c.value}, {"b2", "at"}});
    EXPECT_EQ(local("at").to_text(), c.found) << c.value;
  }
  // A source that isn't an array also gives -1.
  maps.set(run.local_variable, "plain", 1.5);
  (void)run_command(CommandType::ArrayFindValue, {{"b0", "plain"}, {"b1", "1"}, {"b2", "at"}});
  EXPECT_EQ(local("at").to_text(), "-1");
}

TEST_F(ArraysTest, StringifyAndClear) {
  parse("arr", R"([1, "x", [true], {"k": null}])");
  (void)run_command(CommandType::StringifyArray, {{"b0", "arr"}, {"b1", "text"}});
  // JSON true is stored as a number and encodes as 1.0, while null stays null.
  EXPECT_EQ(local("text").to_text(), R"([ 1.0, "x", [ 1.0 ], { "k": null } ])");
  const std::size_t lists_before = lists.count();
  (void)run_command(CommandType::ArrayClear, {{"b0", "arr"}});
  EXPECT_EQ(json_of("arr"), "[ ]");
  // Clearing frees the nested [true] list, but the array's own list stays, so the count drops by
  // exactly one.
  EXPECT_EQ(lists.count(), lists_before - 1);
  maps.set(run.local_variable, "n", 1.5);
  (void)run_command(CommandType::StringifyArray, {{"b0", "n"}, {"b1", "text"}});
  EXPECT_EQ(local("text").to_text(), "");
}

TEST_F(ArraysTest, MapChangesEveryElement) {
  struct Case {
    const char* before;
    const char* op;
    const char* value;
    const char* after;
  };
  // Arithmetic skips texts, while concat turns numbers into texts. mod and div truncate toward
  // zero: -7 mod 3 is -1 and -7 div 2 is -3. Bit operations yield integers, printed without a
  // decimal: 6 & 3 is 2, 1 << 4 is 16. An unknown operator copies the elements unchanged.
  const Case cases[] = {
      {"[1, 'a', 2]", "+=", "1", R"([ 2.0, "a", 3.0 ])"},
      {"[1, 'a', 2]", "concat", "'!'", R"([ "1!", "a!", "2!" ])"},
      {"[1, 2]", "=", "0", "[ 0.0, 0.0 ]"},
      {"[7, -7]", "mod", "3", "[ 1.0, -1.0 ]"},
      {"[7, -7]", "div", "2", "[ 3.0, -3.0 ]"},
      {"[6]", "&=", "3", "[ 2 ]"},
      {"[1]", "<<", "4", "[ 16 ]"},
      {"[1, 2]", "nonsense", "4", "[ 1.0, 2.0 ]"},
  };
  for (const Case& c : cases) {
    parse("src", c.before);
    // Map refuses a target that already exists, unless it is the source, so the last case's result
    // has to go first.
    maps.remove(run.local_variable, "made");
    (void)run_command(CommandType::ArrayMap, {{"b0", "made"}, {"b1", "src"}, {"b2", c.op}, {"b3", c.value}});
    EXPECT_EQ(json_of("made"), c.after) << c.op;
    EXPECT_TRUE(maps.is_list(run.local_variable, "made"));
  }
  EXPECT_TRUE(alerts.texts.empty());
}

// Naming the source as the target changes it in place; any other existing target is left as it was
// and raises an alert.
TEST_F(ArraysTest, MapAndFilterStoreInPlaceOrOnlyInANewVariable) {
  parse("src", "[1, 2]");
  (void)run_command(CommandType::ArrayMap, {{"b0", "src"}, {"b1", "src"}, {"b2", "*="}, {"b3", "10"}});
  EXPECT_EQ(json_of("src"), "[ 10.0, 20.0 ]");
  parse("other", "[5]");
  for (CommandType type : {CommandType::ArrayMap, CommandType::ArrayFilter}) {
    const CommandResult result = run_command(type, {{"b0", "other"}, {"b1", "src"}, {"b2", "="}, {"b3", "1"}});
    EXPECT_EQ(json_of("other"), "[ 5.0 ]");
    // Alerts pile up in this test, so the checks look at the latest one.
    EXPECT_EQ(alerts.texts.back(),
              std::string("Array other already exists in button btn, command ") +
                  (type == CommandType::ArrayMap ? "Array Map" : "Array Filter") + " (#3)");
    for (auto [target, source] : {std::pair{"", "src"}, std::pair{"x", ""}, std::pair{"x", "missing"}}) {
      (void)run_command(type, {{"b0", target}, {"b1", source}, {"b3", "1"}});
      EXPECT_NE(alerts.texts.back().find(std::string("Invalid array [") + source + "]"), std::string::npos);
    }
  }
  // A refused command must not leave a half-made target behind.
  EXPECT_FALSE(maps.has(run.local_variable, "x"));
}

TEST_F(ArraysTest, FilterKeepsThePassingElementsInOrder) {
  struct Case {
    const char* op;
    const char* value;
    const char* after;
  };
  // The text 'x' fails each comparison with a number, even "!=", so "!= 2" keeps just 1 and 3.
  const Case cases[] = {
      {"!=", "2", "[ 1.0, 3.0 ]"},
      {"==", "2", "[ 2.0 ]"},
      {"<", "3", "[ 1.0, 2.0 ]"},
      {">=", "2", "[ 2.0, 3.0 ]"},
      {"==", "'x'", R"([ "x" ])"},
  };
  for (const Case& c : cases) {
    parse("src", "[1, 2, 3, 'x']");
    // Filter, like Map, won't store over an existing variable other than its source.
    maps.remove(run.local_variable, "made");
    (void)run_command(CommandType::ArrayFilter, {{"b0", "made"}, {"b1", "src"}, {"b2", c.op}, {"b3", c.value}});
    EXPECT_EQ(json_of("made"), c.after) << c.op << " " << c.value;
  }
}

}  // namespace
}  // namespace engine
