// Image files: PNG, JPEG, GIF and BMP decoded into RGBA pixels, and PNG
// written back. Used for button images, deck thumbnails and saved surfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {

struct Image {
  int width = 0, height = 0;
  // RGBA8888: bytes R, G, B, A in memory order, rows top to bottom.
  std::vector<std::uint32_t> pixels;
  // Further GIF frames, each composed onto the full canvas (same size as the
  // first frame, empty frames_extra of their own).
  std::vector<Image> frames_extra;
};

// Refused before any pixel memory is taken, so a small file that claims a
// huge picture (a decompression bomb) costs nothing.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{64} * 1024 * 1024;  // over all frames
constexpr std::size_t kMaxImageFileBytes = std::size_t{256} * 1024 * 1024;
constexpr int kMaxGifFrames = 10000;

// What a caller allows one decode: no picture past these limits takes pixel
// memory, and `between_rows`, when set, runs about every kPixelsBetweenRows
// pixels decoded, so a long decode can let other work through.
struct DecodeLimits {
  int max_side = kMaxImageSide;
  std::int64_t max_pixels = kMaxImagePixels;  // over all frames
  std::function<void()> between_rows;
};
inline constexpr std::int64_t kPixelsBetweenRows = 256 * 1024;

// A picture's size as its headers give it, read without decoding a pixel:
// one frame but for a GIF, whose frames are counted.
struct ImageSize {
  std::int64_t width = 0, height = 0, frames = 0;
  // The frames' own pixels: a GIF frame may be larger than its canvas.
  std::int64_t stored_pixels = 0;
  // What decoding it takes: the canvas for every frame, and every pixel
  // stored. DecodeLimits::max_pixels bounds both. A header may claim
  // anything: a product past the largest number stops there.
  std::int64_t pixels() const;
};
// Nothing for bytes that start no PNG, JPEG, GIF or BMP, or whose header does not
// read. Whether the pixels decode is not known until they are decoded.
std::optional<ImageSize> read_image_size(const std::uint8_t* data, std::size_t size);

// Reads a PNG, JPEG, GIF or BMP file, recognised by its first bytes rather than
// its name. On failure returns false, leaves out untouched and puts a
// message naming the file and the cause in error (when given).
bool load_image_file(const std::string& path, Image& out, std::string* error);
bool load_image_memory(const std::uint8_t* data, std::size_t size, Image& out, std::string* error);
bool load_image_memory(const std::vector<std::uint8_t>& bytes, Image& out, std::string* error);
bool load_image_memory(const std::uint8_t* data, std::size_t size, Image& out, std::string* error,
                       const DecodeLimits& limits);

// The first frame resampled to width x height (each at least 1): a new
// pixel is the average of the source pixels it covers, weighted by their
// alpha, so a reduced photo stays smooth; along an enlarged side pixels
// repeat. `between_rows`, when set, runs about every kPixelsBetweenRows
// source pixels read.
Image resize_image(const Image& image, int width, int height, const std::function<void()>& between_rows = {});

// Encodes the first frame as an 8-bit RGBA PNG.
bool encode_png(const Image& image, std::vector<std::uint8_t>& out, std::string* error);

// Writes the first frame as a PNG. Atomic: the bytes go to a temporary file
// in the same folder, are flushed to disk and renamed over the target, so a
// failure leaves any old file as it was.
bool save_png_file(const std::string& path, const Image& image, std::string* error);

// A pixel value from its channels and back, whatever the machine's byte order.
std::uint32_t pack_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};
Rgba unpack_rgba(std::uint32_t pixel);

}  // namespace rt
