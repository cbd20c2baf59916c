// The command editor's list model on a long button: one undo step (a deep
// copy of the whole list) and deleting half of the rows at once.
//
// Goals: an undo step on a 2,000-command list under 1 ms; deleting 1,000
// selected rows of 2,000 under 16.7 ms (one frame), so the deletion must not
// grow with the square of the list.
#include <benchmark/benchmark.h>

#include <string>

#include "model/command_lists/command_history.h"
#include "model/command_lists/command_list_check.h"
#include "model/command_lists/command_list_edits.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

// A command record as the editor keeps one: its editor keys and a few
// parameters.
rt::Handle command_record(rt::Runtime& runtime, int type, std::size_t index) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle record = maps.create();
  maps.set(record, "cmd", type);
  maps.set(record, "ms", 0);
  maps.set(record, "pos", static_cast<double>(index));
  maps.set(record, "sel", static_cast<double>(index % 2));
  maps.set(record, "dis", 0);
  maps.set(record, "vis", 1);
  maps.set(record, "xpan", 0);
  maps.set(record, "obsid", "Main");
  maps.set(record, "b0", "variable_" + std::to_string(index));
  maps.set(record, "b1", "==");
  maps.set(record, "b2", "some value of a parameter");
  maps.set(record, "v3", 1);
  return record;
}

// `rows` commands: every tenth a Repeat over the next four rows, one of
// them an If with a then and an else row; every other row selected.
rt::Handle long_list(rt::Runtime& runtime, std::size_t rows) {
  rt::ListStore& lists = runtime.lists();
  const rt::Handle list = lists.create();
  for (std::size_t i = 0; i < rows; ++i) {
    int type = 15;
    if (i % 10 == 0 && i + 4 < rows) type = 9;
    if (i % 10 == 1 && i + 3 < rows) type = 7;
    const rt::Handle record = command_record(runtime, type, i);
    if (type == 9) runtime.maps().set(record, "v0", 4);
    if (type == 7) {
      runtime.maps().set(record, "v0", 1);
      runtime.maps().set(record, "v1", 1);
    }
    lists.add(list, record);
    lists.mark_map(list, static_cast<std::ptrdiff_t>(i));
  }
  model::normalise_command_list(runtime, list);
  return list;
}

void BM_command_undo_push(benchmark::State& state) {
  rt::Runtime runtime;
  model::CommandHistory history(runtime.lists(), long_list(runtime, 2000));
  for (auto _ : state) {
    history.snapshot();
    benchmark::DoNotOptimize(history.commands());
  }
  state.counters["rows"] = static_cast<double>(runtime.lists().size(history.commands()));
}
BENCHMARK(BM_command_undo_push)->Unit(benchmark::kMillisecond);

void BM_delete_selected(benchmark::State& state) {
  rt::Runtime runtime;
  const rt::Handle original = long_list(runtime, 2000);
  std::size_t removed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const rt::Handle list = runtime.lists().deep_copy(original);
    state.ResumeTiming();
    removed = model::scr_delete_selected(runtime, list);
    state.PauseTiming();
    runtime.lists().destroy(list);
    state.ResumeTiming();
  }
  state.counters["removed"] = static_cast<double>(removed);
  runtime.lists().destroy(original);
}
BENCHMARK(BM_delete_selected)->Unit(benchmark::kMillisecond);

}  // namespace
