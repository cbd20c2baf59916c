#include "platform/x_window_pixels.h"

#include <algorithm>
#include <bit>
#include <cstddef>

// After our headers: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

namespace {

// The shift of an 8-bit channel mask on a byte boundary, or -1.
int channel_shift(unsigned long mask) {
  for (int shift = 0; shift <= 24; shift += 8)
    if (mask == 0xFFul << shift) return shift;
  return -1;
}

int bits_per_pixel_of(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

}  // namespace

std::unique_ptr<XWindowPixels> XWindowPixels::open(void* display, unsigned long window) {
  auto* x = static_cast<Display*>(display);
  if (!x || !window) return nullptr;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x, window, &attributes) || !attributes.visual) return nullptr;
  const Visual* visual = attributes.visual;
  // SDL may choose a DirectColor visual (for gamma ramps): its pixels are
  // made of the same channel masks as SDL's own framebuffer writes them.
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      (attributes.depth != 24 && attributes.depth != 32) || bits_per_pixel_of(x, attributes.depth) != 32)
    return nullptr;
  const int red = channel_shift(visual->red_mask), green = channel_shift(visual->green_mask),
            blue = channel_shift(visual->blue_mask);
  if (red < 0 || green < 0 || blue < 0) return nullptr;
  GC gc = XCreateGC(x, window, 0, nullptr);
  if (!gc) return nullptr;
  std::unique_ptr<XWindowPixels> pixels(new XWindowPixels);
  pixels->display_ = x;
  pixels->window_ = window;
  pixels->gc_ = gc;
  pixels->visual_ = attributes.visual;
  pixels->depth_ = attributes.depth;
  pixels->red_shift_ = red;
  pixels->green_shift_ = green;
  pixels->blue_shift_ = blue;
  return pixels;
}

XWindowPixels::~XWindowPixels() {
  if (gc_) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

void XWindowPixels::put(const std::uint32_t* pixels, int stride, int x, int y, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || stride < width) return;
  // A tall rectangle goes in bands of whole rows: the words for the server
  // need no more room than a band, where a rectangle the size of the window
  // would keep that much memory for the small ones that follow.
  const int band = std::clamp(kMostPixelsAtOnce / width, 1, height);
  for (int top = 0; top < height; top += band)
    put_band(pixels + static_cast<std::size_t>(top) * static_cast<std::size_t>(stride), stride, x, y + top, width,
             std::min(band, height - top));
}

void XWindowPixels::put_band(const std::uint32_t* pixels, int stride, int x, int y, int width, int height) {
  row_pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Where the R, G, B bytes sit in a word read from them.
  constexpr bool little = std::endian::native == std::endian::little;
  constexpr int r_at = little ? 0 : 24, g_at = little ? 8 : 16, b_at = little ? 16 : 8;
  const int r_shift = red_shift_, g_shift = green_shift_, b_shift = blue_shift_;
  std::uint32_t* out = row_pixels_.data();
  for (int row = 0; row < height; ++row) {
    const std::uint32_t* in = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
    for (int column = 0; column < width; ++column) {
      const std::uint32_t p = in[column];
      *out++ = (p >> r_at & 0xFFu) << r_shift | (p >> g_at & 0xFFu) << g_shift | (p >> b_at & 0xFFu) << b_shift;
    }
  }
  auto* display = static_cast<Display*>(display_);
  XImage* image = XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(row_pixels_.data()), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  if (!image) return;
  // The words were made in this machine's order; Xlib swaps them for a
  // server of the other.
  image->byte_order = little ? LSBFirst : MSBFirst;
  XPutImage(display, window_, static_cast<GC>(gc_), image, 0, 0, x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  // The pixels are ours, not the image's to free.
  image->data = nullptr;
  XDestroyImage(image);
}

void XWindowPixels::flush() { XFlush(static_cast<Display*>(display_)); }

}  // namespace platform
