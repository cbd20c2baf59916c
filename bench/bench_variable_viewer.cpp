// The variable viewer's frames over large variables, and its opening over
// many persistent buttons. Goals: under 4 ms a frame for a 10,000-key map
// with a search text, an expanded 10,000-element array and an expanded 1 MB
// string; opening under 16.7 ms with 200 persistent buttons of 1,000
// variables each; a frame in which nothing changed, over 5,000 globals
// listed without a search, costs about what an empty window's does (the
// viewer left open beside a running program).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/text_box/text_input.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace {

namespace vv = ui::variable_viewer;

class ViewerBenchOpener final : public rt::Instance {
 public:
  bool allow_click = true;
};

// A window, the assets and the frame hooks the program sets up.
struct ViewerBench {
  explicit ViewerBench(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!runtime.display().open_window(1166, 924, "bench")) {
      state.SkipWithError("no window");
      return;
    }
    ready = true;
    rt::Display& display = runtime.display();
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    assets.load(display, ui::program_asset_dir());
    context = std::make_unique<ui::Context>(runtime, &assets);
    runtime.instances().add_hook(rt::FramePoint::Input, [this] {
      runtime.input().begin_frame();
      context->begin_frame();
      context->read_pointer();
    });
    runtime.instances().add_hook(rt::FramePoint::DrawStart, [this, &display] {
      display.begin_frame();
      display.set_font(assets.font(ui::FontId::normal));
    });
    runtime.instances().add_hook(rt::FramePoint::DrawShow, [&display] { display.present(); });
    // The caret blinks as the program's text input manager counts frames.
    runtime.instances().create<ui::text_box::TextInputManager>(*context);
    opener = &runtime.instances().create<ViewerBenchOpener>();
    global_variable = runtime.maps().create(rt::Owner::User);
    persistent_local = runtime.maps().create();
    button_id_list = runtime.maps().create();
    main_json = runtime.lists().create();
    runtime.instances().run_frame();
  }
  vv::Services services() {
    vv::Services s;
    s.global_variable = &global_variable;
    s.persistent_local = &persistent_local;
    s.button_id_list = &button_id_list;
    s.main_json = &main_json;
    return s;
  }
  vv::ObjVariableWindow* open() {
    vv::ObjVariableWindow* window = vv::toggle(ui::frame::Opener(*opener, opener->allow_click), *context, services(), std::nullopt);
    for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
    return window;
  }

  bool ready = false;
  rt::Runtime runtime;
  ui::Assets assets;
  std::unique_ptr<ui::Context> context;
  ViewerBenchOpener* opener = nullptr;
  rt::Handle global_variable = rt::kNoHandle, persistent_local = rt::kNoHandle, button_id_list = rt::kNoHandle,
             main_json = rt::kNoHandle;
};

// 0: a 10,000-key map searched for "7"; 1: an expanded 10,000-element
// array; 2: an expanded 1 MB string. A value of the map changes in every
// frame, as a running button changes one, so every frame is built.
void BM_variable_viewer_frame(benchmark::State& state) {
  ViewerBench bench(state);
  if (!bench.ready) return;
  rt::MapStore& maps = bench.runtime.maps();
  rt::ListStore& lists = bench.runtime.lists();
  const rt::Handle shown = maps.create();
  std::string open_key;
  if (state.range(0) == 0) {
    for (int i = 0; i < 10000; ++i) maps.set(shown, "key" + std::to_string(i), i % 3 ? rt::Value(i) : rt::Value("v"));
  } else if (state.range(0) == 1) {
    const rt::Handle list = lists.create();
    for (int i = 0; i < 10000; ++i) lists.add(list, i * 0.5);
    maps.set_list(shown, "array", list);
    open_key = "array";
  } else {
    maps.set(shown, "text", std::string(1 << 20, 'x'));
    open_key = "text";
  }
  maps.set(shown, "ticker", 0);
  maps.set_map(bench.global_variable, "shown", shown);
  vv::ObjVariableWindow* window = bench.open();
  window->enter(shown, "global.shown");
  if (state.range(0) == 0) window->boxes.text_box[0] = "7";
  window->view_array = state.range(0) == 1 ? open_key : "";
  window->view_string = state.range(0) == 2 ? open_key : "";
  bench.runtime.instances().run_frame();
  double ticks = 0;
  for (auto _ : state) {
    maps.set(shown, "ticker", ++ticks);
    bench.runtime.instances().run_frame();
  }
}
BENCHMARK(BM_variable_viewer_frame)->Arg(0)->Arg(1)->Arg(2)->ArgName("case")->Unit(benchmark::kMillisecond);

// The global map of 5,000 variables as a program holds them: numbers with
// decimals and without, texts, booleans, and here and there a list or a map.
void fill_globals(rt::Runtime& runtime, rt::Handle globals, int count) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  for (int i = 0; i < count; ++i) {
    const std::string key = "variable" + std::to_string(i);
    if (i % 50 == 10) {
      const rt::Handle list = lists.create(rt::Owner::User);
      for (int e = 0; e < 3; ++e) lists.add(list, e * 1.5);
      maps.set_list(globals, key, list);
    } else if (i % 50 == 35) {
      const rt::Handle map = maps.create(rt::Owner::User);
      maps.set(map, "inner", i);
      maps.set_map(globals, key, map);
    } else if (i % 4 == 0) {
      maps.set(globals, key, i * 0.37);
    } else if (i % 4 == 1) {
      maps.set(globals, key, i);
    } else if (i % 4 == 2) {
      maps.set(globals, key, "text of variable " + std::to_string(i));
    } else {
      maps.set(globals, key, rt::Value::boolean(i % 8 == 3 ? 1 : 0));
    }
  }
}

// The global map of 5,000 variables open, no search, nothing changing:
// the frames the viewer spends left open while a stream runs.
void BM_variable_viewer_unchanged_frame(benchmark::State& state) {
  ViewerBench bench(state);
  if (!bench.ready) return;
  fill_globals(bench.runtime, bench.global_variable, 5000);
  vv::ObjVariableWindow* window = bench.open();
  window->enter(bench.global_variable, "global");
  for (int i = 0; i < 3; ++i) bench.runtime.instances().run_frame();
  for (auto _ : state) bench.runtime.instances().run_frame();
}
BENCHMARK(BM_variable_viewer_unchanged_frame)->Unit(benchmark::kMicrosecond);

// The same, with the program's clock in the map as the program keeps it:
// "elapsed_time" is rewritten in place in every frame, in view near the
// top of the sorted rows.
void BM_variable_viewer_clock_frame(benchmark::State& state) {
  ViewerBench bench(state);
  if (!bench.ready) return;
  fill_globals(bench.runtime, bench.global_variable, 5000);
  rt::MapStore& maps = bench.runtime.maps();
  maps.set(bench.global_variable, "elapsed_time", 0);
  vv::ObjVariableWindow* window = bench.open();
  window->enter(bench.global_variable, "global");
  for (int i = 0; i < 3; ++i) bench.runtime.instances().run_frame();
  const rt::FixedKey elapsed_time("elapsed_time");
  double elapsed = 0;
  const long long drawn = bench.runtime.display().screen_area_drawn();
  for (auto _ : state) {
    const rt::MapStore::RealStore clock[] = {{elapsed_time, elapsed += 0.016, true}};
    maps.set_reals_if_exists(bench.global_variable, clock);
    bench.runtime.instances().run_frame();
  }
  // The pixels a frame draws again: the clock's row alone.
  state.counters["pixels"] = benchmark::Counter(
      static_cast<double>(bench.runtime.display().screen_area_drawn() - drawn), benchmark::Counter::kAvgIterations);
  state.counters["passes"] =
      benchmark::Counter(static_cast<double>(window->picture_passes()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_variable_viewer_clock_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_variable_viewer_clock_frame)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_variable_viewer_clock_frame)->Iterations(300)->Unit(benchmark::kMicrosecond);
// Fixed counts of frames, for instruction counts under callgrind: the
// difference between the two is 200 frames, the set-up cancelled out.
BENCHMARK(BM_variable_viewer_unchanged_frame)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_variable_viewer_unchanged_frame)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_variable_viewer_open(benchmark::State& state) {
  ViewerBench bench(state);
  if (!bench.ready) return;
  rt::MapStore& maps = bench.runtime.maps();
  const rt::Handle deck = maps.create();
  maps.set(deck, "on", true);
  bench.runtime.lists().add(bench.main_json, static_cast<double>(deck));
  for (int b = 0; b < 200; ++b) {
    const std::string id = "button" + std::to_string(b);
    const rt::Handle variables = maps.create(rt::Owner::User);
    for (int v = 0; v < 1000; ++v) maps.set(variables, "var" + std::to_string(v), v);
    maps.set_map(bench.persistent_local, id, variables);
    const rt::Handle record = maps.create();
    maps.set(record, "deck", 0);
    maps.set_map(bench.button_id_list, id, record);
  }
  for (auto _ : state) {
    // Opened and drawn once, then closed again outside the timing.
    vv::toggle(ui::frame::Opener(*bench.opener, bench.opener->allow_click), *bench.context, bench.services(), std::nullopt);
    bench.runtime.instances().run_frame();
    state.PauseTiming();
    vv::toggle(ui::frame::Opener(*bench.opener, bench.opener->allow_click), *bench.context, bench.services(), std::nullopt);
    bench.opener->allow_click = true;
    bench.runtime.instances().run_frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_variable_viewer_open)->Unit(benchmark::kMillisecond);

}  // namespace
