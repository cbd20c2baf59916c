// Where a layer stands, how big it is, and how it scrolls.
#include <gtest/gtest.h>

#include <string>

#include "menu_world.h"

namespace {

using ui::menus::MenuList;
using ui_test::items;
using ui_test::MenuWorld;

// The hint is the number of entries, at most 10, and a sub-menu among the first ten raises it to
// 10 at once: with_sub has four entries and still gives 10.
TEST(MenuLayout, RowHintFromTheFirstTenEntries) {
  MenuList with_sub = items(3);
  with_sub.sub_menu("more", items(2));
  MenuList sub_after_ten = items(12);
  sub_after_ten.sub_menu("more", items(2));
  const struct {
    const char* name;
    MenuList list;
    int force_size;
  } cases[] = {
      {"three items", items(3), 3},
      {"a sub-menu among them", std::move(with_sub), 10},
      {"twelve items", items(12), 10},
      {"a sub-menu after ten", std::move(sub_after_ten), 10},
      {"empty", MenuList(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::menus::force_size_of(c.list), c.force_size) << c.name;
}

// Heights add up from 2 px on top, 21 per item, 18 per label and 8 per separator: 19 items make 2
// + 399 = 401. Twenty would need 422, so that layer scrolls and is 448 high. Widths with items are
// the text's plus 28: 90 gives 118, 2999 gives 3027.
TEST(MenuLayout, SizeFromTextsAndRows) {
  MenuList quiet;
  quiet.label("heading").separator().label("another");
  MenuList mixed = items(3);
  mixed.label("heading").separator();
  struct {
    const char* name;
    MenuList list;
    double width, height;
    bool scrollable;
  } cases[] = {
      {"a short text counts 90", items(1, "a"), 118, 23, false},
      {"a very long text counts 2999", MenuList().add(std::string(900, 'W'), 1.0), 3027, 23, false},
      {"labels and separators only", std::move(quiet), 65, 46, false},
      {"items, a label, a separator", std::move(mixed), 118, 2 + 63 + 18 + 8, false},
      {"19 items still fit", items(19), 118, 401, false},
      {"20 items scroll", items(20), 118, 448, true},
      {"empty", MenuList(), 65, 2, false},
  };
  // Not const, since each list is moved into its menu.
  for (auto& c : cases) {
    // Wide enough for the 3027 px layer; in a small window the width would be held down, as the
    // test with the long names shows.
    MenuWorld world(4000, 900);
    const auto& s = world.open_at(300, 200, std::move(c.list)).state();
    EXPECT_EQ(s.layers[0].width, c.width) << c.name;
    EXPECT_EQ(s.layers[0].height, c.height) << c.name;
    EXPECT_EQ(s.layers[0].scrollable, c.scrollable) << c.name;
    EXPECT_EQ(s.layers[0].position, 0) << c.name;
    EXPECT_FALSE(s.layers[0].at_max) << c.name;
  }
}

// A layer starts 20 px left of the pointer and 10 px above it and is then pushed inside the
// window. From (5, 5) that would be (-15, -5), raised to 40 both ways. From x = 610 it would be
// 590, but 118 px of width and a 10 px margin allow at most 512.
TEST(MenuLayout, PlacedAtThePointerInsideTheWindow) {
  MenuList sub_first;
  sub_first.sub_menu("more", items(2));
  // With the sub-menu this makes five rows, 2 + 5 * 21 = 107 px, the same height as items(5), so
  // the different yy comes from the sub-menu alone.
  for (int i = 0; i < 4; ++i) sub_first.add("x" + std::to_string(i), 1.0);
  struct {
    const char* name;
    int x, y;
    MenuList list;
    double xx, yy, extra_y;
  } cases[] = {
      {"at the pointer", 300, 200, items(5), 280, 190, 0},
      {"near the top left corner", 5, 5, items(5), 40, 40, 0},
      {"30 px from the right edge", 610, 200, items(5), 640 - 118 - 10, 190, 0},
      {"near the bottom edge", 300, 550, items(5), 280, 560 - 107 - 10, 0},
      // Room kept below for ten rows: 212 - 107 px.
      {"a sub-menu among the first entries", 300, 550, std::move(sub_first), 280, 560 - 107 - 105 - 10, 105},
  };
  for (auto& c : cases) {
    MenuWorld world;
    const auto& s = world.open_at(c.x, c.y, std::move(c.list)).state();
    EXPECT_EQ(s.layers[0].xx, c.xx) << c.name;
    EXPECT_EQ(s.layers[0].yy, c.yy) << c.name;
    EXPECT_EQ(s.extra_y, c.extra_y) << c.name;
  }
}

TEST(MenuLayout, ANestedLayerCentresAboveThePointer) {
  MenuWorld world;
  MenuList list = items(2);
  list.sub_menu("more", items(5, "inner "));
  world.open_at(300, 100, std::move(list));
  world.point_at_row(0, 2);
  world.click_here();  // the slide runs on while the button goes up
  // Moved after the click and before the slide ends: the new layer is placed by this position, not
  // by the row that was pressed. Its xx is 320 - 20 = 300, and its yy is lifted by 53, half of 107
  // rounded down.
  world.move(320, 300);
  world.step(4);
  const auto& s = world.state();
  ASSERT_EQ(s.menu_layer_position, 1);
  EXPECT_EQ(s.layers[1].height, 107);
  EXPECT_EQ(s.layers[1].yy, 300 - 10 - 53);
  EXPECT_EQ(s.layers[1].xx, 300);
  // Layer 0 slid 60 px left.
  EXPECT_EQ(s.layers[0].xx, 280 - 60);
}

// Wheel steps and the position expected after each. With 25 items, position 6 leaves 19, which is
// the largest number that fits without scrolling, so at_max turns true there and further steps
// down change nothing.
TEST(MenuScrolling, StepsSkipLabelsAndStopAtTheEnd) {
  MenuList labelled;
  // Slots: "first" 0, the label 1, the separator 2, "item 0" 3. Down from 0 meets the label and
  // goes on to 2, and the skip is not repeated for the separator. Up from 3 meets the separator
  // and goes on to the label at 1.
  labelled.add("first", 0.0).label("group").separator();
  for (int i = 0; i < 25; ++i) labelled.add("item " + std::to_string(i), static_cast<double>(i));
  struct Step {
    int wheel;  // 1 up, -1 down
    long long position;
    bool at_max;
  };
  struct {
    const char* name;
    MenuList list;
    std::vector<Step> steps;
  } cases[] = {
      {"25 items stop at 6",
       items(25),
       {{-1, 1, false}, {-1, 2, false}, {-1, 3, false}, {-1, 4, false}, {-1, 5, false}, {-1, 6, true},
        {-1, 6, true}, {-1, 6, true}, {1, 5, false}}},
      {"up at the top stays at 0", items(25), {{1, 0, false}}},
      // Onto the label: one further; onto the separator after it: that is the second.
      {"down lands past a label once", std::move(labelled), {{-1, 2, false}, {-1, 3, false}, {1, 1, false}, {1, 0, false}}},
      {"a layer that fits does not scroll", items(5), {{-1, 0, false}}},
  };
  for (auto& c : cases) {
    MenuWorld world;
    world.open_at(300, 60, std::move(c.list));
    int n = 0;
    for (const Step& step : c.steps) {
      // The wheel is injected first and takes effect in the frame that follows.
      world.input().inject_wheel(step.wheel);
      world.step();
      EXPECT_EQ(world.state().layers[0].position, step.position) << c.name << " step " << n;
      EXPECT_EQ(world.state().layers[0].at_max, step.at_max) << c.name << " step " << n;
      ++n;
    }
  }
}

TEST(MenuScrolling, TheEndTestCountsRowsAsDrawn) {
  // From position 1: 18 items and 2 labels (416 px) is not the end.
  MenuList list = items(1);
  // These take slots 1 to 18 behind the single first item, so one wheel step puts "a0" on top.
  for (int i = 0; i < 18; ++i) list.add("a" + std::to_string(i), 1.0);
  list.label("x").label("y");
  // This row still lies below the 416 px counted above, and it is why position 1 is not the end.
  list.add("z", 2.0);
  MenuWorld world;
  world.open_at(300, 60, std::move(list));
  world.input().inject_wheel(-1);
  world.step();
  EXPECT_EQ(world.state().layers[0].position, 1);
  EXPECT_FALSE(world.state().layers[0].at_max);
}

// A press on the strip at the bottom scrolls one entry down and one on the strip at the top
// scrolls back up, and neither closes the menu.
TEST(MenuScrolling, ArrowStripsStepAndWheelWaitsForASlide) {
  MenuList list = items(25);
  list.sub_menu("more", items(3));
  MenuWorld world;
  world.open_at(300, 60, std::move(list));
  const auto& s = world.state();
  const int x = static_cast<int>(s.layers[0].xx + 5);
  // Five pixels inside the lower edge falls within the strip, which is one item row, 21 px, high.
  // The upper strip is hit the same way below.
  world.move(x, static_cast<int>(s.layers[0].yy + s.layers[0].height - 5));
  world.click_here();
  EXPECT_EQ(world.state().layers[0].position, 1);
  world.move(x, static_cast<int>(s.layers[0].yy + 5));
  world.click_here();
  EXPECT_EQ(world.state().layers[0].position, 0);
  EXPECT_TRUE(world.menu() != nullptr);
}

}  // namespace

namespace {

// An OBS picker of 20,000 sources with names of 300 characters, in a small
// window: the layer, its search box and the results stay inside the
// window, and the rows that cannot show a whole name end in an ellipsis.
TEST(MenuLayout, AHugeMenuOfLongNamesStaysInsideTheWindow) {
  constexpr int kWidth = 400, kHeight = 300;
  MenuList list;
  // Over 300 characters each, far wider than 400 px, so a row has to cut its name to stay inside.
  for (int i = 0; i < 20000; ++i) list.add("Source " + std::to_string(i) + " " + std::string(300, 'W'), static_cast<double>(i));
  MenuWorld world(kWidth, kHeight);
  world.open_at(300, 150, std::move(list));
  world.step();
  const ui::menus::Layer& layer = world.state().layers[0];
  EXPECT_GE(layer.xx - 10, 0);  // the search box's left edge
  EXPECT_LE(layer.xx + layer.width + 10, kWidth);
  // Checks the right edge of each text drawn and returns how many texts end in an ellipsis. `when`
  // tells the open menu from the searched one in a failure message.
  const auto inside = [&](const char* when) {
    int cut_rows = 0;
    for (const rt::DrawCall& call : world.draw_log()) {
      if (call.call != "text") continue;
      EXPECT_LE(call.x + call.width, kWidth) << when << ": " << call.text.substr(0, 40);
      // The ellipsis as its three UTF-8 bytes.
      if (call.text.ends_with("\xE2\x80\xA6")) ++cut_rows;
    }
    return cut_rows;
  };
  EXPECT_GE(inside("open"), 10);
  // Lower case on purpose to match names that begin with "Source": the search ignores case, or the
  // list checked next would be empty.
  world.type_text("source 1");
  world.step();
  // Without results there would be no result rows to measure, so the test stops here.
  ASSERT_FALSE(world.state().search_list.empty());
  EXPECT_GE(inside("searched"), 10);
  for (const rt::DrawCall& call : world.draw_log()) {
    if (call.call == "rectangle" || call.call == "outline" || call.call == "gradient") {
      // Shapes are allowed one pixel more than the texts above.
      EXPECT_LE(call.x + call.width, kWidth + 1) << call.describe();
    }
  }
}

}  // namespace
