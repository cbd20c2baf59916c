// One frame of the colour picker while the user drags in its field: the
// colour, all seven boxes and the crosshair change every frame. Goal: under
// 2 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace {

class PickerOpener final : public rt::Instance {
 public:
  bool allow_click = true;
};

void BM_colour_picker_frame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  if (!display.open_window(1166, 924, "bench")) {
    state.SkipWithError("no window");
    return;
  }
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  ui::Assets assets;
  assets.load(display, ui::program_asset_dir());
  ui::Context context(runtime, &assets);
  runtime.instances().add_hook(rt::FramePoint::Input, [&] {
    runtime.input().begin_frame();
    context.begin_frame();
    context.read_pointer();
  });
  runtime.instances().add_hook(rt::FramePoint::DrawStart, [&] {
    display.begin_frame();
    display.set_font(assets.font(ui::FontId::normal));
  });
  runtime.instances().add_hook(rt::FramePoint::DrawShow, [&] { display.present(); });

  PickerOpener& opener = runtime.instances().create<PickerOpener>();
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
