// Frames made of kept stretches shown again give what drawing every stretch
// afresh gives: the same pixels, log, presents and redrawn area, whether
// the frame is unchanged (nothing drawn or presented) or changed after a
// run of unchanged frames.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"

// Named: the files of a folder compile together.
namespace kept_frames {
namespace {

constexpr int kWidth = 240, kHeight = 160;

// A window's picture: a few draws of every kind a window makes.
struct Look {
  int place = 0;  // where it lies, 0 to 5
  rt::Colour colour = rt::make_colour_rgb(60, 90, 120);
  std::string label = "Deck";

  bool operator==(const Look&) const = default;
};

// What a frame shows: the pictures in drawing order, and a draw made afresh
// in every frame after the first picture (a pulsing glow), if any.
struct Frame {
  std::vector<Look> pictures;
  double live_alpha = -1;         // none
  bool read_after_first = false;  // the screen read halfway through
};

Frame three_pictures() { return {{{0}, {1, rt::make_colour_rgb(120, 40, 40), "Two"}, {2}}}; }

std::vector<std::string> described(const std::vector<rt::DrawCall>& log) {
  std::vector<std::string> lines;
  for (const rt::DrawCall& call : log) lines.push_back(call.describe());
  return lines;
}

struct Stage {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  std::string title;
  rt::Handle icon = -1, tile = -1;
  int font = -1;
  std::vector<rt::DrawCall> log;
  // Kept: each picture's last draws by its place, shown again while its look stays.
  bool keeps = false;
  struct Kept {
    Look look;
    rt::Display::Kept draws;
  };
  std::map<int, Kept> kept;
  int pictures_drawn = 0;

  Stage(const std::string& name, bool keeping) : title(name), keeps(keeping) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EXPECT_TRUE(display.open_window(kWidth, kHeight, title));
    rt::Image image;
    image.width = image.height = 10;
    for (int i = 0; i < 100; ++i) image.pixels.push_back(rt::pack_rgba(250, static_cast<std::uint8_t>(i * 2), 40, 200));
    icon = display.sprite_create(image, 1, 5, 5);
    tile = display.surface_create(20, 12);
    display.surface_set_target(tile);
    display.clear(rt::make_colour_rgb(0, 120, 60), 0.9);
    display.surface_reset_target();
    font = display.add_font("DejaVuSans.ttf", 11);
    display.set_draw_log(&log);
  }

  void draw_picture(const Look& look) {
    ++pictures_drawn;
    const double x = 8 + (look.place % 3) * 76, y = 8 + (look.place / 3) * 76;
    display.set_colour(look.colour);
    display.draw_rectangle(x, y, x + 66, y + 66, false);
    display.set_colour(rt::kColourWhite);
    display.draw_rectangle(x, y, x + 66, y + 66, true);
    display.draw_sprite_ext(icon, 0, x + 33, y + 24, 1.5, 1.5, 20, rt::kColourWhite, 0.8);
    display.draw_surface(tile, x + 4, y + 44);
    display.set_alpha(0.6);
    display.set_font(font);
    display.draw_text(x + 28, y + 46, look.label);
    display.set_alpha(1);
  }

  void picture(const Look& look) {
    if (keeps) {
      const auto found = kept.find(look.place);
      if (found != kept.end() && found->second.look == look && display.draw_kept(found->second.draws)) return;
    }
    const rt::Display::KeepMark mark = display.keep_mark();
    draw_picture(look);
    if (keeps) kept[look.place] = {look, display.keep_since(mark)};
  }

  void draw(const Frame& frame) {
    log.clear();
    display.begin_frame();
    display.clear(rt::make_colour_rgb(30, 30, 40));
    for (std::size_t i = 0; i < frame.pictures.size(); ++i) {
      picture(frame.pictures[i]);
      if (i == 0 && frame.read_after_first) display.read_screen();
      if (i == 0 && frame.live_alpha >= 0) {
        display.set_colour(rt::make_colour_rgb(255, 220, 0));
        display.set_alpha(frame.live_alpha);
        display.set_blend_mode(rt::BlendMode::Additive);
        display.draw_circle(40, 40, 30, false);
        display.set_blend_mode(rt::BlendMode::Normal);
        display.set_alpha(1);
      }
    }
    display.present();
  }

  // What the window manager says when the window's pixels were lost.
  void expose() {
    for (Uint32 id = 1; id < 64; ++id) {
      SDL_Window* window = SDL_GetWindowFromID(id);
      if (!window || title != SDL_GetWindowTitle(window)) continue;
      SDL_Event event{};
      event.type = SDL_WINDOWEVENT;
      event.window.windowID = id;
      event.window.event = SDL_WINDOWEVENT_EXPOSED;
      SDL_PushEvent(&event);
      SDL_FlushEvent(SDL_WINDOWEVENT);
    }
  }
};

std::string first_difference(const rt::Image& a, const rt::Image& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i])
      return "pixel " + std::to_string(i % a.width) + "," + std::to_string(i / a.width) + " differs";
  return "";
}

TEST(DisplayKeptFrames, AFrameOfKeptStretchesShownAgainDrawsAndPresentsNothing) {
  Stage stage("kept frames", true);
  const Frame frame = three_pictures();
  stage.draw(frame);
  const std::vector<std::string> lines = described(stage.log);
  const rt::Image screen = stage.display.read_screen();
  const long long area = stage.display.screen_area_drawn();
  const long long presented = stage.display.frames_presented();
  for (int i = 0; i < 10; ++i) stage.draw(frame);
  EXPECT_EQ(stage.pictures_drawn, 3);
  EXPECT_EQ(stage.display.frames_presented(), presented);
  EXPECT_EQ(stage.display.screen_area_drawn(), area);
  EXPECT_EQ(described(stage.log), lines);
  EXPECT_EQ(first_difference(stage.display.read_screen(), screen), "");
}

TEST(DisplayKeptFrames, AChangeAfterUnchangedFramesIsPresentedAsDrawingItAfreshPresentsIt) {
  struct Case {
    const char* change;
    std::function<void(Frame&)> frame;
    std::function<void(Stage&)> display = [](Stage&) {};
    bool presents = true;  // the window gets the frame
  };
  const std::vector<Case> cases = {
      {"nothing", [](Frame&) {}, [](Stage&) {}, false},
      {"one draw of a picture", [](Frame& f) { f.pictures[1].colour = rt::make_colour_rgb(0, 200, 90); }},
      {"a picture's text", [](Frame& f) { f.pictures[2].label = "Renamed"; }},
      {"a kept picture dropped", [](Frame& f) { f.pictures.erase(f.pictures.begin() + 1); }},
      {"the last picture dropped", [](Frame& f) { f.pictures.pop_back(); }},
      {"a picture added at the end",
       [](Frame& f) {
         f.pictures.push_back({4, rt::make_colour_rgb(90, 0, 90), "New"});
       }},
      {"a picture added at the start", [](Frame& f) { f.pictures.insert(f.pictures.begin(), Look{5}); }},
      {"two kept pictures swapped in order", [](Frame& f) { std::swap(f.pictures[1], f.pictures[2]); }},
      {"a kept picture moved", [](Frame& f) { f.pictures[0].place = 3; }},
      {"a live draw comes", [](Frame& f) { f.live_alpha = 0.5; }},
      {"the screen read halfway, a later picture changed",
       [](Frame& f) {
         f.read_after_first = true;
         f.pictures[2].label = "Late";
       }},
      {"the zoom", [](Frame&) {}, [](Stage& s) { s.display.set_gui_zoom(0.5); }},
      {"the window's size", [](Frame&) {}, [](Stage& s) { s.display.set_window_size(200, 140); }},
      {"an expose", [](Frame&) {}, [](Stage& s) { s.expose(); }},
      {"the window hidden and shown", [](Frame&) {},
       [](Stage& s) {
         s.display.hide_window();
         s.display.show_window();
       }},
  };
  // Alike with and without a draw made afresh in every frame among the kept ones.
  for (const double live : {-1.0, 0.3})
    for (const Case& c : cases) {
      const std::string what = std::string(c.change) + (live >= 0 ? ", with a live draw" : "");
      SCOPED_TRACE(what);
      Stage kept(what + " kept", true), full(what + " full", false);
      Frame frame = three_pictures();
      frame.live_alpha = live;
      for (Stage* stage : {&kept, &full})
        for (int i = 0; i < 4; ++i) stage->draw(frame);
      EXPECT_EQ(kept.pictures_drawn, 3);
      EXPECT_EQ(kept.display.frames_presented(), full.display.frames_presented());

      c.frame(frame);
      if (frame.live_alpha >= 0 && live >= 0) frame.live_alpha = 0.7;  // it pulses on
      const int drawn = kept.pictures_drawn;
      const long long presented_before = full.display.frames_presented();
      for (Stage* stage : {&kept, &full}) {
        c.display(*stage);
        stage->draw(frame);
      }
      EXPECT_EQ(first_difference(kept.display.read_screen(), full.display.read_screen()), "");
      EXPECT_EQ(described(kept.log), described(full.log));
      EXPECT_EQ(full.display.frames_presented() > presented_before, c.presents || live >= 0);
      EXPECT_EQ(kept.display.frames_presented(), full.display.frames_presented());
      EXPECT_EQ(kept.display.screen_area_drawn(), full.display.screen_area_drawn());
      // A frame drawn afresh in a window that never showed another.
      Stage fresh(what + " fresh", false);
      if (kept.display.gui_zoom() != 1) fresh.display.set_gui_zoom(kept.display.gui_zoom());
      fresh.display.set_window_size(kept.display.window_width(), kept.display.window_height());
      fresh.draw(frame);
      EXPECT_EQ(first_difference(kept.display.read_screen(), fresh.display.read_screen()), "");

      // Unchanged again, the next frames show the kept pictures and present
      // nothing, unless the screen is read halfway through each of them.
      const long long presented = kept.display.frames_presented();
      for (Stage* stage : {&kept, &full})
        for (int i = 0; i < 3; ++i) stage->draw(frame);
      EXPECT_LE(kept.pictures_drawn - drawn, static_cast<int>(frame.pictures.size()));
      EXPECT_EQ(kept.display.frames_presented(), full.display.frames_presented());
      EXPECT_EQ(kept.display.frames_presented() == presented, !frame.read_after_first);
      EXPECT_EQ(first_difference(kept.display.read_screen(), fresh.display.read_screen()), "");
    }
}

}  // namespace
}  // namespace kept_frames
