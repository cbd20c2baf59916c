// The begin step of an idle frame with hotkey triggers: 0 or 1,000 of them
// on 26 letter keys, nothing pressed. The counter core_ppm_at_60Hz is the
// share of one core the step takes at 60 frames a second, in millionths
// (1,000 is 0.1 %).
//
// Goal: 1,000 hotkey triggers add at most 0.1 % of a core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/begin_step.h"
#include "app/test_scheduler_world.h"
#include "model/decks/button_index.h"
#include "runtime/graphics/input.h"
#include "runtime/graphics/window_keys.h"
#include "runtime/json/json.h"

namespace {

struct HotkeyWorld : scheduler_test::World {
  ui::Context context{runtime};
  ui::main_window::MainWindowState main_window;
  rt::WindowKeyState keys{runtime.input()};
  app::BeginStep step{context, main_window, scheduler, triggers, run_world.decks, global_variable, 0, &keys, false};

  // Buttons of five hotkey triggers each, indexed as start-up indexes them.
  explicit HotkeyWorld(int hotkeys) {
    rt::MapStore& maps = runtime.maps();
    rt::ListStore& lists = runtime.lists();
    const rt::Handle deck = lists.get(run_world.decks.main_json, 0).handle();
    const rt::Handle buttons = lists.create();
    maps.set_list(deck, "button_list", buttons);
    for (int b = 0; b < hotkeys / 5; ++b) {
      std::string json = R"({"button_id": "ID)" + std::to_string(b + 1) + R"(", "triggers": [)";
      for (int t = 0; t < 5; ++t)
        json += (t ? ", " : "") + std::string(R"({"trg": 7, "extrakeys": 0, "key": )") +
                std::to_string('A' + (b * 5 + t) % 26) + "}";
      lists.add(buttons, static_cast<double>(rt::json::decode(runtime, json + "]}")));
      lists.mark_map(buttons, b);
    }
    model::scr_setbutton_list(runtime, run_world.decks, timers, core.dev_log);
  }
  void frame() {
    runtime.input().begin_frame();
    app::run_begin_step(runtime, step);
  }
};

void BM_begin_step_hotkeys(benchmark::State& state) {
  HotkeyWorld world(static_cast<int>(state.range(0)));
  world.frame();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) world.frame();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  // Seconds a step times 60 steps a second, in millionths.
  state.counters["core_ppm_at_60Hz"] = benchmark::Counter(spent.count() * 60e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_begin_step_hotkeys)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
