// The whole program left alone headless, one frame at a time, with an empty
// folder and with 200 decks (a tile each in the main window): once with
// the caches as the frame before left them, and once after a sweep through
// a buffer larger than the last-level cache, as a frame finds them when it
// wakes from its sleep on a busy machine. What an idle frame costs there is
// mostly what it reads anew (code and data), which the cold figure follows;
// bench/idle_cpu.sh measures the process itself beside the idle floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

// DECKS decks of one button each, as bench/idle_cpu.sh writes them.
std::string decks_json(int decks) {
  std::string json = "{\"default\": [";
  for (int d = 0; d < decks; ++d) {
    const std::string n = std::to_string(d);
    if (d > 0) json += ", ";
    json += "{\"deck_name\": \"Deck " + n + "\", \"unique_id\": \"deck" + n + "\", \"on\": true, \"button_list\": [";
    json += "{\"button_id\": \"A" + n + "\", \"text\": \"A\", \"color\": 12632256, \"x\": 0, \"y\": 0, ";
    json += "\"width\": 0.1, \"height\": 0.1, \"triggers\": [], \"command_list\": [{\"cmd\": 1}], \"release_list\": []}]}";
  }
  return json + "], \"crc_list\": {}, \"image_list\": []}\n";
}

// Reads a buffer larger than the last-level cache, a line at a time: what
// the frame touched is gone from the caches and its pages from the TLB.
class CacheSweep {
 public:
  CacheSweep() : bytes_(64u << 20, 1) {}
  void operator()() {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes_.size(); i += 64) sum += bytes_[i];
    benchmark::DoNotOptimize(sum);
  }

 private:
  std::vector<unsigned char> bytes_;
};

void idle_frames(benchmark::State& state, int decks, bool cold) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string pattern = (fs::temp_directory_path() / "druvo-bench-idle-XXXXXX").string();
  const std::string home = std::string(::mkdtemp(pattern.data())) + "/";
  if (decks > 0) {
    fs::create_directories(home + "json");
    std::ofstream(home + "json/decks_data.json") << decks_json(decks);
  }
  {
    app::Program program(app::ProgramOptions{home}, std::make_unique<rt::ManualClock>());
    program.runtime().dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    if (!program.start()) {
      state.SkipWithError("the program did not start");
    } else {
      // Past start-up's toasts (7 s and a 2 s fade) on the frame clock.
      for (int i = 0; i < 700 && program.step(); ++i) {
      }
      CacheSweep sweep;
      for (auto _ : state) {
        if (cold) sweep();
        const auto start = std::chrono::steady_clock::now();
        program.step();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
}

void BM_idle_frame_empty_warm(benchmark::State& state) { idle_frames(state, 0, false); }
void BM_idle_frame_empty_cold(benchmark::State& state) { idle_frames(state, 0, true); }
void BM_idle_frame_200_decks_warm(benchmark::State& state) { idle_frames(state, 200, false); }
void BM_idle_frame_200_decks_cold(benchmark::State& state) { idle_frames(state, 200, true); }
// The cold ones share the machine's memory with whatever else runs: the
// median of a few runs.
BENCHMARK(BM_idle_frame_empty_warm)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_idle_frame_empty_cold)
    ->UseManualTime()
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_idle_frame_200_decks_warm)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_idle_frame_200_decks_cold)
    ->UseManualTime()
    ->Iterations(500)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
