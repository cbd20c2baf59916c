#include "ui/widgets/rows_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../golden.h"
#include "runtime/graphics/display.h"
#include "widget_world.h"

namespace {

// Rows show from y 50 to y 150, between x 20 and x 220.
ui::RowsView band_view() {
  ui::RowsView view;
  view.left = 20, view.top = 50, view.right = 220, view.bottom = 150;
  view.bar = {7, 224, 50, 15, 100};
  view.page = 100;
  view.wheel_step = 25;
  return view;
}

// Rows of their own heights, scrolled by pixels.
const double kHeights[] = {30, 50, 24, 40, 60};

struct Walked {
  std::vector<ui::RowPlace> rows;
  std::optional<std::size_t> hovered;
  bool row_input = false;
  double content = 0;
};

TEST(RowsView, RowsOutsideTheBandAreCulledButTakeTheirPlace) {
  ui_test::WidgetWorld world;
  Walked walked;
  world.draw = [&walked](ui::Context& ui, const ui::Caller& caller) {
    ui::RowWalk walk(ui, caller, band_view(), 50 - 40);
    walked.rows.clear();
    for (double height : kHeights) walked.rows.push_back(walk.next(height));
    walked.content = walk.end();
  };
  world.step();
  const struct {
    double top, bottom;
    bool shows;
  } expected[] = {
      {10, 40, false},    // wholly above the band
      {40, 90, true},     // partly above it
      {90, 114, true},
      {114, 154, true},   // partly below it
      {154, 214, false},  // wholly below it
  };
  ASSERT_EQ(walked.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < walked.rows.size(); ++i) {
    EXPECT_EQ(walked.rows[i].index, i);
    EXPECT_EQ(walked.rows[i].top, expected[i].top) << i;
    EXPECT_EQ(walked.rows[i].bottom, expected[i].bottom) << i;
    EXPECT_EQ(walked.rows[i].shows, expected[i].shows) << i;
  }
  EXPECT_EQ(walked.content, 204);
}

// A list of one pitch scrolled by whole rows: five slots of 90 px, the walk
// starting at the first record in view and stopping at the first row past
// the band, as a connections list does.
TEST(RowsView, AListOfOnePitchFillsItsSlotsFromThePosition) {
  const struct {
    int records;
    double position;
    std::vector<int> shown;  // the records in the slots, top down
  } cases[] = {
      {7, 0, {0, 1, 2, 3, 4}},
      {7, 6, {6}},
      {7, 1.5, {1, 2, 3, 4, 5}},  // a dragged bar's fraction: its whole part
      {5, 0, {0, 1, 2, 3, 4}},
      {2, 0, {0, 1}},
      {0, 0, {}},
  };
  for (const auto& c : cases) {
    ui_test::WidgetWorld world(300, 600);
    std::vector<int> shown;
    std::vector<double> tops;
    world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
      ui::RowsView view;
      view.left = 40, view.top = 40, view.right = 825, view.bottom = 40 + 5 * 90;
      view.clip = false;
      ui::RowWalk walk(ui, caller, view, view.top);
      shown.clear();
      tops.clear();
      for (int record = static_cast<int>(c.position); record < c.records; ++record) {
        const ui::RowPlace row = walk.next(90);
        if (!row.shows) break;
        shown.push_back(record);
        tops.push_back(row.top);
      }
    };
    world.step();
    EXPECT_EQ(shown, c.shown) << c.records << " " << c.position;
    for (std::size_t slot = 0; slot < tops.size(); ++slot) EXPECT_EQ(tops[slot], 40 + 90.0 * static_cast<double>(slot));
  }
}

TEST(RowsView, TheRowUnderThePointerCountsOnlyWithinTheBand) {
  const struct {
    int x, y;
    bool allow_click;
    std::optional<std::size_t> hovered;
    bool row_input;  // a row's widgets may take the mouse
  } cases[] = {
      {100, 45, true, std::nullopt, false},  // row 1 lies here, hidden above the band
      {100, 50, true, 1, true},              // the band's top edge belongs to it
      {100, 89, true, 1, true},
      {100, 90, true, 2, true},              // a row's top belongs to it, its bottom to the next
      {100, 149, true, 3, true},
      {100, 150, true, std::nullopt, true},  // the band's bottom edge: widgets yes, no row ends there
      {100, 151, true, std::nullopt, false},
      {19, 100, true, std::nullopt, true},   // left of the rows
      {220, 100, true, std::nullopt, true},  // the right edge is outside
      {100, 100, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    ui_test::WidgetWorld world;
    world.caller.allow_click = c.allow_click;
    Walked walked;
    world.draw = [&walked](ui::Context& ui, const ui::Caller& caller) {
      ui::RowWalk walk(ui, caller, band_view(), 50 - 40);
      for (double height : kHeights) walk.next(height);
      walked.hovered = walk.hovered_row();
      walked.row_input = walk.row_caller().allow_click;
    };
    world.move(c.x, c.y);
    EXPECT_EQ(walked.hovered, c.hovered) << c.x << "," << c.y;
    EXPECT_EQ(walked.row_input, c.row_input) << c.x << "," << c.y;
  }
}

// The colour the screen shows at (x, y), 0xRRGGBB.
std::uint32_t shown_at(ui_test::WidgetWorld& world, int x, int y) {
  const rt::Image image = world.screen();
  const std::uint32_t rgba = image.pixels[static_cast<std::size_t>(y * image.width + x)];
  return (rgba & 0xFF) << 16 | (rgba >> 8 & 0xFF) << 8 | (rgba >> 16 & 0xFF);
}

TEST(RowsView, TheClipHoldsFromTheWalksStartToItsEnd) {
  const struct {
    const char* name;
    bool clip, end_early;
  } cases[] = {{"ended", true, false}, {"left early", true, true}, {"no clip asked", false, false}};
  for (const auto& c : cases) {
    ui_test::WidgetWorld world(260, 200);
    world.draw = [&c](ui::Context& ui, const ui::Caller& caller) {
      rt::Display& d = ui.display();
      ui::RowsView view = band_view();
      view.clip = c.clip;
      {
        ui::RowWalk walk(ui, caller, view, 20);
        d.set_colour(0x0000FF);
        d.draw_rectangle(30, 20, 60, 80, false);  // a row's drawing reaching above the band
        if (!c.end_early) walk.end();
      }
      d.set_colour(0x00FF00);
      d.draw_rectangle(100, 20, 120, 30, false);  // after the walk, above the band
    };
    world.step();
    EXPECT_EQ(shown_at(world, 40, 30), c.clip ? 0u : 0xFF0000u) << c.name;
    EXPECT_EQ(shown_at(world, 40, 60), 0xFF0000u) << c.name;
    EXPECT_EQ(shown_at(world, 110, 25), 0x00FF00u) << c.name;
  }
}

TEST(RowsView, TheBarBoundsThePosition) {
  const struct {
    double range, position;
    bool whole;
    double result;
    bool bar;
  } cases[] = {
      {6, 6, false, 6, true},       // seven rows scrolled to the end
      {6, 9, false, 6, true},       // past the end: pulled back
      {6, -2, false, 0, true},
      {6, 1.5, false, 1.5, true},   // a fraction stays unless whole positions are asked for
      {5, 2.5, true, 2, true},      // halves go to the even neighbour
      {5, 3.5, true, 4, true},
      {0, 3, false, 0, false},      // everything fits: no bar, the top
      {-30, 10, false, 0, false},
  };
  for (const auto& c : cases) {
    ui_test::WidgetWorld world(260, 200);
    double result = -1;
    world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
      ui::RowsView view = band_view();
      view.whole_positions = c.whole;
      result = ui::scroll_rows(ui, caller, view, c.range, c.position);
    };
    world.step();
    EXPECT_EQ(result, c.result) << c.range << " " << c.position;
    EXPECT_EQ(!world.draw_lines().empty(), c.bar) << c.range << " " << c.position;
  }
}

TEST(RowsView, DraggingTheBarMovesThePosition) {
  ui_test::WidgetWorld world(260, 200);
  double position = 0;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    position = ui::scroll_rows(ui, caller, band_view(), 104, position);
  };
  world.step();
  // The handle (length 43 on a track of 100) from y 50; grabbed at its top.
  world.press(230, 50);
  EXPECT_EQ(world.ui().scroller_id, 7);
  world.move(230, 200);
  EXPECT_EQ(position, 104) << "dragged past the end: the whole range";
  world.move(230, 0);
  EXPECT_EQ(position, 0);
  world.release();
}

TEST(RowsView, WheelNotchesStopAtTheTopAndWaitForInput) {
  const ui::RowsView view = band_view();
  const ui::Caller listening{1, true}, deaf{1, false};
  EXPECT_EQ(ui::wheel_rows(view, listening, 10, -1), 0) << "not -15";
  EXPECT_EQ(ui::wheel_rows(view, listening, 0, -1), 0);
  EXPECT_EQ(ui::wheel_rows(view, listening, 10, 1), 35);
  EXPECT_EQ(ui::wheel_rows(view, listening, 1000, 2), 1050) << "the bar bounds the far end";
  EXPECT_EQ(ui::wheel_rows(view, deaf, 10, 1), 10);
}

TEST(RowsView, WheelNotchesWithinARangeStopAtBothEndsAndNeedOneAboveAHalf) {
  const ui::RowsView view = band_view();
  const ui::Caller listening{1, true}, deaf{1, false};
  const struct {
    double position;
    int notches;
    double range;
    double after;
  } cases[] = {
      {10, -1, 100, 0},  {0, -1, 100, 0},   {10, 1, 100, 35},  {90, 1, 100, 100},
      {100, 2, 100, 100}, {0, 1, 0.5, 0},   {0, 1, -280, 0},   {0, 1, 0.6, 0.6},
      {120, -1, 100, 95}, // left past a shorter list's end, brought back
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::wheel_rows_within(view, listening, c.position, c.notches, c.range), c.after)
        << c.position << " " << c.notches << " in " << c.range;
  EXPECT_EQ(ui::wheel_rows_within(view, deaf, 10, 1, 100), 10);
}

// Rows of differing heights, shaded by their index, the first cut by the
// band's top, one under the pointer lit, and the bar beside them.
void draw_rows_scene(ui::Context& ui, const ui::Caller& caller) {
  rt::Display& d = ui.display();
  const ui::RowsView view = band_view();
  const double position = 40;
  ui::RowWalk walk(ui, caller, view, view.top - position);
  for (double height : kHeights) {
    const ui::RowPlace row = walk.next(height);
    if (!row.shows) continue;
    d.set_colour(row.index % 2 ? 0x393939 : 0x333333);
    d.draw_rectangle(view.left, row.top, view.right - 1, row.bottom - 2, false);
    d.set_colour(walk.hovers(row) ? 0xFFFFFF : 0xBBBBBB);
    d.draw_rectangle(view.left, row.top, view.right - 1, row.bottom - 2, true);
    d.draw_text(view.left + 6, row.top + 4, "row " + std::to_string(row.index));
  }
  const double content = walk.end();
  d.set_colour(0xCCCCCC);
  d.draw_rectangle(view.left - 1, view.top - 1, view.right, view.bottom, true);
  ui::scroll_rows(ui, caller, view, content - view.page, position);
}

TEST(RowsView, GoldenClippedScrolledAndHovered) {
  ui_test::WidgetWorld world(260, 200);
  world.draw = draw_rows_scene;
  world.move(100, 100);  // over row 2
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "rows_view", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
