// The variable commands, called as the executor calls them.
#include <gtest/gtest.h>

#include <string>

#include "command_world.h"
#include "runtime/json/json.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using model::CommandType;
using rt::Value;

// Commands are run directly against a prepared world, without frames or a clock. Tests set up maps
// and lists by handle, run one command, then inspect the run's variables, the stored ownership
// marks and the alerts.
struct VariablesTest : ::testing::Test, CommandWorld {
  // The operand arrives as box text and is evaluated as an expression: "5" is the number 5, "'x'"
  // is a text, and "x" reads the variable of that name.
  CommandResult set_local(const char* name, const char* op, Value operand) {
    return run_command(CommandType::SetLocalVariable, {{"b0", name}, {"b1", op}, {"b2", std::move(operand)}});
  }
};

TEST_F(VariablesTest, SetLocalAppliesTheOperatorToTheRunsVariable) {
  // Results are compared as text so that one column can hold numbers of different kinds, infinity
  // and strings.
  struct Case {
    Value before;  // undefined: the variable does not exist
    const char* op;
    const char* box;
    const char* after;  // text form
  };
  // A text on the left makes += join ("2" and 3 give 23), and a number joined to a text is written
  // with two decimals. div cuts toward zero, so -7 div 2 is -3. Shift counts use their low six
  // bits: 64 acts as 0, 65 as 1 and -1 as 63, which puts 1 into the sign bit. Unknown operators
  // such as "MOD" or "+ =" leave the value at 4.
  const Case cases[] = {
      {Value(), "+=", "5", "undefined5"},
      {Value(), "+=", "", "undefinedundefined"},
      {Value(2), "+=", "3", "5"},
      {Value("2"), "+=", "3", "23"},
      {Value(1.5), "+=", "'x'", "1.50x"},
      {Value(1), "concat", "2", "12"},
      {Value(3), "*=", "'ab'", "ababab"},
      {Value(1), "/=", "0", "inf"},
      {Value(-7), "div", "2", "-3"},
      {Value(1), "<<", "62", "4611686018427387904"},
      {Value(1), "<<", "64", "1"},
      {Value(1), "<<", "-1", "-9223372036854775808"},
      {Value(-8), ">>", "1", "-4"},
      {Value(-8), ">>", "65", "-4"},
      {Value(4), "MOD", "3", "4"},
      {Value(4), "+ =", "3", "4"},
      {Value(10), "-=", "(2*3)", "4"},
  };
  for (const Case& c : cases) {
    // The key is removed first so that no row sees the previous result; a row with an undefined
    // start then really begins without the variable.
    maps.remove(run.local_variable, "x");
    if (!c.before.is_undefined()) maps.set(run.local_variable, "x", c.before);
    EXPECT_EQ(set_local("x", c.op, c.box).kind(), CommandResult::Kind::GoOn);
    EXPECT_EQ(local("x").to_text(), c.after) << c.before.to_text() << " " << c.op << " " << c.box;
  }
  // Neither an unknown operator nor a real division by zero, which gives infinity, counts as an
  // error here.
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(VariablesTest, GuardedOperatorsLeaveTheVariableAndAlert) {
  // The value is a 64-bit integer, and every guarded operation below has to leave it at 7 with its
  // kind unchanged.
  maps.set(run.local_variable, "x", Value::int64(7));
  // "zero" does not exist yet, so the operand is undefined and both operators report that they
  // need numbers. Once it holds an integer 0, the same two calls report a zero divisor instead.
  for (const char* op : {"/=", "mod"}) (void)set_local("x", op, "zero");
  maps.set(run.local_variable, "zero", Value::int64(0));
  for (const char* op : {"/=", "mod"}) (void)set_local("x", op, "zero");
  (void)set_local("x", "div", "0.5");
  EXPECT_EQ(local("x"), Value::int64(7));
  const std::string where = " in button btn, command Set Local Variable (#3)";
  // Alerts come in call order. The last one belongs to div by 0.5: div works on whole numbers, so
  // 0.5 is cut to 0 and counts as division by zero.
  const std::vector<std::string> expected = {
      "The operator /= needs numbers" + where, "The operator mod needs numbers" + where,
      "Division by zero" + where,              "Modulo by zero" + where,
      "Division by zero" + where};
  EXPECT_EQ(alerts.texts, expected);
}

TEST_F(VariablesTest, ElementTargetsGrowTheirArrayAndTakeExpressions) {
  const rt::Handle arr = add_values(run.local_variable, "arr", {Value(1)});
  // With i at 1, "arr[i-1]" is element 0, so 1 + 10 gives 11. Writing element 2 before that
  // stretches the one-element array to three.
  maps.set(run.local_variable, "i", 1);
  (void)set_local("arr[2]", "=", "7");
  (void)set_local("arr[i-1]", "+=", "10");
  ASSERT_EQ(lists.size(arr), 3u);
  EXPECT_EQ(lists.get(arr, 0), Value(11));
  EXPECT_EQ(lists.get(arr, 2), Value(7));
}

TEST_F(VariablesTest, AssigningAnObjectSharesItWithoutOwningIt) {
  const rt::Handle object = add_map(run.local_variable, "obj");
  (void)set_local("alias", "=", "obj");
  // The alias stores the same handle, but without a mark. The mark is what makes a key the owner,
  // so removing or replacing the alias would not free the object.
  EXPECT_EQ(local("alias").handle(), object);
  EXPECT_EQ(maps.mark(run.local_variable, "alias"), rt::Mark::None);
  (void)set_local("obj", "=", "obj");  // storing a container over itself keeps it
  EXPECT_TRUE(maps.exists(object));
  EXPECT_TRUE(maps.is_map(run.local_variable, "obj"));
}

// "=" makes an alias that does not own the object; assigning over the key
// that does own it must not free it under the alias. An object no alias
// names is still freed.
TEST_F(VariablesTest, AnAliasKeepsNamingItsObjectWhenItsOwnerIsAssignedOver) {
  struct Case {
    const char* name;
    const char* owner;  // where the object is owned
    const char* op;
    const char* operand;
  };
  // The rows cover the ways an owner can lose its object: replaced by a number, a text or another
  // object, changed by an operator, and held by an array element in place of a key.
  const Case cases[] = {
      {"key set to a number", "obj", "=", "-5"},
      {"key set to a text", "obj", "=", "'gone'"},
      {"key added to", "obj", "+=", "1"},
      {"key set to another object", "obj", "=", "other"},
      {"array element", "arr[0]", "=", "0"},
  };
  for (const Case& c : cases) {
    // Clearing the run's variables drops the previous row's containers, so each row builds its
    // own.
    maps.clear(run.local_variable);
    const rt::Handle object = add_map(run.local_variable, "obj");
    maps.set(object, "v", 7);
    add_map(run.local_variable, "other");
    const rt::Handle array = add_values(run.local_variable, "arr", {Value(0)});
    // Handles are stored as plain numbers. Without a mark this element merely refers to the
    // object, and the key "obj" is still the owner.
    lists.set(array, 0, static_cast<double>(object));
    if (std::string_view(c.owner) == "arr[0]") {
      // Moves ownership for the array row: the key lets go of the object without freeing it, then
      // the element is marked as holding a map. Removing the key in the ordinary way would free
      // the object too early.
      maps.take(run.local_variable, "obj");
      lists.mark_map(array, 0);
    }
    (void)set_local("alias", "=", c.owner);
    (void)set_local(c.owner, c.op, c.operand);
    // A fatal check, since the next line reads through the alias, which must still lead to a live
    // map.
    ASSERT_TRUE(maps.exists(object)) << c.name;
    EXPECT_EQ(maps.find(local("alias").handle(), "v"), Value(7)) << c.name;
    // In the array row the mark must disappear along with the object it described; a mark left on
    // the new value 0 would make the list treat that number as an owned map.
    EXPECT_EQ(lists.mark(array, 0), rt::Mark::None) << c.name;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(VariablesTest, AnObjectNoAliasNamesIsFreedWhenAssignedOver) {
  const rt::Handle object = add_map(run.local_variable, "obj");
  const rt::Handle list = add_values(run.local_variable, "arr", {Value(1)});
  (void)set_local("obj", "=", "-1");
  (void)set_local("arr", "=", "'x'");
  // The counterpart to the alias test: with no other name for them, the map and the list are freed
  // at assignment and do not linger until the run ends.
  EXPECT_FALSE(maps.exists(object));
  EXPECT_FALSE(lists.exists(list));
}

TEST_F(VariablesTest, SetGlobalResolvesTheNameInTheGlobalsAndTheValueInTheRun) {
  // The same name exists in both places with different values, so the result shows which one was
  // read: 12 comes from the run, 99 would have come from the globals.
  maps.set(run.local_variable, "points", 12);
  maps.set(services.global_variable, "points", 99);
  EXPECT_EQ(run_command(CommandType::SetGlobalVariable, {{"b0", "score"}, {"b1", "="}, {"b2", "points"}}).kind(),
            CommandResult::Kind::GoOn);
  EXPECT_EQ(global("score"), Value(12));
  EXPECT_FALSE(maps.has(run.local_variable, "score"));
}

TEST_F(VariablesTest, SetButtonVariableNeedsAPersistentButton) {
  const rt::Handle other = add_persistent_button("other");
  // The insert in the name is read from the target button's variables, not the run's: n is 2 in
  // "other", so the key written is counter_2.
  maps.set(other, "n", 2);
  (void)run_command(CommandType::SetButtonVariable, {{"b3", "other"}, {"b0", "counter_/$n$/"}, {"b1", "="}, {"b2", "1"}});
  EXPECT_EQ(maps.find(other, "counter_2"), Value(1));

  const CommandResult missing =
      run_command(CommandType::SetButtonVariable, {{"b3", "nobody"}, {"b0", "x"}, {"b1", "="}, {"b2", "1"}});
  // An unknown button is a failure result carrying a text key and the button's name as its
  // argument, which the caller can turn into a message. The size is checked fatally before the
  // argument is read.
  ASSERT_EQ(missing.kind(), CommandResult::Kind::Fail);
  EXPECT_EQ(missing.key(), "setVariableError");
  ASSERT_EQ(missing.arguments().size(), 1u);
  EXPECT_EQ(missing.arguments()[0], Value("nobody"));
}

TEST_F(VariablesTest, GetGlobalVariableCopiesObjectsDeeply) {
  const rt::Handle object = add_map(services.global_variable, "cfg");
  maps.set(object, "a", 1);
  add_values(services.global_variable, "gl", {Value(3), Value(4), Value(5)});
  (void)run_command(CommandType::GetGlobalVariable, {{"b0", "cfg"}, {"b1", "mine"}});
  (void)run_command(CommandType::GetGlobalVariable, {{"b0", "gl[2]"}, {"b1", "five"}});
  (void)run_command(CommandType::GetGlobalVariable, {{"b0", "nothing"}, {"b1", "none"}});
  ASSERT_TRUE(maps.is_map(run.local_variable, "mine"));
  const rt::Handle copy = local("mine").handle();
  EXPECT_NE(copy, object);
  // Changing the copy must not show in the global, which proves that the map was duplicated and
  // not shared.
  maps.set(copy, "a", 2);
  EXPECT_EQ(maps.find(object, "a"), Value(1));
  EXPECT_EQ(local("five"), Value(5));
  // A source that does not exist still creates the target key, with an undefined value.
  EXPECT_TRUE(maps.has(run.local_variable, "none"));
  EXPECT_TRUE(local("none").is_undefined());

  // Copying a global onto itself leaves a copy of the old object there.
  (void)run_command(CommandType::GetGlobalVariable, {{"b0", "cfg"}, {"b1", "global.cfg"}});
  // The copy has to be made before the old map is freed. The old handle is dead afterwards, yet
  // the new map still has a at 1.
  EXPECT_FALSE(maps.exists(object));
  ASSERT_TRUE(maps.is_map(services.global_variable, "cfg"));
  EXPECT_EQ(maps.find(global("cfg").handle(), "a"), Value(1));
}

TEST_F(VariablesTest, GetButtonVariableReplacesOwnedValuesAndMarksCopies) {
  const rt::Handle other = add_persistent_button("other");
  add_values(other, "list", {Value(1), Value(2)});
  // This map is owned by the target key, so storing the list there must free it; otherwise it
  // would be left without an owner.
  const rt::Handle old = add_map(run.local_variable, "target");
  const rt::Handle arr = add_values(run.local_variable, "arr", {Value(0), Value(0)});
  (void)run_command(CommandType::GetButtonVariable, {{"b0", "other"}, {"b1", "list"}, {"b2", "target"}});
  (void)run_command(CommandType::GetButtonVariable, {{"b0", "other"}, {"b1", "list"}, {"b2", "arr[1]"}});
  (void)run_command(CommandType::GetButtonVariable, {{"b0", "other"}, {"b1", "missing"}, {"b2", "m"}});
  EXPECT_FALSE(maps.exists(old));
  EXPECT_TRUE(maps.is_list(run.local_variable, "target"));
  EXPECT_TRUE(lists.is_list(arr, 1));
  // The inner list is printed as a list because its element is marked. Without the mark the
  // encoder would see just a number.
  EXPECT_EQ(rt::json::encode_list(runtime, arr), "[ 0.0, [ 1.0, 2.0 ] ]");
  EXPECT_TRUE(maps.has(run.local_variable, "m"));

  // A copy that finds no place is freed, and an index past the limit is told.
  const std::size_t lists_before = lists.count();
  (void)run_command(CommandType::GetButtonVariable, {{"b0", "other"}, {"b1", "list"}, {"b2", "arr[(2000000000)]"}});
  (void)run_command(CommandType::GetButtonVariable, {{"b0", "other"}, {"b1", "list"}, {"b2", "nolist[0]"}});
  // Neither target could take its copy, one because of its huge index and the other because there
  // is no list of that name. An equal count shows that both copies were freed.
  EXPECT_EQ(lists.count(), lists_before);
  EXPECT_EQ(lists.size(arr), 2u);
  // Just the index past the limit is reported; the missing list is passed over silently.
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("command Get Button Variable (#3)"), std::string::npos) << alerts.texts[0];

  const CommandResult missing =
      run_command(CommandType::GetButtonVariable, {{"b0", "nobody"}, {"b1", "x"}, {"b2", "y"}});
  EXPECT_EQ(missing.key(), "getVariableError");
  // The failure comes before anything is stored, so the target key is not created.
  EXPECT_FALSE(maps.has(run.local_variable, "y"));
}

TEST_F(VariablesTest, TypeOfVariableNamesTheKind) {
  add_map(run.local_variable, "obj");
  const rt::Handle arr = add_values(run.local_variable, "arr", {Value("t"), Value(1)});
  // Element 2 and element 3 hold handles as numbers, and their marks say which kind of container
  // each one is.
  lists.add(arr, static_cast<double>(maps.create()));
  lists.mark_map(arr, 2);
  lists.add(arr, static_cast<double>(lists.create()));
  lists.mark_list(arr, 3);
  maps.set(run.local_variable, "s", "text");
  maps.set(run.local_variable, "n", 1.5);
  maps.set(run.local_variable, "b", true);
  maps.set(run.local_variable, "u", Value());
  maps.set(run.local_variable, "i", Value::int64(3));
  // A handle stored without a mark is an ordinary number, even though a map with that handle
  // exists.
  maps.set(run.local_variable, "handle", static_cast<double>(maps.create()));
  // Buttons by id: a persistent one in a deck that is on, and a plain one
  // whose name the run also uses as a variable.
  services.button_id_list = maps.create();
  services.main_json = lists.create();
  const rt::Handle deck = maps.create();
  maps.set(deck, "on", true);
  lists.add(services.main_json, static_cast<double>(deck));
  for (const char* id : {"pers", "plain"}) {
    const rt::Handle button = maps.create();
    maps.set(button, "deck", 0);
    maps.set(services.button_id_list, id, static_cast<double>(button));
  }
  add_persistent_button("pers");
  maps.set(run.local_variable, "plain", 5);

  // Some results are surprising but fixed. A marked list inside an array reports "number" while a
  // list held by a key reports "array", a 64-bit integer reports "undefined", and "plain" reports
  // "undefined" because the button id is found before the run's variable with the value 5.
  const std::pair<const char*, const char*> cases[] = {
      {"obj", "object"},     {"arr", "array"},   {"arr[0]", "string"},    {"arr[1]", "number"},
      {"arr[2]", "object"},  {"arr[3]", "number"}, {"s", "string"},       {"n", "number"},
      {"b", "boolean"},      {"u", "undefined"}, {"i", "undefined"},      {"missing", "undefined"},
      {"handle", "number"},  {"pers", "object"}, {"plain", "undefined"},
  };
  for (const auto& [name, kind] : cases) {
    (void)run_command(CommandType::TypeOfVariable, {{"b0", "kind"}, {"b1", name}});
    EXPECT_EQ(local("kind"), Value(kind)) << name;
  }
  // The same button name is asked for again with its deck off, and now it counts as undefined.
  maps.set(deck, "on", false);
  (void)run_command(CommandType::TypeOfVariable, {{"b0", "kind"}, {"b1", "pers"}});
  EXPECT_EQ(local("kind"), Value("undefined"));
}

TEST_F(VariablesTest, DeleteVariableRemovesKeysElementsOrEverything) {
  const rt::Handle arr = add_values(run.local_variable, "arr", {Value(1), Value(2), Value(3)});
  (void)run_command(CommandType::DeleteVariable, {{"b0", "arr[1]"}});
  EXPECT_EQ(lists.size(arr), 3u);  // an element name without "." is no variable
  (void)run_command(CommandType::DeleteVariable, {{"b0", "local.arr[1]"}});
  // Removing element 1 of 1, 2, 3 closes the gap, so 3 moves down to index 1.
  ASSERT_EQ(lists.size(arr), 2u);
  EXPECT_EQ(lists.get(arr, 1), Value(3));

  const rt::Handle object = add_map(run.local_variable, "obj");
  (void)run_command(CommandType::DeleteVariable, {{"b0", "obj"}});
  // Deleting a key also frees the container it owns. A name that does not exist is ignored without
  // an alert.
  EXPECT_FALSE(maps.exists(object));
  (void)run_command(CommandType::DeleteVariable, {{"b0", "never"}});

  const rt::Handle other = add_persistent_button("other");
  const rt::Handle owned = add_values(other, "l", {});
  (void)run_command(CommandType::DeleteVariable, {{"b0", "other"}});
  // Naming a persistent button empties that button's variables and frees what they own. The map
  // itself stays, with two keys in it.
  EXPECT_FALSE(lists.exists(owned));
  EXPECT_EQ(maps.size(other), 2u);

  maps.set(run.local_variable, "x", 1);
  (void)run_command(CommandType::DeleteVariable, {{"b0", ""}});
  // An empty name clears all of the run's variables, including the array left from the first part.
  EXPECT_FALSE(lists.exists(arr));
  EXPECT_EQ(maps.size(run.local_variable), 2u);
  // After the clear, names beginning with "global." and "local." must still resolve, and the
  // globals themselves must not have been freed along with the run's variables.
  maps.set(services.global_variable, "g", 4);
  (void)set_local("y", "=", "global.g");
  (void)set_local("local.z", "=", "1");
  EXPECT_EQ(local("y"), Value(4));
  EXPECT_EQ(local("z"), Value(1));
  EXPECT_TRUE(maps.exists(services.global_variable));
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(VariablesTest, SetStringReplacesOrAppends) {
  maps.set(run.local_variable, "name", "Ann");
  (void)run_command(CommandType::SetStringVariable, {{"b0", "greeting"}, {"b1", "Hi /$name$/"}, {"v0", 0}});
  (void)run_command(CommandType::SetStringVariable, {{"b0", "missing"}, {"b1", "!"}, {"v0", 1}});
  // Appending turns the number into text first, with two decimals, hence "1.50x". The flag may be
  // a number or a boolean; 0 replaces and 1 or true appends. A missing variable contributes the
  // word "undefined".
  maps.set(run.local_variable, "n", 1.5);
  (void)run_command(CommandType::SetStringVariable, {{"b0", "n"}, {"b1", "x"}, {"v0", true}});
  EXPECT_EQ(local("greeting"), Value("Hi Ann"));
  EXPECT_EQ(local("missing"), Value("undefined!"));
  EXPECT_EQ(local("n"), Value("1.50x"));
}

// An append grows the stored text in place: every other holder of the
// text it had keeps that text, and what it is appended to is what it was.
TEST_F(VariablesTest, AppendsLeaveEveryOtherCopyOfTheTextAsItWas) {
  maps.set(run.local_variable, "x", "a");
  (void)set_local("copy", "=", "x");
  // A holder outside the maps, so the test covers both a second variable and a plain value that
  // share the original text.
  const Value held = local("x");
  (void)set_local("x", "+=", "'b'");
  (void)run_command(CommandType::SetStringVariable, {{"b0", "x"}, {"b1", "c"}, {"v0", 1}});
  (void)set_local("x", "concat", "1");
  (void)set_local("x", "+=", "x");
  // The text grows from a to ab, abc and abc1. The last step appends x to itself, so the operand
  // must be the text as it was before growing, which gives abc1abc1.
  EXPECT_EQ(local("x"), Value("abc1abc1"));
  EXPECT_EQ(local("copy"), Value("a"));
  EXPECT_EQ(held, Value("a"));

  // A list element takes the plain way, to the same result.
  (void)run_command(CommandType::CreateArray, {{"b0", "list"}});
  (void)set_local("list[0]", "=", "'p'");
  (void)set_local("list[0]", "+=", "'q'");
  EXPECT_EQ(runtime.lists().get(local("list").handle(), 0), Value("pq"));

  std::string expected = "s";
  maps.set(run.local_variable, "s", "s");
  // Many appends in a row would expose lost or repeated pieces as the stored text grows. The
  // result must be 2001 characters: the first "s" and a thousand times "xy".
  for (int i = 0; i < 1000; ++i) {
    (void)run_command(CommandType::SetStringVariable, {{"b0", "s"}, {"b1", "xy"}, {"v0", 1}});
    expected += "xy";
  }
  EXPECT_EQ(local("s"), Value(expected));
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(VariablesTest, SetBooleanReadsTruth) {
  // Numbers are true only above one half, so 0.5 is false and 0.6 is true. Words are matched
  // regardless of case, a text that starts with a number counts by that number (0.7 here), and an
  // empty box is false.
  const std::pair<const char*, bool> cases[] = {
      {"'TRUE'", true}, {"'false'", false}, {"0.5", false}, {"0.6", true}, {"", false}, {"'0.7abc'", true},
  };
  for (const auto& [box, expected] : cases) {
    (void)run_command(CommandType::SetBoolean, {{"b0", "flag"}, {"b1", box}});
    EXPECT_EQ(local("flag"), Value(expected)) << box;
    // Checks the kind as well as the value, so a number standing in for true or false would not
    // pass.
    EXPECT_TRUE(local("flag").is_bool()) << box;
  }
}

}  // namespace
}  // namespace engine
