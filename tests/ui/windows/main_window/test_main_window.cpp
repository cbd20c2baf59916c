/*
 * Drives a main window in a test world and checks its grid, scrolling, drag gap, size check, frame
 * rate text and golden pictures. Apart from the row formula, a test builds a MainWindowWorld, sets
 * up state or input, and reads the window state or the draw log. Drawn results need a step first,
 * while size_alarm, scroll_wheel and draw_main_window are also called directly. Tile positions are
 * checked from two sides, the outlines in the log and tile_anchor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_world.h"
#include "runtime/graphics/display.h"
#include "ui/golden.h"

namespace {

using mw_test::MainWindowWorld;
using ui::main_window::grid_rows;

// The slot outlines of the last frame: each tile's anchor.
std::vector<std::pair<double, double>> anchors(const MainWindowWorld& w) {
  std::vector<std::pair<double, double>> found;
  // A slot is recognised by its black 191 x 206 outline, which starts 15 left of the anchor: an
  // outline at x 185 gives anchor 200. Results keep draw order, and the comparisons rely on it.
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "outline" && call.colour == 0x000000 && call.width == 191 && call.height == 206)
      found.emplace_back(call.x + 15, call.y);
  return found;
}

TEST(MainWindowFrame, TheWideLayoutStartsAt821Units) {
  struct Case {
    int width;
    double bigger;
    std::vector<std::pair<double, double>> anchors;
  };
  // Columns are 200 apart and rows 220. Widths 820 and 821 both fit three columns, only the left
  // edge moves from 80 to 200; at 1166 a fourth fits, so the fifth deck wraps to (200, 240).
  const std::vector<Case> cases = {
      {820, 0, {{80, 20}, {280, 20}, {480, 20}, {80, 240}, {280, 240}}},
      {821, 1, {{200, 20}, {400, 20}, {600, 20}, {200, 240}, {400, 240}}},
      {1166, 1, {{200, 20}, {400, 20}, {600, 20}, {800, 20}, {200, 240}}},
  };
  for (const Case& c : cases) {
    MainWindowWorld w(c.width, 700);
    w.add_decks({"A", "B", "C", "D", "E"});
    w.world.context().window_width = 0;  // the check takes the new size
    ui::AlertState alerts;
    ui::main_window::size_alarm(w.world.context(), w.state, alerts);
    w.world.step();
    EXPECT_EQ(w.state.bigger, c.bigger) << c.width;
    EXPECT_EQ(anchors(w), c.anchors) << c.width;
    // The layout function the tests click by agrees with the pass.
    for (std::size_t i = 0; i < c.anchors.size(); ++i) {
      const ui::main_window::TileAnchor anchor = ui::main_window::tile_anchor(c.width, c.bigger, 0, i);
      EXPECT_EQ(std::make_pair(anchor.x, anchor.y), c.anchors[i]) << c.width << " tile " << i;
    }
  }
}

TEST(MainWindowFrame, WhileADeckIsDraggedOnlyTheGapsRowMovesAndNoTileLeavesTheWindow) {
  MainWindowWorld w(1166, 924);
  for (int i = 0; i < 13; ++i) w.add_deck({"D" + std::to_string(i)});
  w.world.step();
  const auto anchor = [](std::size_t i) { return ui::main_window::tile_anchor(1166, 1, 0, i); };
  // Both points lie 80 right of and 100 below an anchor, well inside the tile, so the press takes
  // deck 0 and the move hovers slot 2.
  w.world.press(static_cast<int>(anchor(0).x) + 80, static_cast<int>(anchor(0).y) + 100);
  w.world.move(static_cast<int>(anchor(2).x) + 80, static_cast<int>(anchor(2).y) + 100);
  w.world.step();
  ASSERT_EQ(w.state.drop_at, 2);
  std::vector<std::pair<double, double>> expected;
  for (std::size_t i = 0; i < 13; ++i) {
    const ui::main_window::TileAnchor a = anchor(i);
    // The gap's row: the hovered slot is drawn where it was, then again 40 further right with the rest.
    if (i == 2) expected.emplace_back(a.x, a.y);
    // With four columns only slots 2 and 3 shift, from 600 to 640 and from 800 to 840; slots 4 to
    // 12 stay.
    expected.emplace_back(a.x + (i == 2 || i == 3 ? 40 : 0), a.y);
  }
  EXPECT_EQ(anchors(w), expected);
  // An outline spans x - 15 to x + 175, so the shifted last column ends at 840 + 175 = 1015.
  for (const auto& [x, y] : anchors(w)) EXPECT_LE(x + 175, 1166) << x << "," << y;
}

TEST(MainWindowFrame, RowsNeverDivideByZero) {
  struct Case {
    double width, bigger;
    std::size_t decks;
    double rows;
  };
  // The rows are decks divided by columns, rounded down, plus one, so a full row brings another: 4
  // decks in four columns give 4 / 4 + 1 = 2. The columns count as at least one, hence 7 / 1 + 1 =
  // 8 at width 80.
  const std::vector<Case> cases = {
      {1166, 1, 0, 1}, {1166, 1, 3, 1}, {1166, 1, 4, 2}, {820, 0, 5, 2}, {821, 1, 6, 3},
      {80, 0, 7, 8},   // the formula's columns reach 0 here
      {50, 1, 7, 8},   // and below
      {-5000, 0, 2, 3}, {1e300, 0, 2, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_rows(c.width, c.bigger, c.decks), c.rows) << c.width;
}

TEST(MainWindowFrame, ScrollingStopsAtTheRange) {
  // 1166 x 700 wide: four tiles a row, two rows fit.
  MainWindowWorld w(1166, 700);
  w.add_decks({"A", "B", "C", "D", "E"});
  w.world.step();
  // 5 decks make 5 / 4 + 1 = 2 rows and a range of 2 * 220 - 700 + 60 = -200, so nothing scrolls
  // and textOffset stays 0.
  EXPECT_EQ(w.state.total_height, 2);
  EXPECT_EQ(w.state.textOffset, 0);
  ui::main_window::scroll_wheel(w.world.context(), w.state, false);
  EXPECT_EQ(w.state.position_y, 0);

  w.add_decks({"F", "G", "H"});
  w.world.step();
  EXPECT_EQ(w.state.total_height, 3);
  EXPECT_EQ(w.state.textOffset, 15);
  ui::main_window::scroll_wheel(w.world.context(), w.state, false);
  EXPECT_EQ(w.state.position_y, 20);  // R = 3 * 220 - 700 + 60
  ui::main_window::scroll_wheel(w.world.context(), w.state, true);
  EXPECT_EQ(w.state.position_y, 0);
  // The wheel is ignored while allow_click is 0, although there are 20 units to scroll.
  w.state.allow_click = 0;
  ui::main_window::scroll_wheel(w.world.context(), w.state, false);
  EXPECT_EQ(w.state.position_y, 0);
  w.state.allow_click = 1;
  w.state.position_y = 500;  // the bar limits it when drawn
  w.world.step();
  EXPECT_EQ(w.state.position_y, 20);
  // This frame starts from the limited position, which puts the first row's anchor at 20 - 20 = 0.
  w.world.step();
  ASSERT_FALSE(anchors(w).empty());
  EXPECT_EQ(anchors(w).front(), std::make_pair(200.0, 0.0));
}

TEST(MainWindowFrame, TheSizeCheckTakesTheZoomAndLaysOut) {
  MainWindowWorld w(1200, 800);
  ui::Context& context = w.world.context();
  context.interface_zoom = 2;
  // A width that differs from the real one makes the check act. The new size is the window's times
  // the zoom: 1200 * 2 = 2400 and 800 * 2 = 1600.
  context.window_width = 1;
  ui::AlertState alerts;
  // The height before the check, since toasts move by the growth: 1600 - 800 = 800.
  alerts.window_height = 800;
  alerts.scr_alert("hello");
  const double toast_y = alerts.toasts().front().yy;
  ui::main_window::size_alarm(context, w.state, alerts);
  EXPECT_EQ(context.window_width, 2400);
  EXPECT_EQ(context.window_height, 1600);
  EXPECT_EQ(w.state.bigger, 1);
  EXPECT_EQ(w.state.but_array[0], "Edit Deck");
  EXPECT_EQ(w.state.but_array[11], "About");
  EXPECT_EQ(alerts.toasts().front().yy, toast_y + 800);

  context.interface_zoom = 0.5;  // 600 x 400: narrow, no labels
  // Without decks there is one row, and 220 - 400 + 60 = -120 leaves no range, so 300 must fall
  // back to 0.
  w.state.position_y = 300;
  ui::main_window::size_alarm(context, w.state, alerts);
  EXPECT_EQ(context.window_width, 600);
  EXPECT_EQ(w.state.bigger, 0);
  EXPECT_EQ(w.state.but_array[0], "");
  EXPECT_EQ(w.state.position_y, 0);  // everything fits
}

TEST(MainWindowFrame, TheFrameRateShowsInEveryDrawnFrameAndRepaintsOnlyItself) {
  MainWindowWorld w(900, 600);
  w.add_decks({"A", "B", "C"});
  rt::InstanceSystem& instances = w.world.instances();
  rt::Display& display = w.world.display();
  auto rate_text = [&w] {
    std::string shown = "(none)";
    for (const rt::DrawCall& call : w.world.draw_log())
      if (call.call == "text" && call.x == 900 - 40 && call.y == 0) shown = call.text;
    return shown;
  };
  w.world.step(90);  // a second and a half: the first rate is counted
  EXPECT_EQ(rate_text(), "60");
  EXPECT_EQ(rate_text(), std::to_string(static_cast<int>(instances.fps())));

  // At half the rate the text changes at the next count; every frame before
  // and after draws nothing, and that one no more than the text's corner.
  instances.set_frame_rate(30);
  int changes = 0;
  for (int frame = 0; frame < 90; ++frame) {
    const std::string before = rate_text();
    const long long drawn = display.screen_area_drawn();
    w.world.step();
    const long long area = display.screen_area_drawn() - drawn;
    // The log holds the text even in an unchanged frame, so only the screen area tells whether
    // anything was repainted.
    if (rate_text() == before) {
      EXPECT_EQ(area, 0) << "frame " << frame;
      continue;
    }
    ++changes;
    EXPECT_GT(area, 0);
    EXPECT_LE(area, 48 * 24) << before << " to " << rate_text();
  }
  EXPECT_GE(changes, 1);
  EXPECT_EQ(rate_text(), "30");
}

TEST(MainWindowFrame, AFrameThatIsNotDrawnDoesNothing) {
  MainWindowWorld w;
  w.add_decks({"A"});
  w.world.step();
  // With update_visual off the direct call must leave previously_selected_deck at -1 and the
  // services log empty.
  w.world.context().update_visual = false;
  ui::main_window::draw_main_window(w.world.context(), w.state, w.services);
  EXPECT_EQ(w.state.previously_selected_deck, -1);
  EXPECT_TRUE(w.services.log.empty());
}

// Eight decks in three rows, deck 1 selected, deck 2 off, deck 3 locked and
// off-screen half a row, deck 0 with a thumbnail.
void golden_scene(MainWindowWorld& w) {
  w.add_deck({"Scenes", true, false, 0x804020});
  w.add_deck({"Sounds", true, false, 0x205080});
  w.add_deck({"Off deck", false, false, 0x208040});
  w.add_deck({"Locked", true, true, 0x602060});
  w.add_decks({"E", "F", "G", "H"});
  rt::Image picture;
  picture.width = 32;
  picture.height = 24;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) picture.pixels.push_back(((x / 8 + y / 8) % 2) ? 0xFF30C0F0u : 0xFF203040u);
  w.world.runtime().lists().set(w.state.deck_picture, 0, w.world.display().sprite_create(picture));
  w.state.selected_deck = 1;
  w.services.connected[0] = true;
  w.services.connected[3] = true;
}

TEST(MainWindowFrame, GoldensAt820And821Units) {
  for (const int width : {820, 821}) {
    MainWindowWorld w(width, 600);
    golden_scene(w);
    ui::AlertState alerts;
    w.world.context().window_width = 0;
    ui::main_window::size_alarm(w.world.context(), w.state, alerts);
    w.state.position_y = 100;
    w.world.move(300, 330);  // over deck 3's tile
    w.world.step();
    // Eight decks in three columns make three rows and a range of 3 * 220 - 600 + 60 = 120, so
    // drawing must not limit a scroll of 100.
    EXPECT_EQ(w.state.position_y, 100);
    EXPECT_TRUE(ui_test::matches_golden(mw_test::as_shown(w.world.screen()), "main_window_" + std::to_string(width),
                                        ui_test::Tolerance::GlyphEdges));
  }
}

}  // namespace
