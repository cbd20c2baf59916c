// The command editor's frames on long lists.
//
// BM_command_editor_open: opening the editor on a 1,000-command list with
// nested blocks (Repeats holding an If with a then and an else row) and
// drawing its first frame. Goal: under 16.7 ms.
//
// BM_command_editor_frame: one frame of the editor on a 2,000-command list
// of the same shape scrolled to the middle, the pointer moving over the
// rows. Goal: under 8 ms. Blocks are never culled as a whole, so the frame
// still walks every block row; the rows of a block outside the band cost a
// lookup each. The first frame of the open, like any frame that scrolls,
// paints the whole window, and that painting is most of its time.
//
// BM_command_editor_idle: one frame of the editor on a 300-command list of
// the same shape with nothing changing (the pointer resting on a row): the
// frame the idle program runs sixty times a second. Goal: the window's
// pass is not run again, so the frame costs what its unchanged inputs do.
// With argument 1 a row's value box holds a 1 MiB text (a pasted JSON body):
// the unchanged frame must cost what it costs without. Arguments 2 and 3 are
// 0 and 1 with that box focused, as after the paste: its caret blinks, so
// the window's pass runs in the frames that show the caret turn.
#include <benchmark/benchmark.h>

#include <string>

#include "core/core_state.h"
#include "model/catalogue/command_list.h"
#include "model/command_lists/command_list_check.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/command_editor/command_editor.h"
#include "window_bench.h"

namespace {

// `rows` commands: every tenth a Repeat over the next four rows, the first
// of them an If with one then and one else row, the rest Set Local Variable.
rt::Handle nested_list(rt::Runtime& runtime, std::size_t rows) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle list = lists.create();
  for (std::size_t i = 0; i < rows; ++i) {
    int type = 15;
    if (i % 10 == 0 && i + 4 < rows) type = 9;
    if (i % 10 == 1 && i + 3 < rows) type = 7;
    const rt::Handle record = maps.create();
    maps.set(record, "cmd", type);
    maps.set(record, "ms", 0);
    maps.set(record, "vis", 1);
    maps.set(record, "xpan", 0);
    maps.set(record, "b0", "variable_" + std::to_string(i));
    maps.set(record, "b1", "=");
    maps.set(record, "b2", "some value of a parameter");
    if (type == 9) maps.set(record, "v0", 4);
    if (type == 7) {
      maps.set(record, "v0", 1);
      maps.set(record, "v1", 1);
      maps.set(record, "v2", 1);
    }
    lists.add(list, record);
    lists.mark_map(list, static_cast<std::ptrdiff_t>(i));
  }
  model::normalise_command_list(runtime, list);
  return list;
}

// Apart, so that an instruction count (valgrind --tool=callgrind
// --toggle-collect='*timed_editor_frame*') takes the timed frames alone.
[[gnu::noinline]] void timed_editor_frame(rt::InstanceSystem& instances) { instances.run_frame(); }

struct EditorBench {
  EditorBench() : bench(1920, 1080) {
    bench.context.window_width = 1920;
    bench.context.window_height = 1080;
    catalogue = model::scr_command_list(bench.runtime, core);
    clipboard = bench.runtime.lists().create();
    opener = &bench.runtime.instances().create<bench_support::BenchOpener>();
  }
  ui::command_editor::ObjEditCommands* open(rt::Handle list) {
    ui::command_editor::CommandEditorServices services;
    services.core = &core;
    services.sources.command_list = catalogue;
    services.clipboard = clipboard;
    return ui::frame::open_window<ui::command_editor::ObjEditCommands>(
        ui::frame::Opener(*opener, opener->allow_click), ui::command_editor::ObjEditCommands::kDepth, bench.context,
        std::move(services), ui::command_editor::EditedList{}, list);
  }

  bench_support::WindowBench bench;
  core::CoreState core;
  rt::Handle catalogue = rt::kNoHandle;
  rt::Handle clipboard = rt::kNoHandle;
  bench_support::BenchOpener* opener = nullptr;
};

void BM_command_editor_open(benchmark::State& state) {
  EditorBench b;
  if (!b.bench.ready(state)) return;
  rt::InstanceSystem& instances = b.bench.runtime.instances();
  for (auto _ : state) {
    state.PauseTiming();
    const rt::Handle list = nested_list(b.bench.runtime, 1000);
    state.ResumeTiming();
    ui::command_editor::ObjEditCommands* window = b.open(list);
    instances.run_frame();
    state.PauseTiming();
    if (window && instances.exists(window->id())) window->close();
    instances.run_frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_command_editor_open)->Unit(benchmark::kMillisecond);

void BM_command_editor_frame(benchmark::State& state) {
  EditorBench b;
  if (!b.bench.ready(state)) return;
  rt::Runtime& runtime = b.bench.runtime;
  ui::command_editor::ObjEditCommands* window = b.open(nested_list(runtime, 2000));
  if (!window) {
    state.SkipWithError("no editor");
    return;
  }
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  window->scroll_y = window->content_height / 2;
  runtime.instances().run_frame();
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 2;
    runtime.input().inject_mouse_move(600 + step * 300, 500);
    timed_editor_frame(runtime.instances());
  }
  state.counters["scroll_y"] = window->scroll_y;
}
BENCHMARK(BM_command_editor_frame)->Unit(benchmark::kMillisecond);

void BM_command_editor_idle(benchmark::State& state) {
  EditorBench b;
  if (!b.bench.ready(state)) return;
  rt::Runtime& runtime = b.bench.runtime;
  const rt::Handle list = nested_list(runtime, 300);
  const bool long_text = state.range(0) % 2 == 1, focused = state.range(0) >= 2;
  if (long_text) {
    std::string text;
    while (text.size() < (std::size_t{1} << 20)) text += R"({"key": "value", "list": [1, 2, 3]}, )";
    text.resize(std::size_t{1} << 20);
    runtime.maps().set(runtime.lists().get(list, 2).handle(), "b2", text);
  }
  ui::command_editor::ObjEditCommands* window = b.open(list);
  if (!window) {
    state.SkipWithError("no editor");
    return;
  }
  runtime.input().inject_mouse_move(700, 400);
  // The value box of row 2 (field 10 + parameter 2 of the row's hundred).
  if (focused) {
    b.bench.context.text_box_id = ui::text_box::box_key(window->box_window_id(), 2 * 100 + 10 + 2);
    // The caret where a paste leaves it: after the text.
    const double end = long_text ? double(std::size_t{1} << 20) : 0;
    b.bench.context.text_cursor = {end, end};
  }
  // A second of frames first: the view follows a caret at the end of a long
  // line half the way a frame, and the frames of that scroll are not idle.
  for (int i = 0; i < 60; ++i) runtime.instances().run_frame();
  for (auto _ : state) timed_editor_frame(runtime.instances());
  if (focused && b.bench.context.text_box_id != ui::text_box::box_key(window->box_window_id(), 212))
    state.SkipWithError("the box lost its focus");
}
BENCHMARK(BM_command_editor_idle)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
