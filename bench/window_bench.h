// A ui window off the screen, as the benchmarks that draw the program's
// windows frame after frame need it: the program's assets, a context, the
// frame hooks the program sets, and a manual clock.
#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>

#include <benchmark/benchmark.h>

#include "core/utils/alerts.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"

namespace bench_support {

class WindowBench {
  // Before the runtime starts the video driver.
  const bool offscreen_ = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

 public:
  WindowBench(int width, int height) : opened_(open(runtime, assets, width, height)), context(runtime, &assets) {
    rt::Display& display = runtime.display();
    runtime.instances().add_hook(rt::FramePoint::Input, [this] {
      runtime.input().begin_frame();
      context.begin_frame();
      context.read_pointer();
    });
    runtime.instances().add_hook(rt::FramePoint::DrawStart, [this, &display] {
      display.begin_frame();
      display.set_font(assets.font(ui::FontId::normal));
    });
    runtime.instances().add_hook(rt::FramePoint::DrawShow, [&display] { display.present(); });
  }
  WindowBench(const WindowBench&) = delete;
  WindowBench& operator=(const WindowBench&) = delete;

  // False, the benchmark skipped, when no window could be opened.
  bool ready(benchmark::State& state) const {
    if (!opened_) state.SkipWithError("no window");
    return opened_;
  }

  rt::Runtime runtime;
  ui::Assets assets;

 private:
  static bool open(rt::Runtime& runtime, ui::Assets& assets, int width, int height) {
    if (!runtime.display().open_window(width, height, "bench")) return false;
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    assets.load(runtime.display(), ui::program_asset_dir());
    return true;
  }
  const bool opened_;

 public:
  ui::Context context;
};

// The instance a window is opened from.
class BenchOpener final : public rt::Instance {
 public:
  bool allow_click = true;
};

class NoToasts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

}  // namespace bench_support
