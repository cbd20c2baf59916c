#include "runtime/graphics/display.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/x_errors.h"
#include "platform/x_window_pixels.h"
#include "runtime/graphics/draw_list.h"
#include "runtime/graphics/draw_raster.h"
#include "runtime/graphics/fonts.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"

#ifndef DRUVO_FONT_DIR
#define DRUVO_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif
#ifndef DRUVO_FALLBACK_FONT
#define DRUVO_FALLBACK_FONT ""
#endif

namespace rt {

// The window's X connection, null on any other window system: defined last,
// away from the X headers' macros.
void* x11_connection_of(SDL_Window* window);
unsigned long x11_window_of(SDL_Window* window);

namespace {

constexpr int kMaxSurfaceSide = 16384;
// A frame that differs in more rectangles is redrawn in fewer, larger ones.
constexpr std::size_t kMaxDamageRectangles = 8;
constexpr double kPi = 3.14159265358979323846;

// A coordinate as the draw log writes it: any number a caller passes,
// NaN and huge ones too, without converting it out of range.
std::string whole_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

raster::Paint paint_of(Colour colour, double alpha) {
  return {colour_red(colour) / 255.0f, colour_green(colour) / 255.0f, colour_blue(colour) / 255.0f,
          static_cast<float>(std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0))};
}

raster::Blend blend_of(BlendMode mode) {
  switch (mode) {
    case BlendMode::Additive: return raster::Blend::Additive;
    case BlendMode::Subtractive: return raster::Blend::Subtractive;
    case BlendMode::Normal: break;
  }
  return raster::Blend::Normal;
}

raster::Bounds intersect(const raster::Bounds& a, const raster::Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

int to_int(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

bool zero_angle(double angle) { return angle == 0 || (std::isfinite(angle) && std::fmod(angle, 360.0) == 0.0); }

// A point of a shape's own frame (scaled, unrotated, relative to its anchor)
// on the target: angles turn counter-clockwise on screen, where y grows down.
struct Placement {
  double x, y, cos_a, sin_a;
  Placement(double x_, double y_, double angle) : x(x_), y(y_) {
    const double radians = std::isfinite(angle) ? angle * kPi / 180.0 : 0.0;
    // Most draws are upright: no call out for what is 1 and 0 anyway.
    cos_a = radians == 0 ? 1.0 : std::cos(radians);
    sin_a = radians == 0 ? 0.0 : std::sin(radians);
  }
  void place(double lx, double ly, float& out_x, float& out_y) const {
    out_x = static_cast<float>(x + lx * cos_a + ly * sin_a);
    out_y = static_cast<float>(y - lx * sin_a + ly * cos_a);
  }
};

// Where a draw lands: straight into a surface (or into the screen outside a
// frame), or on the screen's draw list while a frame is open.
struct Painter {
  raster::Canvas canvas;
  raster::DrawList* list = nullptr;

  void fill_rect(float x0, float y0, float x1, float y1, raster::Paint paint) const {
    if (list)
      list->fill_rect(canvas, x0, y0, x1, y1, paint);
    else
      raster::fill_rect(canvas, x0, y0, x1, y1, paint);
  }
  void fill_rect_gradient(float x0, float y0, float x1, float y1, raster::Paint top_left, raster::Paint top_right,
                          raster::Paint bottom_right, raster::Paint bottom_left) const {
    if (list)
      list->fill_rect_gradient(canvas, x0, y0, x1, y1, top_left, top_right, bottom_right, bottom_left);
    else
      raster::fill_rect_gradient(canvas, x0, y0, x1, y1, top_left, top_right, bottom_right, bottom_left);
  }
  void fill_triangle(const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c,
                     const raster::SharedSource& source = {}) const {
    if (list)
      list->fill_triangle(canvas, a, b, c, source);
    else
      raster::fill_triangle(canvas, a, b, c, source.source());
  }
  void blit(const raster::SharedSource& source, float x0, float y0, float x1, float y1, raster::Paint tint) const {
    if (list)
      list->blit(canvas, source, x0, y0, x1, y1, tint);
    else
      raster::blit(canvas, source.source(), x0, y0, x1, y1, tint);
  }
  void fill_circle(float cx, float cy, float radius, raster::Paint paint, bool outline) const {
    if (list)
      list->fill_circle(canvas, cx, cy, radius, paint, outline);
    else
      raster::fill_circle(canvas, cx, cy, radius, paint, outline);
  }
};

// Scaled, turned part of a texture: one blit when upright, two triangles otherwise.
void draw_quad(const Painter& painter, const raster::SharedSource& source, const Placement& at, double lx0,
               double ly0, double lx1, double ly1, raster::Paint top, raster::Paint bottom, bool upright) {
  if (upright && top.r == bottom.r && top.g == bottom.g && top.b == bottom.b && top.a == bottom.a) {
    painter.blit(source, static_cast<float>(at.x + lx0), static_cast<float>(at.y + ly0),
                 static_cast<float>(at.x + lx1), static_cast<float>(at.y + ly1), top);
    return;
  }
  raster::Vertex v[4];
  at.place(lx0, ly0, v[0].x, v[0].y);
  at.place(lx1, ly0, v[1].x, v[1].y);
  at.place(lx1, ly1, v[2].x, v[2].y);
  at.place(lx0, ly1, v[3].x, v[3].y);
  const raster::Bounds& p = source.part;
  v[0].u = v[3].u = static_cast<float>(p.x0);
  v[1].u = v[2].u = static_cast<float>(p.x1);
  v[0].v = v[1].v = static_cast<float>(p.y0);
  v[2].v = v[3].v = static_cast<float>(p.y1);
  v[0].paint = v[1].paint = top;
  v[2].paint = v[3].paint = bottom;
  painter.fill_triangle(v[0], v[1], v[2], source);
  painter.fill_triangle(v[0], v[2], v[3], source);
}

std::shared_ptr<const raster::Texture> texture_from(const Image& image, int x, int width) {
  auto t = std::make_shared<raster::Texture>();
  t->resize(width, image.height);
  for (int row = 0; row < image.height; ++row) {
    const auto* from = &image.pixels[static_cast<std::size_t>(row) * image.width + x];
    std::copy(from, from + width, &t->pixels[static_cast<std::size_t>(row) * width]);
  }
  return t;
}

bool image_is_whole(const Image& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// Frames never change once made (a replaced sprite gets new ones), so a draw
// list may keep reading one after the sprite has moved on.
struct Sprite {
  struct Frame {
    std::shared_ptr<const raster::Texture> texture;
    std::uint64_t content = 0;
  };
  std::vector<Frame> frames;
  int width = 0, height = 0;
  int x_origin = 0, y_origin = 0;
};

// Copied before a write while a draw list still reads it, so the list keeps
// what the surface held when it was drawn.
struct Surface {
  std::shared_ptr<raster::Texture> texture;
  std::uint64_t content = 0;
};

raster::SharedSource whole(std::shared_ptr<const raster::Texture> texture, std::uint64_t content) {
  const raster::Bounds part{0, 0, texture ? texture->width : 0, texture ? texture->height : 0};
  return {std::move(texture), part, content};
}

// The content of a text line's texture: the same font and text always give
// the same pixels. The top bit keeps these apart from counted contents.
std::uint64_t text_content(int font, const std::string& line, fonts::LineOrder order) {
  std::uint64_t h = std::hash<std::string>{}(line) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(font);
  // The same text reordered in a paragraph of another direction looks otherwise.
  if (order != fonts::LineOrder::Stored) h ^= static_cast<std::uint64_t>(order) << 56;
  return h | (1ull << 63);
}

// Mesa's software rasterisers behind an "accelerated" OpenGL renderer: every
// present there rasterises the whole window on the CPU, where SDL's own
// software renderer copies only what changed into the window.
bool renders_on_the_cpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  // The renderer has just made its context current.
  if (!SDL_GL_GetCurrentContext()) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (!name) return false;
  std::string lower(reinterpret_cast<const char*>(name));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(cpu) != std::string::npos) return true;
  return false;
}

}  // namespace

struct Display::Impl {
  // The window.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* screen_texture = nullptr;
  bool software_renderer = false;
  // Where SDL draws on the CPU into an X window: its changed rectangles go
  // to the server straight from the screen (opened on first use).
  std::unique_ptr<platform::XWindowPixels> window_pixels;
  bool window_pixels_tried = false;
  bool texture_behind = false;  // the texture lacks what went straight to the window
  int texture_width = 0, texture_height = 0;
  bool headless = false;
  bool vsync = false;
  double zoom = 1.0;
  Cursor cursor = Cursor::Arrow;
  std::array<SDL_Cursor*, 8> system_cursors{};

  // The screen: its pixels, the draw list of the open frame, and what the
  // pixels show. While a frame is open its draws only go on the list; they
  // reach the pixels when the frame is shown or the screen is read, and then
  // only where the list differs from what the pixels already show.
  raster::Texture screen;
  raster::DrawList list;
  bool frame_open = false;
  std::size_t list_drawn = 0;  // draws of the list already in the pixels
  raster::DrawList::Shown shown;
  bool shown_known = false;  // false: the pixels match no list (new, resized, drawn directly)
  // What the window lacks of the screen: rectangles to copy, or all of it.
  std::vector<raster::Bounds> unpresented;
  std::vector<std::uint32_t> kept_pixels;  // a damaged rectangle before its replay
  bool present_all = true;
  // Set while the screen has the window's size: until SDL reports an event
  // of the window, a frame need not ask for it.
  bool size_followed = false;
  int window_w = 0, window_h = 0;  // the window's size as last asked for
  // Whether it is shown, as last asked for, until SDL reports an event of it.
  mutable bool visible_known = false, visible = false;
  long long frames_presented = 0;
  long long area_drawn = 0;
  long long area_presented = 0;

  std::unordered_map<Handle, Sprite> sprites;
  Handle next_sprite = 1;
  std::unordered_map<Handle, Surface> surfaces;
  Handle next_surface = 1;
  std::uint64_t next_content = 1;
  std::uint64_t sprite_changes = 0;  // sprites made, refilled or deleted

  // The target stack: the screen at the bottom, each entry with its own clip.
  struct Target {
    Handle surface = -1;  // -1: the screen
    bool clipped = false;
    raster::Bounds clip;
  };
  std::vector<Target> targets{Target{}};

  Colour colour = kColourBlack;
  double alpha = 1.0;
  BlendMode blend = BlendMode::Normal;
  bool linear_filter = false;
  int font = -1;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;

  fonts::FontLibrary fonts{DRUVO_FONT_DIR, {DRUVO_FALLBACK_FONT, DRUVO_EMOJI_FONT}};
  std::vector<DrawCall>* draw_log = nullptr;
  // The log's entries of this frame's screen draws, for keeping a stretch.
  std::vector<std::size_t> screen_calls;
  // The open frame's stretches of screen draws that follow the clock alone.
  std::vector<std::pair<std::size_t, std::size_t>> live_draws;

  // Only while a test records: every call then costs a copy of its arguments.
  void note(const char* call, double x, double y, double width, double height, Colour c, double a,
            Handle image = -1, double frame_index = 0, double angle = 0, const std::string& text = {}) {
    if (!draw_log) return;
    DrawCall d;
    d.call = call;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.colour = c;
    d.alpha = a;
    d.blend = blend;
    d.image = image;
    d.frame = frame_index;
    d.angle = angle;
    d.text = text;
    d.font = font;
    if (const Target& top = targets.back(); top.clipped) {
      d.clipped = true;
      d.clip_x = top.clip.x0;
      d.clip_y = top.clip.y0;
      d.clip_width = top.clip.x1 - top.clip.x0;
      d.clip_height = top.clip.y1 - top.clip.y0;
    }
    if (frame_open && targets.back().surface < 0) screen_calls.push_back(draw_log->size());
    draw_log->push_back(std::move(d));
  }

  // The target's pixels, about to be written: a surface a draw list still
  // reads is copied first and gets a new content; the screen outside a
  // frame is drawn on directly, and then matches no list any more.
  raster::Texture* writable(const Target& t) {
    if (t.surface < 0) {
      if (!frame_open) {
        draw_list();
        forget_shown();
      }
      return &screen;
    }
    auto it = surfaces.find(t.surface);
    if (it == surfaces.end()) return nullptr;
    Surface& s = it->second;
    if (s.texture.use_count() > 1) s.texture = std::make_shared<raster::Texture>(*s.texture);
    s.content = next_content++;
    return s.texture.get();
  }

  // For a draw on the top target. Take the sources of the draw first: a
  // surface drawn on itself is then read as it was before the draw.
  Painter painter() {
    const Target& top = targets.back();
    Painter p;
    p.canvas.target = writable(top);
    if (p.canvas.target) {
      p.canvas.clip = {0, 0, p.canvas.target->width, p.canvas.target->height};
      if (top.clipped) p.canvas.clip = intersect(p.canvas.clip, top.clip);
    }
    p.canvas.blend = blend_of(blend);
    p.canvas.linear_filter = linear_filter;
    if (top.surface < 0 && frame_open) p.list = &list;
    return p;
  }

  raster::Paint paint() const { return paint_of(colour, alpha); }

  // ---- The screen's pixels and the window ----

  void forget_shown() {
    shown_known = false;
    shown.clear();
    present_all = true;
  }

  // Brings the screen's pixels up to the draw list, redrawing only the
  // rectangles where the list differs from what they show, or all of it
  // when that is about as cheap.
  void draw_list(bool changed = false) {
    if (list_drawn >= list.size()) return;
    // The frame shows what the pixels show already (a window's kept picture
    // again): nothing to draw, and what they show is described as it was.
    if (!changed && shown_known && list.same_as(shown)) {
      list_drawn = list.size();
      return;
    }
    const raster::Bounds all{0, 0, screen.width, screen.height};
    std::vector<raster::Bounds> damage;
    if (shown_known) damage = list.damage(shown, kMaxDamageRectangles);
    long long area = 0;
    for (const raster::Bounds& b : damage) area += static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
    const bool whole = !shown_known || 2 * area > static_cast<long long>(screen.width) * screen.height;
    if (whole) damage.assign(1, all);
    // The list starts with a clear of the whole screen, so a rectangle
    // replayed from its start is drawn afresh whatever it held. A small
    // rectangle that comes out as it was (what changed lies under an opaque
    // window, an animation's step too small to show) is not shown again:
    // the window keeps its pixels and the frame costs no copy to it. A large
    // one is a real change (a window dragged), not worth comparing.
    const long long small = static_cast<long long>(screen.width) * screen.height / 16;
    for (const raster::Bounds& b : damage) {
      const raster::Bounds r = intersect(b, all);
      const bool compare = !whole && !present_all && !r.empty() &&
                           static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0) <= small;
      if (compare) keep_pixels(r);
      list.replay(screen, b);
      area_drawn += static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
      if (present_all) continue;
      if (!compare) {
        unpresented.push_back(b);
        continue;
      }
      // Only the pixels that changed go to the window: a clock's digits,
      // not its whole label.
      if (const raster::Bounds part = changed_part(r); !part.empty()) unpresented.push_back(part);
    }
    shown.clear();
    list.describe(shown);
    shown_known = true;
    list_drawn = list.size();
    // Frames drawn but not shown (the screen read while hidden) pile up no further.
    if (unpresented.size() > 4 * kMaxDamageRectangles) {
      unpresented.clear();
      present_all = true;
    }
  }

  // The screen's pixels in r, row by row, before a replay; changed_part
  // compares them with what the replay left.
  void keep_pixels(const raster::Bounds& r) {
    const std::size_t row = static_cast<std::size_t>(r.x1 - r.x0);
    kept_pixels.resize(row * static_cast<std::size_t>(r.y1 - r.y0));
    for (int y = r.y0; y < r.y1; ++y)
      std::memcpy(&kept_pixels[row * static_cast<std::size_t>(y - r.y0)],
                  &screen.pixels[static_cast<std::size_t>(y) * screen.width + r.x0], row * sizeof(std::uint32_t));
  }
  // The smallest rectangle of r holding every pixel the replay changed;
  // empty where none did.
  raster::Bounds changed_part(const raster::Bounds& r) const {
    const std::size_t row = static_cast<std::size_t>(r.x1 - r.x0);
    const auto before = [&](int y) { return &kept_pixels[row * static_cast<std::size_t>(y - r.y0)]; };
    const auto after = [&](int y) { return &screen.pixels[static_cast<std::size_t>(y) * screen.width + r.x0]; };
    const auto same_row = [&](int y) { return std::memcmp(before(y), after(y), row * sizeof(std::uint32_t)) == 0; };
    int top = r.y0, bottom = r.y1;
    while (top < bottom && same_row(top)) ++top;
    if (top == bottom) return {};
    while (same_row(bottom - 1)) --bottom;
    int left = r.x1, right = r.x0;
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t *was = before(y), *now = after(y);
      int x = 0;
      while (x < left - r.x0 && was[x] == now[x]) ++x;
      left = std::min(left, r.x0 + x);
      int end = static_cast<int>(row);
      while (end > right - r.x0 && was[end - 1] == now[end - 1]) --end;
      right = std::max(right, r.x0 + end);
    }
    return {left, top, right, bottom};
  }

  // Leaves out the frame's live draws that what it draws after them covers,
  // the last first so that the earlier ones keep their places; none once
  // part of the frame has been drawn (the screen read halfway through).
  // Whether it left any out.
  bool drop_covered_live() {
    bool dropped = false;
    if (list_drawn == 0)
      for (std::size_t i = live_draws.size(); i-- > 0;)
        dropped = list.drop_covered(live_draws[i].first, live_draws[i].second, i) || dropped;
    live_draws.clear();
    return dropped;
  }

  // Hidden, minimised or without a window, nothing is drawn: the list waits
  // for a reading of the screen or the next frame.
  // `changed`: the list was found unlike the one the pixels show.
  [[gnu::noinline]] void present_changed(bool changed) {
    if (!window_shows()) return;
    draw_list(changed);
    list.release_sources();
    if (present_all || !unpresented.empty()) present_screen();
  }

  bool window_shows() const {
    return window && !(SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
  }

  // Copies what changed into the window's texture and shows it; nothing at
  // all when nothing changed.
  void present_screen() {
    if (!present_all && unpresented.empty()) return;
    if (!present_all && present_straight()) return;
    if (texture_behind) present_all = true;
    texture_behind = false;
    if (!screen_texture || texture_width != screen.width || texture_height != screen.height) {
      if (screen_texture) SDL_DestroyTexture(screen_texture);
      screen_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                         screen.height);
      if (!screen_texture) return;
      texture_width = screen.width;
      texture_height = screen.height;
      SDL_SetTextureBlendMode(screen_texture, SDL_BLENDMODE_NONE);
      present_all = true;
    }
    const bool all = present_all;
    if (all) unpresented.assign(1, {0, 0, screen.width, screen.height});
    const int pitch = screen.width * 4;
    std::vector<SDL_Rect> changed;
    for (const raster::Bounds& b : unpresented) {
      const raster::Bounds r = intersect(b, {0, 0, screen.width, screen.height});
      if (r.empty()) continue;
      changed.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
      area_presented += static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0);
      SDL_UpdateTexture(screen_texture, &changed.back(),
                        &screen.pixels[static_cast<std::size_t>(r.y0) * screen.width + r.x0], pitch);
    }
    unpresented.clear();
    present_all = false;
    SDL_SetTextureScaleMode(screen_texture, zoom == 1.0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    // The opaque texture covers the whole window, so no clear is needed first.
    // A software renderer draws straight into the window's own pixels, which
    // keep the last frame: there only what changed is copied, pixel for pixel.
    if (!all && software_renderer && output_is_screen_size()) {
      for (const SDL_Rect& rect : changed) SDL_RenderCopy(renderer, screen_texture, &rect, &rect);
      // Presenting would send all of the window's pixels to the display,
      // where only these rectangles of them changed.
      if (SDL_RenderFlush(renderer) != 0 ||
          SDL_UpdateWindowSurfaceRects(window, changed.data(), static_cast<int>(changed.size())) != 0)
        SDL_RenderPresent(renderer);
    } else {
      SDL_RenderCopy(renderer, screen_texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    }
    ++frames_presented;
  }

  bool output_is_screen_size() const {
    int out_w = 0, out_h = 0;
    return SDL_GetRendererOutputSize(renderer, &out_w, &out_h) == 0 && out_w == screen.width &&
           out_h == screen.height;
  }

  // SDL's framebuffer on X shares its memory with the server and waits for
  // it after every update; a few changed rectangles are cheaper sent as
  // they are, with nothing to wait for.
  bool present_straight() {
    if (!software_renderer || !output_is_screen_size()) return false;
    if (!window_pixels_tried) {
      window_pixels_tried = true;
      window_pixels = platform::XWindowPixels::open(x11_connection_of(window), x11_window_of(window));
    }
    if (!window_pixels) return false;
    for (const raster::Bounds& b : unpresented) {
      const raster::Bounds r = intersect(b, {0, 0, screen.width, screen.height});
      if (r.empty()) continue;
      window_pixels->put(&screen.pixels[static_cast<std::size_t>(r.y0) * screen.width + r.x0], screen.width, r.x0,
                         r.y0, r.x1 - r.x0, r.y1 - r.y0);
      area_presented += static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0);
    }
    window_pixels->flush();
    unpresented.clear();
    texture_behind = true;
    ++frames_presented;
    return true;
  }

  // The window's contents were lost or it came back into view: show it all again.
  static int watch_window(void* data, SDL_Event* event) {
    auto* d = static_cast<Impl*>(data);
    if (event->type != SDL_WINDOWEVENT || !d->window || event->window.windowID != SDL_GetWindowID(d->window)) return 0;
    d->size_followed = false;
    d->visible_known = false;
    switch (event->window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        d->present_all = true;
        break;
      default:
        break;
    }
    return 0;
  }

  // ---- Sprites and surfaces ----

  const Sprite* sprite(Handle handle, const char* what) const {
    if (handle < 0) return nullptr;
    auto it = sprites.find(handle);
    if (it == sprites.end()) throw RuntimeError(std::string(what) + ": sprite " + std::to_string(handle) + " does not exist");
    return &it->second;
  }
  Sprite& sprite_ref(Handle handle, const char* what) {
    auto it = sprites.find(handle);
    if (it == sprites.end()) throw RuntimeError(std::string(what) + ": sprite " + std::to_string(handle) + " does not exist");
    return it->second;
  }
  raster::SharedSource frame(const Sprite* s, double index) const {
    if (!s || s->frames.empty()) return {};
    const auto count = static_cast<long long>(s->frames.size());
    long long i = std::isfinite(index) ? static_cast<long long>(std::floor(std::clamp(index, -1e15, 1e15))) : 0;
    i %= count;
    if (i < 0) i += count;
    const Sprite::Frame& f = s->frames[static_cast<std::size_t>(i)];
    return whole(f.texture, f.content);
  }
  const raster::Texture* surface_pixels(Handle handle, const char* what) const {
    if (handle < 0) return nullptr;
    auto it = surfaces.find(handle);
    if (it == surfaces.end()) throw RuntimeError(std::string(what) + ": surface " + std::to_string(handle) + " does not exist");
    return it->second.texture.get();
  }
  raster::SharedSource surface(Handle handle, const char* what) const {
    if (handle < 0) return {};
    surface_pixels(handle, what);
    const Surface& s = surfaces.at(handle);
    return whole(s.texture, s.content);
  }

  void make_sprite_frames(Sprite& s, const Image& image, int frame_count) {
    ++sprite_changes;
    s.frames.clear();
    s.width = s.height = 0;
    if (!image_is_whole(image)) return;
    const int count = std::clamp(frame_count, 1, image.width);
    const int width = image.width / count;
    auto cut = [&](const Image& picture) {
      if (!image_is_whole(picture) || picture.width != image.width || picture.height != image.height) return;
      for (int i = 0; i < count; ++i) s.frames.push_back({texture_from(picture, i * width, width), next_content++});
    };
    cut(image);
    for (const Image& more : image.frames_extra) cut(more);
    s.width = width;
    s.height = image.height;
  }

  // Shared by every sprite and surface draw: a part of a texture with its
  // anchor at (x, y).
  void draw_texture(raster::SharedSource source, raster::Bounds part, double x, double y, double origin_x,
                    double origin_y, double x_scale, double y_scale, double angle, Colour tint, double draw_alpha) {
    const raster::Texture* texture = source.texture.get();
    if (!texture || texture->empty()) return;
    source.part = intersect(part, {0, 0, texture->width, texture->height});
    if (source.part.empty()) return;
    const raster::Paint p = paint_of(tint, draw_alpha);
    const double w = source.part.x1 - source.part.x0, h = source.part.y1 - source.part.y0;
    draw_quad(painter(), source, Placement(x, y, angle), -origin_x * x_scale, -origin_y * y_scale,
              (w - origin_x) * x_scale, (h - origin_y) * y_scale, p, p, zero_angle(angle));
  }

  // A part in texels from a part given in pixels; what lies outside the
  // texture is cut off and the draw position moves with it.
  static raster::Bounds part_of(double left, double top, double width, double height) {
    const int l = to_int(std::floor(left)), t = to_int(std::floor(top));
    return {l, t, l + std::max(0, to_int(std::floor(width))), t + std::max(0, to_int(std::floor(height)))};
  }

  void draw_texture_part(const raster::SharedSource& source, double left, double top, double width, double height,
                         double x, double y, double x_scale, double y_scale, Colour tint, double draw_alpha) {
    const raster::Texture* texture = source.texture.get();
    if (!texture) return;
    raster::Bounds part = part_of(left, top, width, height);
    const raster::Bounds inside = intersect(part, {0, 0, texture->width, texture->height});
    x += (inside.x0 - part.x0) * x_scale;
    y += (inside.y0 - part.y0) * y_scale;
    draw_texture(source, inside, x, y, 0, 0, x_scale, y_scale, 0, tint, draw_alpha);
  }

  void draw_triangles(const raster::SharedSource& source, const std::vector<TriangleVertex>& vertices) {
    const raster::Texture* texture = source.texture.get();
    if (texture && texture->empty()) return;
    const Painter p = painter();
    const float tw = texture ? static_cast<float>(texture->width) : 0.0f;
    const float th = texture ? static_cast<float>(texture->height) : 0.0f;
    auto convert = [&](const TriangleVertex& in) {
      raster::Vertex v;
      v.x = static_cast<float>(in.x);
      v.y = static_cast<float>(in.y);
      v.u = static_cast<float>(in.u) * tw;
      v.v = static_cast<float>(in.v) * th;
      v.paint = paint_of(in.colour, in.alpha * alpha);
      return v;
    };
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
      p.fill_triangle(convert(vertices[i]), convert(vertices[i + 1]), convert(vertices[i + 2]), source);
  }

  double line_step(double separation) {
    return separation < 0 ? fonts.line_height(font) : separation;
  }

  double text_height(const fonts::TextLayout& layout, double separation) {
    if (layout.lines.empty()) return 0;
    return fonts.line_height(font) + line_step(separation) * static_cast<double>(layout.lines.size() - 1);
  }

  // The pixels a draw on the top target may change: its own, within its
  // clip; none when the target is gone.
  raster::Bounds target_view() const {
    const Target& top = targets.back();
    raster::Bounds view{0, 0, screen.width, screen.height};
    if (top.surface >= 0) {
      const auto it = surfaces.find(top.surface);
      if (it == surfaces.end()) return {};
      view = {0, 0, it->second.texture->width, it->second.texture->height};
    }
    return top.clipped ? intersect(view, top.clip) : view;
  }

  // Whether every line of an upright, unwrapped text at y lies above or
  // below the target's clip, told without laying the text out: each CR and
  // LF counted as a break is never fewer lines than it has, and more lines
  // only widen the span they can take. Labels of long lists are many.
  bool wholly_above_or_below(double y, const std::string& text, double separation) {
    if (!std::isfinite(y)) return false;
    const raster::Bounds view = target_view();
    if (view.empty()) return true;
    const auto breaks =
        static_cast<double>(std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r'));
    const double line_height = fonts.line_height(font), step = line_step(separation);
    const double height = line_height + step * breaks;
    const double offset_y = valign == VAlign::Top ? 0 : valign == VAlign::Middle ? -height / 2 : -height;
    const double at_y = std::round(y);
    const double first_top = at_y + std::floor(offset_y), last_top = at_y + std::floor(offset_y + step * breaks);
    return first_top >= view.y1 || last_top + line_height + 1 <= view.y0;
  }

  void draw_text(double x, double y, const std::string& text, double separation, double max_width, double x_scale,
                 double y_scale, double angle, raster::Paint top, raster::Paint bottom) {
    const bool upright = x_scale == 1 && y_scale == 1 && zero_angle(angle);
    if (upright && max_width < 0 && wholly_above_or_below(y, text, separation)) return;
    const auto layout = fonts.layout(font, text, max_width, true);
    if (layout->lines.empty()) return;
    const double step = line_step(separation);
    const double height = text_height(*layout, separation);
    const double offset_y = valign == VAlign::Top ? 0 : valign == VAlign::Middle ? -height / 2 : -height;
    const Painter p = painter();
    const Placement at(upright ? std::round(x) : x, upright ? std::round(y) : y, angle);
    // An upright line wholly above or below the clip is not rendered: a text
    // of thousands of lines shows a few of them.
    const double line_height = fonts.line_height(font);
    const bool cull = upright && p.canvas.target;
    for (std::size_t i = 0; i < layout->lines.size(); ++i) {
      const fonts::TextLine& line = layout->lines[i];
      if (cull) {
        const double line_top = at.y + std::floor(offset_y + step * static_cast<double>(i));
        if (line_top >= p.canvas.clip.y1 || line_top + line_height + 1 <= p.canvas.clip.y0) continue;
      }
      const auto texture = fonts.render(font, line.text, line.width, line.order);
      if (!texture) continue;
      double lx = halign == HAlign::Left ? 0 : halign == HAlign::Center ? -line.width / 2.0 : -line.width;
      double ly = offset_y + step * static_cast<double>(i);
      if (upright) {
        // Whole pixels keep glyphs crisp.
        lx = std::floor(lx);
        ly = std::floor(ly);
      }
      raster::SharedSource source = whole(texture, text_content(font, line.text, line.order));
      source.fixed = true;  // a rasterised line is never drawn on
      draw_quad(p, source, at, lx * x_scale, ly * y_scale, (lx + texture->width) * x_scale,
                (ly + texture->height) * y_scale, top, bottom, upright);
    }
  }

  SDL_Cursor* system_cursor(Cursor which) {
    auto& slot = system_cursors[static_cast<std::size_t>(which)];
    if (!slot) {
      static constexpr SDL_SystemCursor kSystem[] = {
          SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS,
          SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_SIZEALL};
      slot = SDL_CreateSystemCursor(kSystem[static_cast<std::size_t>(which)]);
    }
    return slot;
  }

  void apply_cursor() {
    if (!window || headless) return;
    if (SDL_Cursor* c = system_cursor(cursor)) SDL_SetCursor(c);
  }

  void follow_window_size() {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    window_w = w;
    window_h = h;
    const int gw = static_cast<int>(std::nearbyint(w * zoom));
    const int gh = static_cast<int>(std::nearbyint(h * zoom));
    if (gw == screen.width && gh == screen.height) return;
    draw_list();  // a frame open at the old size is done with it
    screen.resize(gw, gh);
    forget_shown();
    list.reset(gw, gh);
    list_drawn = 0;
    // The rest of an open frame goes on a list that starts, like every
    // list, from the whole screen: here the new, transparent one.
    if (frame_open) list.clear(raster::Paint{0, 0, 0, 0});
  }
};

// ---- Colours ---------------------------------------------------------------

Colour make_colour_hsv(double hue, double saturation, double value) {
  const double h = std::fmod(std::clamp(std::isnan(hue) ? 0.0 : hue, 0.0, 255.0) / 255.0 * 360.0, 360.0);
  const double s = std::clamp(std::isnan(saturation) ? 0.0 : saturation, 0.0, 255.0) / 255.0;
  const double v = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 255.0) / 255.0;
  const double c = v * s;
  const double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
  const double m = v - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h / 60.0)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  auto channel = [m](double v) { return static_cast<int>(std::lround((v + m) * 255.0)); };
  return make_colour_rgb(channel(r), channel(g), channel(b));
}

Colour merge_colour(Colour a, Colour b, double amount) {
  const double t = std::clamp(std::isnan(amount) ? 0.0 : amount, 0.0, 1.0);
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return make_colour_rgb(mix(colour_red(a), colour_red(b)), mix(colour_green(a), colour_green(b)),
                         mix(colour_blue(a), colour_blue(b)));
}

// ---- The window --------------------------------------------------------------

Display::Display(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<Impl>()) {}

Display::~Display() { close_window(); }

bool Display::open_window(int width, int height, const std::string& title, std::string* error) {
  Impl& d = *impl_;
  if (d.window) {
    set_window_size(width, height);
    set_window_title(title);
    return true;
  }
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    if (error) *error = "window size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
    return false;
  }
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!chosen || !*chosen) && (!x_display || !*x_display) && (!wayland || !*wayland))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Before SDL's X driver starts: its handler keeps the one it finds and
  // calls it for every error.
  platform::keep_going_on_x_errors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("the video system could not start: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  d.headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  // Off-screen, a GPU only costs start-up time (and drags in EGL): software all the way.
  if (d.headless) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Shown only once the renderer exists: an accelerated renderer re-creates
  // the window, and a window already on screen would flash and be replaced.
  d.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!d.window) {
    if (error) *error = std::string("the window could not be created: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (!d.headless)
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_ACCELERATED | (d.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (d.renderer && renders_on_the_cpu(d.renderer)) {
    SDL_DestroyRenderer(d.renderer);
    d.renderer = nullptr;
    // Else the window's surface would be a texture of the same OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
  SDL_RendererInfo renderer_info{};
  d.software_renderer = d.renderer && SDL_GetRendererInfo(d.renderer, &renderer_info) == 0 &&
                        (renderer_info.flags & SDL_RENDERER_SOFTWARE);
  if (!d.renderer) {
    if (error) *error = std::string("no renderer for the window: ") + SDL_GetError();
    SDL_DestroyWindow(d.window);
    d.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_ShowWindow(d.window);
  d.present_all = true;
  SDL_AddEventWatch(&Impl::watch_window, &d);
  runtime_.input().watch_window_events(x11_connection_of(d.window), d.headless);
  d.apply_cursor();
  d.follow_window_size();
  return true;
}

void Display::close_window() {
  Impl& d = *impl_;
  if (!d.window) return;
  SDL_DelEventWatch(&Impl::watch_window, &d);
  if (d.screen_texture) SDL_DestroyTexture(d.screen_texture);
  d.screen_texture = nullptr;
  d.texture_width = d.texture_height = 0;
  d.texture_behind = false;
  d.window_pixels.reset();
  d.window_pixels_tried = false;
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  d.renderer = nullptr;
  for (SDL_Cursor*& c : d.system_cursors) {
    if (c) SDL_FreeCursor(c);
    c = nullptr;
  }
  runtime_.input().stop_watching_window_events();
  SDL_DestroyWindow(d.window);
  d.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  d.screen.resize(0, 0);
  d.size_followed = false;
  d.visible_known = false;
}

bool Display::window_open() const { return impl_->window != nullptr; }
bool Display::headless() const { return impl_->window && impl_->headless; }

int Display::window_width() const {
  if (impl_->size_followed) return impl_->window_w;
  int w = 0, h = 0;
  if (impl_->window) SDL_GetWindowSize(impl_->window, &w, &h);
  return w;
}

int Display::window_height() const {
  if (impl_->size_followed) return impl_->window_h;
  int w = 0, h = 0;
  if (impl_->window) SDL_GetWindowSize(impl_->window, &w, &h);
  return h;
}

void Display::set_window_size(int width, int height) {
  if (!impl_->window || width <= 0 || height <= 0) return;
  SDL_SetWindowSize(impl_->window, std::min(width, kMaxSurfaceSide), std::min(height, kMaxSurfaceSide));
  impl_->follow_window_size();
}

void Display::set_window_title(const std::string& title) {
  if (impl_->window) SDL_SetWindowTitle(impl_->window, title.c_str());
}

void Display::show_window() {
  impl_->visible_known = false;
  if (impl_->window) SDL_ShowWindow(impl_->window);
}
void Display::hide_window() {
  impl_->visible_known = false;
  if (impl_->window) SDL_HideWindow(impl_->window);
}
void Display::raise_window() {
  if (impl_->window) SDL_RaiseWindow(impl_->window);
}

bool Display::window_visible() const {
  const Impl& d = *impl_;
  if (d.visible_known) return d.visible;
  if (!d.window) return false;
  const Uint32 flags = SDL_GetWindowFlags(d.window);
  d.visible = (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_HIDDEN);
  d.visible_known = true;
  return d.visible;
}

bool Display::window_has_focus() const {
  return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS);
}

void Display::set_vsync(bool on) {
  impl_->vsync = on;
  if (impl_->renderer) SDL_RenderSetVSync(impl_->renderer, on ? 1 : 0);
}
bool Display::vsync() const { return impl_->vsync; }

void Display::set_gui_zoom(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0) return;
  impl_->zoom = std::clamp(zoom, 0.05, 20.0);
  impl_->follow_window_size();
}
double Display::gui_zoom() const { return impl_->zoom; }
int Display::gui_width() const { return impl_->screen.width; }
int Display::gui_height() const { return impl_->screen.height; }

void Display::window_to_gui(double window_x, double window_y, double& gui_x, double& gui_y) const {
  const int w = window_width(), h = window_height();
  gui_x = w > 0 ? window_x * impl_->screen.width / w : window_x * impl_->zoom;
  gui_y = h > 0 ? window_y * impl_->screen.height / h : window_y * impl_->zoom;
}

void Display::begin_frame() {
  Impl& d = *impl_;
  if (!d.size_followed) {
    d.size_followed = d.window != nullptr;
    d.follow_window_size();
  }
  // The screen is never popped: only its clip is left to undo.
  d.targets.erase(d.targets.begin() + 1, d.targets.end());
  d.targets.front() = Impl::Target{};
  d.list.start(d.screen.width, d.screen.height, raster::Paint{0, 0, 0, 1});
  d.list_drawn = 0;
  d.screen_calls.clear();
  d.live_draws.clear();
  d.frame_open = true;
}

void Display::present() {
  Impl& d = *impl_;
  // A target left pushed is given up, as the frame is over.
  d.targets.erase(d.targets.begin() + 1, d.targets.end());
  d.frame_open = false;
  if (!d.window || !d.renderer || d.screen.empty()) return;
  // The pixels and the window show this frame already, shown or hidden:
  // nothing to ask the window. A frame that differs only in live draws
  // under a window is the last one once they are left out.
  bool changed = false;
  if (!d.present_all && d.unpresented.empty() && d.shown_known) [[likely]] {
    if (d.list_drawn >= d.list.size() || d.list.same_as(d.shown) || (d.drop_covered_live() && d.list.same_as(d.shown))) {
      d.list_drawn = d.list.size();
      d.list.release_sources();
      d.live_draws.clear();
      return;
    }
    changed = true;
  }
  d.live_draws.clear();
  d.present_changed(changed);
}

long long Display::frames_presented() const { return impl_->frames_presented; }
long long Display::screen_area_drawn() const { return impl_->area_drawn; }
long long Display::screen_area_presented() const { return impl_->area_presented; }

Image Display::read_screen() const {
  impl_->draw_list();
  Image image;
  image.width = impl_->screen.width;
  image.height = impl_->screen.height;
  image.pixels.assign(impl_->screen.pixels.begin(), impl_->screen.pixels.end());
  return image;
}

void Display::set_cursor(Cursor cursor) {
  if (static_cast<unsigned>(cursor) >= impl_->system_cursors.size()) cursor = Cursor::Arrow;
  impl_->cursor = cursor;
  impl_->apply_cursor();
}
Cursor Display::cursor() const { return impl_->cursor; }

// ---- Drawing state -----------------------------------------------------------

void Display::set_colour(Colour colour) { impl_->colour = colour & 0xFFFFFF; }
Colour Display::colour() const { return impl_->colour; }
void Display::set_alpha(double alpha) { impl_->alpha = std::clamp(std::isnan(alpha) ? 1.0 : alpha, 0.0, 1.0); }
double Display::alpha() const { return impl_->alpha; }

void Display::set_blend_mode(BlendMode mode) {
  if (mode != BlendMode::Additive && mode != BlendMode::Subtractive) mode = BlendMode::Normal;
  impl_->blend = mode;
}
BlendMode Display::blend_mode() const { return impl_->blend; }
void Display::set_texture_filter(bool linear) { impl_->linear_filter = linear; }
bool Display::texture_filter() const { return impl_->linear_filter; }

void Display::set_clip(double x, double y, double width, double height) {
  Impl::Target& top = impl_->targets.back();
  const int x0 = to_int(std::floor(x)), y0 = to_int(std::floor(y));
  top.clipped = true;
  top.clip = {x0, y0, x0 + std::max(0, to_int(std::floor(width))), y0 + std::max(0, to_int(std::floor(height)))};
}

void Display::reset_clip() { impl_->targets.back().clipped = false; }

bool Display::rectangle_in_view(double x1, double y1, double x2, double y2) const {
  const raster::Bounds view = impl_->target_view();
  if (view.empty()) return false;
  if (!std::isfinite(x1 + y1 + x2 + y2)) return true;
  // A pixel more on every side than the corners say: no rounding of a draw
  // reaches past it. The pixels floor(low) - 1 to ceil(high) + 2 meet the
  // view's [v0, v1) exactly when low < v1 + 1 and high > v0 - 2; told so,
  // without rounding, as every rectangle drawn asks.
  return std::min(x1, x2) < view.x1 + 1.0 && std::max(x1, x2) > view.x0 - 2.0 && std::min(y1, y2) < view.y1 + 1.0 &&
         std::max(y1, y2) > view.y0 - 2.0;
}

// ---- Shapes --------------------------------------------------------------------

void Display::clear(Colour colour, double alpha) {
  impl_->note("clear", 0, 0, 0, 0, colour, alpha);
  const Painter p = impl_->painter();
  if (p.list)
    p.list->clear(paint_of(colour, alpha));
  else if (p.canvas.target)
    raster::clear(*p.canvas.target, paint_of(colour, alpha));
}

void Display::draw_point(double x, double y) {
  impl_->painter().fill_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1),
                             static_cast<float>(y + 1), impl_->paint());
}

void Display::draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
  draw_rectangle_colour(x1, y1, x2, y2, impl_->colour, impl_->colour, impl_->colour, impl_->colour, outline);
}

void Display::draw_rectangle_colour(double x1, double y1, double x2, double y2, Colour top_left, Colour top_right,
                                    Colour bottom_right, Colour bottom_left, bool outline) {
  impl_->note(top_left == top_right && top_left == bottom_right && top_left == bottom_left ? (outline ? "outline" : "rectangle") : (outline ? "gradient outline" : "gradient"),
               std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1) + 1, std::fabs(y2 - y1) + 1, top_left, impl_->alpha);
  if (!rectangle_in_view(x1, y1, x2, y2)) return;
  const Painter c = impl_->painter();
  const double a = impl_->alpha;
  const raster::Paint tl = paint_of(top_left, a), tr = paint_of(top_right, a), br = paint_of(bottom_right, a),
                      bl = paint_of(bottom_left, a);
  const float left = static_cast<float>(std::min(x1, x2)), right = static_cast<float>(std::max(x1, x2)) + 1;
  const float top = static_cast<float>(std::min(y1, y2)), bottom = static_cast<float>(std::max(y1, y2)) + 1;
  const bool flat = top_left == top_right && top_left == bottom_right && top_left == bottom_left;
  auto fill = [&](float x0, float y0, float xe, float ye, raster::Paint p0, raster::Paint p1, raster::Paint p2,
                  raster::Paint p3) {
    if (flat)
      c.fill_rect(x0, y0, xe, ye, p0);
    else
      c.fill_rect_gradient(x0, y0, xe, ye, p0, p1, p2, p3);
  };
  if (!outline) {
    fill(left, top, right, bottom, tl, tr, br, bl);
    return;
  }
  // Each border pixel once, so a translucent outline has no darker corners.
  fill(left, top, right, top + 1, tl, tr, tr, tl);
  if (bottom - 1 > top) fill(left, bottom - 1, right, bottom, bl, br, br, bl);
  if (bottom - 1 > top + 1) {
    fill(left, top + 1, left + 1, bottom - 1, tl, tl, bl, bl);
    if (right - 1 > left) fill(right - 1, top + 1, right, bottom - 1, tr, tr, br, br);
  }
}

void Display::draw_line(double x1, double y1, double x2, double y2, double width) {
  impl_->note("line", x1, y1, x2 - x1, y2 - y1, impl_->colour, impl_->alpha);
  if (!(width > 0)) return;
  const Painter c = impl_->painter();
  const raster::Paint p = impl_->paint();
  const double half = width / 2;
  if (y1 == y2 || x1 == x2) {
    // Upright lines are rectangles: the common case, kept exact.
    if (y1 == y2)
      c.fill_rect(static_cast<float>(std::min(x1, x2)), static_cast<float>(y1 + 0.5 - half),
                  static_cast<float>(std::max(x1, x2) + 1), static_cast<float>(y1 + 0.5 + half), p);
    else
      c.fill_rect(static_cast<float>(x1 + 0.5 - half), static_cast<float>(std::min(y1, y2)),
                  static_cast<float>(x1 + 0.5 + half), static_cast<float>(std::max(y1, y2) + 1), p);
    return;
  }
  // A band along the line between pixel centres, its ends squared off.
  const double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
  const double length = std::hypot(bx - ax, by - ay);
  if (!(length > 0) || !std::isfinite(length)) return;
  const double dx = (bx - ax) / length * half, dy = (by - ay) / length * half;
  raster::Vertex v[4];
  auto set = [](raster::Vertex& vertex, double x, double y, raster::Paint paint) {
    vertex.x = static_cast<float>(x);
    vertex.y = static_cast<float>(y);
    vertex.paint = paint;
  };
  set(v[0], ax - dx - dy, ay - dy + dx, p);
  set(v[1], bx + dx - dy, by + dy + dx, p);
  set(v[2], bx + dx + dy, by + dy - dx, p);
  set(v[3], ax - dx + dy, ay - dy - dx, p);
  c.fill_triangle(v[0], v[1], v[2]);
  c.fill_triangle(v[0], v[2], v[3]);
}

void Display::draw_triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline) {
  draw_triangle_colour(x1, y1, x2, y2, x3, y3, impl_->colour, impl_->colour, impl_->colour, outline);
}

void Display::draw_triangle_colour(double x1, double y1, double x2, double y2, double x3, double y3, Colour c1,
                                   Colour c2, Colour c3, bool outline) {
  if (!outline) impl_->note("triangle", x1, y1, 0, 0, c1, impl_->alpha);
  if (outline) {
    const Colour saved = impl_->colour;
    impl_->colour = c1;
    draw_line(x1, y1, x2, y2);
    impl_->colour = c2;
    draw_line(x2, y2, x3, y3);
    impl_->colour = c3;
    draw_line(x3, y3, x1, y1);
    impl_->colour = saved;
    return;
  }
  const double a = impl_->alpha;
  raster::Vertex v[3];
  v[0] = {static_cast<float>(x1), static_cast<float>(y1), 0, 0, paint_of(c1, a)};
  v[1] = {static_cast<float>(x2), static_cast<float>(y2), 0, 0, paint_of(c2, a)};
  v[2] = {static_cast<float>(x3), static_cast<float>(y3), 0, 0, paint_of(c3, a)};
  impl_->painter().fill_triangle(v[0], v[1], v[2]);
}

void Display::draw_circle(double x, double y, double radius, bool outline) {
  impl_->note(outline ? "circle outline" : "circle", x, y, radius * 2, radius * 2, impl_->colour, impl_->alpha);
  impl_->painter().fill_circle(static_cast<float>(x + 0.5), static_cast<float>(y + 0.5),
                               static_cast<float>(radius), impl_->paint(), outline);
}

void Display::draw_triangle_list(const std::vector<TriangleVertex>& vertices) {
  impl_->note("triangles", 0, 0, 0, 0, impl_->colour, impl_->alpha, -1, 0, 0, std::to_string(vertices.size() / 3));
  impl_->draw_triangles({}, vertices);
}

void Display::draw_triangle_list_sprite(Handle sprite, double frame, const std::vector<TriangleVertex>& vertices) {
  impl_->note("triangles", 0, 0, 0, 0, impl_->colour, impl_->alpha, sprite, frame, 0, std::to_string(vertices.size() / 3));
  const raster::SharedSource t = impl_->frame(impl_->sprite(sprite, "draw_triangle_list_sprite"), frame);
  if (t.texture) impl_->draw_triangles(t, vertices);
}

void Display::draw_triangle_list_surface(Handle surface, const std::vector<TriangleVertex>& vertices) {
  impl_->note("triangles", 0, 0, 0, 0, impl_->colour, impl_->alpha, surface, 0, 0, std::to_string(vertices.size() / 3));
  const raster::SharedSource t = impl_->surface(surface, "draw_triangle_list_surface");
  if (t.texture) impl_->draw_triangles(t, vertices);
}

// ---- Sprites -----------------------------------------------------------------

Handle Display::sprite_add(const std::string& path, int frame_count, int x_origin, int y_origin, std::string* error) {
  if (path.empty()) {
    if (error) *error = "no image file was named";
    return -1;
  }
  Image image;
  std::string message;
  if (!load_image_file(path, image, &message)) {
    if (error) *error = message.empty() ? "image file could not be read: " + path : message;
    return -1;
  }
  return sprite_create(image, frame_count, x_origin, y_origin);
}

Handle Display::sprite_create(const Image& image, int frame_count, int x_origin, int y_origin) {
  const Handle handle = sprite_create_empty(x_origin, y_origin);
  impl_->make_sprite_frames(impl_->sprites[handle], image, frame_count);
  return handle;
}

Handle Display::sprite_create_empty(int x_origin, int y_origin) {
  const Handle handle = impl_->next_sprite++;
  ++impl_->sprite_changes;
  Sprite& s = impl_->sprites[handle];
  s.x_origin = x_origin;
  s.y_origin = y_origin;
  return handle;
}

void Display::sprite_replace(Handle sprite, const Image& image, int frame_count) {
  impl_->make_sprite_frames(impl_->sprite_ref(sprite, "sprite_replace"), image, frame_count);
}

bool Display::sprite_exists(Handle sprite) const { return impl_->sprites.count(sprite) > 0; }

void Display::sprite_delete(Handle sprite) {
  impl_->sprite_ref(sprite, "sprite_delete");
  impl_->sprites.erase(sprite);
  ++impl_->sprite_changes;
}

std::uint64_t Display::sprites_revision() const { return impl_->sprite_changes; }

int Display::sprite_width(Handle sprite) const { return impl_->sprite(sprite, "sprite_width")->width; }
int Display::sprite_height(Handle sprite) const { return impl_->sprite(sprite, "sprite_height")->height; }
std::uint64_t Display::sprite_content(Handle sprite) const {
  const Sprite* s = impl_->sprite(sprite, "sprite_content");
  return !s || s->frames.empty() ? 0 : s->frames.front().content;
}
int Display::sprite_frame_count(Handle sprite) const {
  return static_cast<int>(impl_->sprite(sprite, "sprite_frame_count")->frames.size());
}

void Display::sprite_set_origin(Handle sprite, int x_origin, int y_origin) {
  Sprite& s = impl_->sprite_ref(sprite, "sprite_set_origin");
  s.x_origin = x_origin;
  s.y_origin = y_origin;
}
int Display::sprite_x_origin(Handle sprite) const { return impl_->sprite(sprite, "sprite_x_origin")->x_origin; }
int Display::sprite_y_origin(Handle sprite) const { return impl_->sprite(sprite, "sprite_y_origin")->y_origin; }

void Display::draw_sprite(Handle sprite, double frame, double x, double y) {
  draw_sprite_ext(sprite, frame, x, y, 1, 1, 0, kColourWhite, impl_->alpha);
}

void Display::draw_sprite_ext(Handle sprite, double frame, double x, double y, double x_scale, double y_scale,
                              double angle, Colour tint, double alpha) {
  if (impl_->draw_log && sprite >= 0)
    impl_->note("sprite", x, y, sprite_width(sprite) * x_scale, sprite_height(sprite) * y_scale, tint, alpha, sprite, frame, angle);
  const Sprite* s = impl_->sprite(sprite, "draw_sprite");
  const raster::SharedSource t = impl_->frame(s, frame);
  if (!t.texture) return;
  impl_->draw_texture(t, t.part, x, y, s->x_origin, s->y_origin, x_scale, y_scale, angle, tint, alpha);
}

void Display::draw_sprite_stretched(Handle sprite, double frame, double x, double y, double width, double height) {
  draw_sprite_stretched_ext(sprite, frame, x, y, width, height, kColourWhite, impl_->alpha);
}

void Display::draw_sprite_stretched_ext(Handle sprite, double frame, double x, double y, double width,
                                        double height, Colour tint, double alpha) {
  impl_->note("sprite", x, y, width, height, tint, alpha, sprite, frame);
  const raster::SharedSource t = impl_->frame(impl_->sprite(sprite, "draw_sprite_stretched"), frame);
  if (!t.texture || t.texture->empty()) return;
  impl_->draw_texture(t, t.part, x, y, 0, 0, width / t.texture->width, height / t.texture->height, 0, tint, alpha);
}

void Display::draw_sprite_part(Handle sprite, double frame, double left, double top, double width, double height,
                               double x, double y) {
  draw_sprite_part_ext(sprite, frame, left, top, width, height, x, y, 1, 1, kColourWhite, impl_->alpha);
}

void Display::draw_sprite_part_ext(Handle sprite, double frame, double left, double top, double width,
                                   double height, double x, double y, double x_scale, double y_scale, Colour tint,
                                   double alpha) {
  // The text only while a test records: formatting two numbers costs more than the draw itself.
  if (impl_->draw_log)
    impl_->note("sprite part", x, y, width * x_scale, height * y_scale, tint, alpha, sprite, frame, 0,
                "from " + whole_text(left) + "," + whole_text(top));
  const raster::SharedSource t = impl_->frame(impl_->sprite(sprite, "draw_sprite_part"), frame);
  impl_->draw_texture_part(t, left, top, width, height, x, y, x_scale, y_scale, tint, alpha);
}

// ---- Surfaces ----------------------------------------------------------------

Handle Display::surface_create(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
    throw RuntimeError("surface_create: size " + std::to_string(width) + "x" + std::to_string(height) +
                       " is out of range (1 to " + std::to_string(kMaxSurfaceSide) + ")");
  const Handle handle = impl_->next_surface++;
  Surface& s = impl_->surfaces[handle];
  s.texture = std::make_shared<raster::Texture>();
  s.texture->resize(width, height);
  s.content = impl_->next_content++;
  return handle;
}

bool Display::surface_exists(Handle surface) const { return impl_->surfaces.count(surface) > 0; }

// A lost surface is already gone; freeing it again is harmless.
void Display::surface_free(Handle surface) { impl_->surfaces.erase(surface); }

int Display::surface_width(Handle surface) const { return impl_->surface_pixels(surface, "surface_width")->width; }
int Display::surface_height(Handle surface) const {
  return impl_->surface_pixels(surface, "surface_height")->height;
}

bool Display::surface_set_target(Handle surface) {
  if (!surface_exists(surface)) return false;
  impl_->targets.push_back(Impl::Target{surface, false, {}});
  return true;
}

bool Display::surface_reset_target() {
  if (impl_->targets.size() <= 1) return false;
  impl_->targets.pop_back();
  return true;
}

Handle Display::current_target() const { return impl_->targets.back().surface; }

void Display::draw_surface(Handle surface, double x, double y) {
  draw_surface_ext(surface, x, y, 1, 1, 0, kColourWhite, impl_->alpha);
}

void Display::draw_surface_ext(Handle surface, double x, double y, double x_scale, double y_scale, double angle,
                               Colour tint, double alpha) {
  if (impl_->draw_log && surface_exists(surface))
    impl_->note("surface", x, y, surface_width(surface) * x_scale, surface_height(surface) * y_scale, tint, alpha, surface, 0, angle);
  const raster::SharedSource t = impl_->surface(surface, "draw_surface");
  if (!t.texture) return;
  impl_->draw_texture(t, t.part, x, y, 0, 0, x_scale, y_scale, angle, tint, alpha);
}

void Display::draw_surface_stretched(Handle surface, double x, double y, double width, double height) {
  impl_->note("surface", x, y, width, height, kColourWhite, impl_->alpha, surface);
  const raster::SharedSource t = impl_->surface(surface, "draw_surface_stretched");
  if (!t.texture) return;
  impl_->draw_texture(t, t.part, x, y, 0, 0, width / t.texture->width, height / t.texture->height, 0, kColourWhite,
                      impl_->alpha);
}

void Display::draw_surface_part(Handle surface, double left, double top, double width, double height, double x,
                                double y) {
  impl_->note("surface part", x, y, width, height, kColourWhite, impl_->alpha, surface);
  const raster::SharedSource t = impl_->surface(surface, "draw_surface_part");
  impl_->draw_texture_part(t, left, top, width, height, x, y, 1, 1, kColourWhite, impl_->alpha);
}

Rgba Display::surface_get_pixel(Handle surface, int x, int y) const {
  const raster::Texture* t = impl_->surface_pixels(surface, "surface_get_pixel");
  if (!t || x < 0 || y < 0 || x >= t->width || y >= t->height) return {};
  return unpack_rgba(t->pixels[static_cast<std::size_t>(y) * t->width + x]);
}

Image Display::surface_read_pixels(Handle surface) const {
  Image image;
  if (const raster::Texture* t = impl_->surface_pixels(surface, "surface_read_pixels")) {
    image.width = t->width;
    image.height = t->height;
    image.pixels.assign(t->pixels.begin(), t->pixels.end());
  }
  return image;
}

bool Display::surface_save(Handle surface, const std::string& path, std::string* error) {
  if (!surface_exists(surface)) {
    if (error) *error = "surface " + std::to_string(surface) + " does not exist";
    return false;
  }
  return save_png_file(path, surface_read_pixels(surface), error);
}

// ---- Fonts and text ------------------------------------------------------------

int Display::add_font(const std::string& file, int size, bool bold, std::string* error) {
  return impl_->fonts.add(file, size, bold, error);
}

bool Display::font_exists(int font) const { return impl_->fonts.exists(font); }

void Display::set_font(int font) {
  if (font < 0) {
    impl_->font = -1;
    return;
  }
  if (!impl_->fonts.exists(font)) throw RuntimeError("set_font: font " + std::to_string(font) + " does not exist");
  impl_->font = font;
}

int Display::font() const { return impl_->font; }
void Display::set_halign(HAlign align) { impl_->halign = align; }
HAlign Display::halign() const { return impl_->halign; }
void Display::set_valign(VAlign align) { impl_->valign = align; }
VAlign Display::valign() const { return impl_->valign; }

void Display::draw_text(double x, double y, const std::string& text) { draw_text_ext(x, y, text, -1, -1); }

void Display::draw_text_ext(double x, double y, const std::string& text, double separation, double max_width) {
  draw_text_ext_transformed(x, y, text, separation, max_width, 1, 1, 0);
}

void Display::draw_text_transformed(double x, double y, const std::string& text, double x_scale, double y_scale,
                                    double angle) {
  draw_text_ext_transformed(x, y, text, -1, -1, x_scale, y_scale, angle);
}

void Display::draw_text_ext_transformed(double x, double y, const std::string& text, double separation,
                                        double max_width, double x_scale, double y_scale, double angle) {
  if (impl_->draw_log)
    impl_->note("text", x, y, string_width_ext(text, separation, max_width) * x_scale,
                string_height_ext(text, separation, max_width) * y_scale, impl_->colour, impl_->alpha, -1, 0, angle, text);
  const raster::Paint p = impl_->paint();
  impl_->draw_text(x, y, text, separation, max_width, x_scale, y_scale, angle, p, p);
}

void Display::draw_text_gradient(double x, double y, const std::string& text, Colour top, Colour bottom,
                                 double alpha) {
  draw_text_gradient_ext(x, y, text, -1, -1, top, bottom, alpha);
}

void Display::draw_text_gradient_ext(double x, double y, const std::string& text, double separation,
                                     double max_width, Colour top, Colour bottom, double alpha) {
  if (impl_->draw_log)
    impl_->note("gradient text", x, y, string_width_ext(text, separation, max_width),
                string_height_ext(text, separation, max_width), top, alpha, -1, 0, 0, text);
  impl_->draw_text(x, y, text, separation, max_width, 1, 1, 0, paint_of(top, alpha), paint_of(bottom, alpha));
}

void Display::draw_text_gradient_transformed(double x, double y, const std::string& text, double x_scale,
                                             double y_scale, double angle, Colour top, Colour bottom, double alpha) {
  if (impl_->draw_log)
    impl_->note("gradient text", x, y, string_width(text) * x_scale, string_height(text) * y_scale, top, alpha, -1, 0,
                angle, text);
  impl_->draw_text(x, y, text, -1, -1, x_scale, y_scale, angle, paint_of(top, alpha), paint_of(bottom, alpha));
}

double Display::string_width(const std::string& text) { return string_width_ext(text, -1, -1); }
double Display::string_height(const std::string& text) { return string_height_ext(text, -1, -1); }

std::vector<TextCharPlace> Display::char_places(const std::string& line) {
  std::vector<TextCharPlace> places;
  for (const fonts::CharPlace& place : impl_->fonts.char_places(impl_->font, line))
    places.push_back({static_cast<double>(place.left), static_cast<double>(place.right), place.right_to_left});
  return places;
}

std::vector<std::string> Display::text_lines(const std::string& text, double max_width) {
  std::vector<std::string> lines;
  for (const fonts::TextLine& line : impl_->fonts.layout(impl_->font, text, max_width)->lines) lines.push_back(line.text);
  return lines;
}

double Display::string_width_ext(const std::string& text, double, double max_width) {
  return impl_->fonts.layout(impl_->font, text, max_width)->width;
}

double Display::string_height_ext(const std::string& text, double separation, double max_width) {
  return impl_->text_height(*impl_->fonts.layout(impl_->font, text, max_width), separation);
}

Display::DrawingState Display::drawing_state() const {
  const Impl& d = *impl_;
  return {d.colour, d.alpha, d.blend, d.linear_filter, d.font, d.halign, d.valign};
}

void Display::set_draw_log(std::vector<DrawCall>* log) {
  impl_->draw_log = log;
  impl_->screen_calls.clear();
}

// ---- A window's picture, kept ---------------------------------------------------

Display::KeepMark Display::keep_mark() const {
  const Impl& d = *impl_;
  KeepMark mark;
  mark.usable = d.frame_open && d.targets.size() == 1;
  mark.draws = d.list.size();
  mark.calls = d.screen_calls.size();
  mark.logged = d.draw_log != nullptr;
  return mark;
}

Display::Kept Display::keep_since(const KeepMark& mark) const {
  const Impl& d = *impl_;
  Kept kept;
  if (!mark.usable || !d.frame_open || d.targets.size() != 1 || mark.draws > d.list.size() ||
      mark.logged != (d.draw_log != nullptr) || mark.calls > d.screen_calls.size())
    return kept;
  KeptDraws& draws = kept.draws_;
  draws.piece = d.list.piece(mark.draws);
  draws.logged = mark.logged;
  if (d.draw_log)
    for (std::size_t i = mark.calls; i < d.screen_calls.size(); ++i)
      if (d.screen_calls[i] < d.draw_log->size()) draws.calls.push_back((*d.draw_log)[d.screen_calls[i]]);
  draws.width = d.screen.width;
  draws.height = d.screen.height;
  draws.state = drawing_state();
  draws.clipped = d.targets.back().clipped;
  draws.clip = d.targets.back().clip;
  kept.made_ = true;
  return kept;
}

std::size_t Display::screen_draws() const { return impl_->list.size(); }

void Display::drew_live(std::size_t from) {
  Impl& d = *impl_;
  if (!d.frame_open || d.targets.size() != 1 || from >= d.list.size()) return;
  // Stretches of one frame follow each other; one that does not (the list
  // started over) is not taken.
  if (!d.live_draws.empty() && d.live_draws.back().second > from) return;
  d.live_draws.emplace_back(from, d.list.size());
}

bool Display::can_draw_kept(const Kept& kept) const {
  const Impl& d = *impl_;
  const KeptDraws* draws = kept.made_ ? &kept.draws_ : nullptr;
  return draws && d.frame_open && d.targets.size() == 1 && draws->width == d.screen.width &&
         draws->height == d.screen.height && (!d.draw_log || draws->logged);
}

bool Display::draw_kept(const Kept& kept) {
  if (!can_draw_kept(kept)) return false;
  Impl& d = *impl_;
  const KeptDraws* draws = &kept.draws_;
  d.list.append(draws->piece);
  if (d.draw_log)
    for (const DrawCall& call : draws->calls) {
      d.screen_calls.push_back(d.draw_log->size());
      d.draw_log->push_back(call);
    }
  const DrawingState& state = draws->state;
  d.colour = state.colour;
  d.alpha = state.alpha;
  d.blend = state.blend;
  d.linear_filter = state.texture_filter;
  d.font = state.font;
  d.halign = state.halign;
  d.valign = state.valign;
  d.targets.back().clipped = draws->clipped;
  d.targets.back().clip = draws->clip;
  return true;
}

void Display::lose_surfaces() {
  // A target on the stack that is gone draws nothing until it is popped.
  impl_->surfaces.clear();
}

std::string DrawCall::describe() const {
  auto number = [](double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return std::string(buffer);
  };
  char colour_text[8];
  std::snprintf(colour_text, sizeof colour_text, "#%02X%02X%02X", colour_red(colour), colour_green(colour),
                colour_blue(colour));
  std::string line = call + " " + number(x) + "," + number(y) + " " + number(width) + "x" + number(height) + " " +
                     colour_text;
  if (alpha != 1) line += " alpha " + number(alpha);
  if (blend == BlendMode::Additive) line += " additive";
  if (blend == BlendMode::Subtractive) line += " subtractive";
  if (image >= 0) line += " image " + std::to_string(image) + " frame " + number(frame);
  if (angle != 0) line += " angle " + number(angle);
  if (!text.empty()) line += " \"" + text + "\"";
  if (call.find("text") != std::string::npos) line += " font " + std::to_string(font);
  return line;
}

long long Display::text_lines_rasterised() const { return impl_->fonts.rasterised_lines(); }
std::size_t Display::text_lines_kept() const { return impl_->fonts.kept_lines(); }

}  // namespace rt

// Last in the file: the window-system header brings X11's macros with it.
#include <SDL_syswm.h>

void* rt::x11_connection_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#endif
  return nullptr;
}

unsigned long rt::x11_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
#endif
  return 0;
}

std::uint64_t rt::Display::window_handle() const {
  SDL_Window* window = impl_->window;
  if (!window) return 0;
  if (const unsigned long x_window = x11_window_of(window)) return static_cast<std::uint64_t>(x_window);
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
    return reinterpret_cast<std::uintptr_t>(info.info.wl.surface);
#endif
  return SDL_GetWindowID(window);
}
