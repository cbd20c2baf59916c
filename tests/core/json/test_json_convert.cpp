#include "core/json/json_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json_tree_dump.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using json_test::dump_list;
using json_test::dump_map;

class JsonConvert : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
};

TEST_F(JsonConvert, CopiesOfEmptyContainersAreNewAndEmpty) {
  const rt::Handle map = maps.create();
  const rt::Handle map_copy = core::scr_copy_json(runtime, map, 1);
  EXPECT_NE(map_copy, map);
  EXPECT_TRUE(maps.exists(map_copy));
  EXPECT_EQ(maps.size(map_copy), 0u);

  const rt::Handle list = lists.create();
  const rt::Handle list_copy = core::scr_copy_json(runtime, list, 2);
  EXPECT_NE(list_copy, list);
  EXPECT_TRUE(lists.exists(list_copy));
  EXPECT_EQ(lists.size(list_copy), 0u);
}

TEST_F(JsonConvert, OnlyKindTwoCopiesAList) {
  const rt::Handle map = maps.create();
  maps.set(map, "k", "v");
  // Any kind but 2 means a map, a missing one included.
  const rt::Value map_kinds[] = {rt::Value(1), rt::Value(), rt::Value(0), rt::Value(3), rt::Value("2")};
  for (const rt::Value& kind : map_kinds) {
    const rt::Handle copy = core::scr_copy_json(runtime, map, kind);
    EXPECT_EQ(dump_map(runtime, copy), "{k:\"v\"}") << kind.to_text();
    maps.destroy(copy);
  }
  EXPECT_EQ(dump_map(runtime, core::scr_copy_json(runtime, map)), "{k:\"v\"}");

  const rt::Handle list = lists.create();
  lists.add(list, 5);
  EXPECT_EQ(dump_list(runtime, core::scr_copy_json(runtime, list, 2)), "[5]");
  // A source that names no container of the kind is misuse.
  EXPECT_THROW(core::scr_copy_json(runtime, 999, 1), rt::RuntimeError);
  EXPECT_THROW(core::scr_copy_json(runtime, 999, 2), rt::RuntimeError);
}

TEST_F(JsonConvert, ADeepCopyOwnsNewChildrenWithTheSameMarks) {
  // {"name":"deck","buttons":[{"id":1,"commands":[{"cmd":5}]},{"id":2}]}
  const rt::Handle source = maps.create();
  maps.set(source, "name", "deck");
  const rt::Handle buttons = lists.create();
  maps.set_list(source, "buttons", buttons);
  for (int id = 1; id <= 2; ++id) {
    const rt::Handle button = maps.create();
    maps.set(button, "id", id);
    if (id == 1) {
      const rt::Handle commands = lists.create();
      const rt::Handle command = maps.create();
      maps.set(command, "cmd", 5);
      lists.add(commands, static_cast<double>(command));
      lists.mark_map(commands, 0);
      maps.set_list(button, "commands", commands);
    }
    lists.add(buttons, static_cast<double>(button));
    lists.mark_map(buttons, id - 1);
  }
  const std::string before = dump_map(runtime, source);
  const std::size_t maps_before = maps.count();
  const std::size_t lists_before = lists.count();

  const rt::Handle copy = core::scr_copy_json(runtime, source, 1);
  EXPECT_EQ(dump_map(runtime, copy), before);
  EXPECT_EQ(maps.count(), 2 * maps_before);
  EXPECT_EQ(lists.count(), 2 * lists_before);
  ASSERT_TRUE(maps.is_list(copy, "buttons"));
  const rt::Handle copied_buttons = maps.find(copy, "buttons").handle();
  EXPECT_NE(copied_buttons, buttons);
  EXPECT_TRUE(lists.is_map(copied_buttons, 0));
  EXPECT_NE(lists.get(copied_buttons, 0).handle(), lists.get(buttons, 0).handle());

  // Changing and then destroying the copy leaves the source as it was.
  const rt::Handle copied_button = lists.get(copied_buttons, 0).handle();
  maps.set(copied_button, "id", 99);
  maps.remove(copied_button, "commands");
  lists.add(copied_buttons, "extra");
  EXPECT_EQ(dump_map(runtime, source), before);
  maps.destroy(copy);
  EXPECT_EQ(dump_map(runtime, source), before);
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_EQ(lists.count(), lists_before);

  // A list tree copies the same way.
  const rt::Handle list_copy = core::scr_copy_json(runtime, buttons, 2);
  EXPECT_EQ(dump_list(runtime, list_copy), dump_list(runtime, buttons));
  EXPECT_NE(lists.get(list_copy, 1).handle(), lists.get(buttons, 1).handle());
}

TEST_F(JsonConvert, UnmarkedHandlesArraysAndStructsAreSharedNotCopied) {
  const rt::Handle shared = maps.create();
  const rt::Handle source = maps.create();
  maps.set(source, "handle", static_cast<double>(shared));
  const rt::Value array = rt::Value::array({rt::Value(1)});
  const rt::Value structure = rt::Value::structure();
  maps.set(source, "array", array);
  maps.set(source, "struct", structure);
  maps.set(source, "null", rt::Value::null());
  maps.set(source, "flag", true);

  const std::size_t maps_before = maps.count();
  const rt::Handle copy = core::scr_copy_json(runtime, source);
  EXPECT_EQ(maps.count(), maps_before + 1);  // the copy's root alone
  EXPECT_EQ(maps.find(copy, "handle").handle(), shared);
  EXPECT_EQ(maps.mark(copy, "handle"), rt::Mark::None);
  EXPECT_EQ(maps.find(copy, "array").array_ref(), array.array_ref());
  EXPECT_EQ(maps.find(copy, "struct").struct_ref(), structure.struct_ref());
  EXPECT_TRUE(maps.find(copy, "null").is_null());
  EXPECT_TRUE(maps.find(copy, "flag").is_bool());
  maps.destroy(copy);
  EXPECT_TRUE(maps.exists(shared));
}

TEST_F(JsonConvert, MapToStructGoesThroughJsonText) {
  const rt::Handle shared = lists.create();
  const rt::Handle map = maps.create();
  maps.set(map, "text", "é \"q\"");
  maps.set(map, "real", 0.1 + 0.2);
  maps.set(map, "true", true);
  maps.set(map, "false", false);
  maps.set(map, "inf", std::numeric_limits<double>::infinity());
  maps.set(map, "-inf", -std::numeric_limits<double>::infinity());
  maps.set(map, "nan", std::nan(""));
  maps.set(map, "undefined", rt::Value());
  maps.set(map, "null", rt::Value::null());
  maps.set(map, "handle", static_cast<double>(shared));
  maps.set(map, 7, "number key");
  const rt::Handle child = maps.create();
  maps.set(child, "x", 1);
  maps.set_map(map, "child", child);
  const rt::Handle list = lists.create();
  lists.add(list, "a");
  lists.add(list, 2);
  maps.set_list(map, "list", list);

  const rt::Value result = core::map_to_struct(runtime, map);
  ASSERT_TRUE(result.is_struct());
  const rt::Struct& s = *result.struct_ref();
  EXPECT_EQ(s.get("text"), rt::Value("é \"q\""));
  EXPECT_EQ(s.get("real").real(), 0.1 + 0.2);
  EXPECT_EQ(s.get("true"), rt::Value(1));
  EXPECT_EQ(s.get("false"), rt::Value(0));
  EXPECT_EQ(s.get("inf"), rt::Value("infinity"));
  EXPECT_EQ(s.get("-inf"), rt::Value("-infinity"));
  EXPECT_EQ(s.get("nan"), rt::Value("nan"));
  EXPECT_TRUE(s.get("undefined").is_null());
  EXPECT_TRUE(s.get("null").is_null());
  EXPECT_EQ(s.get("handle"), rt::Value(static_cast<double>(shared)));
  EXPECT_EQ(s.get("7"), rt::Value("number key"));
  ASSERT_TRUE(s.get("child").is_struct());
  EXPECT_EQ(s.get("child").struct_ref()->get("x"), rt::Value(1));
  ASSERT_TRUE(s.get("list").is_array());
  const rt::Array& array = *s.get("list").array_ref();
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array[0], rt::Value("a"));
  EXPECT_EQ(array[1], rt::Value(2));
}

TEST_F(JsonConvert, MapToStructOfNoMapIsUndefined) {
  EXPECT_TRUE(core::map_to_struct(runtime, 12345).is_undefined());
  const rt::Handle map = maps.create();
  maps.destroy(map);
  EXPECT_TRUE(core::map_to_struct(runtime, map).is_undefined());
  EXPECT_TRUE(core::map_to_struct(runtime, rt::kNoHandle).is_undefined());
}

TEST_F(JsonConvert, StructToMapMarksEveryNestedContainer) {
  rt::Value root = rt::Value::structure();
  rt::Value first = rt::Value::structure();
  first.struct_ref()->set("name", "a");
  rt::Value second = rt::Value::structure();
  second.struct_ref()->set("on", true);
  root.struct_ref()->set("items", rt::Value::array({first, second, rt::Value::array({rt::Value(3)})}));
  root.struct_ref()->set("inner", rt::Value::structure());
  root.struct_ref()->set("nothing", rt::Value());

  const rt::Handle map = core::struct_to_map(runtime, root);
  ASSERT_NE(map, rt::kNoHandle);
  EXPECT_EQ(dump_map(runtime, map), "{items:[{name:\"a\"},{on:1},[3]],inner:{},nothing:null}");
  ASSERT_TRUE(maps.is_list(map, "items"));
  const rt::Handle items = maps.find(map, "items").handle();
  EXPECT_TRUE(lists.is_map(items, 0));
  EXPECT_TRUE(lists.is_map(items, 1));
  EXPECT_TRUE(lists.is_list(items, 2));
  EXPECT_TRUE(maps.is_map(map, "inner"));
  maps.destroy(map);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(JsonConvert, StructToMapOfAnythingElseWrapsItUnderDefault) {
  const rt::Handle from_undefined = core::struct_to_map(runtime, rt::Value());
  EXPECT_EQ(dump_map(runtime, from_undefined), "{default:\"null\"}");
  const rt::Handle from_array = core::struct_to_map(runtime, rt::Value::array({rt::Value(1), rt::Value("x")}));
  EXPECT_EQ(dump_map(runtime, from_array), "{default:[1,\"x\"]}");
  EXPECT_TRUE(maps.is_list(from_array, "default"));
}

TEST_F(JsonConvert, AStructSurvivesTheRoundTrip) {
  rt::Value root = rt::Value::structure();
  root.struct_ref()->set("a", 1.25);
  rt::Value inner = rt::Value::structure();
  inner.struct_ref()->set("b", rt::Value::array({rt::Value("c")}));
  root.struct_ref()->set("inner", inner);
  const rt::Handle map = core::struct_to_map(runtime, root);
  const rt::Value back = core::map_to_struct(runtime, map);
  ASSERT_TRUE(back.is_struct());
  EXPECT_EQ(back.struct_ref()->get("a"), rt::Value(1.25));
  const rt::Value b = back.struct_ref()->get("inner").struct_ref()->get("b");
  ASSERT_TRUE(b.is_array());
  EXPECT_EQ((*b.array_ref())[0], rt::Value("c"));
}

}  // namespace
