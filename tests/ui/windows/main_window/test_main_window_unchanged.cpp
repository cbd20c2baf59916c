// The main window left alone shows its kept picture and presents nothing;
// whatever changes after a run of such frames is drawn, logged and
// presented as the window's full pass draws, logs and presents it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_window_world.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"

// Named: the files of a folder compile together.
namespace main_window_unchanged {
namespace {

using mw_test::MainWindowWorld;

// The same window twice: one keeps its picture, the other runs its pass in
// every frame.
struct Pair {
  MainWindowWorld kept{1166, 924}, forced{1166, 924};

  explicit Pair(double selected) {
    for (MainWindowWorld* w : {&kept, &forced}) {
      w->world.count_every_pass();
      for (int i = 0; i < 12; ++i) w->add_deck({"Deck " + std::to_string(i), i != 4});
      w->state.selected_deck = selected;
      w->world.move(1100, 20);
    }
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      kept.world.step();
      forced.state.picture.forget();
      forced.world.step();
    }
  }
  void both(const std::function<void(MainWindowWorld&)>& change) {
    change(kept);
    change(forced);
  }
};

TEST(MainWindowUnchanged, EachChangeAfterUnchangedFramesIsPresentedAsTheFullPassPresentsIt) {
  struct Case {
    const char* change;
    std::function<void(MainWindowWorld&)> make;
    bool presents = true;
  };
  const std::vector<Case> cases = {
      {"nothing", [](MainWindowWorld&) {}, false},
      {"a deck renamed", [](MainWindowWorld& w) { w.world.runtime().maps().set(w.deck(2), "deck_name", "Renamed"); }},
      {"the last deck removed",
       [](MainWindowWorld& w) {
         w.world.runtime().lists().remove(w.services.decks, 11);
         w.world.runtime().lists().remove(w.state.deck_picture, 11);
       }},
      {"a deck removed in the middle",
       [](MainWindowWorld& w) {
         w.world.runtime().lists().remove(w.services.decks, 3);
         w.world.runtime().lists().remove(w.state.deck_picture, 3);
       }},
      {"a deck added at the end", [](MainWindowWorld& w) { w.add_deck({"New"}); }},
      {"two decks swapped",
       [](MainWindowWorld& w) {
         rt::ListStore& lists = w.world.runtime().lists();
         const rt::Handle first = lists.take(w.services.decks, 0);
         lists.insert(w.services.decks, 1, first);
         lists.mark_map(w.services.decks, 1);
       }},
      {"a deck selected: its glow pulses", [](MainWindowWorld& w) { w.state.selected_deck = 6; }},
      {"the zoom", [](MainWindowWorld& w) { w.world.display().set_gui_zoom(0.8); }},
      {"the window's size",
       [](MainWindowWorld& w) {
         w.world.display().set_window_size(1000, 800);
         w.world.context().window_width = 1000;
         w.world.context().window_height = 800;
       }},
      {"the window hidden and shown again",
       [](MainWindowWorld& w) {
         w.world.display().hide_window();
         w.world.display().show_window();
       }},
  };
  // Alike with no deck selected and with one whose glow pulses in every frame.
  for (const double selected : {-1.0, 1.0})
    for (const Case& c : cases) {
      const std::string change = std::string(c.change) + (selected >= 0 ? ", a deck selected before" : "");
      SCOPED_TRACE(change);
      Pair pair(selected);
      pair.step(90);  // the frame rate is counted
      const int passes = pair.kept.services.passes;
      const long long presented = pair.kept.world.display().frames_presented();
      pair.step(5);
      EXPECT_EQ(pair.kept.services.passes, passes);
      // A glow pulses by the clock alone: only then is an unchanged window presented.
      EXPECT_EQ(pair.kept.world.display().frames_presented() > presented, selected >= 0);

      pair.both(c.make);
      const long long before = pair.forced.world.display().frames_presented();
      pair.step();
      EXPECT_EQ(pair.forced.world.display().frames_presented() > before, c.presents || selected >= 0);
      EXPECT_EQ(pair.kept.world.draw_lines(), pair.forced.world.draw_lines());
      EXPECT_EQ(pair.kept.world.screen().pixels, pair.forced.world.screen().pixels);
      EXPECT_EQ(pair.kept.world.display().frames_presented(), pair.forced.world.display().frames_presented());
      EXPECT_EQ(pair.kept.world.display().screen_area_drawn(), pair.forced.world.display().screen_area_drawn());

      // Left alone again, it is kept again and draws as the full pass does.
      pair.step(3);
      const int settled = pair.kept.services.passes;
      pair.step(3);
      EXPECT_EQ(pair.kept.services.passes, settled);
      EXPECT_EQ(pair.kept.world.draw_lines(), pair.forced.world.draw_lines());
      EXPECT_EQ(pair.kept.world.screen().pixels, pair.forced.world.screen().pixels);
      EXPECT_EQ(pair.kept.world.display().frames_presented(), pair.forced.world.display().frames_presented());
    }
}

}  // namespace
}  // namespace main_window_unchanged
