// Small scenes for the paint tests: a fresh surface to draw into, the
// drawing calls a piece of code makes, and a sprite whose every pixel says
// where in the frame it lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"

namespace paint_test {

inline constexpr rt::Rgba kBackdrop{32, 32, 32, 255};

// Draws into a fresh surface (cleared to the backdrop, or transparent) and
// returns its pixels; the surface is freed again.
template <class Draw>
rt::Image scene(rt::Display& display, int width, int height, Draw draw, bool transparent = false) {
  const rt::Handle surface = display.surface_create(width, height);
  display.surface_set_target(surface);
  if (!transparent) display.clear(rt::make_colour_rgb(kBackdrop.r, kBackdrop.g, kBackdrop.b), 1);
  draw();
  display.surface_reset_target();
  rt::Image image = display.surface_read_pixels(surface);
  display.surface_free(surface);
  return image;
}

// The calls draw makes into a scratch surface, one line each.
template <class Draw>
std::vector<std::string> logged(rt::Display& display, Draw draw) {
  std::vector<rt::DrawCall> log;
  scene(display, 8, 8, [&] {
    display.set_draw_log(&log);
    draw();
    display.set_draw_log(nullptr);
  });
  std::vector<std::string> lines;
  for (const rt::DrawCall& call : log) lines.push_back(call.describe());
  return lines;
}

inline rt::Rgba pixel(const rt::Image& image, int x, int y) {
  return rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y) * image.width + x]);
}

// Frames of width x height whose pixel (x, y) has red x and green y (blue
// the frame number), opaque.
inline rt::Handle coordinate_sprite(rt::Display& display, int width, int height, int frames = 1) {
  rt::Image image;
  image.width = width * frames;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int f = 0; f < frames; ++f)
      for (int x = 0; x < width; ++x)
        image.pixels.push_back(rt::pack_rgba(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                             static_cast<std::uint8_t>(f), 255));
  return display.sprite_create(image, frames);
}

}  // namespace paint_test
