// Ten tool windows open over the main window, each with its frame and two
// buttons, run through whole frames. The goal is a frame under 3 ms; with
// Arg 0 nothing changes between frames and nothing is presented, with Arg 1
// the top window is dragged a pixel each frame.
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
#include "ui/frame/tool_window.h"
#include "ui/widgets/buttons.h"

namespace {

// Hooks for input, the start of drawing and presenting are put around the instance system, so that
// each run_frame call is a complete frame over ten windows. This instance starts the UI context's
// frame in the begin step, and the windows then draw through the same context. Opening, settling
// and the press that starts a drag happen before timing begins.
class BeginFrame final : public rt::Instance {
 public:
  explicit BeginFrame(ui::Context& context) : context_(context) {}
  void on_begin_step() override { context_.begin_frame(); }

 private:
  ui::Context& context_;
};

class BenchWindow final : public ui::frame::ToolWindow {
 public:
  BenchWindow(ui::Context& context, double width, double height) : ToolWindow(context) {
    w_width = width;
    w_height = height;
    window_name = "Window " + std::to_string(static_cast<int>(width));
  }

 protected:
  // Both buttons are placed from the bottom right corner: Cancel spans 70 to 10 pixels from the
  // right edge, Save 140 to 80, and both end 10 above the bottom (37 - 27).
  void draw_content() override {
    ui::draw_basic_button(context(), caller(), x + w_width - 140, y + w_height - 37, 60, 27, "Save");
    ui::draw_basic_button(context(), caller(), x + w_width - 70, y + w_height - 37, 60, 27, "Cancel");
  }
};

void BM_stacked_windows(benchmark::State& state) {
  // The final 0 leaves a driver already set in the environment alone. It must come before the
  // window is opened, as SDL reads it when video starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  if (!display.open_window(1166, 924, "bench")) {
    state.SkipWithError("no window");
    return;
  }
  // Nothing here advances this clock, so no change in the picture can come from time passing.
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  ui::Assets assets;
  assets.load(display, ui::program_asset_dir());
  ui::Context context(runtime, &assets);
  rt::InstanceSystem& instances = runtime.instances();
  instances.add_hook(rt::FramePoint::Input, [&] {
    runtime.input().begin_frame();
    context.read_pointer();
  });
  instances.add_hook(rt::FramePoint::DrawStart, [&] {
    display.begin_frame();
    display.set_font(assets.font(ui::FontId::normal));
  });
  instances.add_hook(rt::FramePoint::DrawShow, [&] { display.present(); });
  instances.create<BeginFrame>(context);
  BenchWindow* top = nullptr;
  for (int i = 0; i < 10; ++i) {
    top = &instances.create<BenchWindow>(context, 400 + 40 * i, 300 + 30 * i);
    // Sizes grow from 400 x 300 to 760 x 570 while depths fall from -100 to -1000; the lowest
    // depth is in front, so the last window made is the top one.
    top->set_depth(-100 - 100 * i);
  }
  const bool drag = state.range(0) != 0;
  int pointer_x = static_cast<int>(top->x) + 50;
  // Ten pixels above the window's y, on the strip by which it is dragged.
  const int pointer_y = static_cast<int>(top->y) - 10;
  runtime.input().inject_mouse_move(pointer_x, pointer_y);
  instances.run_frame();
  instances.run_frame();
  instances.run_frame();  // every window takes input from here on
  if (drag) {
    // Never released, so every timed frame belongs to one drag.
    runtime.input().inject_mouse_button(rt::MouseButton::Left, true);
    instances.run_frame();
  }
  const long long presented_before = display.frames_presented();
  for (auto _ : state) {
    // Steps one pixel right and wraps from 600 to 1; a start beyond that, say 650, continues at
    // 51.
    if (drag) runtime.input().inject_mouse_move(pointer_x = pointer_x % 600 + 1, pointer_y);
    instances.run_frame();
  }
  // Presented frames per iteration: 0 when nothing is shown anew, 1 when every frame is.
  state.counters["presented"] =
      static_cast<double>(display.frames_presented() - presented_before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_stacked_windows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
