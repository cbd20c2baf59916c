// The software rasterizer behind the display. Every drawing target (the
// screen and each surface) is a pixel buffer in memory, so the blend rules
// are exact on every machine, headless or not, and a test reads back exactly
// what a user would see. No SDL here.
#pragma once

#include <cstdint>

#include "runtime/graphics/pixels.h"

namespace rt::raster {

// Pixels as bytes R, G, B, A in memory order (the layout of rt::Image),
// straight alpha, rows top to bottom.
struct Texture {
  int width = 0, height = 0;
  Pixels pixels;

  void resize(int w, int h);  // transparent black
  bool empty() const { return width <= 0 || height <= 0; }
};

// Factors apply to all four channels, alpha included:
//   Normal      src * srcA + dst * (1 - srcA)
//   Additive    src * srcA + dst
//   Subtractive dst * (1 - src)
enum class Blend : std::uint8_t { Normal, Additive, Subtractive };

// A colour with alpha, each channel 0..1.
struct Paint {
  float r = 1, g = 1, b = 1, a = 1;
};

// Pixel bounds, half-open: x0 <= x < x1.
struct Bounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool operator==(const Bounds&) const = default;
};

// Where and how a draw lands. clip is already inside the target.
struct Canvas {
  Texture* target = nullptr;
  Bounds clip;
  Blend blend = Blend::Normal;
  bool linear_filter = false;
};

// u, v in texels of the source texture.
struct Vertex {
  float x = 0, y = 0;
  float u = 0, v = 0;
  Paint paint;
};

// A part of a texture in texels; sampling never reads outside it, so one
// frame of a strip or a part of an image never bleeds into its neighbours.
struct Source {
  const Texture* texture = nullptr;
  Bounds part;
};

// Every pixel of the target becomes this colour, blend and clip ignored.
void clear(Texture& target, Paint paint);
// The same over the pixels of area that lie in the target.
void clear(Texture& target, Bounds area, Paint paint);

// The pixels fill_rect and fill_rect_gradient cover, before clipping.
Bounds rect_pixels(float x0, float y0, float x1, float y1);

// Pixels whose centres lie in [x0, x1) x [y0, y1).
void fill_rect(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint paint);

// Corner colours interpolated linearly over the two triangles
// (top-left, top-right, bottom-right) and (top-left, bottom-right, bottom-left);
// the corner pixels get exactly their corner's colour.
void fill_rect_gradient(const Canvas& canvas, float x0, float y0, float x1, float y1,
                        Paint top_left, Paint top_right, Paint bottom_right, Paint bottom_left);

// A triangle, solid (source.texture null) or textured; colours multiply the
// texels. Shared edges are drawn once (top-left rule).
void fill_triangle(const Canvas& canvas, const Vertex& a, const Vertex& b, const Vertex& c,
                   const Source& source);

// An axis-aligned scaled copy of a part of a texture: the part's left edge
// lands on dest_x0 and its right edge on dest_x1 (dest_x1 < dest_x0 mirrors it),
// likewise for y.
void blit(const Canvas& canvas, const Source& source, float dest_x0, float dest_y0, float dest_x1,
          float dest_y1, Paint tint);

// Pixels whose centres lie within radius of (cx, cy); an outline is the
// one-pixel ring on the radius.
void fill_circle(const Canvas& canvas, float cx, float cy, float radius, Paint paint, bool outline);

}  // namespace rt::raster
