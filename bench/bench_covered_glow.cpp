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
#include <string>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/main_window/main_window_state.h"

namespace {

constexpr const char* kDeck = "glow1";

// COUNT commands as a long button holds them: every tenth a Repeat over the
// next four, the first of them an If, the rest local variables set.
std::string long_command_list(int count) {
  std::string json;
  for (int i = 0; i < count; ++i) {
    if (i > 0) json += ", ";
    const std::string n = std::to_string(i);
    json += "{\"pos\": " + n + ", \"ms\": 0, ";
    if (i % 10 == 0 && i + 4 < count)
      json += "\"cmd\": 9, \"b0\": \"3\", \"v0\": 4, \"vis\": 1}";
    else if (i % 10 == 1 && i + 3 < count)
      json += "\"cmd\": 7, \"b0\": \"counter_" + n + "\", \"b1\": \">\", \"b2\": \"2\", \"v0\": 1, \"v1\": 1, \"vis\": 1}";
    else
      json += "\"cmd\": 15, \"b0\": \"variable_" + n + "\", \"b1\": \"=\", \"b2\": \"some value of a parameter\"}";
  }
  return json;
}

// One deck of 200 buttons, ten to a row; the first holds 300 commands.
std::string deck_json() {
  std::string json = "{\"default\": [{\"deck_name\": \"Glow\", \"unique_id\": \"" + std::string(kDeck) +
                     "\", \"on\": true, \"button_list\": [";
  for (int b = 0; b < 200; ++b) {
    if (b > 0) json += ", ";
    json += "{\"button_id\": \"ID" + std::to_string(b) + "\", \"text\": \"Button " + std::to_string(b) +
            "\", \"color\": 12632256, \"x\": " + std::to_string((b % 10) / 10.0) +
            ", \"y\": " + std::to_string((b / 10) * 0.05) + ", \"width\": 0.09, \"height\": 0.04, \"triggers\": [], ";
    json += "\"command_list\": [" + (b == 0 ? long_command_list(300) : std::string("{\"cmd\": 1}")) +
            "], \"release_list\": []}";
  }
  return json + "]}], \"crc_list\": {}, \"image_list\": []}\n";
}

[[gnu::noinline]] void timed_glow_frame(test_support::ProgramHarness& harness) { harness.step_frames(1); }

void BM_glow_under_windows(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int windows = static_cast<int>(state.range(0));
  const bool glow = state.range(1) != 0;
  test_support::ProgramHarness harness;
  harness.write_file("json/decks_data.json", deck_json());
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
