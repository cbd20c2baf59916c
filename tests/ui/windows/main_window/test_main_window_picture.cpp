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
  w.world.count_every_pass();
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
      {"a deck selected", [](MainWindowWorld& w) { w.state.selected_deck = 2; }},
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
  // Alike with no deck selected and with one whose glow pulses.
  for (const double selected : {-1.0, 1.0})
    for (const Case& c : cases) {
      const std::string change = std::string(c.change) + (selected >= 0 ? ", a deck selected before" : "");
      MainWindowWorld w(1166, 924);
      w.world.count_every_pass();
      for (int i = 0; i < 8; ++i) w.add_deck({"Deck " + std::to_string(i)});
      w.world.runtime().lists().set(w.state.deck_picture, 0,
                                    w.world.display().sprite_create(plain_picture(0xFF3366CCu)));
      w.state.selected_deck = selected;
      w.world.move(1100, 20);
      w.world.step(90);  // the frame rate is counted
      const std::vector<std::string> before = w.world.draw_lines();
      const int built = w.services.passes;
      c.make(w);
      w.world.step();
      EXPECT_GT(w.services.passes, built) << change;
      if (c.shows) {
        EXPECT_NE(w.world.draw_lines(), before) << change;
      }
      // Nothing else changes: the next frames show the new picture again.
      const int settled = w.services.passes;
      w.world.step(3);
      EXPECT_LE(w.services.passes, settled + 1) << change;
      const int quiet = w.services.passes;
      w.world.step(3);
      EXPECT_EQ(w.services.passes, quiet) << change;
    }
}

// An opaque window over part of the main window, as the deck editor is.
class Cover final : public rt::Instance {
 public:
  Cover(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) { set_depth(-100); }

 protected:
  void on_draw() override {
    rt::Display& display = runtime().display();
    display.set_colour(0x203040);
    display.draw_rectangle(x1_, y1_, x2_, y2_, false);
  }

 private:
  double x1_, y1_, x2_, y2_;
};

TEST(MainWindowPicture, TheSelectedDecksGlowPulsesWithoutAPassAsAFullPassDrawsIt) {
  struct Case {
    const char* scene;
    double selected;
    bool covered;  // an opaque window lies over the selected tile
    int pointer_x, pointer_y;
    bool dragged = false;
  };
  const std::vector<Case> cases = {
      {"the glow in view", 1, false, 1100, 20},
      {"the glow under an opaque window", 1, true, 1100, 20},
      {"the glow of the tile under the pointer", 2, false, 480, 150},
      {"the glow in the second row under an opaque window", 6, true, 1100, 20},
      {"the glow under a dragged copy of its deck", 0, false, 300, 200, true},
  };
  // Frames between the frames compared, at 60 a second: each moves the
  // glow's alpha, none the frame rate.
  const std::vector<int> steps = {1, 21, 66, 42, 131, 259};
  for (const Case& c : cases) {
    // The same window twice: one keeps its picture, the other runs its pass
    // in every frame.
    MainWindowWorld kept(1166, 924), forced(1166, 924);
    kept.world.count_every_pass();
    forced.world.count_every_pass();
    for (MainWindowWorld* w : {&kept, &forced}) {
      for (int i = 0; i < 8; ++i) w->add_deck({"Deck " + std::to_string(i), i != 3});
      w->world.runtime().lists().set(w->state.deck_picture, 1,
                                     w->world.display().sprite_create(plain_picture(0xFF3366CCu)));
      if (c.covered) {
        const ui::main_window::TileAnchor at =
            ui::main_window::tile_anchor(1166, w->state.bigger, 0, static_cast<std::size_t>(c.selected));
        w->world.instances().create<Cover>(at.x - 30, at.y - 10, at.x + 200, at.y + 230);
      }
      w->state.selected_deck = c.selected;
      if (c.dragged) {
        w->state.drag_x = 40;
        w->state.drag_y = 40;
      }
      w->world.move(c.pointer_x, c.pointer_y);
      w->world.step(90);  // the frame rate is counted
    }
    const int passes = kept.services.passes;
    const rt::Handle glow = kept.world.assets().sprite(ui::SpriteId::selection_glow);
    std::vector<double> alphas;
    for (const int step : steps) {
      kept.world.step(step - 1);
      for (int i = 1; i < step; ++i) {
        forced.state.picture.forget();
        forced.world.step();
      }
      const long long area = kept.world.display().screen_area_drawn();
      forced.state.picture.forget();
      const int forced_passes = forced.services.passes;
      kept.world.step();
      forced.world.step();
      const std::string at = std::string(c.scene) + ", " + std::to_string(step) + " frames on";
      EXPECT_EQ(kept.services.passes, passes) << at;
      EXPECT_EQ(forced.services.passes, forced_passes + 1) << at;
      EXPECT_EQ(kept.world.draw_lines(), forced.world.draw_lines()) << at;
      EXPECT_EQ(kept.world.screen().pixels, forced.world.screen().pixels) << at;
      // Only a glow in view is drawn again on the screen.
      EXPECT_EQ(kept.world.display().screen_area_drawn() > area, !c.covered) << at;
      for (const rt::DrawCall& call : kept.world.draw_log())
        if (call.image == glow) alphas.push_back(call.alpha);
    }
    // A glow drawn in every frame, each with its own frame's alpha.
    ASSERT_EQ(alphas.size(), steps.size()) << c.scene;
    for (std::size_t i = 1; i < alphas.size(); ++i) EXPECT_NE(alphas[i], alphas[i - 1]) << c.scene;
    // The state the pass leaves stays as it left it.
    EXPECT_EQ(kept.state.selected_deck, forced.state.selected_deck) << c.scene;
    EXPECT_EQ(kept.state.count, forced.state.count) << c.scene;
    EXPECT_EQ(kept.state.drop_at, forced.state.drop_at) << c.scene;
  }
}

TEST(MainWindowPicture, KeptDeckButtonsStayWhileThePictureIsShownAgain) {
  MainWindowWorld w(1166, 924);
  w.world.count_every_pass();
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
  w.world.count_every_pass();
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
