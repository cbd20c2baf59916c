// CSV Load of a 100,000 x 10 table, through the command's handler: reading,
// the grid, the name maps and the defaults. Goal: under 500 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_bench.h"
#include "core/core_state.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/csv_table.h"
#include "engine/runs/run_state.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using bench_support::CountingAlerts;
using bench_support::NoInput;
using bench_support::NoPrograms;

// The column count includes "Name", so 10 gives Column1 to Column9. Cells are numbered r * columns
// + c: row 2, column 3 of a ten-column table holds 23.
std::string table_text(std::int64_t rows, int columns) {
  std::string text = "Name";
  for (int c = 1; c < columns; ++c) text += ",Column" + std::to_string(c);
  text += "\r\n";
  for (std::int64_t r = 0; r < rows; ++r) {
    text += "row" + std::to_string(r);
    for (int c = 1; c < columns; ++c) text += "," + std::to_string(r * columns + c);
    text += "\r\n";
  }
  // The quotes make ",DefaulT," a single field despite its commas. With nine zeros the line has
  // ten fields whatever the column count, so it fits only ten-column tables.
  return text + "\",DefaulT,\",0,0,0,0,0,0,0,0,0\r\n";
}

void BM_csv_load(benchmark::State& state) {
  const std::string folder = (std::filesystem::temp_directory_path() / ("druvo-bench-csv-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/table.csv";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the handler reads it.
  std::ofstream(path, std::ios::binary) << table_text(state.range(0), 10);

  rt::Runtime runtime;
  core::CoreState core;
  CountingAlerts alerts;
  NoInput input;
  NoPrograms programs;
  engine::CommandServices services(runtime, alerts, core, input, programs);
  // The handler and the CsvTables below share this map, so it must exist before either uses it.
  services.CSV_grid_list = runtime.maps().create();
  const engine::CommandRegistry registry;
  const engine::CommandHandler load = registry.find(202);
  const rt::Handle record = runtime.maps().create();
  runtime.maps().set(record, "b0", "table");
  runtime.maps().set(record, "b1", path);
  engine::RunState run;
  engine::CsvTables tables(runtime, services.CSV_grid_list);

  for (auto _ : state) {
    engine::Args args(services, run, record);
    engine::CommandCall call{run, args, services};
    (void)load(call);
    state.PauseTiming();
    // Checked and removed off the clock. The row count must equal the data rows alone, without the
    // header and defaults lines, and removal lets each iteration load a table that is not there
    // yet.
    const auto table = tables.find("table");
    if (!table || table->row_count != state.range(0) || alerts.count != 0) state.SkipWithError("the table did not load");
    if (table) tables.remove(*table);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_csv_load)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
