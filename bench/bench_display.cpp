// Drawing cost of a typical frame: a full-size window area with a few
// hundred widgets (panel, outline, label) and a sprite each. The goal is a
// frame well inside 16 ms on one core, and a frame that changes nothing far
// below that.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"

namespace {

rt::Image icon_image() {
  rt::Image image;
  image.width = image.height = 24;
  // Opaque inside a transparent border, as icons are.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool border = x < 2 || y < 2 || x > 21 || y > 21;
      image.pixels.push_back(rt::pack_rgba(static_cast<std::uint8_t>(x * 10), 120, 200, border ? 0 : 255));
    }
  return image;
}

void BM_WidgetFrame(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  const int widgets = static_cast<int>(state.range(0));
  const rt::Handle screen = display.surface_create(1166, 924);
  const int font = display.add_font("DejaVuSans.ttf", 14);
  const rt::Handle icon = display.sprite_create(icon_image());
  std::vector<std::string> labels;
  for (int i = 0; i < widgets; ++i) labels.push_back("Button label " + std::to_string(i));
  for (auto _ : state) {
    display.surface_set_target(screen);
    display.clear(rt::make_colour_rgb(30, 30, 30));
    display.set_font(font);
    for (int i = 0; i < widgets; ++i) {
      const double x = (i % 10) * 115 + 5, y = (i / 10) * 30 + 5;
      display.set_colour(0x333333);
      display.draw_rectangle(x, y, x + 110, y + 26, false);
      display.set_colour(0xBBBBBB);
      display.draw_rectangle(x, y, x + 110, y + 26, true);
      display.draw_sprite(icon, 0, x + 2, y + 1);
      display.set_colour(0xEEEEEE);
      display.draw_text(x + 28, y + 5, labels[static_cast<std::size_t>(i)]);
    }
    display.surface_reset_target();
    benchmark::ClobberMemory();
  }
  state.counters["rasterised_lines"] = static_cast<double>(display.text_lines_rasterised());
}
BENCHMARK(BM_WidgetFrame)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Labels never drawn before, as a value that changes each frame gives
// them: each is measured and rasterised once. Arg 0: a name and a number;
// 1: a sentence with a word that changes.
void BM_NewTextLines(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  const rt::Handle screen = display.surface_create(600, 100);
  display.set_font(display.add_font("DejaVuSans.ttf", 14));
  const char* words[] = {"Twitch", "stream", "raid", "follow", "cheer", "gift", "scene", "camera"};
  long long n = 0;
  for (auto _ : state) {
    display.surface_set_target(screen);
    for (int i = 0; i < 20; ++i, ++n) {
      const std::string text =
          state.range(0) == 0 ? "elapsed_time : " + std::to_string(n * 0.016)
                              : std::string("The ") + words[n % 8] + " " + std::to_string(n) + " went well, Wave to You";
      display.draw_text(5, 5 + (i % 5) * 18, text);
    }
    display.surface_reset_target();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NewTextLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewTextLines)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewTextLines)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_RotatedSprites(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  const rt::Handle target = display.surface_create(1024, 768);
  const rt::Handle icon = display.sprite_create(icon_image(), 1, 12, 12);
  display.set_texture_filter(true);
  for (auto _ : state) {
    display.surface_set_target(target);
    for (int i = 0; i < 200; ++i)
      display.draw_sprite_ext(icon, 0, (i % 20) * 50 + 25, (i / 20) * 70 + 35, 2, 2, i * 7.0, 0xFFFFFF, 0.8);
    display.surface_reset_target();
  }
}
BENCHMARK(BM_RotatedSprites)->Unit(benchmark::kMillisecond);

// A 1280x720 window (offscreen, so the software path all the way) showing a
// deck of 200 buttons; what one frame costs from begin_frame to present when
// it is drawn in full, when it changes nothing and when one button blinks.
enum class FrameChange { Everything, Nothing, OneButton };

void BM_WindowFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  if (!display.open_window(1280, 720, "bench")) {
    state.SkipWithError("no window");
    return;
  }
  const auto change = static_cast<FrameChange>(state.range(0));
  const int font = display.add_font("DejaVuSans.ttf", 14);
  const rt::Handle icon = display.sprite_create(icon_image());
  std::vector<std::string> labels;
  for (int i = 0; i < 200; ++i) labels.push_back("Button " + std::to_string(i));
  long long frame = 0;
  for (auto _ : state) {
    ++frame;
    display.begin_frame();
    // A new background every frame changes every pixel.
    if (change == FrameChange::Everything) display.clear(frame % 2 ? 0x202020 : 0x282828);
    display.set_font(font);
    for (int i = 0; i < 200; ++i) {
      const double x = (i % 20) * 63 + 10, y = (i / 20) * 70 + 10;
      const bool lit = change == FrameChange::OneButton && i == 57 && frame % 2;
      display.set_colour(lit ? 0x3355AA : 0x333333);
      display.draw_rectangle(x, y, x + 58, y + 62, false);
      display.set_colour(0xBBBBBB);
      display.draw_rectangle(x, y, x + 58, y + 62, true);
      display.draw_sprite(icon, 0, x + 17, y + 6);
      display.set_colour(0xEEEEEE);
      display.draw_text(x + 4, y + 40, labels[static_cast<std::size_t>(i)]);
    }
    display.present();
  }
  state.counters["presented"] = static_cast<double>(display.frames_presented());
  state.counters["pixels_per_frame"] =
      benchmark::Counter(static_cast<double>(display.screen_area_drawn()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowFrame)
    ->ArgName("full_redraw")
    ->Arg(static_cast<int>(FrameChange::Everything))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowFrame)
    ->ArgName("unchanged")
    ->Arg(static_cast<int>(FrameChange::Nothing))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowFrame)
    ->ArgName("one_button_blinks")
    ->Arg(static_cast<int>(FrameChange::OneButton))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
