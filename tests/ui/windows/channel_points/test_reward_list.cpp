// The channel points window's reward list: both replies merged by id into
// "owned", the sort of each column with its alternating direction, and the
// changes Twitch confirms, found by id; late replies are merged into what
// is shown, and nothing is leaked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/windows/channel_points/reward_list.h"

namespace {

using integrations::twitch::RewardListKind;
using ui::channel_points::ListState;
using ui::channel_points::RewardList;

class RewardListTest : public ::testing::Test {
 protected:
  ~RewardListTest() override { ui::channel_points::free_lists(runtime, list); }

  rt::Handle decode(const std::string& text) { return rt::json::decode(runtime, text); }
  void arrive(RewardListKind kind, const std::string& body) {
    ui::channel_points::receive_list(runtime, list, kind, body.empty() ? rt::kNoHandle : decode(body));
  }
  // Both lists in and checked.
  void load(const std::string& all, const std::string& own) {
    arrive(RewardListKind::All, all);
    arrive(RewardListKind::Manageable, own);
    ASSERT_TRUE(ui::channel_points::check_lists(runtime, list));
  }
  // "id:owned" of each shown reward, in order.
  std::vector<std::string> shown() {
    std::vector<std::string> rows;
    const rt::Handle data = ui::channel_points::rewards(runtime, list);
    for (std::size_t i = 0; i < runtime.lists().size(data); ++i) {
      const rt::Handle reward = runtime.lists().get(data, static_cast<std::ptrdiff_t>(i)).handle();
      const rt::Value owned = runtime.maps().find(reward, "owned");
      rows.push_back(ui::channel_points::reward_id(runtime, reward) + (owned.truthy() ? ":own" : ""));
    }
    return rows;
  }
  void sort_by(std::string_view key) {
    list.sort_by = std::string(key);
    ui::channel_points::sort_rewards(runtime, list);
  }

  rt::Runtime runtime;
  RewardList list;
};

constexpr const char* kThree =
    R"({"data": [{"id": "A", "cost": 100, "title": "apple", "is_enabled": true},
                 {"id": "B", "cost": 100, "title": "Zebra", "is_enabled": false},
                 {"id": "C", "cost": 50, "title": "mango", "is_enabled": true}]})";

TEST_F(RewardListTest, BothRepliesInEitherOrderMergeByIdAndSortByCost) {
  for (const bool own_first : {false, true}) {
    SCOPED_TRACE(own_first);
    ui::channel_points::free_lists(runtime, list);
    list = {};
    const std::size_t maps_before = runtime.maps().count();
    if (own_first) arrive(RewardListKind::Manageable, R"({"data": [{"id": "B"}, {"id": "elsewhere"}]})");
    arrive(RewardListKind::All, kThree);
    EXPECT_FALSE(list.checked);
    if (!own_first) arrive(RewardListKind::Manageable, R"({"data": [{"id": "B"}, {"id": "elsewhere"}]})");
    ASSERT_TRUE(ui::channel_points::check_lists(runtime, list));
    EXPECT_EQ(shown(), (std::vector<std::string>{"C", "B:own", "A"}));
    EXPECT_EQ(list.last_sort, "cost");
    // The manageable list is gone; only the shown one and its rewards live.
    EXPECT_EQ(runtime.maps().count(), maps_before + 4);
  }
}

TEST_F(RewardListTest, AListThatDidNotDecodeFailsBothForGood) {
  const std::size_t maps_before = runtime.maps().count();
  arrive(RewardListKind::All, kThree);
  arrive(RewardListKind::Manageable, "");
  ASSERT_TRUE(ui::channel_points::check_lists(runtime, list));
  EXPECT_EQ(list.whole_state, ListState::Failed);
  EXPECT_EQ(list.own_state, ListState::Failed);
  EXPECT_EQ(runtime.maps().count(), maps_before);
  // A list that comes later changes nothing and is freed.
  arrive(RewardListKind::All, kThree);
  EXPECT_EQ(list.whole_state, ListState::Failed);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// Header clicks one after the other, from the order loading left (C, B, A
// by cost): a text or number column goes up first, a yes/no column puts
// true first, and the next click on the same column reverses.
TEST_F(RewardListTest, EachColumnSortsInItsFirstDirectionThenTheOther) {
  load(kThree, R"({"data": [{"id": "B"}]})");
  const struct {
    const char* column;
    std::vector<std::string> order;
  } clicks[] = {
      // Bytes: upper-case "Zebra" before lower-case "apple".
      {"title", {"B:own", "A", "C"}},
      {"title", {"C", "A", "B:own"}},
      {"is_enabled", {"A", "C", "B:own"}},
      {"is_enabled", {"B:own", "C", "A"}},
      {"owned", {"B:own", "A", "C"}},
      {"owned", {"C", "A", "B:own"}},
      {"cost", {"C", "B:own", "A"}},
      {"cost", {"A", "B:own", "C"}},
      {"cost", {"C", "B:own", "A"}},
  };
  for (const auto& click : clicks) {
    sort_by(click.column);
    EXPECT_EQ(shown(), click.order) << click.column;
  }
}

TEST_F(RewardListTest, ConfirmedChangesFindTheirRewardByIdWhereverItStands) {
  load(kThree, R"({"data": [{"id": "B"}, {"id": "C"}]})");
  // A created reward stands first, owned, whatever the order.
  ui::channel_points::add_created(runtime, list, decode(R"({"id": "N", "cost": 1})"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"N:own", "C:own", "B:own", "A"}));
  // An edit replaces the reward of its id and keeps its mark.
  ui::channel_points::replace_edited(runtime, list, decode(R"({"id": "B", "cost": 7})"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"N:own", "C:own", "B:own", "A"}));
  EXPECT_EQ(runtime.maps().find(ui::channel_points::find_reward(runtime, list, "B"), "cost").real(), 7);
  const std::size_t maps_before = runtime.maps().count();
  ui::channel_points::replace_edited(runtime, list, decode(R"({"id": "gone", "cost": 7})"));
  EXPECT_EQ(runtime.maps().count(), maps_before);
  // A deletion removes the reward of its id only.
  EXPECT_TRUE(ui::channel_points::remove_reward(runtime, list, "C"));
  EXPECT_FALSE(ui::channel_points::remove_reward(runtime, list, "C"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"N:own", "B:own", "A"}));
  EXPECT_EQ(runtime.maps().count(), maps_before - 1);
}

// A list asked for elsewhere for the same account (the Create Reward
// command asks again) arrives after the window merged its own.
TEST_F(RewardListTest, LateListsAreMergedIntoTheShownListWithoutLosingMarksOrLeaking) {
  load(kThree, R"({"data": [{"id": "B"}]})");
  sort_by("title");  // B, A, C
  const std::size_t maps_before = runtime.maps().count();
  arrive(RewardListKind::All,
         R"({"data": [{"id": "A", "title": "apple"}, {"id": "B", "title": "Zebra"}, {"id": "D", "title": "kiwi"}]})");
  // The new list, B still owned, in the title order the user chose.
  EXPECT_EQ(shown(), (std::vector<std::string>{"B:own", "A", "D"}));
  EXPECT_EQ(runtime.maps().count(), maps_before);
  arrive(RewardListKind::Manageable, R"({"data": [{"id": "D"}]})");
  EXPECT_EQ(shown(), (std::vector<std::string>{"B", "A", "D:own"}));
  EXPECT_EQ(runtime.maps().count(), maps_before);
  // One that did not decode leaves the shown list alone.
  arrive(RewardListKind::All, "");
  EXPECT_EQ(shown(), (std::vector<std::string>{"B", "A", "D:own"}));
}

TEST_F(RewardListTest, RewardsOfEqualValueTakeThePassOrder) {
  load(R"({"data": [{"id": "r1", "cost": 5}, {"id": "r2", "cost": 5}, {"id": "r3", "cost": 5},
                    {"id": "r4", "cost": 5}]})",
       R"({"data": []})");
  EXPECT_EQ(shown(), (std::vector<std::string>{"r4", "r1", "r3", "r2"}));
}

}  // namespace
