// The whole program headless, nothing changing but, with glow 1, the
// pulse of its first deck selected: the main window alone (windows 0),
// under the deck editor open on the deck's 200 buttons (1), and under the
// command editor opened from it on the first button's 300 commands (2).
// Under a window the glow changes no pixel: a frame should then cost
// little more than the same frame with no deck selected (glow 0).
//
// Each timed frame is a call of its own, so that an instruction count takes
// the timed frames alone:
//   valgrind --tool=callgrind --toggle-collect='*timed_glow_frame*'
//     build-bench/bench/druvo_bench --benchmark_filter=BM_glow_under_windows
// (the iterations are fixed: the count divided by 300 is a frame's).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "long_button_deck.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/main_window/main_window_state.h"

namespace {

constexpr const char* kDeck = "glow1";

[[gnu::noinline]] void timed_glow_frame(test_support::ProgramHarness& harness) { harness.step_frames(1); }

void BM_glow_under_windows(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int windows = static_cast<int>(state.range(0));
  const bool glow = state.range(1) != 0;
  test_support::ProgramHarness harness;
  harness.write_file("json/decks_data.json", bench_support::long_button_deck_json(kDeck, "Glow", 300));
  if (!harness.start()) return state.SkipWithError("the program did not start");
  harness.step_frames(3);
  if (glow) harness.subsystems().interface.main_window.selected_deck = 0;
  if (windows >= 1) {
    if (!harness.main().open_deck_editor(kDeck)) return state.SkipWithError("no deck editor");
    harness.step_frames(3);
  }
  if (windows >= 2) {
    auto* editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
    if (!editor) return state.SkipWithError("no deck editor");
    editor->gesture().selected_button = 0;
    editor->dispatch(ui::deck_editor::Action::EditCommands);
    harness.step_frames(3);
    if (!harness.runtime().instances().first<ui::command_editor::ObjEditCommands>())
      return state.SkipWithError("no command editor");
  }
  // Past start-up's toasts (7 s and a 2 s fade) on the frame clock.
  harness.step_frames(700);
  for (auto _ : state) timed_glow_frame(harness);
}
BENCHMARK(BM_glow_under_windows)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"windows", "glow"})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
