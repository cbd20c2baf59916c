// Type-to-search: what is found, in which order, and what a press on the
// results does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_world.h"

namespace {

using ui::menus::MenuList;
using ui_test::items;
using ui_test::MenuAnswer;
using ui_test::MenuWorld;

// Reads each text through the result's entry pointer in list order, so comparing the returned
// vector checks both what was found and its order.
std::vector<std::string> result_texts(MenuWorld& world) {
  std::vector<std::string> texts;
  for (const ui::menus::SearchResult& result : world.state().search_list) texts.push_back(result.entry->text);
  return texts;
}

// Abc, the label Tab, xAB, and Tabs > (Labs > (Slab), Grab).
MenuList tabs() {
  // For the typed text ab, the label Tab and the nested sub-menu Labs both contain it and yet are
  // no results, while Slab, one level below Labs, is one. Slab comes before Grab because Labs is
  // walked before its neighbour.
  MenuList labs;
  labs.add("Slab", 5.0);
  MenuList inner;
  inner.sub_menu("Labs", std::move(labs)).add("Grab", 6.0);
  MenuList list;
  list.add("Abc", 1.0).label("Tab").add("xAB", 3.0).sub_menu("Tabs", std::move(inner));
  return list;
}

// 25 entries with "match" over a sub-menu, and duplicates of their texts.
MenuList many() {
  // Depth first this gives match 0 to 9, their repeats, match 10 to 14, then Match 15 to 24: 35
  // matching entries but 25 different texts, so the limit of twenty is passed even without the
  // repeats.
  MenuList list = items(10, "match ");
  MenuList sub = items(15, "match ");  // "match 0".."match 9" again, then 10..14
  list.sub_menu("group", std::move(sub));
  for (int i = 15; i < 25; ++i) list.add("Match " + std::to_string(i), static_cast<double>(i));
  return list;
}

TEST(MenuSearch, ResultsByTypedText) {
  // 15 lower-case texts and 5 capitalised ones make the 20; Match 20 to 24 fall past the limit. If
  // repeats used up places, the results would end at match 9.
  std::vector<std::string> first_twenty;
  for (int i = 0; i < 15; ++i) first_twenty.push_back("match " + std::to_string(i));
  for (int i = 15; i < 20; ++i) first_twenty.push_back("Match " + std::to_string(i));
  const struct {
    const char* name;
    MenuList (*list)();
    const char* typed;
    std::vector<std::string> results;
  } cases[] = {
      {"depth first, labels and lower sub-menu items left out", tabs, "ab", {"Abc", "xAB", "Tabs", "Slab", "Grab"}},
      {"case does not matter", tabs, "AB", {"Abc", "xAB", "Tabs", "Slab", "Grab"}},
      {"twenty at most, each text once", many, "match", first_twenty},
      {"nothing matches", tabs, "zzz", {}},
  };
  for (const auto& c : cases) {
    // A new world and a newly built list per case keep the typed text of one from reaching the
    // next.
    MenuWorld world;
    world.open_at(200, 100, c.list());
    world.type_text(c.typed);
    EXPECT_EQ(result_texts(world), c.results) << c.name;
    // The search text is kept as typed: AB stays in capitals although matching ignores case.
    EXPECT_EQ(world.state().last_search, c.typed) << c.name;
  }
}

TEST(MenuSearch, ASubMenuResultCarriesTheMarkAndTheIndent) {
  MenuWorld world;
  world.open_at(200, 100, tabs());
  world.type_text("tabs");
  // Labs lacks the t and the label Tab lacks the s, so a single result is left and max_length can
  // be compared with the width of that one text.
  ASSERT_EQ(result_texts(world), std::vector<std::string>{"Tabs"});
  const auto& s = world.state();
  EXPECT_EQ(s.max_length, world.display().string_width("Tabs") + 22);
  bool mark = false;
  for (const std::string& line : world.draw_lines())
    if (line.find("icon_sprite") != std::string::npos && line.find("frame 20") != std::string::npos) mark = true;
  EXPECT_TRUE(mark);
}

TEST(MenuSearch, PressesOnTheResults) {
  MenuWorld world;
  world.open_at(200, 100, tabs());
  world.type_text("ab");
  const auto& s = world.state();
  const double x = s.layers[0].xx + 20, y = s.layers[0].yy;
  // Result r is tested from y - 5 + 21 r, strictly.
  world.move(static_cast<int>(x), static_cast<int>(y - 5 + 21 * 1 + 5));
  EXPECT_EQ(world.state().clickable, 1);
  // Result 1 lies between y + 16 and y + 37 with both ends left out, so y + 37 belongs neither to
  // it nor to result 2.
  world.move(static_cast<int>(x), static_cast<int>(y - 5 + 21 * 2));
  EXPECT_EQ(world.state().clickable, -1) << "on the line between results";

  // The sub-menu result opens its layer and ends the search.
  world.move(static_cast<int>(x), static_cast<int>(y - 5 + 21 * 2 + 5));
  // The pointer is at y + 42, 5 px into result 2, which is Tabs.
  world.click_here();
  EXPECT_TRUE(world.state().search_list.empty());
  EXPECT_EQ(world.state().search_text(), "");
  world.step(5);
  ASSERT_EQ(world.state().menu_layer_position, 1);
  // The 3 is the place of Tabs in the root list (Abc 0, the label 1, xAB 2), not its place 2 among
  // the results.
  EXPECT_EQ(world.state().layers[0].menu_layer, 3u);

  // A press beside the results clears the search; the next one closes.
  world.type_text("gr");
  ASSERT_EQ(result_texts(world), std::vector<std::string>{"Grab"});
  world.move(620, 540);
  world.click(620, 540);
  EXPECT_TRUE(world.menu());
  EXPECT_EQ(world.state().search_text(), "");
  // The search text is empty right after the press, but the result list is checked only after one
  // more frame.
  world.step();
  EXPECT_TRUE(world.state().search_list.empty());
  world.click(620, 540);
  EXPECT_FALSE(world.menu());
  // Neither opening a sub-menu from the results nor closing the menu beside them may count as an
  // answer.
  EXPECT_TRUE(world.answers.empty());
}

TEST(MenuSearch, APlainResultIsTheAnswer) {
  MenuWorld world;
  world.open_at(200, 100, many());
  world.type_text("match 1");
  const auto& s = world.state();
  // "match 1", "match 10".."match 14", "Match 15".."Match 19".
  ASSERT_EQ(s.search_list.size(), 11u);
  // Counted from 0, match 1 is result 0, match 10 to 14 are 1 to 5 and Match 15 is 6; the point is
  // 5 px into its row.
  world.move(static_cast<int>(s.layers[0].xx + 20), static_cast<int>(s.layers[0].yy - 5 + 21 * 6 + 5));
  world.click_here();
  EXPECT_EQ(world.answers, (std::vector<MenuAnswer>{{"Match 15", 15.0}}));
}

TEST(MenuSearch, WheelStepsOverTheResultsMoveTheLayer) {
  MenuList list = items(30, "row ");
  MenuWorld world;
  world.open_at(200, 60, std::move(list));
  world.type_text("row 1");  // 11 results: the end is in view at once
  world.input().inject_wheel(-1);
  world.step();
  EXPECT_EQ(world.state().layers[0].position, 0);
  EXPECT_TRUE(world.state().layers[0].at_max);
}

// A small window: the results climb 15 px a drawn frame while they reach
// past the bottom, but never above where a layer may stand.
TEST(MenuSearch, ResultsStopClimbingAtTheTop) {
  MenuWorld world(400, 300);
  MenuList list;
  list.sub_menu("group", items(25, "match ")).add("other", 1.0);
  world.open_at(100, 100, std::move(list));
  const double start = world.state().layers[0].yy;
  ASSERT_EQ(start, 78);
  world.type_text("match");
  // From 78 this gives 48.
  EXPECT_EQ(world.state().layers[0].yy, start - 30) << "15 px in each of the two frames of typing";
  world.step(40);
  // The 8 px left from 48 are less than a full step: another 15 px would give 33, so the last step
  // is cut short at 40.
  EXPECT_EQ(world.state().layers[0].yy, 40);
  // Twenty rows of 21 px need 420 px, more than the 300 px window, so only the upper limit can end
  // the climb.
  EXPECT_EQ(world.state().search_list.size(), 20u);
}

TEST(MenuSearch, KeyCaptureShowsThePlaceholderButNoBox) {
  for (bool capture : {false, true}) {
    MenuWorld world;
    world.context().texts = [](std::string_view section, std::string_view key) {
      return section == "generalAlerts" && key == "typeToSearch" ? std::string("Type to Search") : std::string(key);
    };
    world.opener->capture_key = capture;
    world.open_at(200, 100, tabs());
    bool placeholder = false, box = false;
    for (const std::string& line : world.draw_lines())
      if (line.find("Type to Search") != std::string::npos) placeholder = true;
    const ui::menus::Layer& layer = world.state().layers[0];
    // The box is recognised by its top left corner, 10 px left of the layer and 38 px above it.
    for (const rt::DrawCall& call : world.draw_log())
      if (call.x == layer.xx - 10 && call.y == layer.yy - 38) box = true;
    EXPECT_TRUE(placeholder) << capture;
    EXPECT_EQ(box, !capture) << capture;
  }
}

}  // namespace

namespace {

// The placeholder stands where it always did, and a narrow menu's search
// box holds all of it or its head with an ellipsis, in any language.
TEST(MenuSearch, ThePlaceholderFitsTheSearchBoxOfANarrowMenu) {
  const std::string placeholders[] = {"Type to Search", "Tippen Sie hier, um die Einträge dieses Menüs zu durchsuchen"};
  for (const std::string& placeholder : placeholders) {
    MenuWorld world;
    world.context().texts = [&](std::string_view section, std::string_view key) {
      return section == "generalAlerts" && key == "typeToSearch" ? placeholder : std::string(key);
    };
    world.open_at(300, 200, items(2, "a"));
    world.step();
    const ui::menus::Layer& layer = world.state().layers[0];
    // The box starts at xx - 10 and is width + 20 wide, so it ends at xx + width + 10. Text
    // starting at xx - 6 has 4 px free on the left, and the check below asks for as much on the
    // right.
    const double box_right = layer.xx - 10 + layer.width + 20;
    int drawn = 0;
    for (const rt::DrawCall& call : world.draw_log()) {
      if (call.call != "text" || call.y != layer.yy - 34) continue;
      ++drawn;
      EXPECT_EQ(call.x, layer.xx - 6) << placeholder;
      EXPECT_LE(call.x + call.width, box_right - 4) << placeholder << ": " << call.text;
      // The ellipsis is three bytes in UTF-8; they are cut off before the rest is compared with
      // the head of the placeholder.
      EXPECT_TRUE(placeholder.starts_with(call.text) ||
                  (call.text.ends_with("\xE2\x80\xA6") && placeholder.starts_with(call.text.substr(0, call.text.size() - 3))))
          << call.text;
    }
    // Without this count the loop would also pass when no placeholder was drawn at all.
    EXPECT_EQ(drawn, 1) << placeholder;
  }
}

}  // namespace
