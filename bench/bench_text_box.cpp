// Text boxes: typing into a big focused box, dragging a selection over a
// long line, and a window of many unfocused boxes. Goals: under 2 ms, 2 ms
// and 3 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"

namespace {

// Times single frames of scr_text_box in three settings, with the fixture holding the runtime,
// context, box owner and font they share. Each benchmark fills the owner's text_box entries, puts
// focus, cursor and pointer state straight into the context instead of sending input events, and
// then draws frame after frame. The owner's window_id of 3 has to agree with the 3 given to
// box_key, because that key is how a benchmark marks box 0 as the focused one.
struct BoxBench {
  BoxBench() {
    // The last argument 0 keeps a driver already set in the environment. This has to come before
    // open_window, which needs the video driver chosen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    runtime.display().open_window(1166, 924, "bench");
    font = runtime.display().add_font("DejaVuSans.ttf", 14);
    owner.window_id = 3;
  }
  void frame(const ui::text_box::BoxLayout& layout) {
    rt::Display& display = runtime.display();
    display.begin_frame();
    display.set_font(font);
    ui::text_box::scr_text_box(context, owner, layout);
    display.present();
  }
  rt::Runtime runtime;
  ui::Context context{runtime};
  ui::text_box::BoxOwner owner;
  int font = -1;
};

ui::text_box::BoxLayout big_box(int index, double x, double y, double width, double height) {
  ui::text_box::BoxLayout layout;
  layout.box_index = index;
  layout.x = x;
  layout.y = y;
  layout.width = width;
  layout.height = height;
  layout.scroll_bars = 1;
  return layout;
}

void BM_text_box_typing(benchmark::State& state) {
  BoxBench bench;
  std::string text;
  // Lines are 38 to 41 bytes long, so the text comes to 80,890 bytes and the cursor below starts
  // at offset 40,445.
  for (int line = 0; line < 2000; ++line) text += "line " + std::to_string(line) + " of the text, about fifty chars\n";
  bench.owner.text_box.assign(1, text);
  const ui::text_box::BoxLayout layout = big_box(0, 10, 10, 600, 400);
  bench.context.text_box_id = ui::text_box::box_key(3, 0);
  const double middle = static_cast<double>(text.size() / 2);
  bench.context.text_cursor = {middle, middle};
  // One frame runs untimed, so the first sight of the whole text stays out of the measurement.
  bench.frame(layout);
  for (auto _ : state) {
    // Set anew before each frame, so every timed frame has a character to type.
    bench.context.text_add_char = "x";
    bench.frame(layout);
  }
}
BENCHMARK(BM_text_box_typing)->Unit(benchmark::kMillisecond);

void BM_drag_select_long_line(benchmark::State& state) {
  BoxBench bench;
  std::string line;
  while (line.size() < 10000) line += "word ";
  bench.owner.text_box.assign(1, line);
  const ui::text_box::BoxLayout layout = big_box(0, 10, 10, 600, 100);
  bench.context.text_box_id = ui::text_box::box_key(3, 0);
  bench.context.text_cursor = {0, 0};
  // Set once and left at 1, while the loop changes only the pointer's position.
  bench.context.text_left_click = 1;
  double x = 20;
  for (auto _ : state) {
    // Steps by 7 from 20 up to 594, the first value above 590, then starts again at 20. The
    // pointer thus stays inside the box, which spans 10 to 610.
    x = x > 590 ? 20 : x + 7;
    bench.context.m_x = x;
    bench.context.m_y = 20;
    bench.frame(layout);
  }
}
BENCHMARK(BM_drag_select_long_line)->Unit(benchmark::kMillisecond);

void BM_fifty_boxes(benchmark::State& state) {
  BoxBench bench;
  // One entry for each box index from 0 to 49. No text_box_id is set here, so no box is given the
  // focus.
  bench.owner.text_box.assign(50, "a value in an unfocused box");
  for (auto _ : state) {
    rt::Display& display = bench.runtime.display();
    display.begin_frame();
    display.set_font(bench.font);
    // Five columns by ten rows: box 49 lands at x 890, y 730 and ends at 1090 by 772, within the
    // 1166 by 924 window.
    for (int i = 0; i < 50; ++i)
      ui::text_box::scr_text_box(bench.context, bench.owner, big_box(i, 10 + 220 * (i % 5), 10 + 80 * (i / 5), 200, 42));
    display.present();
  }
}
BENCHMARK(BM_fifty_boxes)->Unit(benchmark::kMillisecond);

}  // namespace
