// The longest frame of the running program while a button on a 100 ms timer
// saves a number into an INI file ("File: Save Number"), as a deck that keeps
// a score does. The save reaches the disk at the end of the frame: the file
// and its folder are flushed on the frame thread. Argument 1 adds a writer on
// the same disk beside the program, as a recording would be: it writes 1 MiB
// at a time and flushes every 8 MiB.
//
// Frames are paced at 60 a second on the wall clock, and each frame's work is
// timed without the wait for its turn. A frame saved the file when the file
// is a new one after it (a save renames a new file over the old). Counters,
// for the frames that saved and for the others apart, so a busy machine's
// slow frames are told from the saves' own: the longest frame, the 99th
// percentile, the median, and how many took longer than two frame periods
// (33.3 ms), which drops a frame the user sees; and how many saves there
// were.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/subsystems.h"
#include "program_bench.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 600;  // ten seconds
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

// One deck, one button: every 100 ms it saves the bench's tick, which
// changes every frame, so every save writes the file.
constexpr const char* kDecks = R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [
  {"button_id": "score", "persistent": false, "triggers": [{"trg": 8, "timer": 100}],
   "command_list": [{"pos": 0, "cmd": 124, "ms": 0, "b0": "score", "b1": "scores", "b2": "tick", "b3": "global.tick"}]}
]}], "crc_list": {}, "image_list": []})";

// Writes on the disk until told to stop: 1 MiB at a time, flushed every
// 8 MiB, starting again at the front of its file every 256 MiB.
class DiskWriter {
 public:
  explicit DiskWriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ >= 0) thread_ = std::thread([this] { write_until_stopped(); });
  }
  ~DiskWriter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;
  bool writing() const { return fd_ >= 0; }

 private:
  void write_until_stopped() {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const std::vector<char> chunk(kChunk, 'r');
    std::size_t written = 0;
    while (!stop_) {
      if (::write(fd_, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) return;
      written += kChunk;
      if (written % (8 * kChunk) == 0) (void)::fdatasync(fd_);
      if (written % (256 * kChunk) == 0) (void)::lseek(fd_, 0, SEEK_SET);
    }
  }

  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The inode of the file, 0 while there is none.
ino_t file_identity(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The counters of a group of frame times (milliseconds), named after it.
void report(benchmark::State& state, const std::string& group, std::vector<double> frame_ms) {
  if (frame_ms.empty()) return;
  std::sort(frame_ms.begin(), frame_ms.end());
  const double two_periods_ms = 2 * std::chrono::duration<double, std::milli>(kFramePeriod).count();
  state.counters[group + "_longest_ms"] = frame_ms.back();
  state.counters[group + "_p99_ms"] = frame_ms[frame_ms.size() * 99 / 100];
  state.counters[group + "_median_ms"] = frame_ms[frame_ms.size() / 2];
  state.counters[group + "_over_two_periods"] = static_cast<double>(
      std::count_if(frame_ms.begin(), frame_ms.end(), [&](double ms) { return ms > two_periods_ms; }));
}

void BM_frames_while_a_timer_saves_an_ini(benchmark::State& state) {
  const bool busy_disk = state.range(0) != 0;
  test_support::ProgramHarness harness;
  harness.write_file("json/decks_data.json", kDecks);
  if (!harness.start()) return state.SkipWithError("the program did not start");
  bench_support::run_on_wall_clock(harness);
  // The first frames do start-up's late work (the window, the thumbnails).
  harness.step_frames(30);
  std::unique_ptr<DiskWriter> writer;
  if (busy_disk) {
    writer = std::make_unique<DiskWriter>(harness.path("recording.bin"));
    if (!writer->writing()) return state.SkipWithError("the disk writer could not open its file");
  }
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle globals = harness.subsystems().runs.global_variable;

  const std::string saved_file = harness.path("score.ini");
  std::vector<double> saving_ms;
  std::vector<double> other_ms;
  for (auto _ : state) {
    Clock::time_point due = Clock::now();
    ino_t last_file = file_identity(saved_file);
    for (int frame = 0; frame < kFrames; ++frame) {
      maps.set(globals, "tick", frame);
      const Clock::time_point start = Clock::now();
      harness.step_frames(1);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      const ino_t file = file_identity(saved_file);
      (file != last_file ? saving_ms : other_ms).push_back(ms);
      last_file = file;
      due += kFramePeriod;
      std::this_thread::sleep_until(due);
    }
  }
  writer.reset();

  // About one save every 100 ms: 100 in ten seconds.
  if (saving_ms.size() < kFrames / 12) return state.SkipWithError("the button did not save on its timer");

  report(state, "saving", saving_ms);
  report(state, "other", other_ms);
  state.counters["saves"] = static_cast<double>(saving_ms.size());
}
BENCHMARK(BM_frames_while_a_timer_saves_an_ini)
    ->ArgName("busy_disk")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
