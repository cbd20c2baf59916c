// The channel points window by frames: the table and the form as a person
// sees them, and each control's request. A reward is addressed by its id,
// whatever moved in the list meanwhile; a deleted row goes at once, before
// any reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewards_world.h"
#include "runtime/graphics/input.h"
#include "ui/golden.h"

namespace {

using ui_test::RewardsWorld;

// Row n of the table (n from 0): its top.
double row_top(int n) { return 30 + 25.0 * n; }

TEST(ChannelPointsWindow, ShowsLoadingThenAFullTableOfTwentyStripedRows) {
  RewardsWorld world;
  world.open();
  EXPECT_EQ(world.sent(), (std::vector<std::string>{"GET broadcaster_id=141981764",
                                                    "GET broadcaster_id=141981764&only_manageable_rewards=true"}));
  world.step();
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "channel_points_loading", ui_test::Tolerance::GlyphEdges));
  world.lists(25, {"r1", "r2", "r4", "r7"});
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "channel_points_table", ui_test::Tolerance::GlyphEdges));
}

TEST(ChannelPointsWindow, TheFormOfAnOwnedRewardShowsItsFields) {
  RewardsWorld world;
  world.open();
  world.lists(3, {"r1"});
  // Sorted by cost: r0, r1, r2; the Edit of row 1.
  world.click_at(744 + 25, row_top(1) + 12);
  ASSERT_EQ(world.window->edit, 1);
  EXPECT_EQ(world.window->editing_id, "r1");
  world.step();
  EXPECT_EQ(world.window->boxes.text_box[0], "Reward 1");
  EXPECT_EQ(world.window->boxes.text_box[6], "1");   // 90 s: 1 minute
  EXPECT_EQ(world.window->boxes.text_box[7], "30");  // and 30 seconds
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "channel_points_form", ui_test::Tolerance::GlyphEdges));
}

TEST(ChannelPointsWindow, SaveChangesTheLoadedRewardByItsIdEvenAfterTheListMoved) {
  RewardsWorld world;
  world.open();
  world.lists(3, {"r1", "r2"});
  world.click_at(744 + 25, row_top(2) + 12);  // r2
  ASSERT_EQ(world.window->editing_id, "r2");
  // A reward created meanwhile stands first: r2 is no longer at its row.
  world.window->reward_created(rt::json::decode(world.runtime(), RewardsWorld::reward(9)));
  world.step();
  world.http.sent.clear();
  world.click_at(695 + 50, 550 + 13);  // Save
  ASSERT_EQ(world.sent().size(), 1u);
  EXPECT_EQ(world.sent()[0].substr(0, 40), "PATCH broadcaster_id=141981764&id=r2 {\"t");
  EXPECT_EQ(world.window->edit, 0);
}

TEST(ChannelPointsWindow, AConfirmedDeleteRemovesTheRowAtOnceBeforeAnyReply) {
  RewardsWorld world;
  world.open();
  world.lists(3, {"r0", "r1", "r2"});
  world.click_at(744 + 25, row_top(1) + 12);
  ASSERT_EQ(world.window->editing_id, "r1");
  world.step();
  world.http.sent.clear();
  world.dialogs->push_answer({false, ""});
  world.click_at(339 + 30, 284 + 13);  // Delete, answered no
  EXPECT_TRUE(world.sent().empty());
  EXPECT_EQ(world.window->edit, 1);
  EXPECT_EQ(world.shown(), (std::vector<std::string>{"r0", "r1", "r2"}));
  world.dialogs->push_answer({true, ""});
  world.click_at(339 + 30, 284 + 13);  // Delete, answered yes
  ASSERT_EQ(world.dialogs->asked().size(), 2u);
  EXPECT_EQ(world.dialogs->asked()[1].text, "Delete this Reward?\nReward 1");
  EXPECT_EQ(world.sent(), std::vector<std::string>{"DELETE broadcaster_id=141981764&id=r1"});
  EXPECT_EQ(world.window->edit, 0);
  // Gone with no reply yet; the rows after it move up.
  EXPECT_EQ(world.shown(), (std::vector<std::string>{"r0", "r2"}));
  // The reply, when it comes, finds nothing more to take.
  world.window->reward_deleted("r1");
  EXPECT_EQ(world.shown(), (std::vector<std::string>{"r0", "r2"}));
}

TEST(ChannelPointsWindow, TheSwitchSendsOnlyTheOppositeStateAndDupeStopsAtFifty) {
  RewardsWorld world;
  world.open();
  world.lists(50, {"r0"});
  // r0 (cost 100, off) is first; r1 a reward made elsewhere.
  world.click_at(12 + 5, row_top(0) + 5);
  EXPECT_EQ(world.sent().back(), "PATCH broadcaster_id=141981764&id=r0 {\"is_enabled\":true}");
  const std::size_t before = world.sent().size();
  world.click_at(744 + 25, row_top(1) + 12);  // Dupe of r1
  EXPECT_EQ(world.sent().size(), before);
  ASSERT_EQ(world.dialogs->asked().size(), 1u);
  EXPECT_EQ(world.dialogs->asked()[0].text, "Twitch only allows for 50 rewards at a time.");
  ASSERT_TRUE(ui::channel_points::remove_reward(world.runtime(), world.window->list, "r49"));
  world.step();
  world.click_at(744 + 25, row_top(1) + 12);
  ASSERT_EQ(world.sent().size(), before + 1);
  EXPECT_NE(world.sent().back().find("\"title\":\"Reward 1COPY\""), std::string::npos);
}

TEST(ChannelPointsWindow, ANewRewardIsTypedAndCreated) {
  RewardsWorld world;
  world.open();
  world.lists(2, {});
  world.click_at(25 + 85, 550 + 13);  // Create Reward
  ASSERT_EQ(world.window->edit, 2);
  world.step();
  world.click_at(695 + 50, 550 + 13);  // Save with no title
  EXPECT_EQ(world.window->edit, 2);
  world.click_at(25 + 20, 60 + 10);
  // Typed text comes with the key that typed it.
  world.input().inject_key_down('K');
  world.type("Stretch");
  world.input().inject_key_up('K');
  world.step();
  EXPECT_EQ(world.window->boxes.text_box[0], "Stretch");
  world.http.sent.clear();
  world.click_at(695 + 50, 550 + 13);
  ASSERT_EQ(world.sent().size(), 1u);
  EXPECT_EQ(world.sent()[0].substr(0, 56), "POST broadcaster_id=141981764 {\"title\":\"Stretch\",\"prompt");
  EXPECT_EQ(world.window->edit, 0);
}

// The picker the swatch opens hands its colour back to this window, which
// takes no input until the picker is gone.
TEST(ChannelPointsWindow, TheSwatchsPickerSetsTheRewardColour) {
  RewardsWorld world;
  world.open();
  world.lists(1, {"r0"});
  world.click_at(25 + 85, 550 + 13);  // Create Reward
  world.step();
  world.click_at(480, 340);  // the swatch
  auto* picker = world.instances().first<ui::colour_picker::ObjColorPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(world.window->allow_click);
  EXPECT_EQ(picker->color, world.window->form.color);
  world.step(2);
  picker->color = 0x3366FF;
  picker->save_and_close();
  EXPECT_EQ(world.window->form.color, 0x3366FF);
  world.step(3);
  EXPECT_TRUE(world.window->allow_click);
}

}  // namespace
