// The object commands, called as the executor calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_world.h"
#include "runtime/json/json.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using model::CommandType;
using rt::Value;

struct ObjectsTest : ::testing::Test, CommandWorld {
  std::string json_of(std::string_view key) { return rt::json::encode_map(runtime, local(key).handle()); }
  void parse(const char* name, const char* text) {
    EXPECT_EQ(run_command(CommandType::ParseArrayObject, {{"b0", name}, {"b1", text}}).kind(),
              CommandResult::Kind::GoOn);
  }
};

TEST_F(ObjectsTest, CreateObjectMakesAnObjectOnlyWhereNothingIs) {
  maps.set(run.local_variable, "five", 5);
  const rt::Handle kept = add_map(run.local_variable, "kept");
  maps.set(kept, "a", 1);
  for (const char* name : {"fresh", "five", "kept"}) (void)run_command(CommandType::CreateObject, {{"b0", name}});
  EXPECT_TRUE(maps.is_map(run.local_variable, "fresh"));
  EXPECT_EQ(maps.size(local("fresh").handle()), 0u);
  EXPECT_EQ(local("five").to_text(), "5");
  EXPECT_EQ(local("kept").handle(), kept);
  EXPECT_EQ(maps.size(kept), 1u);
}

TEST_F(ObjectsTest, CreateObjectInAnElementReplacesItsValue) {
  const rt::Handle list = add_values(run.local_variable, "arr", {1, 2, 3});
  (void)run_command(CommandType::CreateObject, {{"b0", "arr[2]"}});
  EXPECT_TRUE(lists.is_map(list, 2));
  (void)run_command(CommandType::StringifyArray, {{"b0", "arr"}, {"b1", "text"}});
  EXPECT_EQ(local("text").to_text(), "[ 1.0, 2.0, { } ]");
}

TEST_F(ObjectsTest, StringifyLocalLeavesOutTheMapsOwnNamesAndKeepsThem) {
  maps.set(run.local_variable, "x", 2);
  maps.set(run.local_variable, "name", "Ann");
  (void)run_command(CommandType::StringifyObject, {{"b0", "text"}, {"b1", "local"}});
  EXPECT_EQ(local("text").to_text(), "{ \"x\": 2.0, \"name\": \"Ann\" }");
  EXPECT_EQ(local("local").handle(), run.local_variable);
  EXPECT_EQ(local("global").handle(), global_variable);
}

TEST_F(ObjectsTest, StringifyObjectWritesNestedContainers) {
  parse("obj", R"({"a": [1, {"b": true}], "c": "x"})");
  (void)run_command(CommandType::StringifyObject, {{"b0", "text"}, {"b1", "obj"}});
  EXPECT_EQ(local("text").to_text(), R"({ "a": [ 1.0, { "b": 1.0 } ], "c": "x" })");
  // Not an object: the target stays as it was.
  maps.set(run.local_variable, "n", 4.5);  // no handle
  (void)run_command(CommandType::StringifyObject, {{"b0", "text"}, {"b1", "n"}});
  EXPECT_EQ(local("text").to_text(), R"({ "a": [ 1.0, { "b": 1.0 } ], "c": "x" })");
}

TEST_F(ObjectsTest, GetAndSetObjectVariable) {
  (void)run_command(CommandType::CreateObject, {{"b0", "obj"}});
  (void)run_command(CommandType::SetObjectVariable, {{"b0", "obj"}, {"b1", "hp"}, {"b2", "(2*5)"}});
  (void)run_command(CommandType::GetObjectVariable, {{"b0", "obj"}, {"b1", "hp"}, {"b2", "got"}});
  EXPECT_EQ(local("got").to_text(), "10");
  maps.set(run.local_variable, "got2", 1);
  (void)run_command(CommandType::GetObjectVariable, {{"b0", "obj"}, {"b1", "missing"}, {"b2", "got2"}});
  EXPECT_TRUE(local("got2").is_undefined());
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObjectsTest, GetAndSetObjectVariableAlertOnAMissingObject) {
  maps.set(run.local_variable, "n", 3.5);  // no handle
  for (const char* name : {"nothing", "n"}) {
    const CommandResult got = run_command(CommandType::GetObjectVariable, {{"b0", name}, {"b1", "k"}, {"b2", "got"}});
    EXPECT_EQ(got.kind(), CommandResult::Kind::Fail);
    EXPECT_EQ(got.key(), "objectInvalid");
    ASSERT_EQ(got.arguments().size(), 1u);
    EXPECT_EQ(got.arguments()[0].to_text(), name);
    EXPECT_EQ(run_command(CommandType::SetObjectVariable, {{"b0", name}, {"b1", "k"}, {"b2", "1"}}).key(),
              "objectInvalid");
  }
  EXPECT_TRUE(local("got").is_undefined());
}

TEST_F(ObjectsTest, SetObjectVariableOfAMembersOwnChildKeepsTheChild) {
  parse("obj", R"({"inner": {"a": 1}})");
  const rt::Handle inner = maps.find(local("obj").handle(), "inner").handle();
  maps.set(run.local_variable, "h", static_cast<double>(inner));
  (void)run_command(CommandType::SetObjectVariable, {{"b0", "obj"}, {"b1", "inner"}, {"b2", "h"}});
  EXPECT_TRUE(maps.exists(inner));
  EXPECT_TRUE(maps.is_map(local("obj").handle(), "inner"));
}

TEST_F(ObjectsTest, WalkingTheKeysFollowsTheMapsOrder) {
  parse("obj", R"({"z": 1, "a": 2, "m": 3})");
  (void)run_command(CommandType::ObjectGetSize, {{"b0", "obj"}, {"b1", "size"}});
  EXPECT_EQ(local("size").to_text(), "3");
  (void)run_command(CommandType::ObjectGetFirstKey, {{"b0", "obj"}, {"b1", "key"}});
  std::vector<std::string> keys;
  while (!local("key").is_undefined() && keys.size() < 5) {
    keys.push_back(local("key").to_text());
    (void)run_command(CommandType::ObjectGetNextKey, {{"b0", "obj"}, {"b1", "/$key$/"}, {"b2", "key"}});
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
  maps.set(run.local_variable, "key", 1);
  (void)run_command(CommandType::ObjectGetNextKey, {{"b0", "obj"}, {"b1", "nope"}, {"b2", "key"}});
  EXPECT_TRUE(local("key").is_undefined());
}

TEST_F(ObjectsTest, WalkingANonObjectChangesNothingAndAlertsNothing) {
  maps.set(run.local_variable, "n", 7.5);  // no handle
  maps.set(run.local_variable, "out", "kept");
  for (const char* name : {"n", "missing"}) {
    (void)run_command(CommandType::ObjectGetSize, {{"b0", name}, {"b1", "out"}});
    (void)run_command(CommandType::ObjectGetFirstKey, {{"b0", name}, {"b1", "out"}});
    (void)run_command(CommandType::ObjectGetNextKey, {{"b0", name}, {"b1", "x"}, {"b2", "out"}});
  }
  EXPECT_EQ(local("out").to_text(), "kept");
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObjectsTest, ParseStoresObjectsArraysAndTheDefaultMember) {
  struct Case {
    const char* text;
    bool array;
    const char* json;
  };
  const Case cases[] = {
      {R"({"a": 1})", false, R"({ "a": 1.0 })"},
      {"[1, \"x\"]", true, R"([ 1.0, "x" ])"},
      {"hello", false, R"({ "default": "hello" })"},
      {" [2]", false, R"({ "default": [ 2.0 ] })"},
  };
  for (const Case& c : cases) {
    parse("v", c.text);
    EXPECT_EQ(maps.is_list(run.local_variable, "v"), c.array) << c.text;
    const std::string json = c.array ? rt::json::encode_list(runtime, local("v").handle()) : json_of("v");
    EXPECT_EQ(json, c.json) << c.text;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObjectsTest, ParsingAgainFreesThePreviousContainer) {
  const std::size_t maps_before = maps.count();
  const std::size_t lists_before = lists.count();
  for (int i = 0; i < 3; ++i) {
    parse("v", R"({"a": [1, 2]})");
    parse("v", "[1, [2], {}]");
  }
  EXPECT_EQ(maps.count(), maps_before + 1 + 6);  // the array's nested {} and six command records
  EXPECT_EQ(lists.count(), lists_before + 2);  // the array and its [2]
  (void)run_command(CommandType::ArrayGetSize, {{"b0", "v"}, {"b1", "size"}});
  EXPECT_EQ(local("size").to_text(), "3");
}

TEST_F(ObjectsTest, ParseIntoAnElementMarksItsKind) {
  const rt::Handle outer = add_values(run.local_variable, "arr", {0, 0});
  parse("arr[0]", "[1, 2]");
  parse("arr[1]", R"({"k": "v"})");
  EXPECT_TRUE(lists.is_list(outer, 0));
  EXPECT_TRUE(lists.is_map(outer, 1));
  EXPECT_EQ(rt::json::encode_list(runtime, outer), R"([ [ 1.0, 2.0 ], { "k": "v" } ])");
}

TEST_F(ObjectsTest, ParseOfBrokenJsonAlertsAndKeepsTheVariable) {
  maps.set(run.local_variable, "v", 9);
  for (const char* text : {"[1, 2", R"({"a": "b)"}) {
    const CommandResult result = run_command(CommandType::ParseArrayObject, {{"b0", "v"}, {"b1", text}});
    EXPECT_EQ(result.key(), "jsonWrong") << text;
  }
  EXPECT_EQ(local("v").to_text(), "9");
}

TEST_F(ObjectsTest, ObjectToArrayTakesKeysOrValues) {
  parse("obj", R"({"a": 1, "b": "two", "c": {"d": 3}})");
  (void)run_command(CommandType::ObjectToArray, {{"v0", 0}, {"b0", "obj"}, {"b1", "keys"}});
  (void)run_command(CommandType::ObjectToArray, {{"v0", 1}, {"b0", "obj"}, {"b1", "values"}});
  EXPECT_EQ(rt::json::encode_list(runtime, local("keys").handle()), R"([ "a", "b", "c" ])");
  EXPECT_TRUE(maps.is_list(run.local_variable, "values"));
  const rt::Handle values = local("values").handle();
  EXPECT_EQ(lists.size(values), 3u);
  EXPECT_EQ(lists.mark(values, 2), rt::Mark::None);  // a plain handle; the object keeps its child
  EXPECT_EQ(lists.get(values, 2).handle(), maps.find(local("obj").handle(), "c").handle());
}

TEST_F(ObjectsTest, ObjectToArrayAlerts) {
  parse("obj", R"({"a": 1})");
  maps.set(run.local_variable, "taken", 5);
  struct Case {
    const char* object;
    const char* array;
    const char* key;
    const char* argument;
  };
  const Case cases[] = {
      {"", "arr", "objectInvalid", ""},
      {"obj", "", "arrayInvalid", ""},
      {"nothing", "arr", "objectInvalid", "nothing"},
      {"obj", "taken", "arrayExists", "taken"},
  };
  for (const Case& c : cases) {
    const CommandResult result = run_command(CommandType::ObjectToArray, {{"v0", 0}, {"b0", c.object}, {"b1", c.array}});
    EXPECT_EQ(result.key(), c.key) << c.object << " " << c.array;
    ASSERT_EQ(result.arguments().size(), 1u);
    EXPECT_EQ(result.arguments()[0].to_text(), c.argument);
  }
  EXPECT_EQ(local("taken").to_text(), "5");
  EXPECT_TRUE(local("arr").is_undefined());
}

}  // namespace
}  // namespace engine
