#include <gtest/gtest.h>

#include <vector>

#include "ui/windows/deck_editor/deck_geometry.h"

namespace {

using namespace ui::deck_editor;

// A 1280 x 720 window: the canvas spans 1220 x 580 pixels from (30, 110).
const Canvas kCanvas{1280, 720};

TEST(DeckGeometry, ButtonsMapToPixelsAndBack) {
  EXPECT_DOUBLE_EQ(kCanvas.width(), 1220);
  EXPECT_DOUBLE_EQ(kCanvas.height(), 580);
  const PixelRect rect = kCanvas.rect_of({0.5, 0.25, 0.1, 0.1});
  EXPECT_DOUBLE_EQ(rect.left, 640);
  EXPECT_DOUBLE_EQ(rect.top, 255);
  EXPECT_DOUBLE_EQ(rect.right, 762);
  EXPECT_DOUBLE_EQ(rect.bottom, 313);
  EXPECT_DOUBLE_EQ(kCanvas.fraction_x(640), 0.5);
  EXPECT_DOUBLE_EQ(kCanvas.fraction_y(255), 0.25);
  EXPECT_DOUBLE_EQ(kCanvas.fraction_x(31), 1.0 / 1220);
  EXPECT_FALSE((Canvas{60, 500}.usable()));
  EXPECT_FALSE((Canvas{500, 140}.usable()));
}

TEST(DeckGeometry, HitTestTakesLeftAndTopEdgesAndTheLastOverlappingButton) {
  // Button 0 from (152, 226) to (396, 284); button 1 starts at its right edge;
  // button 2 overlaps button 0's lower right part.
  const std::vector<Place> buttons = {{0.1, 0.2, 0.2, 0.1}, {0.3, 0.2, 0.1, 0.1}, {0.25, 0.25, 0.1, 0.1}};
  struct Case {
    double x, y;
    int hit;
  };
  const Case cases[] = {
      {152, 226, 0},        // left and top edges are the button's
      {151.9, 250, -1},     // just left of it
      {396, 230, 1},        // the right edge is not button 0's but button 1's left edge
      {200, 284, -1},       // the bottom edge is out
      {380, 270, 2},        // under buttons 0 and 2: the later one
      {20, 20, -1},         // the toolbar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test(kCanvas, buttons, c.x, c.y), c.hit) << c.x << "," << c.y;
  }
}

TEST(DeckGeometry, CellUnderAPressOnTheGridOnly) {
  const Grid grid{10, 10, true};
  const auto cell = cell_at(kCanvas, grid, 1249, 689);  // the last column and row
  ASSERT_TRUE(cell);
  EXPECT_DOUBLE_EQ(cell->left, 30 + 122 * 9);
  EXPECT_DOUBLE_EQ(cell->top, 110 + 58 * 9);
  EXPECT_DOUBLE_EQ(cell->right, 1250);
  EXPECT_DOUBLE_EQ(cell->bottom, 690);
  EXPECT_TRUE(cell_at(kCanvas, grid, 30, 110));        // the left and top edges are on the grid
  EXPECT_FALSE(cell_at(kCanvas, grid, 1250, 300));     // the right edge is not
  EXPECT_FALSE(cell_at(kCanvas, grid, 300, 690));      // nor the bottom one
  EXPECT_FALSE(cell_at(kCanvas, Grid{0, 10, true}, 300, 300));  // a grid without columns has no cells
  EXPECT_FALSE(kCanvas.strictly_inside(30, 300));
  EXPECT_TRUE(kCanvas.strictly_inside(31, 111));
}

TEST(DeckGeometry, ResizeZonesFromStripsAndCorners) {
  const PixelRect b{100, 100, 200, 200};  // L 100, T 100, R 200, B 200
  struct Case {
    double x, y;
    std::optional<Hover> hover;
  };
  const Case cases[] = {
      {103, 120, Hover{edge::kLeft, cursor::kLeftRight}},
      {103, 105, Hover{edge::kTop | edge::kLeft, cursor::kTopLeftToBottomRight}},
      {107, 103, Hover{edge::kTop | edge::kLeft, cursor::kTopLeftToBottomRight}},
      {107, 107, Hover{0, cursor::kMove}},
      {197, 150, Hover{edge::kRight, cursor::kLeftRight}},
      {197, 103, Hover{edge::kTop | edge::kRight, cursor::kTopRightToBottomLeft}},
      {197, 197, Hover{edge::kBottom | edge::kRight, cursor::kTopLeftToBottomRight}},
      {103, 197, Hover{edge::kBottom | edge::kLeft, cursor::kTopRightToBottomLeft}},
      {150, 103, Hover{edge::kTop, cursor::kUpDown}},
      {150, 196, Hover{edge::kBottom, cursor::kUpDown}},
      {200, 150, std::nullopt},  // the right edge is outside
      {150, 200, std::nullopt},  // and the bottom edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hover_at(b, c.x, c.y), c.hover) << c.x << "," << c.y;
  }
  // A button narrower than 12 px: where the strips overlap the right one wins.
  EXPECT_EQ(hover_at({100, 100, 110, 200}, 105, 150), (Hover{edge::kRight, cursor::kLeftRight}));
}

TEST(DeckGeometry, FreeAreaTouchingEdgesAndTolerance) {
  const std::vector<Place> one = {{0, 0, 0.1, 0.1}};
  struct Case {
    Place area;
    bool free;
  };
  const Case cases[] = {
      {{0.1, 0, 0.1, 0.1}, true},          // edges touch
      {{0.09, 0, 0.1, 0.1}, false},
      {{-0.099995, 0, 0.1, 0.1}, true},    // past the left edge by 0.000005
      {{-0.099, 0, 0.1, 0.1}, false},      // by 0.001
      {{0.02, 0.02, 0.01, 0.01}, false},   // wholly inside
      {{-0.5, -0.5, 2, 2}, false},         // covering it
      {{0.95, 0.95, 0.5, 0.5}, true},      // past the grid, nothing in the way
      {{0, 0, 0.1, 0.1}, false},           // the button's own place
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_free(one, c.area), c.free) << c.area.x << "," << c.area.y;
  }
  EXPECT_TRUE(place_free({}, {0.3, 0.3, 0.5, 0.5}));
  EXPECT_TRUE(place_free(one, {0, 0, 0.1, 0.1}, 0));  // skipping the button itself
}

TEST(DeckGeometry, SnapHalvesGoToTheEvenLine) {
  EXPECT_DOUBLE_EQ(snap_nearest(0.125, 4), 0);
  EXPECT_DOUBLE_EQ(snap_nearest(0.375, 4), 0.5);
  EXPECT_DOUBLE_EQ(snap_down(0.48, 10), 0.4);
  EXPECT_DOUBLE_EQ(snap_up(0.32, 10), 0.4);
  EXPECT_DOUBLE_EQ(snap_down(0.7 * 1, 10), 0.7);  // 7.000000000000001 cells stays 7
  EXPECT_DOUBLE_EQ(snap_up(0.28 + 0.02, 10), 0.3);  // 3.0000000000000004 cells stays 3
  const Place created = cell_place({4, 5, true}, 0.6, 0.65);
  EXPECT_DOUBLE_EQ(created.x, 0.5);
  EXPECT_DOUBLE_EQ(created.y, 0.6);
  EXPECT_DOUBLE_EQ(created.width, 0.25);
  EXPECT_DOUBLE_EQ(created.height, 0.2);
  const Place free_place = cell_place({10, 10, false}, 0.63, 0.17);
  EXPECT_DOUBLE_EQ(free_place.x, 0.63);
  EXPECT_DOUBLE_EQ(free_place.width, 0.1);
}

TEST(DeckGeometry, DropSnapsClampsAndRefuses) {
  const Grid snapped{4, 4, true};
  // Button 0 is dropped; button 1 sits at the right half's top.
  const std::vector<Place> buttons = {{0, 0.5, 0.25, 0.25}, {0.5, 0, 0.25, 0.25}};
  auto px_x = [](double f) { return 30 + 1220 * f; };
  auto px_y = [](double f) { return 110 + 580 * f; };
  struct Case {
    const char* name;
    Grid grid;
    std::vector<Place> deck;
    double fx, fy;
    Place lands;
    bool overlapping, out_of_bounds, unchanged;
  };
  const Case cases[] = {
      {"0.125 snaps to 0", snapped, buttons, 0.125, 0.25, {0, 0.25, 0.25, 0.25}, false, false, false},
      {"0.375 snaps to 0.5", snapped, buttons, 0.375, 0.75, {0.5, 0.75, 0.25, 0.25}, false, false, false},
      {"past the right edge", {4, 4, false}, buttons, 0.9, 0.3, {0.75, 0.3, 0.25, 0.25}, false, false, false},
      {"above the top", {4, 4, false}, buttons, 0.1, -0.2, {0.1, 0, 0.25, 0.25}, false, false, false},
      {"onto button 1", snapped, buttons, 0.5, 0.1, {0.5, 0, 0.25, 0.25}, true, false, false},
      {"edge to edge", snapped, buttons, 0.25, 0, {0.25, 0, 0.25, 0.25}, false, false, false},
      {"its own place", snapped, buttons, 0.05, 0.45, {0, 0.5, 0.25, 0.25}, false, false, true},
      {"wider than the grid", {4, 4, false}, {{0, 0, 1.2, 0.1}}, 0.3, 0.3, {-0.2, 0.3, 1.2, 0.1}, false, true, false},
  };
  for (const Case& c : cases) {
    const Landing landing = drop(kCanvas, c.grid, c.deck, 0, px_x(c.fx), px_y(c.fy));
    EXPECT_NEAR(landing.place.x, c.lands.x, 1e-9) << c.name;
    EXPECT_NEAR(landing.place.y, c.lands.y, 1e-9) << c.name;
    EXPECT_EQ(landing.place.width, c.lands.width) << c.name;
    EXPECT_EQ(landing.overlapping, c.overlapping) << c.name;
    EXPECT_EQ(landing.out_of_bounds, c.out_of_bounds) << c.name;
    EXPECT_EQ(landing.unchanged, c.unchanged) << c.name;
  }
}

TEST(DeckGeometry, ResizeByTheEdgeTableWithTheMinimum) {
  auto px_x = [](double f) { return 30 + 1220 * f; };
  auto px_y = [](double f) { return 110 + 580 * f; };
  struct Case {
    const char* name;
    Grid grid;
    Place button;
    int mask;
    double fx, fy;
    Place result;
  };
  const Case cases[] = {
      {"top past the bottom, snapped", {10, 10, true}, {0.2, 0.3, 0.2, 0.2}, edge::kTop, 0.3, 0.7, {0.2, 0.4, 0.2, 0.1}},
      {"top past the bottom, free", {10, 10, false}, {0.2, 0.3, 0.2, 0.2}, edge::kTop, 0.3, 0.7, {0.2, 0.48, 0.2, 0.02}},
      {"right below the minimum, snapped", {10, 10, true}, {0.3, 0.3, 0.2, 0.2}, edge::kRight, 0.1, 0.4,
       {0.3, 0.3, 0.1, 0.2}},
      {"right past the grid", {10, 10, false}, {0.3, 0.3, 0.2, 0.2}, edge::kRight, 1.4, 0.4, {0.3, 0.3, 0.7, 0.2}},
      {"left past the grid", {10, 10, false}, {0.3, 0.3, 0.2, 0.2}, edge::kLeft, -0.3, 0.4, {0, 0.3, 0.5, 0.2}},
      {"top past the grid", {10, 10, true}, {0.3, 0.3, 0.2, 0.2}, edge::kTop, 0.4, -0.5, {0.3, 0, 0.2, 0.5}},
      {"bottom snapped", {10, 10, true}, {0.3, 0.3, 0.2, 0.2}, edge::kBottom, 0.4, 0.76, {0.3, 0.3, 0.2, 0.5}},
      {"corner 6", {10, 10, true}, {0.3, 0.3, 0.2, 0.2}, edge::kBottom | edge::kRight, 0.61, 0.62,
       {0.3, 0.3, 0.3, 0.3}},
      {"corner 9", {10, 10, true}, {0.3, 0.3, 0.2, 0.2}, edge::kTop | edge::kLeft, 0.09, 0.11, {0.1, 0.1, 0.4, 0.4}},
  };
  for (const Case& c : cases) {
    const std::vector<Place> deck = {c.button};
    const Landing landing = resize(kCanvas, c.grid, deck, 0, c.mask, px_x(c.fx), px_y(c.fy));
    EXPECT_NEAR(landing.place.x, c.result.x, 1e-9) << c.name;
    EXPECT_NEAR(landing.place.y, c.result.y, 1e-9) << c.name;
    EXPECT_NEAR(landing.place.width, c.result.width, 1e-9) << c.name;
    EXPECT_NEAR(landing.place.height, c.result.height, 1e-9) << c.name;
    EXPECT_TRUE(landing.accepted()) << c.name;
  }
  // A corner resize onto another button is refused as a whole.
  const std::vector<Place> two = {{0.3, 0.3, 0.2, 0.2}, {0.55, 0.55, 0.1, 0.1}};
  const Landing blocked = resize(kCanvas, {10, 10, true}, two, 0, edge::kBottom | edge::kRight, px_x(0.61), px_y(0.62));
  EXPECT_TRUE(blocked.overlapping);
  EXPECT_FALSE(blocked.accepted());
  // Dragging an edge back onto itself changes nothing.
  EXPECT_TRUE(resize(kCanvas, {10, 10, true}, two, 0, edge::kRight, px_x(0.52), px_y(0.4)).unchanged);
}

// A canvas of 1000 x 600 pixels.
const Canvas kWide{1060, 740};

TEST(DeckGeometry, MovePreviewSnapsTheTargetAndKeepsTheLandingWhileSnappedTargetsOverlap) {
  const Grid grid{10, 10, true};
  const std::vector<Place> buttons = {{0, 0, 0.1, 0.1}, {0.5, 0, 0.1, 0.1}};
  // Grabbed at its corner: a raw offset of 250 px (2.5 cells) goes to 200,
  // of 350 px (3.5 cells) to 400.
  MovePreview preview = move_preview(kWide, grid, true, buttons, 0, 30 + 250, 110, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(preview.target_x, 30 + 200);
  EXPECT_DOUBLE_EQ(preview.landing_x, 30 + 200);
  EXPECT_FALSE(preview.collision);
  preview = move_preview(kWide, grid, true, buttons, 0, 30 + 350, 110, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(preview.target_x, 30 + 400);
  // Onto button 1: the landing stays where the last frame left it.
  preview = move_preview(kWide, grid, true, buttons, 0, 30 + 500, 110, 0, 0, 430, 110);
  EXPECT_TRUE(preview.collision);
  EXPECT_DOUBLE_EQ(preview.target_x, 30 + 500);
  EXPECT_DOUBLE_EQ(preview.landing_x, 430);
  // Past the right and bottom edges: flush with them.
  preview = move_preview(kWide, grid, true, buttons, 0, 5000, 5000, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(preview.target_x, 1060 - 30 - 100);
  EXPECT_DOUBLE_EQ(preview.target_y, 740 - 30 - 60);
  // Past the left and top: at the canvas corner.
  preview = move_preview(kWide, grid, true, buttons, 0, -50, -50, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(preview.target_x, 30);
  EXPECT_DOUBLE_EQ(preview.target_y, 110);
}

TEST(DeckGeometry, MovePreviewWithoutSnappingStepsAtMostAHundredPixelsAndStopsBeforeAnOverlap) {
  const Grid grid{10, 10, false};
  // The moved button (100 x 60 px) at the top left; an obstacle from y 300 px.
  const std::vector<Place> buttons = {{0, 0, 0.1, 0.1}, {0, 0.5, 0.1, 0.1}};
  // Target inside the obstacle, landing straight above it at y 110: the
  // walk goes 100 px down per frame until the bottom edge meets its top.
  double landing_x = 30, landing_y = 110;
  MovePreview preview = move_preview(kWide, grid, false, buttons, 0, 30, 110 + 320, 0, 0, landing_x, landing_y);
  EXPECT_TRUE(preview.collision);
  EXPECT_DOUBLE_EQ(preview.landing_y, 210);
  preview = move_preview(kWide, grid, false, buttons, 0, 30, 110 + 320, 0, 0, preview.landing_x, preview.landing_y);
  EXPECT_DOUBLE_EQ(preview.landing_y, 310);
  preview = move_preview(kWide, grid, false, buttons, 0, 30, 110 + 320, 0, 0, preview.landing_x, preview.landing_y);
  EXPECT_DOUBLE_EQ(preview.landing_y, 110 + 240);  // its bottom edge on the obstacle's top at 110 + 300
  // Then along that edge toward the target's column.
  preview = move_preview(kWide, grid, false, buttons, 0, 30 + 50, 110 + 320, 0, 0, 30, 110 + 240);
  EXPECT_TRUE(preview.collision);
  EXPECT_DOUBLE_EQ(preview.landing_y, 110 + 240);
  EXPECT_DOUBLE_EQ(preview.landing_x, 30 + 50);
  // A free target: the landing is the target at once.
  preview = move_preview(kWide, grid, false, buttons, 0, 30 + 400, 110 + 400, 0, 0, 30, 110);
  EXPECT_FALSE(preview.collision);
  EXPECT_DOUBLE_EQ(preview.landing_x, 30 + 400);
  EXPECT_DOUBLE_EQ(preview.landing_y, 110 + 400);
}

TEST(DeckGeometry, ResizePreviewSnapsToTheDrawnLatticeAndStopsAtTheCanvas) {
  // A canvas 900 px wide (window 960), ten columns of 90 px; the button's
  // left edge 180 px into the canvas, 90 px wide.
  const Canvas canvas{960, 740};
  const Grid grid{10, 10, true};
  const PixelBox stored{210, 200, 90, 60};
  struct Case {
    const char* name;
    bool snap;
    int mask;
    double mouse_x;
    double x, width;
  };
  const Case cases[] = {
      {"right to 400", true, edge::kRight, 30 + 400, 210, 180},
      {"right to 405, half to even", true, edge::kRight, 30 + 405, 210, 180},
      {"right to 315, half to even", true, edge::kRight, 30 + 315, 210, 180},
      {"right left of the left edge", true, edge::kRight, 30 + 150, 210, 90},
      {"left right of the right edge", true, edge::kLeft, 30 + 500, 210, 90},
      {"right beyond the window", true, edge::kRight, 2000, 210, 720},
      {"free right left of the left edge", false, edge::kRight, 30 + 100, 210, 18},
      {"free left 5 px short of the right edge", false, edge::kLeft, 30 + 265, 295, 5},
  };
  for (const Case& c : cases) {
    const PixelBox box = resize_preview(canvas, grid, c.snap, stored, c.mask, c.mouse_x, 230);
    EXPECT_DOUBLE_EQ(box.x, c.x) << c.name;
    EXPECT_DOUBLE_EQ(box.width, c.width) << c.name;
    EXPECT_DOUBLE_EQ(box.y, 200) << c.name;
    EXPECT_DOUBLE_EQ(box.height, 60) << c.name;
  }
  const PixelBox above = resize_preview(canvas, grid, true, stored, edge::kTop, 250, 20);
  EXPECT_DOUBLE_EQ(above.y, 110);
  EXPECT_DOUBLE_EQ(above.y + above.height, 260);
  EXPECT_EQ(resize_preview(canvas, grid, true, stored, -1, 2000, 2000), stored);
}

TEST(DeckGeometry, GridSizeRefusals) {
  struct Case {
    double columns, rows;
    GridSizeCheck check;
  };
  const Case cases[] = {
      {50, 50, GridSizeCheck::Accepted}, {1, 1, GridSizeCheck::Accepted},  {51, 10, GridSizeCheck::TooLarge},
      {60, 0, GridSizeCheck::TooLarge},  {0, 10, GridSizeCheck::TooSmall}, {10, 0, GridSizeCheck::TooSmall},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_grid_size(c.columns, c.rows), c.check) << c.columns << "x" << c.rows;
  }
}

TEST(DeckGeometry, RescaleKeepsCellsOrRefuses) {
  struct Case {
    const char* name;
    std::vector<Place> buttons;
    double new_columns;
    Rescale outcome;
  };
  const Case cases[] = {
      {"10 to 20 columns", {{0.3, 0.1, 0.1, 0.1}}, 20, Rescale::Accepted},
      {"too narrow", {{0.3, 0.1, 0.03, 0.1}}, 20, Rescale::TooSmall},
      {"off the deck", {{0.6, 0.1, 0.1, 0.1}}, 5, Rescale::OffDeck},
      {"ends exactly at 1", {{0.45, 0.1, 0.05, 0.1}}, 5, Rescale::Accepted},
      {"third button refuses", {{0, 0, 0.1, 0.1}, {0.1, 0, 0.1, 0.1}, {0.6, 0, 0.1, 0.1}}, 5, Rescale::OffDeck},
      {"no buttons", {}, 20, Rescale::Accepted},
  };
  for (const Case& c : cases) {
    const RescaleResult result = rescale(c.buttons, 10, 10, c.new_columns, 10);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    if (c.outcome == Rescale::Accepted) {
      EXPECT_EQ(result.places.size(), c.buttons.size()) << c.name;
    }
  }
  const RescaleResult halved = rescale(std::vector<Place>{{0.3, 0.1, 0.1, 0.1}}, 10, 10, 20, 10);
  EXPECT_DOUBLE_EQ(halved.places[0].x, 0.15);
  EXPECT_DOUBLE_EQ(halved.places[0].width, 0.05);
  EXPECT_DOUBLE_EQ(halved.places[0].y, 0.1);
  const RescaleResult exact = rescale(std::vector<Place>{{0.45, 0.1, 0.05, 0.1}}, 10, 10, 5, 10);
  EXPECT_DOUBLE_EQ(exact.places[0].x, 0.9);
  EXPECT_DOUBLE_EQ(exact.places[0].width, 0.1);
}

}  // namespace
