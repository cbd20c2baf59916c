// One frame of the colour picker while the user drags in its field: the
// colour, all seven boxes and the crosshair change every frame. Goal: under
// 2 ms a frame.
#include <benchmark/benchmark.h>


#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/colour_picker/colour_picker.h"
#include "window_bench.h"

namespace {

void BM_colour_picker_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1166, 924);
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  ui::Context& context = bench.context;

  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::colour_picker::ObjColorPicker* picker = ui::colour_picker::open_colour_picker(
      ui::frame::Opener(opener, opener.allow_click), -200, context, {.colour = 0x3366CC, .on_save = {}});
  runtime.instances().run_frame();
  runtime.instances().run_frame();
  // Held down in the field; the pointer then sweeps across it.
  const int left = static_cast<int>(picker->x) + 20, top = static_cast<int>(picker->y) + 20;
  runtime.input().inject_mouse_move(left, top);
  runtime.input().inject_mouse_button(rt::MouseButton::Left, true);
  runtime.instances().run_frame();
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 170;
    runtime.input().inject_mouse_move(left + step, top + step);
    runtime.instances().run_frame();
  }
  if (picker->color_select != ui::colour_picker::Picking::field) state.SkipWithError("the drag did not start");
}
BENCHMARK(BM_colour_picker_frame)->Unit(benchmark::kMillisecond);

}  // namespace
