// Importing a photo as a button picture: a 4,000 x 3,000 JPEG decoded,
// redrawn to 256 px and stored. The import runs inside one frame; what the
// connections feel is the longest stretch between two rounds of network
// work, reported as longest_gap_ms beside the whole import's time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/decks/decks.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/image_import/image_import.h"

namespace {

// A baseline JPEG, three components at full resolution, every 8 x 8 block
// one flat colour of a gradient: the whole picture goes through the decoder
// (entropy decoding, inverse DCT, colour conversion) as a photo would, with
// fewer coefficients to read.
class FlatBlockJpeg {
 public:
  std::string encode(int width, int height) {
    out_ = "\xFF\xD8";
    segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
    std::string frame = {8, char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF), 3};
    for (char c = 1; c <= 3; ++c) frame += {c, 0x11, 0};
    segment(0xC0, frame);
    // The usual luminance DC table; an AC table holding only end-of-block.
    const std::uint8_t dc_bits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    std::string dc(1, '\0');
    dc.append(reinterpret_cast<const char*>(dc_bits), 16);
    for (char s = 0; s <= 11; ++s) dc += s;
    segment(0xC4, dc);
    std::string ac(1, '\x10');
    ac += '\1';
    ac.append(15, '\0');
    ac += '\0';
    segment(0xC4, ac);
    segment(0xDA, std::string{3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < (height + 7) / 8; ++by)
      for (int bx = 0; bx < (width + 7) / 8; ++bx)
        for (int c = 0; c < 3; ++c) {
          const int level = c == 0 ? (bx * 255 / ((width + 7) / 8)) : 128 + ((by + c * 7) % 64) - 32;
          const int dc_value = (level - 128) * 8;
          put_dc(dc_value - previous[c]);
          previous[c] = dc_value;
          put(0, 1);  // end of block
        }
    while (bits_ != 0) put(1, 1);
    out_ += "\xFF\xD9";
    return out_;
  }

 private:
  void segment(std::uint8_t marker, const std::string& body) {
    out_ += '\xFF';
    out_ += static_cast<char>(marker);
    const std::size_t size = body.size() + 2;
    out_ += static_cast<char>(size >> 8);
    out_ += static_cast<char>(size & 0xFF);
    out_ += body;
  }
  void put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<std::uint8_t>(byte_ << 1 | ((value >> i) & 1));
      if (++bits_ == 8) {
        out_ += static_cast<char>(byte_);
        if (byte_ == 0xFF) out_ += '\0';
        byte_ = 0;
        bits_ = 0;
      }
    }
  }
  void put_dc(int diff) {
    int size = 0;
    for (int magnitude = diff < 0 ? -diff : diff; magnitude; magnitude >>= 1) ++size;
    // Codes of the luminance DC table by category.
    static const std::uint32_t kCode[12] = {0, 2, 3, 4, 5, 6, 14, 30, 62, 126, 254, 510};
    static const int kLength[12] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
    put(kCode[size], kLength[size]);
    if (size) put(static_cast<std::uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
  }

  std::string out_;
  std::uint8_t byte_ = 0;
  int bits_ = 0;
};

constexpr int kRuns = 5;

void BM_image_import(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("druvo-bench-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "image");
  // A photo of its own name for each run, so each one writes its file.
  const std::string jpeg = FlatBlockJpeg().encode(4000, 3000);
  std::vector<std::string> photos;
  for (int i = 0; i < kRuns; ++i) {
    photos.push_back((folder / ("photo" + std::to_string(i) + ".jpg")).string());
    std::ofstream(photos.back(), std::ios::binary) << jpeg;
  }
  rt::Runtime runtime;
  runtime.files().set_program_directory(folder.string() + "/");
  ui::Context context(runtime);
  model::Decks decks;
  decks.loaded_sprites = runtime.maps().create();
  decks.crc_list = runtime.maps().create();

  using Clock = std::chrono::steady_clock;
  Clock::time_point last;
  double longest_gap = 0;
  runtime.instances().add_hook(rt::FramePoint::WorkDone, [&] {
    const Clock::time_point now = Clock::now();
    longest_gap = std::max(longest_gap, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  bool imported = true;
  std::size_t run = 0;
  for (auto _ : state) {
    last = Clock::now();
    imported = ui::image_import::import_file(context, decks, 256, photos[run++ % photos.size()]).has_value() && imported;
    const double tail = std::chrono::duration<double, std::milli>(Clock::now() - last).count();
    longest_gap = std::max(longest_gap, tail);
  }
  if (!imported) state.SkipWithError("the photo was not imported");
  state.counters["longest_gap_ms"] = longest_gap;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_image_import)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

}  // namespace
