/*
 * Tests the requests by which a registered app client reads and changes variables, and the borders
 * it may not cross. VariableWorld replaces the global variables and adds one persistent button,
 * both from JSON; ScopeWorld adds a second button and a map outside every scope. A test sends one
 * request through ask(), looks for a piece of the reply, then encodes the maps back to JSON to see
 * what really changed. The program keeps handles in its maps as plain numbers, so much depends on
 * the server telling its own "global" and "local" from a number a client stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/app_server/app_world.h"

namespace {

using app_test::AppWorld;
using app_test::has;

// An authenticated client, global variables from JSON and one persistent
// button "B" whose variables hold "global" as runs see them.
struct VariableWorld : AppWorld {
  // Registration comes last and under the name "Tester", which adds no global variable. A name
  // such as "DRUVO Deck" would set deck_connected and spoil the exact comparisons of the globals.
  explicit VariableWorld(std::string_view global_json = "{}", std::string_view button_json = "{}") {
    rt::MapStore& maps = runtime.maps();
    // The world already has a map of globals; it is destroyed before the decoded one takes its
    // place.
    maps.destroy(globals);
    globals = rt::json::decode(runtime, global_json);
    const rt::Handle button = rt::json::decode(runtime, button_json);
    // The handle is stored as a plain number, whereas set_map() below marks the button's map as a
    // map.
    maps.set(button, "global", static_cast<double>(globals));
    maps.set_map(persistent, "B", button);
    client = authenticated("Tester");
  }
  std::string global_json() { return rt::json::encode_map(runtime, globals); }
  std::string button_json() {
    const rt::Handle button = runtime.maps().find(persistent, "B").handle();
    // Works on a copy, because "global" has to go from the text, its handle being a number no test
    // can predict, yet must stay in the button's real map.
    rt::Handle copy = runtime.maps().deep_copy(button);
    runtime.maps().remove(copy, "global");
    std::string json = rt::json::encode_map(runtime, copy);
    runtime.maps().destroy(copy);
    return json;
  }
};

// The key of the answer depends on the kind of value: "Value" for numbers and null, lower-case
// "value" for maps and lists. A missing name or an index past the end, such as list[9] in a list
// of two, is no error; it gives null with status 200.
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

// A button's scope holds its own variables, and the globals under "global.". A write through that
// prefix changes the global map itself.
TEST(AppVariableRequests, ScopeOfAButton) {
  VariableWorld w(R"({"score": 5})", R"({"mine": "x"})");
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetVariable","ButtonId":"B","Variable":"mine"})"), R"("Value": "x")"));
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetVariable","ButtonId":"B","Variable":"global.score"})"), R"("Value": 5.0)"));
  w.ask(R"({"rq":"SetVariable","ButtonId":"B","Variable":"global.score","Value":6})");
  EXPECT_EQ(w.global_json(), R"({ "score": 6.0 })");

  // A button without stored variables gives 401. The text for a deletion is the one that speaks of
  // setting a variable.
  const std::string get = w.ask(R"({"rq":"GetVariable","ButtonId":"Other","Variable":"mine"})");
  EXPECT_TRUE(has(get, R"("status": 401.0)"));
  EXPECT_TRUE(has(get, "get a variable from a button")) << get;
  const std::string del = w.ask(R"({"rq":"DeleteVariable","ButtonId":"Other","Variable":"mine"})");
  EXPECT_TRUE(has(del, "set a variable on a button that has either, never been triggered before, does not exists"));
}

// Writing past the end fills the gap with zeros: list[5] on a list of two adds three zeros and
// then the value. Out-of-range slots differ by request: InsertArrayValue appends for -1 and 99,
// and DeleteArraySlot with 99 removes the last element, while DeleteVariable on list[7] changes
// nothing.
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
    // Requests that change nothing, such as one for list[-1], are answered with 200 as well, so
    // only the globals show whether something happened.
    EXPECT_TRUE(has(reply, R"("status": 200.0)")) << reply;
    EXPECT_EQ(w.global_json(), c.globals_after);
  }
}

// Refused requests get 401 and leave both maps as they were. The huge index is among them because
// a write past the end fills the gap, which here would mean about a hundred million zeros.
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
    // The number stored is the handle of a real, empty list. If the path were followed by number,
    // the list would gain an element, and its size is checked for that.
    w.runtime.maps().set(w.globals, "handle", static_cast<double>(other));
    const std::string reply = w.ask(std::string("{") + c.request + "}");
    EXPECT_EQ(has(reply, R"("status": 401.0)"), c.refused) << reply;
    EXPECT_EQ(w.runtime.lists().size(other), 0u);
    // Taken out before the globals are compared, since the number would otherwise appear in their
    // text.
    w.runtime.maps().remove(w.globals, "handle");
    w.runtime.lists().destroy(other);
    EXPECT_EQ(w.global_json(), R"({ "list": [ 1.0 ] })");
    EXPECT_EQ(w.button_json(), R"({ "mine": 1.0 })");
    // Reading through the button once more proves that its "global" still leads to the globals.
    EXPECT_TRUE(has(w.ask(R"({"rq":"GetVariable","ButtonId":"B","Variable":"global.list[0]"})"), R"("Value": 1.0)"));
  }
}

// Global variables, persistent buttons "B" and "C" holding "global" and
// "local" as the program keeps them, and a map of the program outside
// every scope, whose handle the global "n" holds as a plain number (as a
// client may store any number).
struct ScopeWorld : VariableWorld {
  ScopeWorld()
      : VariableWorld(R"({"obj": {"inner": {"v": "ok"}}, "arr": [10, 20, {"k": "el"}], "box": {}})",
                      R"({"mine": "x"})") {
    rt::MapStore& maps = runtime.maps();
    // "B" was made by the base class with "global" only; it gets its "local" here.
    keep_own_handles(button("B"));
    const rt::Handle c = rt::json::decode(runtime, R"({"theirs": "y"})");
    maps.set(c, "global", static_cast<double>(globals));
    keep_own_handles(c);
    maps.set_map(persistent, "C", c);
    // The values are chosen to show a leak. "SECRET" would appear in a reply, and pos and two are
    // valid indexes into "arr", so arr[n.pos] would give 20 if the number n were followed.
    outside = rt::json::decode(runtime, R"({"v": "SECRET", "pos": 1, "two": 2, "inner": {"v": "SECRET"},
                                            "list": [1, 2]})");
    const auto handle = static_cast<double>(outside);
    maps.set(globals, "n", handle);
    // This becomes arr[3], after 10, 20 and the map with "k".
    runtime.lists().add(maps.find(globals, "arr").handle(), handle);
    // A nested map of the client's own whose "global" and "local" hold a
    // number: only the program's own keys lead anywhere.
    const rt::Handle fake = maps.find(globals, "box").handle();
    maps.set(fake, "global", handle);
    maps.set(fake, "local", handle);
  }
  // The map belongs to no scope, so nothing else here would free it.
  ~ScopeWorld() { runtime.maps().destroy(outside); }
  rt::Handle button(const char* id) { return runtime.maps().find(persistent, id).handle(); }
  void keep_own_handles(rt::Handle variables) {
    runtime.maps().set(variables, "local", static_cast<double>(variables));
  }
  std::string outside_json() { return rt::json::encode_map(runtime, outside); }
  // Both buttons must still hold the numbers the program put there, and the globals must not have
  // gained a key of either name.
  bool handles_kept() {
    rt::MapStore& maps = runtime.maps();
    for (const rt::Handle b : {button("B"), button("C")})
      if (maps.find(b, "global") != rt::Value(static_cast<double>(globals)) ||
          maps.find(b, "local") != rt::Value(static_cast<double>(b)))
        return false;
    return !maps.has(globals, "global") && !maps.has(globals, "local");
  }
  rt::Handle outside = rt::kNoHandle;
};

// The fields are inserted as they are, so the caller supplies valid JSON members with their
// quotes.
std::string request(std::string_view rq, std::string_view button, std::string_view fields) {
  return R"({"rq":")" + std::string(rq) + R"(","ButtonId":")" + std::string(button) + R"(",)" + std::string(fields) +
         "}";
}

// A path may pass through real maps and lists, through a button's name, and through the program's
// own "global" and "local", even repeatedly as in local.local.global. A number met elsewhere ends
// the path with null. In the last row arr[0] is 10, and 10 - 9 gives index 1, hence 20: an index
// may be computed from values inside the scope.
TEST(AppVariableRequests, ReadsWalkOnlyIntoContainersOfTheScope) {
  struct Case {
    const char* button;
    const char* path;
    const char* expected;
  } cases[] = {
      {"global", "obj.inner.v", R"("Value": "ok")"},
      {"global", "arr[2].k", R"("Value": "el")"},
      {"global", "B.mine", R"("Value": "x")"},
      {"global", "B.global.obj.inner.v", R"("Value": "ok")"},
      {"B", "global.obj.inner.v", R"("Value": "ok")"},
      {"B", "local.mine", R"("Value": "x")"},
      {"B", "local.local.global.arr[2].k", R"("Value": "el")"},
      {"C", "B.mine", R"("Value": "x")"},
      // A plain number is no container, wherever it is held ...
      {"global", "n.v", R"("Value": null)"},
      {"global", "n.inner", R"("Value": null)"},
      {"global", "n.inner.v", R"("Value": null)"},
      {"global", "arr[3].v", R"("Value": null)"},
      {"B", "global.n.v", R"("Value": null)"},
      {"global", "box.local.v", R"("Value": null)"},
      {"global", "box.global.v", R"("Value": null)"},
      // ... nor in the index of an element (a "." in an index is escaped
      // to get past the path's own cut).
      {"global", "arr[n\\\\.pos]", R"("Value": null)"},
      {"global", "arr[(n\\\\.pos)]", R"("Value": null)"},
      {"global", "arr[(n\\\\.pos + 1)]", R"("Value": null)"},
      {"global", "arr[n\\\\.two].k", R"("Value": null)"},
      {"B", "global.arr[global\\\\.arr[3]\\\\.two].k", R"("Value": null)"},
      {"global", "arr[(B\\\\.global\\\\.arr[0] - 9)]", R"("Value": 20.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.path);
    ScopeWorld w;
    const std::string reply = w.ask(request("GetVariable", c.button, R"("Variable":")" + std::string(c.path) + "\""));
    EXPECT_TRUE(has(reply, c.expected)) << reply;
    // Checked on each row, so a leak is noticed even if the expected text is there too.
    EXPECT_FALSE(has(reply, "SECRET")) << reply;
  }
}

// The same borders for changes: neither the map outside nor the globals may differ afterwards. The
// replies are not compared, only the data.
TEST(AppVariableRequests, WritesThroughNumbersChangeNothing) {
  const char* const requests[] = {
      R"("rq":"SetVariable","ButtonId":"global","Variable":"n.v","Value":"changed")",
      R"("rq":"SetVariable","ButtonId":"global","Variable":"n.inner","Value":{})",
      R"("rq":"SetVariable","ButtonId":"B","Variable":"global.n.list[0]","Value":9)",
      R"("rq":"SetVariable","ButtonId":"global","Variable":"arr[3].v","Value":"changed")",
      R"("rq":"SetVariable","ButtonId":"global","Variable":"box.local.v","Value":"changed")",
      R"("rq":"SetVariable","ButtonId":"global","Variable":"arr[n\\.pos]","Value":"changed")",
      R"("rq":"SetVariable","ButtonId":"global","Variable":"arr[n\\.two].k","Value":"changed")",
      R"("rq":"DeleteVariable","ButtonId":"global","Variable":"n.inner")",
      R"("rq":"DeleteVariable","ButtonId":"global","Variable":"n.list[0]")",
      R"("rq":"DeleteVariable","ButtonId":"global","Variable":"arr[n\\.pos]")",
      R"("rq":"InsertArrayValue","ButtonId":"global","Array":"n.list","Slot":0,"Value":9)",
      R"("rq":"DeleteArraySlot","ButtonId":"global","Array":"n.list","Slot":0)",
      R"("rq":"DeleteArraySlot","ButtonId":"global","Array":"box.global.list","Slot":0)",
  };
  for (const char* r : requests) {
    SCOPED_TRACE(r);
    ScopeWorld w;
    // Both texts are taken from this very world before the request, because the globals contain
    // the outside map's handle and so have no fixed text to compare with.
    const std::string outside = w.outside_json();
    const std::string globals = w.global_json();
    w.ask(std::string("{") + r + "}");
    EXPECT_EQ(w.outside_json(), outside);
    EXPECT_EQ(w.global_json(), globals);
  }
}

// "global" and "local" are protected in a button's variables and in the globals by whatever path
// they are reached. For example, local.local.local leads through "B" back to its own "local" and
// is refused. In nested maps of the client, like obj and box, the names are ordinary keys.
TEST(AppVariableRequests, ReservedKeysAreKeptInEveryVariableMap) {
  struct Case {
    const char* request;
    bool refused;
  } cases[] = {
      {R"("rq":"DeleteVariable","ButtonId":"global","Variable":"B.global")", true},
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"B.local","Value":5)", true},
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"B.global","Value":{})", true},
      {R"("rq":"DeleteVariable","ButtonId":"C","Variable":"B.local")", true},
      {R"("rq":"SetVariable","ButtonId":"B","Variable":"local.global","Value":1)", true},
      {R"("rq":"DeleteVariable","ButtonId":"B","Variable":"local.local.local")", true},
      {R"("rq":"SetVariable","ButtonId":"B","Variable":"global.global","Value":1)", true},
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"local","Value":1)", true},
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"B.global.local","Value":1)", true},
      // The client's own maps may use the names; reading them stays allowed.
      {R"("rq":"SetVariable","ButtonId":"global","Variable":"obj.local","Value":1)", false},
      {R"("rq":"DeleteVariable","ButtonId":"global","Variable":"box.global")", false},
      {R"("rq":"GetVariable","ButtonId":"global","Variable":"B.global")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ScopeWorld w;
    const std::string reply = w.ask(std::string("{") + c.request + "}");
    EXPECT_EQ(has(reply, R"("status": 401.0)"), c.refused) << reply;
    if (c.refused) {
      EXPECT_TRUE(has(reply, "This variable belongs to the program")) << reply;
    }
    // Asked after accepted requests too, since setting obj.local or deleting box.global must not
    // touch the program's own keys.
    EXPECT_TRUE(w.handles_kept());
  }
}

}  // namespace
