// One frame of the settings window with nothing changing, as the user
// leaves it open: without a focused box, and with the frame-rate box
// focused and its caret blinking. The window keeps its picture: a frame
// costs the comparison of its inputs and the caret's few pixels.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/core_state.h"
#include "integrations/settings.h"
#include "net/network.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/settings/settings.h"
#include "window_bench.h"

namespace {

void BM_settings_window_unchanged_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1280, 720);
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  // A folder of its own: no settings.ini, the defaults.
  std::string pattern = (std::filesystem::temp_directory_path() / "druvo-bench-settings-XXXXXX").string();
  const std::string folder = std::string(::mkdtemp(pattern.data())) + "/";
  runtime.files().set_program_directory(folder);
  core::CoreState core;
  integrations::Settings settings;
  net::Network network;
  rt::Value lan_restart;
  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::settings::ObjSettings* window =
      ui::settings::open(ui::frame::Opener(opener, opener.allow_click), bench.context,
                         ui::settings::Services{core, settings, network, [] {}, [] {}, [] {}, lan_restart});
  if (!window) {
    state.SkipWithError("the window did not open");
    return;
  }
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  const bool focused = state.range(0) != 0;
  if (focused) bench.context.text_box_id = ui::text_box::box_key(window->box_window_id(), ui::settings::kFrameRateBox);
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  const long long passes = window->picture_passes();
  for (auto _ : state) runtime.instances().run_frame();
  state.counters["passes"] = static_cast<double>(window->picture_passes() - passes);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(BM_settings_window_unchanged_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);
