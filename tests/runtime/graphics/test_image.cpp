/*
 * Checks loading, measuring, saving and resizing of pictures by their results: pixels, sizes,
 * error words and the files left on disk. Input comes from fixture pictures, from files made in a
 * TempFolder, or from pattern(), whose computed pixels can be built again for comparison. An Image
 * is its own first frame and keeps later ones in frames_extra; packed pixels lie row by row, an
 * order the helpers here rely on. A failed load or save must return false and leave the earlier
 * picture or file as it was. The failed-write test alters process-wide limits and signal handling,
 * and puts both back before it checks anything.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/graphics/image.h"
#include "support/paths.h"

namespace {

namespace fs = std::filesystem;
using rt::Image;
using rt::Rgba;

std::string fixture(const std::string& name) {
  return std::string(test_support::fixture_dir()) + "/images/" + name;
}

// Reads the whole file unformatted. A file that can't be opened gives an empty vector rather than
// an error, which is why most callers assert that the bytes aren't empty before using them.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Row-major lookup: in a picture 3 wide, (2, 1) is element 1 * 3 + 2 = 5. The index is computed in
// std::size_t, and vector's at() throws past the last pixel. An x beyond the width isn't caught on
// the earlier rows; it reads from the next row instead.
Rgba at(const Image& image, int x, int y) { return rt::unpack_rgba(image.pixels.at(std::size_t(y) * image.width + x)); }

// Puts the channels into failure messages as numbers.
std::string show(Rgba c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

// A folder of its own for one test, removed with everything in it when the object goes out of
// scope, also when an ASSERT returns early.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "druvo-images-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and it returns a
    // pointer into that buffer. Assigning to path_ copies the final name before the local string
    // dies.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal here instead of throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // An empty name gives the folder's own path with a trailing separator; the broken-files test
  // uses that to try to load a folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Lists direct entries only, in an order the file system chooses. Comparing the result with a
  // fixed vector works here because the tests expect at most one name; with more, sort first.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_)) out.push_back(entry.path().filename().string());
    return out;
  }

 private:
  fs::path path_;
};

struct Point {
  int x, y;
  Rgba colour;
};

// One fixture with the size it must decode to and a few sample pixels. The tolerance is per colour
// channel and doesn't apply to alpha.
struct DecodeCase {
  const char* file;
  int width, height;
  int tolerance;  // JPEG is lossy
  std::vector<Point> points;
};

// Every fixture here is a still picture, so besides the sampled points the test demands exactly
// width * height pixels and no extra frames. Between them the cases cover palettes, 1-bit and
// 16-bit grey, a colour key that makes one colour clear, interlacing, CMYK and both BMP row
// orders.
TEST(ImageLoad, DecodesEachFormatToRgba) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  const std::vector<DecodeCase> cases = {
      {"rgba.png", 3, 2, 0,
       {{0, 0, red}, {1, 0, green}, {2, 0, blue}, {0, 1, {255, 255, 255, 128}}, {1, 1, {0, 0, 0, 0}},
        {2, 1, {128, 128, 128, 255}}}},
      {"palette_trns.png", 3, 1, 0, {{0, 0, {10, 20, 30, 255}}, {1, 0, {200, 100, 50, 64}}, {2, 0, {0, 0, 0, 255}}}},
      {"grey16.png", 3, 1, 0, {{0, 0, {0, 0, 0, 255}}, {1, 0, {128, 128, 128, 255}}, {2, 0, white}}},
      {"grey_alpha.png", 2, 1, 0, {{0, 0, {200, 200, 200, 255}}, {1, 0, {50, 50, 50, 100}}}},
      {"grey1.png", 8, 1, 0, {{0, 0, {0, 0, 0, 255}}, {1, 0, white}, {6, 0, {0, 0, 0, 255}}, {7, 0, white}}},
      {"rgb_colour_key.png", 2, 1, 0, {{0, 0, {0, 255, 0, 0}}, {1, 0, {9, 8, 7, 255}}}},
      {"interlaced.png", 8, 8, 0,
       {{0, 0, {0, 0, 77, 255}}, {7, 7, {224, 224, 77, 255}}, {3, 5, {96, 160, 77, 255}}, {5, 2, {160, 64, 77, 255}}}},
      // Pixel data whole, end chunk missing: the picture is kept.
      {"no_end_chunk.png", 3, 2, 0, {{2, 0, blue}, {0, 1, {255, 255, 255, 128}}}},
      {"quadrants.jpg", 16, 16, 6, {{2, 2, red}, {12, 2, green}, {2, 12, blue}, {12, 12, white}}},
      {"grey.jpg", 16, 8, 4, {{2, 2, {40, 40, 40, 255}}, {12, 5, {220, 220, 220, 255}}}},
      {"cmyk_adobe.jpg", 16, 8, 6, {{2, 2, red}, {12, 5, {0, 255, 255, 255}}}},
      {"interlaced.gif", 2, 8, 0,
       {{0, 0, {0, 255, 0, 255}}, {1, 1, {30, 225, 1, 255}}, {0, 4, {120, 135, 4, 255}}, {1, 7, {210, 45, 7, 255}}}},
      // BMP, the picture dialogs offer it: rows bottom up, and top down with a palette.
      {"rgb24.bmp", 3, 2, 0,
       {{0, 0, red}, {1, 0, green}, {2, 0, blue}, {0, 1, white}, {1, 1, {0, 0, 0, 255}}, {2, 1, {128, 128, 128, 255}}}},
      {"palette8_top_down.bmp", 2, 2, 0,
       {{0, 0, {10, 20, 30, 255}}, {1, 0, {200, 100, 50, 255}}, {0, 1, {200, 100, 50, 255}}, {1, 1, {10, 20, 30, 255}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Image image;
    std::string error;
    ASSERT_TRUE(rt::load_image_file(fixture(c.file), image, &error)) << error;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    ASSERT_EQ(image.pixels.size(), std::size_t(c.width) * c.height);
    EXPECT_TRUE(image.frames_extra.empty());
    for (const auto& p : c.points) {
      const Rgba got = at(image, p.x, p.y);
      // With a tolerance of 6, a red of 249 passes for 255 and 248 fails. Alpha must match exactly
      // even for JPEG, where it has to be 255.
      const bool close = std::abs(got.r - p.colour.r) <= c.tolerance && std::abs(got.g - p.colour.g) <= c.tolerance &&
                         std::abs(got.b - p.colour.b) <= c.tolerance && got.a == p.colour.a;
      EXPECT_TRUE(close) << "at " << p.x << "," << p.y << " got " << show(got) << " want " << show(p.colour);
    }
  }
}

TEST(ImageLoad, ComposesGifFramesWithTransparencyAndDisposal) {
  Image image;
  std::string error;
  ASSERT_TRUE(rt::load_image_file(fixture("animation.gif"), image, &error)) << error;
  // Four frames in the file: the first is the image itself, the other three are in frames_extra.
  ASSERT_EQ(image.frames_extra.size(), 3u);
  // The underscore names the clear pixel so that the rows below read as a picture of the canvas.
  // It is clear black, so the comparison also fixes the colour left under zero alpha.
  const Rgba r{255, 0, 0, 255}, g{0, 255, 0, 255}, b{0, 0, 255, 255}, _{0, 0, 0, 0};
  // Frame 1 red with a transparent corner; frame 2 a blue square with a hole
  // that shows frame 1; it is then cleared to the background; frame 3 is put
  // back to how it found the canvas; frame 4 adds one blue pixel.
  const std::vector<std::vector<Rgba>> expected = {
      {r, r, r, r, /**/ r, r, r, r, /**/ r, r, r, r, /**/ r, r, r, _},
      {r, r, r, r, /**/ r, b, b, r, /**/ r, b, r, r, /**/ r, r, r, _},
      {g, r, r, r, /**/ r, _, _, r, /**/ r, _, _, r, /**/ r, r, r, _},
      {r, r, r, b, /**/ r, _, _, r, /**/ r, _, _, r, /**/ r, r, r, _},
  };
  // Each expected frame is the whole 4 x 4 canvas after composition, not just the rectangle the
  // file stores for it. Pixel (2, 2) shows this: it is the hole in frame 2 and shows red there,
  // yet it is clear in frame 3, because disposal clears the blue square's whole rectangle, hole
  // included.
  for (std::size_t f = 0; f < expected.size(); ++f) {
    const Image& frame = f == 0 ? image : image.frames_extra[f - 1];
    ASSERT_EQ(frame.width, 4);
    ASSERT_EQ(frame.height, 4);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(at(frame, i % 4, i / 4), expected[f][i]) << "frame " << f << " pixel " << i % 4 << "," << i / 4;
  }
}

// A cut after complete frames is no failure: the first frame is in the image and the second is the
// one entry of frames_extra. The fixture truncated.gif in the next test is the other side of this
// rule and must be refused.
TEST(ImageLoad, GifCutBetweenFramesKeepsTheWholeFrames) {
  Image image;
  std::string error;
  ASSERT_TRUE(rt::load_image_file(fixture("cut_after_two_frames.gif"), image, &error)) << error;
  EXPECT_EQ(image.frames_extra.size(), 1u);
}

// Each case pairs a path with words its message must contain; the path itself must be in the
// message too, so that a user can tell which file failed. The device /dev/zero has no end, so it
// has to be refused for its kind before anything tries to read it whole.
TEST(ImageLoad, BrokenOrForeignFilesFailCleanlyAndLeaveTheImageAlone) {
  TempFolder folder;
  std::ofstream(folder.file("empty.png")).close();
  std::ofstream(folder.file("text.png")) << "just some words";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fixture("truncated.png"), "PNG"},
      {fixture("bad_checksum.png"), "PNG"},
      {fixture("bomb_wide.png"), "too large"},
      {fixture("bomb_area.png"), "too large"},
      {fixture("truncated.jpg"), "ends too early"},
      {fixture("corrupt.jpg"), "JPEG"},
      {fixture("truncated.gif"), "ends too early"},
      {fixture("not_an_image.bmp"), "BMP"},
      {fixture("truncated.bmp"), "BMP: the file ends too early"},
      {fixture("bomb_area.bmp"), "too large"},
      {folder.file("empty.png"), "empty"},
      {folder.file("text.png"), "not a PNG, JPEG, GIF or BMP"},
      {folder.file("missing.png"), "No such file"},
      {folder.file(""), "it is a folder"},
      {"/dev/zero", "not a regular file"},
  };
  for (const auto& [path, words] : cases) {
    SCOPED_TRACE(path);
    Image image;
    // A 1 x 1 picture put in beforehand: a loader that wrote the size or pixels before it failed
    // would be caught by the checks after the call.
    image.width = 1;
    image.height = 1;
    image.pixels = {rt::pack_rgba(1, 2, 3, 4)};
    std::string error;
    EXPECT_FALSE(rt::load_image_file(path, image, &error));
    EXPECT_NE(error.find(words), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.pixels.size(), 1u);
  }
}

// A FIFO named as an image is refused at once, with or without a writer:
// opening it to read would wait for one and hold the frame.
TEST(ImageLoad, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempFolder folder;
  const std::string path = folder.file("pipe.png");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  Image image;
  std::string error;
  // The load runs on its own thread so that a hang can be noticed with a time limit. The thread
  // writes image and error by reference, so error may be read only once the future is ready. The
  // future of std::async also waits for its thread when destroyed, so leaving the test with the
  // load still blocked would hang here as well.
  std::future<bool> loaded = std::async(std::launch::async, [&] { return rt::load_image_file(path, image, &error); });
  // Only a load that hangs lets this time pass; a writer then frees it.
  if (loaded.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    loaded.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "the load waited for a writer";
  }
  EXPECT_FALSE(loaded.get());
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

// A PNG named as a JPEG, and a JPEG with no extension at all. Both loads use the same Image, so
// the second also shows that a successful load replaces what was there: the width goes from 3 to
// 16.
TEST(ImageLoad, FormatComesFromTheContentNotTheName) {
  TempFolder folder;
  fs::copy_file(fixture("rgba.png"), folder.file("photo.jpg"));
  fs::copy_file(fixture("quadrants.jpg"), folder.file("button"));
  Image image;
  std::string error;
  EXPECT_TRUE(rt::load_image_file(folder.file("photo.jpg"), image, &error)) << error;
  EXPECT_EQ(image.width, 3);
  EXPECT_TRUE(rt::load_image_file(folder.file("button"), image, &error)) << error;
  EXPECT_EQ(image.width, 16);
}

// Every cut and every flipped byte of each format must end in an answer,
// never a crash or a read out of bounds (the sanitizer build checks that).
TEST(ImageLoad, SurvivesEveryCutAndFlippedByte) {
  for (const char* name :
       {"rgba.png", "interlaced.png", "quadrants.jpg", "animation.gif", "interlaced.gif", "rgb24.bmp",
        "palette8_top_down.bmp"}) {
    SCOPED_TRACE(name);
    const auto bytes = read_bytes(fixture(name));
    ASSERT_FALSE(bytes.empty());
    // Tries each proper prefix, from no bytes to all but the last. Some cuts may rightly decode,
    // as a PNG without its end chunk does, so success isn't forbidden; it must just come with a
    // full set of pixels.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      Image image;
      // Passing nullptr for the message also checks that a failing load copes with a caller that
      // doesn't want one.
      if (rt::load_image_memory(bytes.data(), length, image, nullptr)) {
        EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height);
      }
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // A new copy each round, so that exactly one byte differs from the fixture.
      auto damaged = bytes;
      // XOR with a value other than zero is sure to change the byte, whatever it held.
      damaged[i] ^= 0x5A;
      Image image;
      std::string error;
      if (rt::load_image_memory(damaged, image, &error)) {
        EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height);
        for (const auto& frame : image.frames_extra)
          EXPECT_EQ(frame.pixels.size(), std::size_t(frame.width) * frame.height);
      } else {
        // A refusal without any words would leave the caller nothing to show.
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

// Computes each pixel from its place, so two calls with the same size give equal pictures. The
// casts wrap at 256: pixel (3, 2) is (173, 186, 229, 51), its alpha being 307 - 256. Pixel (0, 0)
// is blue with alpha 0, so a round trip also shows whether the colour under a clear pixel
// survives.
Image pattern(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels.push_back(rt::pack_rgba(std::uint8_t(x * 53 + y * 7), std::uint8_t(x * y * 31),
                                           std::uint8_t(255 - y * 13), std::uint8_t((x * 91 + y * 17) % 256)));
  return image;
}

// Goes through both ways of writing, to a file and to memory, and demands equal pixels from each;
// PNG is lossless, so no tolerance is needed.
TEST(ImageSave, PngRoundTripKeepsEveryPixelAndAlpha) {
  TempFolder folder;
  const Image original = pattern(7, 5);
  std::string error;
  ASSERT_TRUE(rt::save_png_file(folder.file("thumb.png"), original, &error)) << error;
  Image loaded;
  ASSERT_TRUE(rt::load_image_file(folder.file("thumb.png"), loaded, &error)) << error;
  EXPECT_EQ(loaded.width, 7);
  EXPECT_EQ(loaded.height, 5);
  EXPECT_EQ(loaded.pixels, original.pixels);

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(rt::encode_png(original, bytes, &error)) << error;
  ASSERT_TRUE(rt::load_image_memory(bytes, loaded, &error)) << error;
  EXPECT_EQ(loaded.pixels, original.pixels);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"thumb.png"});  // no temporary file left
}

// One Image is left as constructed, the other claims 4 x 4 but holds 15 of its 16 pixels, which an
// encoder trusting the size would read past. The folder must stay empty, so not even a started
// file may remain.
TEST(ImageSave, RefusesImagesWithoutMatchingPixels) {
  TempFolder folder;
  Image empty;
  Image short_of_pixels = pattern(4, 4);
  short_of_pixels.pixels.pop_back();
  for (const Image* image : {&empty, &short_of_pixels}) {
    std::string error;
    EXPECT_FALSE(rt::save_png_file(folder.file("out.png"), *image, &error));
    EXPECT_NE(error.find("out.png"), std::string::npos) << error;
  }
  EXPECT_TRUE(folder.names().empty());
}

// Saving doesn't create missing parent folders; the system's own reason must reach the caller.
TEST(ImageSave, MissingFolderFailsWithAMessage) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(rt::save_png_file(folder.file("nowhere/out.png"), pattern(2, 2), &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ImageSave, FailedWriteKeepsTheOldFile) {
  TempFolder folder;
  const std::string path = folder.file("deck.png");
  const Image old_image = pattern(1, 1);
  // The picture to be kept is saved before the limit is set, so that this write can't fail from
  // it.
  ASSERT_TRUE(rt::save_png_file(path, old_image, nullptr));

  // A file-size limit makes the write of the larger new picture fail halfway,
  // as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write call fails with an error instead, and that is the path under test.
  auto* previous_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Just the soft limit is lowered. The hard limit stays as it was, because a process without
  // privileges couldn't raise it again afterwards.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // Only the result is stored here. The limit holds for every file the process writes, so the
  // checks, which may print or write a report, wait until it is lifted.
  const bool saved_new = rt::save_png_file(path, pattern(64, 64), &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(saved_new);
  EXPECT_NE(error.find("deck.png"), std::string::npos) << error;
  Image loaded;
  ASSERT_TRUE(rt::load_image_file(path, loaded, &error)) << error;
  // The old picture must still load pixel for pixel, and the listing below shows that the partly
  // written new one left no file behind.
  EXPECT_EQ(loaded.pixels, old_image.pixels);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"deck.png"});
}

// The size a picture's headers claim, read without decoding it: what an
// import weighs a picture by before spending any time or memory on it.
TEST(ImageSize, HeadersGiveTheSizeWithoutDecoding) {
  // An empty optional means the headers must give no size. The last number of a size counts the
  // pixels the file stores, which for a GIF is the sum of its frames' rectangles: animation.gif
  // stores 16 + 4 + 1 + 1 = 22, though four whole canvases would be 64. In frames_past_canvas.gif
  // it goes the other way, with 192 stored for three canvases of 4.
  const struct {
    const char* file;
    std::optional<rt::ImageSize> size;
  } cases[] = {
      {"rgba.png", rt::ImageSize{3, 2, 1, 6}},
      {"interlaced.png", rt::ImageSize{8, 8, 1, 64}},
      {"quadrants.jpg", rt::ImageSize{16, 16, 1, 256}},
      {"grey.jpg", rt::ImageSize{16, 8, 1, 128}},
      {"animation.gif", rt::ImageSize{4, 4, 4, 16 + 4 + 1 + 1}},
      {"cut_after_two_frames.gif", rt::ImageSize{4, 4, 2, 16 + 4}},
      {"interlaced.gif", rt::ImageSize{2, 8, 1, 16}},
      {"frames_past_canvas.gif", rt::ImageSize{2, 2, 3, 192}},
      // Claims, whether or not their pixels would decode.
      {"black_8192.png", rt::ImageSize{8192, 8192, 1, 8192 * 8192}},
      {"bomb_area.png", rt::ImageSize{16000, 16000, 1, 16000 * 16000}},
      {"bomb_wide.png", rt::ImageSize{100000, 1, 1, 100000}},
      {"rgb24.bmp", rt::ImageSize{3, 2, 1, 6}},
      {"palette8_top_down.bmp", rt::ImageSize{2, 2, 1, 4}},
      {"bomb_area.bmp", rt::ImageSize{16000, 16000, 1, 16000 * 16000}},
      {"not_an_image.bmp", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto bytes = read_bytes(fixture(c.file));
    ASSERT_FALSE(bytes.empty());
    const std::optional<rt::ImageSize> size = rt::read_image_size(bytes.data(), bytes.size());
    // Both must be present or both absent; this has to stop the test before either optional is
    // dereferenced below.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (!size) continue;
    EXPECT_EQ(size->width, c.size->width);
    EXPECT_EQ(size->height, c.size->height);
    EXPECT_EQ(size->frames, c.size->frames);
    EXPECT_EQ(size->stored_pixels, c.size->stored_pixels);
  }
  // Headers cut short say nothing.
  for (const char* name : {"rgba.png", "quadrants.jpg", "animation.gif"}) {
    const auto bytes = read_bytes(fixture(name));
    // In a GIF these ten bytes already hold the canvas width and height, yet the header isn't
    // complete, so there must be no answer. In a PNG they end inside the length of the first
    // chunk.
    EXPECT_FALSE(rt::read_image_size(bytes.data(), 10)) << name;
  }
  // No bytes at all, with a null pointer: the length has to be looked at before the data.
  EXPECT_FALSE(rt::read_image_size(nullptr, 0));
  // A header may claim more pixels than a number holds: it claims the most.
  const std::vector<std::uint8_t> huge = {0x89, 'P',  'N',  'G',  '\r', '\n', 0x1a, '\n', 0,    0,    0,    13,
                                          'I',  'H',  'D',  'R',  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  // These 24 bytes end right after the height, and that is enough for an answer; the rest of the
  // header and its checksum aren't needed.
  const std::optional<rt::ImageSize> size = rt::read_image_size(huge.data(), huge.size());
  ASSERT_TRUE(size);
  // Each side claims 4,294,967,295, whose square is about 1.8e19, while a signed 64-bit number
  // ends near 9.2e18. The product must stop at that maximum; wrapped round, it could look small
  // and slip under a limit.
  EXPECT_EQ(size->pixels(), std::numeric_limits<std::int64_t>::max());
}

// A caller's limits refuse a picture before its pixels take memory, and its
// work runs between rows of a long decode.
TEST(ImageLoad, TheCallersLimitsAndWorkBetweenRows) {
  const auto black = read_bytes(fixture("black_8192.png"));
  const auto animation = read_bytes(fixture("animation.gif"));
  const auto frames_past_canvas = read_bytes(fixture("frames_past_canvas.gif"));
  const auto rgba = read_bytes(fixture("rgba.png"));
  const auto jpeg = read_bytes(fixture("quadrants.jpg"));
  // The cases refer to the byte vectors above instead of copying them, so those vectors must
  // outlive the table. Limits are inclusive: the 3 x 2 picture passes with 6 and fails with 5.
  // Animations are held to both counts: animation.gif fails at 48 for its four canvases of 16
  // although it stores just 22 pixels, and frames_past_canvas.gif fails at 191 for its 192 stored
  // pixels although its canvases come to 12.
  const struct {
    const char* what;
    const std::vector<std::uint8_t>& bytes;
    int max_side;
    std::int64_t max_pixels;
    bool decodes;
  } cases[] = {
      {"a side past the limit", black, 4096, rt::kMaxImagePixels, false},
      {"pixels past the limit", rgba, 16, 5, false},
      {"pixels at the limit", rgba, 16, 6, true},
      {"a JPEG past the side", jpeg, 15, rt::kMaxImagePixels, false},
      {"a JPEG at the side", jpeg, 16, rt::kMaxImagePixels, true},
      {"frames past the limit", animation, 16, 4 * 4 * 3, false},
      {"frames at the limit", animation, 16, 4 * 4 * 4, true},
      // Every pixel stored is read, though only the canvas is kept.
      {"stored frames past the limit", frames_past_canvas, 16, 3 * 64 - 1, false},
      {"stored frames at the limit", frames_past_canvas, 16, 3 * 64, true},
  };
  for (const auto& c : cases) {
    rt::DecodeLimits limits;
    limits.max_side = c.max_side;
    limits.max_pixels = c.max_pixels;
    Image image;
    std::string error;
    EXPECT_EQ(rt::load_image_memory(c.bytes.data(), c.bytes.size(), image, &error, limits), c.decodes) << c.what;
    if (!c.decodes) {
      EXPECT_NE(error.find("too large"), std::string::npos) << c.what << ": " << error;
    }
  }

  // 512 rows of 1024 pixels: the work runs after each quarter megapixel.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(rt::encode_png(pattern(1024, 512), bytes, nullptr));
  int calls = 0;
  rt::DecodeLimits limits;
  limits.between_rows = [&calls] { ++calls; };
  Image image;
  ASSERT_TRUE(rt::load_image_memory(bytes.data(), bytes.size(), image, nullptr, limits));
  // A quarter megapixel is 262,144 pixels, or 256 of these rows, so 512 rows make two calls. A
  // change to the picture's size or to that interval changes this number.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(image.pixels, pattern(1024, 512).pixels);
}

}  // namespace

namespace {

// Takes the pixels row by row and doesn't check their count, so the caller must pass width *
// height of them.
rt::Image picture_of(int width, int height, std::vector<rt::Rgba> pixels) {
  rt::Image image;
  image.width = width;
  image.height = height;
  for (const rt::Rgba& p : pixels) image.pixels.push_back(rt::pack_rgba(p.r, p.g, p.b, p.a));
  return image;
}

// Unpacks the pixels so that results are compared as channels and not as packed numbers.
std::vector<rt::Rgba> pixels_of(const rt::Image& image) {
  std::vector<rt::Rgba> out;
  for (std::uint32_t p : image.pixels) out.push_back(rt::unpack_rgba(p));
  return out;
}

TEST(ImageResize, AReducedPixelIsTheAlphaWeightedAverageOfWhatItCovers) {
  const rt::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear_red{255, 0, 0, 0}, white{255, 255, 255, 255};
  // Two 2 x 2 blocks: red and blue mixed; a clear red beside three whites.
  const rt::Image image = picture_of(4, 2, {red, blue, clear_red, white, blue, red, white, white});
  // The left block holds two reds and two blues: 510 / 4 = 127.5, rounded to 128 for both
  // channels. In the right block alpha is 765 / 4 = 191.25, so 191. Its colour is weighted by
  // alpha, so the clear red adds nothing and the result stays pure white; a plain average would
  // have pulled green and blue down to 191 and left a red fringe.
  const rt::Image half = rt::resize_image(image, 2, 1);
  EXPECT_EQ(pixels_of(half), (std::vector<rt::Rgba>{{128, 0, 128, 255}, {255, 255, 255, 191}}));
}

TEST(ImageResize, AnEnlargedSideRepeatsItsPixelsAndNoSideIsEmpty) {
  const rt::Rgba a{10, 20, 30, 255}, b{200, 100, 0, 128};
  const rt::Image wider = rt::resize_image(picture_of(2, 1, {a, b}), 4, 2);
  // Twice the width gives each column twice, and the single row serves both rows. Nothing is
  // blended between a and b, so enlarging keeps hard edges.
  EXPECT_EQ(pixels_of(wider), (std::vector<rt::Rgba>{a, a, b, b, a, a, b, b}));
  // 300 x 1 to 256 x 0 would have no pixel: it keeps one row.
  const rt::Image line = rt::resize_image(picture_of(3, 1, {a, a, a}), 2, 0);
  EXPECT_EQ(line.width, 2);
  EXPECT_EQ(line.height, 1);
}

// The work is counted by source pixels read, not by pixels produced: 1024 * 1024 is four lots of
// 262,144, hence four rounds, although the result has just 256 pixels.
TEST(ImageResize, OtherWorkRunsWhileALargePictureIsRead) {
  rt::Image large;
  large.width = 1024;
  large.height = 1024;
  large.pixels.assign(1024 * 1024, rt::pack_rgba(1, 2, 3, 255));
  int rounds = 0;
  const rt::Image small = rt::resize_image(large, 16, 16, [&rounds] { ++rounds; });
  EXPECT_EQ(rounds, 4);
  // Each result pixel averages a 64 x 64 block of one colour, so it must come out exactly as that
  // colour, with no drift from summing 4096 values.
  EXPECT_EQ(rt::unpack_rgba(small.pixels[0]), (rt::Rgba{1, 2, 3, 255}));
}

}  // namespace
