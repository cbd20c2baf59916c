// The frame that takes a key typed into a text box: the whole program
// headless, the main window under the deck editor open on a deck of 200
// buttons, under the command editor opened from it on the first button's
// 300 commands, a box of a row in the middle of the list focused. Each
// timed frame takes one key: a 0 typed, or taken off again with Backspace
// (the key's release and the frame after it are not timed). It is the
// frame a key waits for in bench/key_latency.sh: the less it costs, the
// sooner the key's pixels reach the screen.
//
// Each timed frame is a call of its own, so that an instruction count takes
// the timed frames alone:
//   valgrind --tool=callgrind --toggle-collect='*timed_key_frame*'
//     build-bench/bench/druvo_bench --benchmark_filter=BM_command_editor_key_frame
// (the iterations are fixed: the count divided by 200 is a frame's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "long_button_deck.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/deck_editor/deck_editor.h"

namespace {

constexpr const char* kDeck = "keys1";

[[gnu::noinline]] void timed_key_frame(test_support::ProgramHarness& harness) { harness.step_frames(1); }

void BM_command_editor_key_frame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test_support::ProgramHarness harness;
  harness.write_file("json/decks_data.json", bench_support::long_button_deck_json(kDeck, "Keys", 300));
  if (!harness.start()) return state.SkipWithError("the program did not start");
  harness.step_frames(3);
  if (!harness.main().open_deck_editor(kDeck)) return state.SkipWithError("no deck editor");
  harness.step_frames(3);
  auto* deck_editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
  if (!deck_editor) return state.SkipWithError("no deck editor");
  deck_editor->gesture().selected_button = 0;
  deck_editor->dispatch(ui::deck_editor::Action::EditCommands);
  harness.step_frames(3);
  auto* editor = harness.runtime().instances().first<ui::command_editor::ObjEditCommands>();
  if (!editor) return state.SkipWithError("no command editor");
  // Past start-up's toasts (7 s and a 2 s fade) on the frame clock.
  harness.step_frames(700);
  // The variable name box of row 6, in the middle of the rows in view (field
  // 10 + parameter 0 of the row's hundred), its caret at the end.
  ui::Context& context = harness.subsystems().context;
  const std::int64_t box = ui::text_box::box_key(editor->box_window_id(), 6 * 100 + 10);
  context.text_box_id = box;
  const double end = static_cast<double>(std::string("variable_6").size());
  context.text_cursor = {end, end};
  harness.step_frames(3);
  rt::Input& input = harness.runtime().input();
  int key = 0;
  for (auto _ : state) {
    const bool type = key++ % 2 == 0;
    const int code = type ? '0' : rt::vk::kBackspace;
    input.inject_key_down(code);
    if (type) input.inject_text("0");
    timed_key_frame(harness);
    state.PauseTiming();
    input.inject_key_up(code);
    harness.step_frames(2);
    state.ResumeTiming();
  }
  if (context.text_box_id != box) state.SkipWithError("the box lost its focus");
}
BENCHMARK(BM_command_editor_key_frame)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
