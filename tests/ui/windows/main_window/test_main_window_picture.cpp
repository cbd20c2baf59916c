// The main window left alone shows its last picture again instead of
// building it: only a change of something it shows builds it anew.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main_window_world.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "ui/paint/deck_button.h"

namespace {

using mw_test::MainWindowWorld;

rt::Image plain_picture(std::uint32_t pixel) {
  rt::Image image;
  image.width = 32;
  image.height = 24;
  image.pixels.assign(32 * 24, pixel);
  return image;
}

TEST(MainWindowPicture, AnUnchangedFrameShowsTheLastPictureWithoutBuildingIt) {
  MainWindowWorld w(1166, 924);
  for (int i = 0; i < 30; ++i) w.add_deck({"Deck " + std::to_string(i), i % 3 != 0, i % 7 == 0});
  w.world.runtime().lists().set(w.state.deck_picture, 2, w.world.display().sprite_create(plain_picture(0xFF3366CCu)));
  w.world.move(600, 500);
  w.world.step(2);
  const int built = w.services.passes;
  const std::vector<std::string> lines = w.world.draw_lines();
  const rt::Image screen = w.world.screen();
  const rt::Display& display = w.world.display();
  const long long area = display.screen_area_drawn();

  w.world.step(20);
  EXPECT_EQ(w.services.passes, built);
  // Drawn again as it was: the same calls, the same pixels, nothing repainted.
  EXPECT_EQ(w.world.draw_lines(), lines);
  EXPECT_EQ(w.world.screen().pixels, screen.pixels);
  EXPECT_EQ(display.screen_area_drawn(), area);
  // The state the pass leaves stays as it left it.
  EXPECT_EQ(w.state.count, 30);
  EXPECT_EQ(w.state.drop_at, -1);
}

TEST(MainWindowPicture, EachChangeOfWhatTheWindowShowsBuildsItOnceAndShowsTheChange) {
  struct Case {
    const char* change;
    std::function<void(MainWindowWorld&)> make;
    bool shows = true;  // the picture differs (else only the pass may act on it)
  };
  const std::vector<Case> cases = {
      {"the pointer moves onto a tile", [](MainWindowWorld& w) { w.world.move(280, 120); }},
      {"a press", [](MainWindowWorld& w) { w.world.press(700, 600); }, false},
      {"the window's size",
       [](MainWindowWorld& w) {
         w.world.display().set_window_size(1000, 924);
         w.world.context().window_width = 1000;
       }},
      {"the zoom", [](MainWindowWorld& w) { w.world.context().interface_zoom = 0.8; }, false},
      {"a deck's name", [](MainWindowWorld& w) { w.world.runtime().maps().set(w.deck(1), "deck_name", "Renamed"); }},
      {"a deck's colour",
       [](MainWindowWorld& w) { w.world.runtime().maps().set(w.deck(0), "background_color", 0x00FF00); }},
      {"a deck switched off", [](MainWindowWorld& w) { w.world.runtime().maps().set(w.deck(2), "on", 0); }},
      {"a deck locked", [](MainWindowWorld& w) { w.world.runtime().maps().set(w.deck(3), "encrypted", true); }},
      {"a deck's key removed", [](MainWindowWorld& w) { w.world.runtime().maps().remove(w.deck(5), "deck_name"); }},
      {"a deck's entries made again (a reload)",
       [](MainWindowWorld& w) {
         rt::MapStore& maps = w.world.runtime().maps();
         maps.clear(w.deck(1));
         maps.set(maps.create(), "deck_name", "Spare");  // in the storage a freed map leaves
         maps.set(w.deck(1), "deck_name", "Reloaded");
       }},
      {"a deck's defaults filled in",
       [](MainWindowWorld& w) {
         const std::array<std::pair<rt::Value, rt::Value>, 1> defaults{{{rt::Value("extra"), rt::Value(1)}}};
         rt::MapStore& maps = w.world.runtime().maps();
         maps.remove(w.deck(2), "background_color");
         maps.add_absent(w.deck(2), rt::MapStore::share(defaults));
       }},
      {"a deck replaced by a saved copy in its place",
       [](MainWindowWorld& w) {
         rt::Runtime& runtime = w.world.runtime();
         const rt::Handle copy = runtime.maps().deep_copy(w.deck(3));
         runtime.maps().set(copy, "deck_name", "Saved");
         runtime.lists().set(w.services.decks, 3, copy);
         runtime.lists().mark_map(w.services.decks, 3);
       }},
      {"two decks swapped",
       [](MainWindowWorld& w) {
         rt::ListStore& lists = w.world.runtime().lists();
         const rt::Handle first = lists.take(w.services.decks, 0);
         lists.insert(w.services.decks, 1, first);
         lists.mark_map(w.services.decks, 1);
       }},
      {"a deck added", [](MainWindowWorld& w) { w.add_deck({"New"}); }},
      {"a deck removed",
       [](MainWindowWorld& w) {
         w.world.runtime().lists().remove(w.services.decks, 4);
         w.world.runtime().lists().remove(w.state.deck_picture, 4);
       }},
      {"a thumbnail replaced",
       [](MainWindowWorld& w) {
         const rt::Handle sprite = w.world.runtime().lists().get(w.state.deck_picture, 0).handle();
         w.world.display().sprite_replace(sprite, plain_picture(0xFF00FF00u));
       }},
      {"a deck selected", [](MainWindowWorld& w) { w.state.selected_deck = 1; }},
      {"a deck dragged",
       [](MainWindowWorld& w) {
         w.state.selected_deck = 0;
         w.state.drag_x = 40;
         w.state.drag_y = 40;
       }},
      {"the grid scrolled", [](MainWindowWorld& w) { w.state.position_y = 100; }},
      {"the window gives up its clicks", [](MainWindowWorld& w) { w.state.allow_click = 0; }, false},
      {"OBS connects", [](MainWindowWorld& w) { w.services.connected[3] = true; }},
      {"a request pending", [](MainWindowWorld& w) { w.services.pending = 2; }},
      {"a bottom label", [](MainWindowWorld& w) { w.state.bottom_option[0] = "Einstellungen"; }},
      {"a text box takes the focus", [](MainWindowWorld& w) { w.world.context().text_box_id = 7 << 24; }, false},
      {"the frame rate",
       [](MainWindowWorld& w) {
         w.world.instances().set_frame_rate(30);
         w.world.step(60);
       }},
  };
  for (const Case& c : cases) {
    MainWindowWorld w(1166, 924);
    for (int i = 0; i < 8; ++i) w.add_deck({"Deck " + std::to_string(i)});
    w.world.runtime().lists().set(w.state.deck_picture, 0, w.world.display().sprite_create(plain_picture(0xFF3366CCu)));
    w.world.move(1100, 20);
    w.world.step(90);  // the frame rate is counted
    const std::vector<std::string> before = w.world.draw_lines();
    const int built = w.services.passes;
    c.make(w);
    w.world.step();
    EXPECT_GT(w.services.passes, built) << c.change;
    if (c.shows) {
      EXPECT_NE(w.world.draw_lines(), before) << c.change;
    }
    // Nothing else changes: the next frames show the new picture again, but
    // for the selected deck's glow, which pulses in every frame.
    if (w.state.selected_deck >= 0) continue;
    const int settled = w.services.passes;
    w.world.step(3);
    EXPECT_LE(w.services.passes, settled + 1) << c.change;
    const int quiet = w.services.passes;
    w.world.step(3);
    EXPECT_EQ(w.services.passes, quiet) << c.change;
  }
}

TEST(MainWindowPicture, TheSelectedDecksGlowPulsesInEveryFrame) {
  MainWindowWorld w(1166, 924);
  w.add_decks({"A", "B"});
  w.state.selected_deck = 1;
  w.world.step();
  const int built = w.services.passes;
  w.world.step(5);
  EXPECT_EQ(w.services.passes, built + 5);
}

TEST(MainWindowPicture, KeptDeckButtonsStayWhileThePictureIsShownAgain) {
  MainWindowWorld w(1166, 924);
  w.add_decks({"A", "B", "C"});
  w.world.step(2);
  ASSERT_TRUE(w.world.context().deck_button_tiles);
  const std::size_t kept = w.world.context().deck_button_tiles->size();
  ASSERT_GT(kept, 0u);
  w.world.step(10);
  EXPECT_EQ(w.world.context().deck_button_tiles->size(), kept);
  // Built again after a change, the same buttons repaint nothing but the change.
  const long long area = w.world.display().screen_area_drawn();
  w.world.move(1100, 20);
  w.world.step();
  EXPECT_LT(w.world.display().screen_area_drawn() - area, 1166 * 924 / 4);
}

TEST(MainWindowPicture, KeptDeckButtonsStayAfterAnotherButtonIsLetGo) {
  MainWindowWorld w(1166, 924);
  w.add_decks({"A", "B", "C"});
  w.world.step(2);
  ui::Context& context = w.world.context();
  ASSERT_TRUE(context.deck_button_tiles);
  const std::size_t kept = context.deck_button_tiles->size();
  // A look no window draws again: it goes at the next frame's begin, and the
  // kept picture's buttons are found by their looks from then on.
  ui::paint::draw_deck_button(context, 0, 0, {50, 30, 0, ui::paint::kNoPicture, ui::Colour::rgb(0x102030), "gone"});
  EXPECT_EQ(context.deck_button_tiles->size(), kept + 1);
  w.world.step(3);
  EXPECT_EQ(context.deck_button_tiles->size(), kept);
  w.world.step(3);
  EXPECT_EQ(context.deck_button_tiles->size(), kept);
}

}  // namespace
