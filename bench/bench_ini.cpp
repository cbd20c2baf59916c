// 1,000 "File: Save Number" commands into one INI file, through the command's
// handler, and the file saved once they are done. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_bench.h"
#include "core/core_state.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/runs/run_state.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"

namespace {

using bench_support::CountingAlerts;
using bench_support::NoInput;
using bench_support::NoPrograms;

// Each pass starts without the INI file, runs every record through the handler and ends with one
// flush. Checking and deleting the file happen with the timer stopped.
void BM_ini_commands(benchmark::State& state) {
  // The process id in the name keeps two runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("druvo-bench-ini-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto commands = static_cast<int>(state.range(0));

  rt::Runtime runtime;
  runtime.files().set_program_directory(folder.string());
  core::CoreState core;
  CountingAlerts alerts;
  NoInput input;
  NoPrograms programs;
  engine::CommandServices services(runtime, alerts, core, input, programs);
  const engine::CommandRegistry registry;
  // Looked up once, so the registry's search is not in the measured time.
  const engine::CommandHandler save_number = registry.find(124);
  std::vector<rt::Handle> records;
  // Every record has a key of its own, "viewer0" to "viewer999" for 1,000 commands. The check
  // below relies on this: a repeated key would leave fewer keys than records.
  for (int i = 0; i < commands; ++i) {
    const rt::Handle record = runtime.maps().create();
    runtime.maps().set(record, "b0", "Scores");
    runtime.maps().set(record, "b1", "scores");
    runtime.maps().set(record, "b2", "viewer" + std::to_string(i));
    runtime.maps().set(record, "b3", std::to_string(i));
    records.push_back(record);
  }
  engine::RunState run;

  for (auto _ : state) {
    for (rt::Handle record : records) {
      engine::Args args(services, run, record);
      engine::CommandCall call{run, args, services};
      (void)save_number(call);
    }
    // The flush belongs to the timed part: it is what brings the saved numbers to the disk.
    runtime.ini().flush();
    state.PauseTiming();
    // The file is opened again by path: "Scores" in b0 is expected as scores.ini, and the section
    // is b1's "scores".
    const rt::Handle file = runtime.ini().open(folder.string() + "/scores.ini");
    if (runtime.ini().keys(file, "scores").size() != records.size() || alerts.count != 0)
      state.SkipWithError("the file does not hold every key");
    // Closed and deleted before the timer resumes, so the next pass creates the file anew instead
    // of changing keys that already exist.
    runtime.ini().close(file);
    std::filesystem::remove(folder / "scores.ini");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * commands);
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_ini_commands)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
