#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main_window_world.h"
#include "runtime/files/files.h"
#include "runtime/graphics/image.h"
#include "ui/assets.h"

namespace {

using mw_test::MainWindowWorld;

// Where a press lands on the picture of the tile anchored at (x, y).
struct Point {
  int x, y;
};
// At 1166 x 700 in the wide layout the anchors are 200, 400, 600, 800 in
// rows 220 apart.
Point tile(int index) { return {200 + 200 * (index % 4) + 80, 20 + 220 * (index / 4) + 100}; }

struct DropCase {
  int from;
  Point to;
  std::string order;  // after the release
  int selected;
  bool saved;
};

TEST(DeckList, DragAndDropReordersLikeTheGapShows) {
  const Point end_slot{400 + 80, 240 + 100};  // after five decks: the add tile's place
  const std::vector<DropCase> cases = {
      {0, tile(3), "BCADE", 2, true},    // A onto D: lands before D
      {4, tile(1), "AEBCD", 1, true},    // E onto B
      {0, end_slot, "BCDEA", 4, true},   // the end slot takes it last
      {0, tile(0), "ABCDE", 0, false},   // its own tile: no gap
      {1, tile(2), "ABCDE", 1, false},   // the tile right after it: no gap
      {4, end_slot, "ABCDE", 4, false},  // the last deck over the end slot
      {2, {600, 680}, "ABCDE", 2, false},  // released over the bottom bar
  };
  for (const DropCase& c : cases) {
    MainWindowWorld w;
    w.add_decks({"A", "B", "C", "D", "E"});
    w.world.step();
    const Point from = tile(c.from);
    w.world.press(from.x, from.y);
    w.world.move(c.to.x, c.to.y);
    w.world.step();
    w.world.release();
    w.world.step();
    EXPECT_EQ(w.order(), c.order) << "deck " << c.from << " to " << c.to.x << "," << c.to.y;
    EXPECT_EQ(w.state.selected_deck, c.selected);
    EXPECT_EQ(w.state.drag_x, -1);
    const std::vector<std::string> written = {"keep commands", "save", "reinit"};
    EXPECT_EQ(w.services.log, c.saved ? written : std::vector<std::string>{});
  }
}

TEST(DeckList, ThumbnailsMoveWithTheirDecks) {
  MainWindowWorld w;
  w.add_decks({"A", "B", "C"});
  rt::ListStore& lists = w.world.runtime().lists();
  for (int i = 0; i < 3; ++i) lists.set(w.state.deck_picture, i, 100 + i);
  w.world.step();
  w.world.press(tile(0).x, tile(0).y);
  w.world.move(tile(2).x, tile(2).y);
  w.world.step();
  w.world.release();
  EXPECT_EQ(w.order(), "BAC");
  EXPECT_EQ(lists.get(w.state.deck_picture, 0).real(), 101);
  EXPECT_EQ(lists.get(w.state.deck_picture, 1).real(), 100);
  EXPECT_EQ(lists.get(w.state.deck_picture, 2).real(), 102);
}

TEST(DeckList, DoubleClickAsksForTheEditorOfThatDeckOnce) {
  MainWindowWorld w;
  w.add_decks({"A", "B", "C"});
  w.world.step();
  w.world.click(tile(1).x, tile(1).y);
  EXPECT_EQ(w.state.selected_deck, 1);
  w.world.press(tile(1).x, tile(1).y);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"editor idB"});
  EXPECT_EQ(w.state.allow_click, 0);
  // Held and dragged to the end slot under the editor: nothing moves.
  w.world.move(200 + 80 + 200 * 3, 120);
  w.world.step();
  w.world.release();
  w.world.step(3);
  EXPECT_EQ(w.order(), "ABC");
  EXPECT_EQ(w.services.log, std::vector<std::string>{"editor idB"});
}

TEST(DeckList, TwoPressesOnAnUnselectedTileSelectThenOpen) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  w.world.step();
  w.world.click(tile(0).x, tile(0).y);
  w.world.click(tile(1).x, tile(1).y);  // within the double-click time, but another deck
  EXPECT_TRUE(w.services.log.empty());
  EXPECT_EQ(w.state.selected_deck, 1);
  w.world.step(40);  // the double-click time runs out
  w.world.click(tile(1).x, tile(1).y);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(DeckList, PressesSelectAndClearTheSelection) {
  struct Case {
    Point at;
    double selected;  // from deck 1 selected
  };
  const std::vector<Case> cases = {
      {tile(2), 2},
      {{tile(1).x, 20 + 205 + 8}, -1},  // between two rows
      {{20, 300}, 1},                   // the side bar keeps it
      {{600, 680}, 1},                  // the bottom bar keeps it
      {{1000 + 80 + 10, 120}, -1},      // beside the last tile of the row
      {{200 + 180, 120}, 0},            // the left tile's last unit
      {{200 + 181, 120}, 1},            // the right tile's first
  };
  for (const Case& c : cases) {
    MainWindowWorld w;
    w.add_decks({"A", "B", "C", "D", "E"});
    w.state.selected_deck = 1;
    w.world.step();
    w.world.click(c.at.x, c.at.y);
    EXPECT_EQ(w.state.selected_deck, c.selected) << c.at.x << "," << c.at.y;
  }
}

TEST(DeckList, MenusOfATileAndOfTheAddTile) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  w.world.step();
  w.world.press(tile(1).x, tile(1).y, rt::MouseButton::Right);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"menu 2 3 4 5"});
  EXPECT_EQ(w.services.menu_texts, (std::vector<std::string>{"Edit Deck", "Delete Deck", "Copy Deck", "Duplicate"}));
  EXPECT_EQ(w.state.selected_deck, 1);
  EXPECT_EQ(w.state.allow_click, 0);

  w.state.allow_click = 1;
  w.services.log.clear();
  w.world.release(rt::MouseButton::Right);
  w.world.click(tile(2).x, tile(2).y);  // the add tile
  EXPECT_EQ(w.services.log, std::vector<std::string>{"menu 0 1"});
  EXPECT_EQ(w.state.selected_deck, -1);
}

TEST(DeckList, TheAddTileGlowsUnderThePointer) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  const Point add = tile(2);
  // The add tile's box as drawn: its surface at the anchor, 40 units down.
  auto boxes = [&w, add] {
    std::vector<rt::BlendMode> blends;
    for (const rt::DrawCall& call : w.world.draw_log())
      if (call.call == "surface part" && call.x == add.x - 80 && call.y == add.y - 100 + 40) blends.push_back(call.blend);
    return blends;
  };
  auto centre = [&w, add] { return mw_test::as_shown(w.world.screen()).pixels[add.y * 1166 + add.x]; };
  w.world.move(20, 650);
  const std::uint32_t away = centre();
  EXPECT_EQ(boxes(), std::vector<rt::BlendMode>{rt::BlendMode::Normal});
  w.world.move(add.x, add.y);
  EXPECT_EQ(boxes(), (std::vector<rt::BlendMode>{rt::BlendMode::Normal, rt::BlendMode::Additive}));
  const rt::Rgba before = rt::unpack_rgba(away), glowing = rt::unpack_rgba(centre());
  EXPECT_GT(glowing.r + glowing.g + glowing.b, before.r + before.g + before.b);
}

TEST(DeckList, TheSelectionGlowReachesTenUnitsPastThePictureAllRound) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  w.state.selected_deck = 1;
  w.world.step();
  rt::Display& display = w.world.display();
  const rt::Handle glow = w.world.assets().sprite(ui::SpriteId::selection_glow);
  int found = 0;
  for (const rt::DrawCall& call : w.world.draw_log()) {
    if (call.image != glow) continue;
    ++found;
    const double left = call.x - display.sprite_x_origin(glow), top = call.y - display.sprite_y_origin(glow);
    // Tile 1's picture: 160 x 120 at (400, 60).
    EXPECT_EQ(left, 400 - 10);
    EXPECT_EQ(top, 60 - 10);
    EXPECT_EQ(left + call.width, 400 + 160 + 10);
    EXPECT_EQ(top + call.height, 60 + 120 + 10);
  }
  EXPECT_EQ(found, 1);
}

TEST(DeckList, DeckNamesReadLikeTheInterfaceTextAndFitTheirTile) {
  const std::vector<std::string> names = {"Scenes", "Deck 12", "Sound board and alerts for the long stream"};
  MainWindowWorld w;
  w.add_decks(names);
  w.world.step();
  rt::Display& display = w.world.display();
  display.set_font(w.world.assets().font(ui::FontId::normal));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    int drawn = 0;
    for (const rt::DrawCall& call : w.world.draw_log()) {
      if (call.call != "gradient text" || call.text != name) continue;
      ++drawn;
      EXPECT_LE(call.width, 176);
      // A name that needs no shrinking stands as tall as the same words in the text font.
      if (display.string_width(name) < 150) {
        EXPECT_NEAR(call.height, display.string_height(name), 2);
      }
    }
    EXPECT_EQ(drawn, 1);
  }
}

TEST(DeckList, NoDecksShowTheAddTileFirst) {
  MainWindowWorld w(820, 600);
  w.world.step();
  w.world.press(80 + 80, 20 + 100, rt::MouseButton::Right);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"menu 0 1"});
}

TEST(DeckList, TheEnableBoxTellsTheClientsBeforeTheSave) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  w.world.step();
  rt::MapStore& maps = w.world.runtime().maps();
  // The box at (x - 2, y + 180) of tile 1.
  w.world.click(400 - 2 + 5, 20 + 180 + 5);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"notice idB disabled", "save"}));
  EXPECT_EQ(maps.find(w.deck(1), "on").real(), 0);
  EXPECT_TRUE(maps.find(w.services.disabled, "idB").truthy());
  w.services.log.clear();
  w.world.step(40);  // not a double click
  w.world.click(400 - 2 + 5, 20 + 180 + 5);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"notice idB enabled", "save"}));
  EXPECT_EQ(maps.find(w.deck(1), "on").real(), 1);
  EXPECT_FALSE(maps.has(w.services.disabled, "idB"));
}

TEST(DeckList, ClicksAsQuickAsATapSelectATileAndSwitchItsBox) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  w.world.step();
  w.world.tap(tile(1).x, tile(1).y);
  EXPECT_EQ(w.state.selected_deck, 1);
  EXPECT_EQ(w.state.drag_x, -1) << "the release came in the next frame and ended the drag";
  w.world.step(40);  // not a double click
  w.world.tap(400 - 2 + 5, 20 + 180 + 5);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"notice idB disabled", "save"}));
}

TEST(DeckList, TheLockAsksForThePasswordAndEndsThePass) {
  MainWindowWorld w;
  w.add_deck({"A"});
  w.add_deck({"B", true, true});
  w.world.step();
  w.world.press(400 + 148 + 5, 20 + 178 + 5);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"unlock idB"});
  EXPECT_EQ(w.state.drag_x, -1);
  // Nothing after the tile was drawn in that frame: no add tile, no bottom bar.
  for (const std::string& line : w.world.draw_lines()) EXPECT_EQ(line.find("Settings"), std::string::npos) << line;
}

TEST(DeckList, NothingReactsWhileTheInputIsHeld) {
  MainWindowWorld w;
  w.add_decks({"A", "B"});
  w.state.allow_click = 0;
  w.world.step();
  w.world.click(tile(0).x, tile(0).y);
  w.world.click(400 - 2 + 5, 20 + 180 + 5);
  w.world.press(tile(1).x, tile(1).y, rt::MouseButton::Right);
  EXPECT_TRUE(w.services.log.empty());
  EXPECT_EQ(w.state.selected_deck, -1);
}

}  // namespace

namespace {

TEST(DeckThumbnails, AReloadDecodesOnlyWhatChanged) {
  MainWindowWorld w;
  rt::Runtime& runtime = w.world.runtime();
  const std::string folder = testing::TempDir() + "mw_thumbnails/";
  runtime.files().directory_create(folder + "thumbnail");
  runtime.files().set_program_directory(folder);
  auto write_thumbnail = [&](const std::string& id, std::uint32_t pixel) {
    rt::Image image;
    image.width = 4;
    image.height = 3;
    image.pixels.assign(12, pixel);
    ASSERT_TRUE(rt::save_png_file(folder + "thumbnail/" + id + ".png", image, nullptr));
  };
  w.add_decks({"A", "B", "C"});
  write_thumbnail("idA", 0xFF0000FFu);
  write_thumbnail("idB", 0xFF00FF00u);
  rt::ListStore& lists = runtime.lists();
  auto pictures = [&] {
    std::vector<double> handles;
    for (std::size_t i = 0; i < lists.size(w.state.deck_picture); ++i)
      handles.push_back(lists.get(w.state.deck_picture, i).real());
    return handles;
  };
  ui::main_window::load_deck_thumbnails(runtime, w.state, w.services.decks);
  const std::vector<double> first = pictures();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_GE(first[0], 0);
  EXPECT_GE(first[1], 0);
  EXPECT_EQ(first[2], -1);  // no file: the placeholder

  // B moves first: the same sprites, in the new order.
  const rt::Handle b = lists.take(w.services.decks, 1);
  lists.insert(w.services.decks, 0, b);
  lists.mark_map(w.services.decks, 0);
  ui::main_window::load_deck_thumbnails(runtime, w.state, w.services.decks);
  EXPECT_EQ(pictures(), (std::vector<double>{first[1], first[0], -1}));

  // A's thumbnail is written anew: only it is loaded again, the old one freed.
  write_thumbnail("idA", 0xFFFF0000u);
  ui::main_window::load_deck_thumbnails(runtime, w.state, w.services.decks);
  const std::vector<double> third = pictures();
  EXPECT_EQ(third[0], first[1]);
  EXPECT_NE(third[1], first[0]);
  EXPECT_FALSE(w.world.display().sprite_exists(static_cast<rt::Handle>(first[0])));

  // B goes: its sprite with it.
  lists.remove(w.services.decks, 0);
  ui::main_window::load_deck_thumbnails(runtime, w.state, w.services.decks);
  EXPECT_EQ(pictures(), (std::vector<double>{third[1], -1}));
  EXPECT_FALSE(w.world.display().sprite_exists(static_cast<rt::Handle>(first[1])));
}

// A thumbnail of a deck with buttons along its edges (a green frame) in the
// program's own tile, whose corners are rounded: each corner of the picture
// shows, none is cut by the round.
TEST(DeckList, AThumbnailsCornersShowInsideTheTilesRoundedCorners) {
  MainWindowWorld w;
  w.world.use_program_assets();
  w.add_decks({"A"});
  rt::Image picture;
  picture.width = 256;
  picture.height = 192;
  picture.pixels.assign(256 * 192, rt::pack_rgba(200, 40, 40, 255));
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      if (x < 12 || y < 12 || x >= 244 || y >= 180) picture.pixels[static_cast<std::size_t>(y * 256 + x)] = rt::pack_rgba(0, 255, 0, 255);
  rt::Display& display = w.world.display();
  const rt::Handle sprite = display.sprite_create(picture);
  w.world.runtime().lists().set(w.state.deck_picture, 0, static_cast<double>(sprite));
  w.world.move(5, 650);  // away from the tile: no hover shade
  w.world.step(2);
  const rt::Image screen = w.world.screen();
  const auto green = [&](int x, int y) {
    const rt::Rgba p = rt::unpack_rgba(screen.pixels[static_cast<std::size_t>(y * screen.width + x)]);
    return p.g > 200 && p.r < 60 && p.b < 60;
  };
  // Where the picture shows in the tile's box (160 x 120 at (200, 60)): the
  // corners of that rectangle are green, not cut away.
  int left = 360, top = 180, right = 200, bottom = 60;
  for (int y = 60; y < 180; ++y)
    for (int x = 200; x < 360; ++x)
      if (green(x, y)) left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  ASSERT_LT(left, right);
  EXPECT_GE(right - left, 140);
  EXPECT_GE(bottom - top, 104);
  const struct {
    int x, y;
  } corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto& c : corners) EXPECT_TRUE(green(c.x, c.y)) << c.x << "," << c.y;
  // And the box's rounded corner itself stays the tile's.
  EXPECT_FALSE(green(201, 61));
  display.sprite_delete(sprite);
}

}  // namespace
