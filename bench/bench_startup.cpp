// Start-up to the first frame with the large generated deck store (200 decks
// x 50 buttons x 20 commands, about 10 MB), each round in a fresh process as
// a streamer's machine starts the program, beside json-c parsing the same
// file in a fresh process of its own. A fresh process pays for touching new
// memory, which a second load in a warm heap (BM_deck_store_load) does not.
//
// Goals: start-up at most 3 times json-c's parse of the file; resident
// memory after start-up at most 10 times the file.
//
// Beside it, start-up with a damaged stored file of 256 MiB (the decks store,
// the Twitch accounts, the OBS connections): the file is copied beside it
// before any save, and the peak resident memory of start-up is reported.
// The copy goes a block at a time. A file whose beginning shows it damaged
// is not read whole; goal: the peak stays within a few MiB of an undamaged
// start. One that reads as JSON until its end is held once, never copied
// nor read again by json-c; goal: the peak adds no more than the file. The time is the CPU time
// of the process (all its threads, user and system, page faults included),
// which a machine busy with other work disturbs far less than wall time;
// the wall times are reported beside it.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/program.h"
#include "decks/deck_world.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"

namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// What a child process measured.
struct Measured {
  double seconds = -1;  // CPU
  double wall_seconds = 0;
  double rss_mb = 0;
  // Resident when the child began: what it shares with the benchmark
  // process, which counts in rss_mb too. Benchmarks run before this one in
  // the same process leave theirs there (and in the heap figures).
  double inherited_rss_mb = 0;
  double heap_mb = 0;       // allocated and not freed, by malloc's count
  double heap_free_mb = 0;  // freed but kept by malloc
  double maps = 0;
  double lists = 0;
  double peak_mb = 0;  // the highest resident size of the child
};

// The highest resident size since the process began (or since it was last
// reset), in MiB.
double peak_resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// Counts the peak from now: a forked child starts with its parent's.
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// CPU time of the whole process so far.
double cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

using bench_decks::resident_mb;

// Runs `work` in a child process and reads back what it measured; seconds
// stays negative when the child failed.
Measured in_child(const std::function<Measured()>& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(pipe_ends[0]);
    const Measured measured = work();
    const bool sent = ::write(pipe_ends[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
    std::_Exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  Measured measured;
  if (::read(pipe_ends[0], &measured, sizeof measured) != static_cast<ssize_t>(sizeof measured)) measured = {};
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) measured.seconds = -1;
  return measured;
}

// The generated store, made once per benchmark process.
const std::string& store_file() {
  static const std::string file = [] {
    std::string pattern = (fs::temp_directory_path() / "druvo-bench-startup-XXXXXX").string();
    const std::string made = std::string(::mkdtemp(pattern.data())) + "/decks_data.json";
    return bench_decks::write_generated_store(made) ? made : std::string();
  }();
  return file;
}

Measured jsonc_parse(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const double cpu = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  json_object* tree = json_tokener_parse(text.c_str());
  Measured measured;
  measured.seconds = tree ? cpu_seconds() - cpu : -1;
  measured.wall_seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  measured.rss_mb = resident_mb();
  return measured;
}

Measured start_program(const std::string& home) {
  reset_peak_resident();
  const double inherited = resident_mb();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const double cpu = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  app::Program program(app::ProgramOptions{home}, std::make_unique<rt::ManualClock>());
  // Whatever start-up might ask gets no answer rather than a desktop dialog.
  program.runtime().dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
  if (!program.start() || !program.step()) return {};
  Measured measured;
  measured.seconds = cpu_seconds() - cpu;
  measured.wall_seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  measured.rss_mb = resident_mb();
  measured.inherited_rss_mb = inherited;
  const struct mallinfo2 heap = mallinfo2();
  measured.heap_mb = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
  measured.heap_free_mb = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
  measured.maps = static_cast<double>(program.runtime().maps().count());
  measured.lists = static_cast<double>(program.runtime().lists().count());
  measured.peak_mb = peak_resident_mb();
  // The process ends without tearing the program down: that is not start-up.
  return measured;
}

void BM_startup_10mb_store(benchmark::State& state) {
  const std::string& store = store_file();
  if (store.empty()) return state.SkipWithError("the store was not generated");
  double startup = 0, jsonc = 0, startup_wall = 0, jsonc_wall = 0;
  Measured last;
  for (auto _ : state) {
    const Measured parsed = in_child([&store] { return jsonc_parse(store); });
    std::string pattern = (fs::temp_directory_path() / "druvo-bench-home-XXXXXX").string();
    const std::string home = std::string(::mkdtemp(pattern.data())) + "/";
    fs::create_directories(home + "json");
    fs::copy_file(store, home + "json/decks_data.json");
    const Measured started = in_child([&home] { return start_program(home); });
    std::error_code ignored;
    fs::remove_all(home, ignored);
    if (parsed.seconds < 0) return state.SkipWithError("json-c did not parse the store");
    if (started.seconds < 0) return state.SkipWithError("the program did not start");
    state.SetIterationTime(started.seconds);
    startup += started.seconds;
    jsonc += parsed.seconds;
    startup_wall += started.wall_seconds;
    jsonc_wall += parsed.wall_seconds;
    last = started;
  }
  const double rounds = static_cast<double>(state.iterations());
  const double file_mb = static_cast<double>(fs::file_size(store)) / (1024.0 * 1024.0);
  state.counters["jsonc_ms"] = 1000 * jsonc / rounds;
  state.counters["x_jsonc"] = startup / jsonc;
  state.counters["wall_ms"] = 1000 * startup_wall / rounds;
  state.counters["jsonc_wall_ms"] = 1000 * jsonc_wall / rounds;
  state.counters["file_MiB"] = file_mb;
  state.counters["RSS_MiB"] = last.rss_mb;
  state.counters["RSS_inherited_MiB"] = last.inherited_rss_mb;
  state.counters["heap_MiB"] = last.heap_mb;
  state.counters["heap_free_MiB"] = last.heap_free_mb;
  state.counters["x_file"] = last.rss_mb / file_mb;
  state.counters["maps"] = last.maps;
  state.counters["lists"] = last.lists;
}
BENCHMARK(BM_startup_10mb_store)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A stored file start-up cannot use, what it begins with and what fills the
// rest of its 256 MiB: a deck store cut and filled with zeros, Twitch
// accounts and OBS connections that are no JSON object, and a deck store
// cut inside a protected deck's text, which reads on to its end.
struct DamagedStore {
  const char* file;
  const char* begins;
  char rest;
};
constexpr DamagedStore kDamagedStores[] = {
    {"json/decks_data.json", "{ \"default\": [ {", '\0'},
    {"json/twitch.json", "[ first", '\0'},
    {"json/obsinfo.json", "\"just a text\"", '\0'},
    {"json/decks_data.json", "{ \"default\": [ \"", 'x'},
};

void write_damaged(const std::string& file, const DamagedStore& damaged, std::uintmax_t bytes) {
  std::ofstream(file) << damaged.begins;
  if (damaged.rest == '\0') return fs::resize_file(file, bytes);
  std::ofstream out(file, std::ios::binary | std::ios::app);
  const std::string block(1 << 20, damaged.rest);
  for (std::uintmax_t left = bytes - std::strlen(damaged.begins); left > 0;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
    out.write(block.data(), static_cast<std::streamsize>(count));
    left -= count;
  }
}

void BM_startup_256mb_damaged_store(benchmark::State& state) {
  const std::string& store = store_file();
  if (store.empty()) return state.SkipWithError("the store was not generated");
  const DamagedStore& damaged_store = kDamagedStores[state.range(0)];
  constexpr std::uintmax_t kDamagedBytes = std::uintmax_t{256} << 20;
  Measured damaged, whole;
  for (auto _ : state) {
    for (const bool damage : {false, true}) {
      std::string pattern = (fs::temp_directory_path() / "druvo-bench-home-XXXXXX").string();
      const std::string home = std::string(::mkdtemp(pattern.data())) + "/";
      fs::create_directories(home + "json");
      fs::copy_file(store, home + "json/decks_data_old.json");
      fs::copy_file(store, home + "json/decks_data.json");
      const std::string file = home + damaged_store.file;
      if (damage) {
        fs::remove(file);
        write_damaged(file, damaged_store, kDamagedBytes);
      }
      const Measured started = in_child([&home] { return start_program(home); });
      const bool kept =
          !damage || (fs::exists(file + ".damaged") && fs::file_size(file + ".damaged") == kDamagedBytes);
      std::error_code ignored;
      fs::remove_all(home, ignored);
      if (started.seconds < 0) return state.SkipWithError("the program did not start");
      if (!kept) return state.SkipWithError("the damaged file was not kept whole");
      state.SetIterationTime(started.seconds);
      (damage ? damaged : whole) = started;
    }
  }
  state.SetLabel(std::string(damaged_store.file) + (damaged_store.rest == '\0' ? ", damaged from the start" : ", cut at its end"));
  state.counters["damaged_MiB"] = static_cast<double>(kDamagedBytes >> 20);
  state.counters["peak_MiB"] = damaged.peak_mb;
  state.counters["peak_undamaged_MiB"] = whole.peak_mb;
  state.counters["peak_added_MiB"] = damaged.peak_mb - whole.peak_mb;
}
BENCHMARK(BM_startup_256mb_damaged_store)
    ->DenseRange(0, static_cast<int>(std::size(kDamagedStores)) - 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
