#include "runtime/graphics/draw_raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt::raster {

namespace {

// round(x / 255) for 0 <= x <= 255 * 255, without a division.
inline int div255(int x) { return ((x + 128) * 257) >> 16; }

inline int to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<int>(v * 255.0f + 0.5f);
}

struct Fragment {
  int r, g, b, a;  // 0..255
};

inline Fragment fragment_of(Paint p) { return {to_byte(p.r), to_byte(p.g), to_byte(p.b), to_byte(p.a)}; }

inline std::uint8_t* pixel_at(Texture& t, int x, int y) {
  return reinterpret_cast<std::uint8_t*>(&t.pixels[static_cast<std::size_t>(y) * t.width + x]);
}
inline const std::uint8_t* pixel_at(const Texture& t, int x, int y) {
  return reinterpret_cast<const std::uint8_t*>(&t.pixels[static_cast<std::size_t>(y) * t.width + x]);
}

// Inlined into every pixel loop: a call per pixel cost as much as the blend.
template <Blend B>
[[gnu::always_inline]] inline void blend_pixel(std::uint8_t* d, Fragment f) {
  if constexpr (B == Blend::Normal) {
    if (f.a == 255) {
      d[0] = static_cast<std::uint8_t>(f.r);
      d[1] = static_cast<std::uint8_t>(f.g);
      d[2] = static_cast<std::uint8_t>(f.b);
      d[3] = 255;
      return;
    }
    if (f.a == 0) return;
    const int ia = 255 - f.a;
    d[0] = static_cast<std::uint8_t>(div255(f.r * f.a + d[0] * ia));
    d[1] = static_cast<std::uint8_t>(div255(f.g * f.a + d[1] * ia));
    d[2] = static_cast<std::uint8_t>(div255(f.b * f.a + d[2] * ia));
    d[3] = static_cast<std::uint8_t>(div255(f.a * f.a + d[3] * ia));
  } else if constexpr (B == Blend::Additive) {
    if (f.a == 0) return;
    d[0] = static_cast<std::uint8_t>(std::min(255, d[0] + div255(f.r * f.a)));
    d[1] = static_cast<std::uint8_t>(std::min(255, d[1] + div255(f.g * f.a)));
    d[2] = static_cast<std::uint8_t>(std::min(255, d[2] + div255(f.b * f.a)));
    d[3] = static_cast<std::uint8_t>(std::min(255, d[3] + div255(f.a * f.a)));
  } else {
    // The source alpha takes no part in the colour: a zero-alpha source still darkens.
    d[0] = static_cast<std::uint8_t>(div255(d[0] * (255 - f.r)));
    d[1] = static_cast<std::uint8_t>(div255(d[1] * (255 - f.g)));
    d[2] = static_cast<std::uint8_t>(div255(d[2] * (255 - f.b)));
    d[3] = static_cast<std::uint8_t>(div255(d[3] * (255 - f.a)));
  }
}

#if defined(__SSE2__)
// The normal blend of four fragments over four pixels at once, each
// channel rounded as div255 rounds it: with the fragment's alpha at 255 or
// 0 this gives the fragment or the pixel exactly, so no texel needs a case.
// Inlined: called for every four texels of a row.
[[gnu::always_inline]] inline __m128i blend_normal4(__m128i fragments, __m128i pixels) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), round = _mm_set1_epi16(128),
                by257 = _mm_set1_epi16(257);
  const auto half = [&](__m128i f, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xFF), 0xFF);
    // At most 255 * 255 together, so 16 bits hold every sum.
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(f, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a)));
    return _mm_mulhi_epu16(_mm_add_epi16(sum, round), by257);
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(fragments, zero), _mm_unpacklo_epi8(pixels, zero)),
                          half(_mm_unpackhi_epi8(fragments, zero), _mm_unpackhi_epi8(pixels, zero)));
}

// Alpha is the last byte of each pixel in memory.
inline __m128i alpha_bytes() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }
inline bool all_clear(__m128i texels) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(texels, alpha_bytes()), _mm_setzero_si128())) == 0xFFFF;
}
#endif

// Calls body with the blend mode as a compile-time constant, so the inner
// loops carry no per-pixel switch.
template <class Body>
void with_blend(Blend blend, Body&& body) {
  switch (blend) {
    case Blend::Normal: body(std::integral_constant<Blend, Blend::Normal>{}); break;
    case Blend::Additive: body(std::integral_constant<Blend, Blend::Additive>{}); break;
    case Blend::Subtractive: body(std::integral_constant<Blend, Blend::Subtractive>{}); break;
  }
}

// First and one-past-last pixel whose centre lies in [lo, hi).
inline std::pair<int, int> covered(float lo, float hi) {
  const double a = std::ceil(static_cast<double>(lo) - 0.5);
  const double b = std::ceil(static_cast<double>(hi) - 0.5);
  // Clamp before converting: coordinates may be huge or not numbers at all.
  auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1073741824.0, 1073741824.0); };
  return {static_cast<int>(clamp(a)), static_cast<int>(clamp(b))};
}

inline bool usable(const Canvas& canvas) {
  return canvas.target && !canvas.target->empty() && !canvas.clip.empty();
}

[[gnu::always_inline]] inline Fragment modulate(const std::uint8_t* texel, Fragment tint) {
  return {div255(texel[0] * tint.r), div255(texel[1] * tint.g), div255(texel[2] * tint.b),
          div255(texel[3] * tint.a)};
}

// The texel under (u, v), in texels, kept inside the source part.
Fragment sample(const Source& source, float u, float v, bool linear) {
  const Bounds& p = source.part;
  const Texture& t = *source.texture;
  // Keep coordinates where they convert to whole numbers safely.
  u = std::isnan(u) ? static_cast<float>(p.x0) : std::clamp(u, p.x0 - 2.0f, p.x1 + 2.0f);
  v = std::isnan(v) ? static_cast<float>(p.y0) : std::clamp(v, p.y0 - 2.0f, p.y1 + 2.0f);
  if (!linear) {
    const int x = std::clamp(static_cast<int>(std::floor(u)), p.x0, p.x1 - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v)), p.y0, p.y1 - 1);
    const std::uint8_t* s = pixel_at(t, x, y);
    return {s[0], s[1], s[2], s[3]};
  }
  const float fx = u - 0.5f, fy = v - 0.5f;
  const float bx = std::floor(fx), by = std::floor(fy);
  const float tx = fx - bx, ty = fy - by;
  const int x0 = std::clamp(static_cast<int>(bx), p.x0, p.x1 - 1);
  const int y0 = std::clamp(static_cast<int>(by), p.y0, p.y1 - 1);
  const int x1 = std::clamp(static_cast<int>(bx) + 1, p.x0, p.x1 - 1);
  const int y1 = std::clamp(static_cast<int>(by) + 1, p.y0, p.y1 - 1);
  const std::uint8_t* q[4] = {pixel_at(t, x0, y0), pixel_at(t, x1, y0), pixel_at(t, x0, y1), pixel_at(t, x1, y1)};
  if (q[0][3] == q[1][3] && q[0][3] == q[2][3] && q[0][3] == q[3][3]) {
    // Even alpha (the inside of most pictures): a plain mix in whole numbers.
    const int ix = static_cast<int>(tx * 256.0f), iy = static_cast<int>(ty * 256.0f);
    const int wi[4] = {(256 - ix) * (256 - iy), ix * (256 - iy), (256 - ix) * iy, ix * iy};
    auto mix = [&](int c) {
      return (q[0][c] * wi[0] + q[1][c] * wi[1] + q[2][c] * wi[2] + q[3][c] * wi[3] + 32768) >> 16;
    };
    return {mix(0), mix(1), mix(2), q[0][3]};
  }
  const float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  // Mixed with premultiplied alpha, so transparent texels lend no colour to the edge.
  float r = 0, g = 0, b = 0, a = 0;
  for (int i = 0; i < 4; ++i) {
    const float wa = w[i] * q[i][3];
    r += q[i][0] * wa;
    g += q[i][1] * wa;
    b += q[i][2] * wa;
    a += wa;
  }
  if (a <= 0.0f) return {0, 0, 0, 0};
  return {static_cast<int>(r / a + 0.5f), static_cast<int>(g / a + 0.5f), static_cast<int>(b / a + 0.5f),
          std::min(255, static_cast<int>(a + 0.5f))};
}

inline Paint mix3(const Paint& a, const Paint& b, const Paint& c, float la, float lb, float lc) {
  return {a.r * la + b.r * lb + c.r * lc, a.g * la + b.g * lb + c.g * lc, a.b * la + b.b * lb + c.b * lc,
          a.a * la + b.a * lb + c.a * lc};
}

}  // namespace

void Texture::resize(int w, int h) {
  width = std::max(0, w);
  height = std::max(0, h);
  pixels.assign(static_cast<std::size_t>(width) * height, 0u);
}

void clear(Texture& target, Paint paint) { clear(target, {0, 0, target.width, target.height}, paint); }

void clear(Texture& target, Bounds area, Paint paint) {
  const Fragment f = fragment_of(paint);
  std::uint32_t value;
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&value);
  bytes[0] = static_cast<std::uint8_t>(f.r);
  bytes[1] = static_cast<std::uint8_t>(f.g);
  bytes[2] = static_cast<std::uint8_t>(f.b);
  bytes[3] = static_cast<std::uint8_t>(f.a);
  const int x0 = std::max(area.x0, 0), x1 = std::min(area.x1, target.width);
  const int y0 = std::max(area.y0, 0), y1 = std::min(area.y1, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    auto row = target.pixels.begin() + static_cast<std::ptrdiff_t>(y) * target.width;
    std::fill(row + x0, row + x1, value);
  }
}

Bounds rect_pixels(float x0, float y0, float x1, float y1) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const std::pair<int, int> fx = covered(x0, x1), fy = covered(y0, y1);
  return {fx.first, fy.first, fx.second, fy.second};
}

void fill_rect(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint paint) {
  if (!usable(canvas)) return;
  const Bounds cover = rect_pixels(x0, y0, x1, y1);
  const int px0 = std::max(cover.x0, canvas.clip.x0), px1 = std::min(cover.x1, canvas.clip.x1);
  const int py0 = std::max(cover.y0, canvas.clip.y0), py1 = std::min(cover.y1, canvas.clip.y1);
  if (px0 >= px1 || py0 >= py1) return;
  const Fragment f = fragment_of(paint);
  if (canvas.blend == Blend::Normal && f.a == 255) {
    // Opaque: every pixel simply becomes the colour, as clear does.
    clear(*canvas.target, {px0, py0, px1, py1}, paint);
    return;
  }
  with_blend(canvas.blend, [&](auto mode) {
    // With one colour every channel's result depends only on what the
    // channel held: over a larger area, each of the 256 answers is worked
    // out once and looked up.
    constexpr long long kTableArea = 1024;
    if (static_cast<long long>(px1 - px0) * (py1 - py0) >= kTableArea) {
      std::uint8_t table[4][256];
      for (int v = 0; v < 256; ++v) {
        std::uint8_t p[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                             static_cast<std::uint8_t>(v)};
        blend_pixel<decltype(mode)::value>(p, f);
        for (int c = 0; c < 4; ++c) table[c][v] = p[c];
      }
      for (int y = py0; y < py1; ++y) {
        std::uint8_t* d = pixel_at(*canvas.target, px0, y);
        for (int x = px0; x < px1; ++x, d += 4) {
          d[0] = table[0][d[0]];
          d[1] = table[1][d[1]];
          d[2] = table[2][d[2]];
          d[3] = table[3][d[3]];
        }
      }
      return;
    }
    for (int y = py0; y < py1; ++y) {
      std::uint8_t* d = pixel_at(*canvas.target, px0, y);
      for (int x = px0; x < px1; ++x, d += 4) blend_pixel<decltype(mode)::value>(d, f);
    }
  });
}

namespace {

// The pixels of an opaque gradient over the cover [fx0, fx1) x [fy0, fy1),
// for the part [px0, px1) x [py0, py1) of it; row(y) gives where pixel px0
// of row y goes. Every pixel depends only on its place in the cover, so any
// part of the cover comes out the same whichever part is asked for.
template <class Row>
void opaque_gradient(const Bounds& cover, const Bounds& part, Paint top_left, Paint top_right, Paint bottom_right,
                     Paint bottom_left, Row row) {
  const int fx0 = cover.x0, fx1 = cover.x1, fy0 = cover.y0, fy1 = cover.y1;
  const int px0 = part.x0, px1 = part.x1, py0 = part.y0, py1 = part.y1;
  // Positions measured from the first to the last covered pixel, so the
  // corner pixels carry their corner colours exactly.
  const float span_x = static_cast<float>(std::max(1, fx1 - 1 - fx0));
  const float span_y = static_cast<float>(std::max(1, fy1 - 1 - fy0));
  // The column positions are the same on every row: worked out once.
  std::vector<float> columns(static_cast<std::size_t>(px1 - px0));
  for (int x = px0; x < px1; ++x) columns[static_cast<std::size_t>(x - px0)] = static_cast<float>(x - fx0) / span_x;
  // The weights sum to one, so alpha stays 255: the colour is written
  // without reading the target, in a loop without branches that the
  // compiler can vectorise. Same arithmetic as the blending loop.
  auto byte = [](float v) {
    v = v > 0.0f ? v : 0.0f;  // also NaN
    v = v >= 1.0f ? 1.0f : v;
    return static_cast<std::uint32_t>(static_cast<int>(v * 255.0f + 0.5f));
  };
  static_assert(std::endian::native == std::endian::little, "pixels are bytes R, G, B, A in memory");
  // The columns from `from` to `to`, all in one triangle: b and c are its
  // other two corners, weights gives the three weights of a column.
  auto span = [&](std::uint32_t* d, std::size_t from, std::size_t to, const Paint& b, const Paint& c, auto weights) {
    const Paint& a = top_left;
#if defined(__SSE2__)
    // Four pixels at a time with the same single-precision steps: each
    // product rounded, summed left to right, clamped, truncated.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    auto channel = [&](float ca, float cb, float cc, __m128 la, __m128 lb, __m128 lc) {
      __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ca), la), _mm_mul_ps(_mm_set1_ps(cb), lb)),
                            _mm_mul_ps(_mm_set1_ps(cc), lc));
      v = _mm_min_ps(_mm_max_ps(v, zero), one);  // max gives zero for NaN
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
    };
    for (; from + 4 <= to; from += 4) {
      alignas(16) float la[4], lb[4], lc[4];
      for (int k = 0; k < 4; ++k) weights(columns[from + k], la[k], lb[k], lc[k]);
      const __m128 wa = _mm_load_ps(la), wb = _mm_load_ps(lb), wc = _mm_load_ps(lc);
      const __m128i r = channel(a.r, b.r, c.r, wa, wb, wc), g = channel(a.g, b.g, c.g, wa, wb, wc),
                    bl = channel(a.b, b.b, c.b, wa, wb, wc);
      const __m128i out =
          _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                       _mm_or_si128(_mm_slli_epi32(bl, 16), _mm_set1_epi32(static_cast<int>(0xFF000000u))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + from), out);
    }
#endif
    for (std::size_t i = from; i < to; ++i) {
      float la, lb, lc;
      weights(columns[i], la, lb, lc);
      d[i] = byte(a.r * la + b.r * lb + c.r * lc) | byte(a.g * la + b.g * lb + c.g * lc) << 8 |
             byte(a.b * la + b.b * lb + c.b * lc) << 16 | 0xFF000000u;
    }
  };
  for (int y = py0; y < py1; ++y) {
    const float t = static_cast<float>(y - fy0) / span_y;
    std::uint32_t* d = row(y);
    // s grows along the row, so the lower triangle (s < t) comes first.
    const std::size_t split = static_cast<std::size_t>(
        std::partition_point(columns.begin(), columns.end(), [t](float s) { return s < t; }) - columns.begin());
    span(d, 0, split, bottom_right, bottom_left, [t](float s, float& la, float& lb, float& lc) {
      la = 1 - t;
      lb = s;
      lc = t - s;
    });
    span(d, split, columns.size(), top_right, bottom_right, [t](float s, float& la, float& lb, float& lc) {
      la = 1 - s;
      lb = s - t;
      lc = t;
    });
  }
}

// Gradients of the same size and corners, worked out once and then copied
// or blended: a window draws the same shaded box behind every tile, and the
// same shading over every row, frame after frame. A gradient is kept the
// second time it is seen, so a one-off costs nothing extra. Per thread, as
// the rasteriser may run on several.
class GradientCache {
 public:
  // The gradient's pixels, the whole cover row by row, as fill(texture)
  // works them out; null when it is not (yet) worth keeping.
  template <class Fill>
  const Texture* find(int width, int height, const Paint (&corners)[4], Fill&& fill) {
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels < kMinPixels || pixels > kMaxPixels) return nullptr;
    Key key{width, height, {}};
    std::memcpy(key.corners, corners, sizeof key.corners);
    ++clock_;
    for (Entry& e : entries_)
      if (e.key == key) {
        e.used = clock_;
        return &e.texture;
      }
    const auto seen = std::find(seen_.begin(), seen_.end(), key);
    if (seen == seen_.end()) {
      seen_[next_seen_++ % seen_.size()] = key;
      return nullptr;
    }
    *seen = Key{};
    while (!entries_.empty() && (entries_.size() >= kMaxEntries || held_ + pixels > kMaxHeldPixels)) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.used < b.used; });
      held_ -= static_cast<long long>(oldest->texture.width) * oldest->texture.height;
      entries_.erase(oldest);
    }
    Entry& e = entries_.emplace_back();
    e.key = key;
    e.used = clock_;
    e.texture.resize(width, height);
    held_ += pixels;
    fill(e.texture);
    return &e.texture;
  }

 private:
  static constexpr long long kMinPixels = 1024;
  // Up to a window's whole body on a 4K screen: that is the gradient every
  // full repaint of a large window draws.
  static constexpr long long kMaxPixels = 1 << 23;
  static constexpr long long kMaxHeldPixels = 1 << 23;
  static constexpr std::size_t kMaxEntries = 16;

  struct Key {
    int width = 0, height = 0;
    std::uint32_t corners[16];
    bool operator==(const Key& other) const {
      return width == other.width && height == other.height &&
             std::memcmp(corners, other.corners, sizeof corners) == 0;
    }
  };
  struct Entry {
    Key key;
    Texture texture;
    unsigned long long used = 0;
  };
  static_assert(sizeof(Paint[4]) == sizeof(Key::corners), "four paints of four floats");

  std::vector<Entry> entries_;
  std::array<Key, 16> seen_{};
  std::size_t next_seen_ = 0;
  unsigned long long clock_ = 0;
  long long held_ = 0;
};

}  // namespace

void fill_rect_gradient(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint top_left,
                        Paint top_right, Paint bottom_right, Paint bottom_left) {
  if (!usable(canvas)) return;
  const Bounds cover = rect_pixels(x0, y0, x1, y1);
  const int fx0 = cover.x0, fx1 = cover.x1, fy0 = cover.y0, fy1 = cover.y1;
  const int px0 = std::max(fx0, canvas.clip.x0), px1 = std::min(fx1, canvas.clip.x1);
  const int py0 = std::max(fy0, canvas.clip.y0), py1 = std::min(fy1, canvas.clip.y1);
  if (px0 >= px1 || py0 >= py1) return;
  Texture& target = *canvas.target;
  auto target_row = [&](int y) {
    return &target.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) +
                          static_cast<std::size_t>(px0)];
  };
  if (canvas.blend == Blend::Normal && top_left.a >= 1.0f && top_right.a >= 1.0f && bottom_right.a >= 1.0f &&
      bottom_left.a >= 1.0f) {
    thread_local GradientCache cache;
    const Paint corners[4] = {top_left, top_right, bottom_right, bottom_left};
    auto fill = [&](Texture& kept) {
      const Bounds whole{0, 0, kept.width, kept.height};
      opaque_gradient(whole, whole, top_left, top_right, bottom_right, bottom_left, [&](int y) {
        return &kept.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(kept.width)];
      });
    };
    if (const Texture* kept = cache.find(fx1 - fx0, fy1 - fy0, corners, fill)) {
      const auto count = static_cast<std::size_t>(px1 - px0);
      for (int y = py0; y < py1; ++y)
        std::memcpy(target_row(y),
                    &kept->pixels[static_cast<std::size_t>(y - fy0) * static_cast<std::size_t>(kept->width) +
                                  static_cast<std::size_t>(px0 - fx0)],
                    count * sizeof(std::uint32_t));
      return;
    }
    opaque_gradient(cover, {px0, py0, px1, py1}, top_left, top_right, bottom_right, bottom_left, target_row);
    return;
  }
  const float span_x = static_cast<float>(std::max(1, fx1 - 1 - fx0));
  const float span_y = static_cast<float>(std::max(1, fy1 - 1 - fy0));
  // The colour at (s, t) of the cover, before blending.
  auto fragment_at = [&](float s, float t) {
    // Upper triangle (top-left, top-right, bottom-right) where s >= t.
    return fragment_of(s >= t ? mix3(top_left, top_right, bottom_right, 1 - s, s - t, t)
                              : mix3(top_left, bottom_right, bottom_left, 1 - t, s, t - s));
  };
  thread_local GradientCache blended_cache;
  const Paint corners[4] = {top_left, top_right, bottom_right, bottom_left};
  auto fill = [&](Texture& kept) {
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(kept.pixels.data());
    for (int y = fy0; y < fy1; ++y) {
      const float t = static_cast<float>(y - fy0) / span_y;
      for (int x = fx0; x < fx1; ++x, out += 4) {
        const Fragment f = fragment_at(static_cast<float>(x - fx0) / span_x, t);
        out[0] = static_cast<std::uint8_t>(f.r);
        out[1] = static_cast<std::uint8_t>(f.g);
        out[2] = static_cast<std::uint8_t>(f.b);
        out[3] = static_cast<std::uint8_t>(f.a);
      }
    }
  };
  if (const Texture* kept = blended_cache.find(fx1 - fx0, fy1 - fy0, corners, fill)) {
    with_blend(canvas.blend, [&](auto mode) {
      for (int y = py0; y < py1; ++y) {
        const std::uint8_t* f = pixel_at(*kept, px0 - fx0, y - fy0);
        std::uint8_t* d = pixel_at(target, px0, y);
        for (int x = px0; x < px1; ++x, d += 4, f += 4) blend_pixel<decltype(mode)::value>(d, {f[0], f[1], f[2], f[3]});
      }
    });
    return;
  }
  std::vector<float> columns(static_cast<std::size_t>(px1 - px0));
  for (int x = px0; x < px1; ++x) columns[static_cast<std::size_t>(x - px0)] = static_cast<float>(x - fx0) / span_x;
  with_blend(canvas.blend, [&](auto mode) {
    for (int y = py0; y < py1; ++y) {
      const float t = static_cast<float>(y - fy0) / span_y;
      std::uint8_t* d = pixel_at(target, px0, y);
      for (const float s : columns) {
        blend_pixel<decltype(mode)::value>(d, fragment_at(s, t));
        d += 4;
      }
    }
  });
}

void fill_triangle(const Canvas& canvas, const Vertex& va, const Vertex& vb, const Vertex& vc,
                   const Source& source) {
  if (!usable(canvas)) return;
  if (source.texture && (source.texture->empty() || source.part.empty())) return;
  const Vertex* a = &va;
  const Vertex* b = &vb;
  const Vertex* c = &vc;
  auto edge = [](const Vertex& p, const Vertex& q, double x, double y) {
    return (static_cast<double>(q.x) - p.x) * (y - p.y) - (static_cast<double>(q.y) - p.y) * (x - p.x);
  };
  double area = edge(*a, *b, c->x, c->y);
  if (!(std::fabs(area) > 1e-9)) return;  // degenerate or not a number
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  // Ties on an edge count only for top and left edges, so two triangles
  // sharing an edge cover each pixel once.
  auto owns_ties = [](const Vertex& p, const Vertex& q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    return dy < 0 || (dy == 0 && dx > 0);
  };
  const bool tie_a = owns_ties(*b, *c), tie_b = owns_ties(*c, *a), tie_c = owns_ties(*a, *b);

  const float min_x = std::min({a->x, b->x, c->x}), max_x = std::max({a->x, b->x, c->x});
  const float min_y = std::min({a->y, b->y, c->y}), max_y = std::max({a->y, b->y, c->y});
  int px0, px1;
  std::tie(px0, px1) = covered(min_x, max_x + 1);
  int py0, py1;
  std::tie(py0, py1) = covered(min_y, max_y + 1);
  px0 = std::max(px0, canvas.clip.x0);
  py0 = std::max(py0, canvas.clip.y0);
  px1 = std::min(px1, canvas.clip.x1);
  py1 = std::min(py1, canvas.clip.y1);
  if (px0 >= px1 || py0 >= py1) return;

  const bool flat = a->paint.r == b->paint.r && a->paint.r == c->paint.r && a->paint.g == b->paint.g &&
                    a->paint.g == c->paint.g && a->paint.b == b->paint.b && a->paint.b == c->paint.b &&
                    a->paint.a == b->paint.a && a->paint.a == c->paint.a;
  const Fragment flat_fragment = fragment_of(a->paint);
  // Each edge function along a row is w(x) = slope * x + offset; the pixels
  // worth testing lie where all three can be >= 0.
  const Vertex* edges[3][2] = {{b, c}, {c, a}, {a, b}};
  auto row_span = [&](double cy, int& from, int& to) {
    double lo = px0 + 0.5, hi = px1 - 0.5;
    for (auto& e : edges) {
      const double slope = -(static_cast<double>(e[1]->y) - e[0]->y);
      const double offset = (static_cast<double>(e[1]->x) - e[0]->x) * (cy - e[0]->y) - slope * e[0]->x;
      if (slope == 0) {
        if (offset < 0) return false;
      } else if (slope > 0) {
        lo = std::max(lo, -offset / slope);
      } else {
        hi = std::min(hi, -offset / slope);
      }
    }
    if (lo > hi) return false;
    // One pixel of slack either side: the exact test below decides.
    from = std::max(px0, static_cast<int>(std::floor(lo - 0.5)) - 1);
    to = std::min(px1, static_cast<int>(std::ceil(hi - 0.5)) + 2);
    return from < to;
  };
  with_blend(canvas.blend, [&](auto mode) {
    for (int y = py0; y < py1; ++y) {
      const double cy = y + 0.5;
      int from = 0, to = 0;
      if (!row_span(cy, from, to)) continue;
      std::uint8_t* d = pixel_at(*canvas.target, from, y);
      for (int x = from; x < to; ++x, d += 4) {
        const double cx = x + 0.5;
        const double wa = edge(*b, *c, cx, cy), wb = edge(*c, *a, cx, cy), wc = edge(*a, *b, cx, cy);
        if (wa < 0 || wb < 0 || wc < 0) continue;
        if ((wa == 0 && !tie_a) || (wb == 0 && !tie_b) || (wc == 0 && !tie_c)) continue;
        const float la = static_cast<float>(wa / area), lb = static_cast<float>(wb / area),
                    lc = static_cast<float>(wc / area);
        Fragment t{255, 255, 255, 255};
        if (source.texture) {
          const float u = a->u * la + b->u * lb + c->u * lc;
          const float v = a->v * la + b->v * lb + c->v * lc;
          t = sample(source, u, v, canvas.linear_filter);
          // A clear texel changes nothing whatever its tint (subtracting needs it black as well).
          if (t.a == 0 && (decltype(mode)::value != Blend::Subtractive || (t.r | t.g | t.b) == 0)) continue;
        }
        Fragment f = flat ? flat_fragment : fragment_of(mix3(a->paint, b->paint, c->paint, la, lb, lc));
        if (source.texture) {
          const std::uint8_t texel[4] = {static_cast<std::uint8_t>(t.r), static_cast<std::uint8_t>(t.g),
                                         static_cast<std::uint8_t>(t.b), static_cast<std::uint8_t>(t.a)};
          f = modulate(texel, f);
        }
        blend_pixel<decltype(mode)::value>(d, f);
      }
    }
  });
}

void blit(const Canvas& canvas, const Source& source, float dest_x0, float dest_y0, float dest_x1, float dest_y1,
          Paint tint) {
  if (!usable(canvas) || !source.texture || source.texture->empty() || source.part.empty()) return;
  if (dest_x0 == dest_x1 || dest_y0 == dest_y1) return;
  if (!std::isfinite(dest_x0) || !std::isfinite(dest_y0) || !std::isfinite(dest_x1) || !std::isfinite(dest_y1)) return;
  int px0, px1;
  std::tie(px0, px1) = covered(std::min(dest_x0, dest_x1), std::max(dest_x0, dest_x1));
  int py0, py1;
  std::tie(py0, py1) = covered(std::min(dest_y0, dest_y1), std::max(dest_y0, dest_y1));
  px0 = std::max(px0, canvas.clip.x0);
  py0 = std::max(py0, canvas.clip.y0);
  px1 = std::min(px1, canvas.clip.x1);
  py1 = std::min(py1, canvas.clip.y1);
  if (px0 >= px1 || py0 >= py1) return;
  const Bounds& part = source.part;
  const double scale_u = static_cast<double>(part.x1 - part.x0) / (static_cast<double>(dest_x1) - dest_x0);
  const double scale_v = static_cast<double>(part.y1 - part.y0) / (static_cast<double>(dest_y1) - dest_y0);
  const Fragment f = fragment_of(tint);
  const bool plain = f.r == 255 && f.g == 255 && f.b == 255 && f.a == 255;

  if (canvas.linear_filter) {
    with_blend(canvas.blend, [&](auto mode) {
      for (int y = py0; y < py1; ++y) {
        const float v = static_cast<float>(part.y0 + (y + 0.5 - dest_y0) * scale_v);
        std::uint8_t* d = pixel_at(*canvas.target, px0, y);
        for (int x = px0; x < px1; ++x, d += 4) {
          const float u = static_cast<float>(part.x0 + (x + 0.5 - dest_x0) * scale_u);
          const Fragment t = sample(source, u, v, true);
          const std::uint8_t texel[4] = {static_cast<std::uint8_t>(t.r), static_cast<std::uint8_t>(t.g),
                                         static_cast<std::uint8_t>(t.b), static_cast<std::uint8_t>(t.a)};
          blend_pixel<decltype(mode)::value>(d, modulate(texel, f));
        }
      }
    });
    return;
  }
  // Nearest texel: the source column of each target column is worked out once.
  std::vector<int> columns(static_cast<std::size_t>(px1 - px0));
  for (int x = px0; x < px1; ++x) {
    const double u = std::clamp(part.x0 + (x + 0.5 - dest_x0) * scale_u, part.x0 - 1.0, part.x1 + 1.0);
    columns[static_cast<std::size_t>(x - px0)] =
        std::clamp(static_cast<int>(std::floor(u)), part.x0, part.x1 - 1);
  }
  auto source_row = [&](int y) {
    const double v = std::clamp(part.y0 + (y + 0.5 - dest_y0) * scale_v, part.y0 - 1.0, part.y1 + 1.0);
    return pixel_at(*source.texture, 0, std::clamp(static_cast<int>(std::floor(v)), part.y0, part.y1 - 1));
  };
  const int count = px1 - px0;
  bool unscaled = true;
  for (int i = 1; i < count && unscaled; ++i) unscaled = columns[i] == columns[i - 1] + 1;
  if (!plain && unscaled && canvas.blend == Blend::Normal && f.a == 255) {
    // Text in a colour: its texels are white but for their alpha, so the
    // tinted texel is the tint at that alpha, with no product to take.
#if defined(__SSE2__)
    const __m128i tint = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(f.r) |
                                                         static_cast<std::uint32_t>(f.g) << 8 |
                                                         static_cast<std::uint32_t>(f.b) << 16));
    const __m128i white = _mm_set1_epi8(static_cast<char>(0xFF));
#endif
    for (int y = py0; y < py1; ++y) {
      const std::uint8_t* s = source_row(y) + 4 * columns[0];
      std::uint8_t* d = pixel_at(*canvas.target, px0, y);
      int i = 0;
#if defined(__SSE2__)
      for (; i + 4 <= count; i += 4, s += 16, d += 16) {
        const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (all_clear(texels)) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(texels, alpha_bytes()), white)) != 0xFFFF) {
          // Not all white: each texel as the loop below takes it.
          for (int k = 0; k < 4; ++k)
            if (s[4 * k + 3] != 0) blend_pixel<Blend::Normal>(d + 4 * k, modulate(s + 4 * k, f));
          continue;
        }
        const __m128i fragments = _mm_or_si128(_mm_and_si128(texels, alpha_bytes()), tint);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         blend_normal4(fragments, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d))));
      }
#endif
      for (; i < count; ++i, s += 4, d += 4) {
        if (s[3] == 0) continue;
        blend_pixel<Blend::Normal>(d, (s[0] & s[1] & s[2]) == 255 ? Fragment{f.r, f.g, f.b, s[3]} : modulate(s, f));
      }
    }
    return;
  }
  if (plain && canvas.blend == Blend::Normal) {
    // The common case of text and composed pictures: opaque texels are
    // copied whole, clear ones skipped, and only the edges in between blend.
    // Unscaled, a run of opaque texels is one copy.
    for (int y = py0; y < py1; ++y) {
      const std::uint8_t* src_row = source_row(y);
      std::uint8_t* d = pixel_at(*canvas.target, px0, y);
      for (int i = 0; i < count;) {
        const std::uint8_t* s = src_row + 4 * columns[static_cast<std::size_t>(i)];
        if (s[3] == 255 && unscaled) {
          int run = 1;
          while (i + run < count && s[4 * run + 3] == 255) ++run;
          std::memcpy(d + 4 * i, s, 4 * static_cast<std::size_t>(run));
          i += run;
          continue;
        }
#if defined(__SSE2__)
        if (unscaled && i + 4 <= count) {
          const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
          auto* at = reinterpret_cast<__m128i*>(d + 4 * i);
          if (!all_clear(texels)) _mm_storeu_si128(at, blend_normal4(texels, _mm_loadu_si128(at)));
          i += 4;
          continue;
        }
#endif
        if (s[3] == 255)
          std::memcpy(d + 4 * i, s, 4);
        else if (s[3] != 0)
          blend_pixel<Blend::Normal>(d + 4 * i, Fragment{s[0], s[1], s[2], s[3]});
        ++i;
      }
    }
    return;
  }
  with_blend(canvas.blend, [&](auto mode) {
    for (int y = py0; y < py1; ++y) {
      const std::uint8_t* src_row = source_row(y);
      std::uint8_t* d = pixel_at(*canvas.target, px0, y);
      for (int x = px0; x < px1; ++x, d += 4) {
        const std::uint8_t* s = src_row + 4 * columns[static_cast<std::size_t>(x - px0)];
        // A clear texel changes nothing in any blend (subtracting needs it black as well).
        if (s[3] == 0 && (decltype(mode)::value != Blend::Subtractive || (s[0] | s[1] | s[2]) == 0)) continue;
        blend_pixel<decltype(mode)::value>(d, plain ? Fragment{s[0], s[1], s[2], s[3]} : modulate(s, f));
      }
    }
  });
}

void fill_circle(const Canvas& canvas, float cx, float cy, float radius, Paint paint, bool outline) {
  if (!usable(canvas) || !(radius >= 0.0f)) return;
  const float reach = radius + 0.5f;
  int py0, py1;
  std::tie(py0, py1) = covered(cy - reach - 1, cy + reach + 1);
  int px0, px1;
  std::tie(px0, px1) = covered(cx - reach - 1, cx + reach + 1);
  py0 = std::max(py0, canvas.clip.y0);
  py1 = std::min(py1, canvas.clip.y1);
  px0 = std::max(px0, canvas.clip.x0);
  px1 = std::min(px1, canvas.clip.x1);
  if (px0 >= px1 || py0 >= py1) return;
  const Fragment f = fragment_of(paint);
  const double r2 = static_cast<double>(radius) * radius;
  const double outer2 = static_cast<double>(reach) * reach;
  const double inner = std::max(0.0, radius - 0.5);
  const double inner2 = inner * inner;
  with_blend(canvas.blend, [&](auto mode) {
    for (int y = py0; y < py1; ++y) {
      const double dy = y + 0.5 - cy;
      for (int x = px0; x < px1; ++x) {
        const double dx = x + 0.5 - cx;
        const double d2 = dx * dx + dy * dy;
        const bool in = outline ? (d2 <= outer2 && (d2 > inner2 || radius < 0.5f)) : d2 <= r2;
        if (in) blend_pixel<decltype(mode)::value>(pixel_at(*canvas.target, x, y), f);
      }
    }
  });
}

}  // namespace rt::raster
