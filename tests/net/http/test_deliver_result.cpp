// Writing a reply's value to the variable a request named, in each mode.
#include <gtest/gtest.h>

#include "net/http/deliver_result.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using net::DeliverMode;
using net::ResultTarget;

class DeliverResultTest : public ::testing::Test {
 protected:
  DeliverResultTest() { variables = maps().create(); }
  ~DeliverResultTest() override {
    if (maps().exists(variables)) maps().destroy(variables);
  }
  rt::MapStore& maps() { return runtime.maps(); }
  rt::ListStore& lists() { return runtime.lists(); }
  // A list of `count` numbers 10, 11 ... under "list".
  rt::Handle list_of(int count) {
    const rt::Handle list = lists().create();
    for (int i = 0; i < count; ++i) lists().add(list, 10 + i);
    maps().set_list(variables, "list", list);
    return list;
  }
  // An owned JSON object under "obj".
  rt::Handle owned_object() {
    const rt::Handle object = maps().create();
    maps().set_map(variables, "obj", object);
    return object;
  }

  rt::Runtime runtime;
  rt::Handle variables = rt::kNoHandle;
};

TEST_F(DeliverResultTest, AnElementTakesTheValueAndTheListKeepsItsLength) {
  const rt::Handle list = list_of(5);
  EXPECT_TRUE(net::scr_deliver_result(runtime, {variables, "list", 2}, "clip", DeliverMode::Replacing));
  EXPECT_EQ(lists().size(list), 5u);
  EXPECT_EQ(lists().get(list, 2).to_text(), "clip");
}

TEST_F(DeliverResultTest, AnElementPastTheEndGrowsTheListWithZeros) {
  const rt::Handle list = list_of(5);
  EXPECT_TRUE(net::scr_deliver_result(runtime, {variables, "list", 7}, "v", DeliverMode::Plain));
  ASSERT_EQ(lists().size(list), 8u);
  EXPECT_EQ(lists().get(list, 5).real(), 0);
  EXPECT_EQ(lists().get(list, 6).real(), 0);
  EXPECT_EQ(lists().get(list, 7).to_text(), "v");
}

TEST_F(DeliverResultTest, OnlyTheReplacingModesFreeTheObjectThere) {
  struct Case {
    DeliverMode mode;
    bool freed;
  } cases[] = {{DeliverMode::Plain, false}, {DeliverMode::Replacing, true}};
  for (const Case& c : cases) {
    const rt::Handle object = owned_object();
    EXPECT_TRUE(net::scr_deliver_result(runtime, {variables, "obj", -1}, "id", c.mode));
    EXPECT_EQ(maps().find(variables, "obj").to_text(), "id");
    EXPECT_EQ(maps().exists(object), !c.freed);
    if (maps().exists(object)) maps().destroy(object);
  }
}

TEST_F(DeliverResultTest, AnOwnedRecordReplacesTheOldOneAndGoesWithItsList) {
  const rt::Handle list = list_of(1);
  const rt::Handle old = maps().create();
  lists().set(list, 0, static_cast<double>(old));
  lists().mark_map(list, 0);
  const rt::Handle record = maps().create();
  EXPECT_TRUE(net::scr_deliver_result(runtime, {variables, "list", 0}, static_cast<double>(record), DeliverMode::Owning));
  EXPECT_FALSE(maps().exists(old));
  EXPECT_TRUE(lists().is_map(list, 0));
  maps().remove(variables, "list");
  EXPECT_FALSE(maps().exists(record));
}

TEST_F(DeliverResultTest, AnOwnedMapUnderAKeyIsMarked) {
  owned_object();
  const rt::Handle record = maps().create();
  EXPECT_TRUE(net::scr_deliver_result(runtime, {variables, "obj", -1}, static_cast<double>(record), DeliverMode::Owning));
  EXPECT_TRUE(maps().is_map(variables, "obj"));
  EXPECT_EQ(maps().find(variables, "obj").handle(), record);
}

// Nothing is written anywhere but the named target, and an owned value
// stays the caller's.
TEST_F(DeliverResultTest, TargetsThatCannotTakeTheValue) {
  list_of(2);
  maps().set(variables, "text", "no list");
  const rt::Handle gone = maps().create();
  maps().destroy(gone);
  const ResultTarget targets[] = {
      {gone, "x", -1},          // the run's map ended
      {variables, "text", 0},   // no list under the key
      {variables, "none", 0},   // no key at all
      {variables, "list", -3},  // a negative position
      {variables, "list", 1e12},
  };
  for (const ResultTarget& target : targets) {
    const rt::Handle record = maps().create();
    EXPECT_FALSE(net::scr_deliver_result(runtime, target, static_cast<double>(record), DeliverMode::Owning))
        << target.key.to_text() << " " << target.array;
    EXPECT_TRUE(maps().exists(record));
    maps().destroy(record);
  }
  EXPECT_EQ(maps().size(variables), 2u);
  EXPECT_EQ(lists().size(maps().find(variables, "list").handle()), 2u);
}

}  // namespace
