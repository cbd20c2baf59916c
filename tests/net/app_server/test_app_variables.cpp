#include <gtest/gtest.h>

#include <string>

#include "net/app_server/app_world.h"

namespace {

using app_test::AppWorld;
using app_test::has;

// An authenticated client, global variables from JSON and one persistent
// button "B" whose variables hold "global" as runs see them.
struct VariableWorld : AppWorld {
  explicit VariableWorld(std::string_view global_json = "{}", std::string_view button_json = "{}") {
    rt::MapStore& maps = runtime.maps();
    maps.destroy(globals);
    globals = rt::json::decode(runtime, global_json);
    const rt::Handle button = rt::json::decode(runtime, button_json);
    maps.set(button, "global", static_cast<double>(globals));
    maps.set_map(persistent, "B", button);
    client = authenticated("Tester");
  }
  std::string global_json() { return rt::json::encode_map(runtime, globals); }
  std::string button_json() {
    const rt::Handle button = runtime.maps().find(persistent, "B").handle();
    rt::Handle copy = runtime.maps().deep_copy(button);
    runtime.maps().remove(copy, "global");
    std::string json = rt::json::encode_map(runtime, copy);
    runtime.maps().destroy(copy);
    return json;
  }
};

TEST(AppVariableRequests, GetVariableAnswersValueOrCopy) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"score", R"("Value": 5.0)"},
      {"player", R"("value": { "hp": 3.0 })"},
      {"list", R"("value": [ 1.0, [ 2.0 ] ])"},
      {"list[1]", R"("value": [ 2.0 ])"},
      {"list[0]", R"("Value": 1.0)"},
      {"list[9]", R"("Value": null)"},
      {"nothing", R"("Value": null)"},
      {"player.hp", R"("Value": 3.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    VariableWorld w(R"({"score": 5, "player": {"hp": 3}, "list": [1, [2]]})");
    const std::string reply =
        w.ask(R"({"rq":"GetVariable","ButtonId":"global","Variable":")" + std::string(c.path) + R"("})");
    EXPECT_TRUE(has(reply, c.expected)) << reply;
    EXPECT_TRUE(has(reply, R"("status": 200.0)")) << reply;
  }
}

TEST(AppVariableRequests, ScopeOfAButton) {
  VariableWorld w(R"({"score": 5})", R"({"mine": "x"})");
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetVariable","ButtonId":"B","Variable":"mine"})"), R"("Value": "x")"));
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetVariable","ButtonId":"B","Variable":"global.score"})"), R"("Value": 5.0)"));
  w.ask(R"({"rq":"SetVariable","ButtonId":"B","Variable":"global.score","Value":6})");
  EXPECT_EQ(w.global_json(), R"({ "score": 6.0 })");

  const std::string get = w.ask(R"({"rq":"GetVariable","ButtonId":"Other","Variable":"mine"})");
  EXPECT_TRUE(has(get, R"("status": 401.0)"));
  EXPECT_TRUE(has(get, "get a variable from a button")) << get;
  const std::string del = w.ask(R"({"rq":"DeleteVariable","ButtonId":"Other","Variable":"mine"})");
  EXPECT_TRUE(has(del, "set a variable on a button that has either, never been triggered before, does not exists"));
}

TEST(AppVariableRequests, SetAndDelete) {
  struct Case {
    const char* request;
    const char* globals_after;
  } cases[] = {
      {R"("rq":"SetVariable","Variable":"list[5]","Value":"e")",
        R"({ "list": [ 1.0, 2.0, 0.0, 0.0, 0.0, "e" ], "obj": { "a": 1.0 } })"},
      {R"("rq":"SetVariable","Variable":"list","Value":{"k":true})",
        R"({ "list": { "k": 1.0 }, "obj": { "a": 1.0 } })"},
      {R"("rq":"SetVariable","Variable":"obj.b","Value":[7])",
        R"({ "list": [ 1.0, 2.0 ], "obj": { "a": 1.0, "b": [ 7.0 ] } })"},
      {R"("rq":"SetVariable","Variable":"list[-1]","Value":3)", R"({ "list": [ 1.0, 2.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"DeleteVariable","Variable":"obj")", R"({ "list": [ 1.0, 2.0 ] })"},
      {R"("rq":"DeleteVariable","Variable":"list[0]")", R"({ "list": [ 2.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"DeleteVariable","Variable":"list[7]")", R"({ "list": [ 1.0, 2.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"DeleteVariable","Variable":"missing")", R"({ "list": [ 1.0, 2.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"InsertArrayValue","Array":"list","Slot":0,"Value":"a")",
        R"({ "list": [ "a", 1.0, 2.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"InsertArrayValue","Array":"list","Slot":-1,"Value":[3])",
        R"({ "list": [ 1.0, 2.0, [ 3.0 ] ], "obj": { "a": 1.0 } })"},
      {R"("rq":"InsertArrayValue","Array":"list","Slot":99,"Value":3)",
        R"({ "list": [ 1.0, 2.0, 3.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"DeleteArraySlot","Array":"list","Slot":99)", R"({ "list": [ 1.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"DeleteArraySlot","Array":"list","Slot":0)", R"({ "list": [ 2.0 ], "obj": { "a": 1.0 } })"},
      {R"("rq":"DeleteArraySlot","Array":"obj","Slot":"x")", R"({ "list": [ 1.0, 2.0 ], "obj": { "a": 1.0 } })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    VariableWorld w(R"({"list": [1, 2], "obj": {"a": 1}})");
    const std::string reply = w.ask(std::string(R"({"ButtonId":"global",)") + c.request + "}");
    EXPECT_TRUE(has(reply, R"("status": 200.0)")) << reply;
    EXPECT_EQ(w.global_json(), c.globals_after);
  }
}

TEST(AppVariableRequests, ReservedKeysAndHugeIndexesAreRefused) {
  struct Case {
    const char* request;
    bool refused;
  } cases[] = {
      {R"("rq":"SetVariable","ButtonId":"B","Variable":"global","Value":1)", true},
      {R"("rq":"DeleteVariable","ButtonId":"B","Variable":"global")", true},
      {R"("rq":"SetVariable","ButtonId":"B","Variable":"local","Value":{})", true},
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"list[100000000]","Value":1)", true},
      // A number is no list: the element path must not reach a list of the
      // program that happens to have that handle.
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"handle[0]","Value":1)", false},
      {R"("rq":"InsertArrayValue","ButtonId":"global","Array":"handle","Slot":0,"Value":1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    VariableWorld w(R"({"list": [1]})", R"({"mine": 1})");
    const rt::Handle other = w.runtime.lists().create();
    w.runtime.maps().set(w.globals, "handle", static_cast<double>(other));
    const std::string reply = w.ask(std::string("{") + c.request + "}");
    EXPECT_EQ(has(reply, R"("status": 401.0)"), c.refused) << reply;
    EXPECT_EQ(w.runtime.lists().size(other), 0u);
    w.runtime.maps().remove(w.globals, "handle");
    w.runtime.lists().destroy(other);
    EXPECT_EQ(w.global_json(), R"({ "list": [ 1.0 ] })");
    EXPECT_EQ(w.button_json(), R"({ "mine": 1.0 })");
    EXPECT_TRUE(has(w.ask(R"({"rq":"GetVariable","ButtonId":"B","Variable":"global.list[0]"})"), R"("Value": 1.0)"));
  }
}

}  // namespace
