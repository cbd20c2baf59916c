// Pixels put straight into an X window with the core protocol's PutImage.
// The request carries its own copy of the pixels, so nothing waits for the
// server: SDL's window framebuffer shares its memory with the server and
// so waits for a round trip after every update, a second wake-up in each
// frame that changes a few pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class XWindowPixels {
 public:
  // For `window` on the Xlib connection `display` (a Display*); nullptr
  // where the window is gone or its visual is not true or direct colour with
  // 8 bits a channel in 32-bit pixels.
  static std::unique_ptr<XWindowPixels> open(void* display, unsigned long window);
  ~XWindowPixels();
  XWindowPixels(const XWindowPixels&) = delete;
  XWindowPixels& operator=(const XWindowPixels&) = delete;

  // Copies the rectangle (x, y, width, height) of an image whose pixels are
  // R, G, B, A bytes, `stride` pixels a row, to the same place in the
  // window. Sent with flush().
  void put(const std::uint32_t* pixels, int stride, int x, int y, int width, int height);
  // Hands what was put to the server without waiting for its answer.
  void flush();

  // The most pixels converted for the server at once (a band of rows, or
  // one row where a row is longer).
  static constexpr int kMostPixelsAtOnce = 1 << 15;

 private:
  XWindowPixels() = default;
  void put_band(const std::uint32_t* pixels, int stride, int x, int y, int width, int height);
  void* display_ = nullptr;
  unsigned long window_ = 0;
  void* gc_ = nullptr;
  void* visual_ = nullptr;
  int depth_ = 0;
  int red_shift_ = 0, green_shift_ = 0, blue_shift_ = 0;
  std::vector<std::uint32_t> row_pixels_;  // one band in the window's format
};

}  // namespace platform
