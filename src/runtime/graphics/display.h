// The window and immediate-mode drawing.
//
// Everything is drawn into the current target: the screen (the window's
// drawing area) or a surface pushed on the target stack. Drawing state (colour,
// alpha, blend mode, font, alignment, clip) stays set until changed. Drawing
// works without a window: surfaces, sprites and text need none, and where
// there is no display the window opens on SDL's offscreen driver, so tests and
// a machine without a display run the same code.
//
// Handles of sprites and surfaces are numbers from 1, never reused. An unknown
// or freed handle is a RuntimeError; -1 (what a failed load returns) draws
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/draw_list.h"
#include "runtime/graphics/image.h"
#include "runtime/value.h"

namespace rt {

class Runtime;

// 24-bit colour with blue in the high byte: make_colour_rgb(r, g, b) is
// b << 16 | g << 8 | r. Alpha is kept apart.
using Colour = std::uint32_t;

constexpr Colour make_colour_rgb(int r, int g, int b) {
  auto channel = [](int v) { return static_cast<Colour>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return channel(b) << 16 | channel(g) << 8 | channel(r);
}
constexpr int colour_red(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int colour_green(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int colour_blue(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
// Hue, saturation and value each on 0..255.
Colour make_colour_hsv(double hue, double saturation, double value);
// amount 0 gives a, 1 gives b.
Colour merge_colour(Colour a, Colour b, double amount);

constexpr Colour kColourWhite = 0xFFFFFF;
constexpr Colour kColourBlack = 0x000000;

// Numbered as the program numbers them. Factors apply to all four channels:
//   Normal      source * source alpha + target * (1 - source alpha)
//   Additive    source * source alpha + target
//   Subtractive target * (1 - source), channel by channel
enum class BlendMode { Normal = 0, Additive = 1, Subtractive = 3 };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Where one character of a line stands as drawn: its left and right edges
// from the line's left end, and whether it reads right to left.
struct TextCharPlace {
  double left = 0, right = 0;
  bool right_to_left = false;
};

enum class Cursor { Arrow, IBeam, ResizeHorizontal, ResizeVertical, ResizeDiagonalDown, ResizeDiagonalUp, Hand, Move };

// A vertex of a triangle list; u and v run from 0 to 1 over the texture.
struct TriangleVertex {
  double x = 0, y = 0;
  double u = 0, v = 0;
  Colour colour = kColourWhite;
  double alpha = 1;
};

// One drawing call as the program made it, so a test can check what a window
// draws (where, how big, in which colour) as a table rather than as pixels.
// Size: rectangles count both corners (0,0 to 9,9 is 10 x 10); a line gives
// its end minus its start; sprites, surfaces and text give the drawn size.
struct DrawCall {
  std::string call;  // clear, rectangle, outline, gradient, line, triangle, circle, triangles, sprite, sprite part, surface, text
  double x = 0, y = 0, width = 0, height = 0;
  Colour colour = 0;  // the draw colour, the tint, or the first corner's colour
  double alpha = 1;
  BlendMode blend = BlendMode::Normal;
  Handle image = -1;  // the sprite or surface
  double frame = 0;
  double angle = 0;
  std::string text;
  int font = -1;
  // The target's clip when the call was made, where one was set: only what
  // lies inside it was drawn.
  bool clipped = false;
  double clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0;

  // One line: call, position, size, colour as #RRGGBB, then what applies.
  std::string describe() const;
};

class Display {
 public:
  explicit Display(Runtime& runtime);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // ---- The window -------------------------------------------------------
  // Opens the resizable window, shown.
  // Offscreen where no display exists or SDL_VIDEODRIVER says so. False with
  // a message when no window can be had; drawing into surfaces still works.
  bool open_window(int width, int height, const std::string& title, std::string* error = nullptr);
  void close_window();
  bool window_open() const;
  bool headless() const;  // the window lives on the offscreen driver

  int window_width() const;  // client area in pixels; 0 without a window
  int window_height() const;
  void set_window_size(int width, int height);
  void set_window_title(const std::string& title);
  void show_window();
  void hide_window();
  void raise_window();
  bool window_visible() const;
  bool window_has_focus() const;
  // The window as the desktop knows it (an X11 window id where there is one),
  // an opaque number; 0 without a window.
  std::uint64_t window_handle() const;

  // Present waits for the display's refresh only while vsync is on (off by default).
  void set_vsync(bool on);
  bool vsync() const;

  // The GUI zoom: the screen's drawing area is the client area times the
  // zoom (rounded, halves to even), stretched over the client area when shown.
  void set_gui_zoom(double zoom);
  double gui_zoom() const;
  int gui_width() const;
  int gui_height() const;
  // A point of the client area (window pixels) in drawing units.
  void window_to_gui(double window_x, double window_y, double& gui_x, double& gui_y) const;

  // Starts a frame: follows the window's size, clears the screen to black,
  // empties the target stack and the clip. Until present, what is drawn on
  // the screen is kept as a list of draws rather than drawn at once.
  void begin_frame();
  // Shows the frame in the window. Only what differs from the frame shown
  // before is drawn and copied to the window; a frame that changes nothing
  // costs neither, and a hidden or minimised window is not drawn at all.
  void present();
  // Frames handed to the window so far (frames that changed nothing are not).
  long long frames_presented() const;
  // Pixels of the screen drawn from frames so far: what the frames changed.
  long long screen_area_drawn() const;
  // Pixels of the screen copied to the window so far: what the frames
  // changed in it.
  long long screen_area_presented() const;
  // The screen's drawing area as it is now, with everything drawn so far.
  Image read_screen() const;

  // Applied at once where a display exists, else only remembered.
  void set_cursor(Cursor cursor);
  Cursor cursor() const;

  // ---- Drawing state ----------------------------------------------------
  void set_colour(Colour colour);
  Colour colour() const;
  void set_alpha(double alpha);  // kept within 0..1
  double alpha() const;
  void set_blend_mode(BlendMode mode);
  BlendMode blend_mode() const;
  // Smooth (bilinear) sampling of scaled sprites, surfaces and text; off by default.
  void set_texture_filter(bool linear);
  bool texture_filter() const;
  // Only pixels inside the rectangle of the current target change. A new
  // target starts unclipped; the previous target's clip comes back with it.
  void set_clip(double x, double y, double width, double height);
  void reset_clip();
  // Whether a draw within the rectangle (corners inclusive) may change a
  // pixel of the current target: false only when it lies wholly outside the
  // target or its clip, so that what would be drawn there needs no making.
  bool rectangle_in_view(double x1, double y1, double x2, double y2) const;

  // ---- Shapes -------------------------------------------------------------
  // Every pixel of the target becomes the colour, blend mode and clip ignored.
  void clear(Colour colour, double alpha = 1.0);
  void draw_point(double x, double y);
  // Corners are inclusive: (0, 0) to (9, 9) covers 10 x 10 pixels; an
  // outline is the one-pixel border of that area.
  void draw_rectangle(double x1, double y1, double x2, double y2, bool outline);
  // Corner colours top-left, top-right, bottom-right, bottom-left.
  void draw_rectangle_colour(double x1, double y1, double x2, double y2, Colour top_left, Colour top_right,
                             Colour bottom_right, Colour bottom_left, bool outline);
  // From pixel to pixel, both ends included, width in pixels.
  void draw_line(double x1, double y1, double x2, double y2, double width = 1.0);
  void draw_triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline);
  void draw_triangle_colour(double x1, double y1, double x2, double y2, double x3, double y3, Colour c1,
                            Colour c2, Colour c3, bool outline);
  // Centred on pixel (x, y).
  void draw_circle(double x, double y, double radius, bool outline);
  // Triangles of three vertices each (a trailing one or two are ignored),
  // plain, or textured by a sprite frame or a surface.
  void draw_triangle_list(const std::vector<TriangleVertex>& vertices);
  void draw_triangle_list_sprite(Handle sprite, double frame, const std::vector<TriangleVertex>& vertices);
  void draw_triangle_list_surface(Handle surface, const std::vector<TriangleVertex>& vertices);

  // ---- Sprites: images with frames and an origin --------------------------
  // frame_count > 1 cuts the image into that many frames side by side; the
  // frames of an animated GIF are frames as well. -1 with a message when the
  // file can't be read.
  Handle sprite_add(const std::string& path, int frame_count, int x_origin, int y_origin,
                    std::string* error = nullptr);
  Handle sprite_create(const Image& image, int frame_count = 1, int x_origin = 0, int y_origin = 0);
  // A sprite without frames (it draws nothing) to be filled later, as a
  // picture that is still downloading.
  Handle sprite_create_empty(int x_origin = 0, int y_origin = 0);
  void sprite_replace(Handle sprite, const Image& image, int frame_count = 1);
  bool sprite_exists(Handle sprite) const;
  void sprite_delete(Handle sprite);
  int sprite_width(Handle sprite) const;  // of one frame
  int sprite_height(Handle sprite) const;
  int sprite_frame_count(Handle sprite) const;
  // Names what the sprite's frames show: a new number whenever they are
  // replaced, so a picture composed from them can tell it is out of date.
  std::uint64_t sprite_content(Handle sprite) const;
  // A number that stays while no sprite is made, refilled or deleted: a
  // reader of many sprites' contents knows without asking each of them.
  std::uint64_t sprites_revision() const;
  void sprite_set_origin(Handle sprite, int x_origin, int y_origin);
  int sprite_x_origin(Handle sprite) const;
  int sprite_y_origin(Handle sprite) const;

  // The frame index wraps around the frame count. The origin lands on (x, y);
  // scale and angle (degrees, counter-clockwise) turn about it.
  void draw_sprite(Handle sprite, double frame, double x, double y);
  void draw_sprite_ext(Handle sprite, double frame, double x, double y, double x_scale, double y_scale,
                       double angle, Colour tint, double alpha);
  // The frame's top-left corner on (x, y), the origin ignored.
  void draw_sprite_stretched(Handle sprite, double frame, double x, double y, double width, double height);
  void draw_sprite_stretched_ext(Handle sprite, double frame, double x, double y, double width, double height,
                                 Colour tint, double alpha);
  void draw_sprite_part(Handle sprite, double frame, double left, double top, double width, double height,
                        double x, double y);
  void draw_sprite_part_ext(Handle sprite, double frame, double left, double top, double width, double height,
                            double x, double y, double x_scale, double y_scale, Colour tint, double alpha);

  // ---- Surfaces: off-screen targets ---------------------------------------
  // A surface starts transparent black. May be lost (like a GPU surface):
  // ask surface_exists before use and make a new one when it is gone.
  Handle surface_create(int width, int height);
  bool surface_exists(Handle surface) const;
  void surface_free(Handle surface);
  int surface_width(Handle surface) const;
  int surface_height(Handle surface) const;
  // Pushes the surface on the target stack; false when it doesn't exist.
  bool surface_set_target(Handle surface);
  // Pops the target stack; false when only the screen is left.
  bool surface_reset_target();
  Handle current_target() const;  // -1 for the screen

  void draw_surface(Handle surface, double x, double y);
  void draw_surface_ext(Handle surface, double x, double y, double x_scale, double y_scale, double angle,
                        Colour tint, double alpha);
  void draw_surface_stretched(Handle surface, double x, double y, double width, double height);
  void draw_surface_part(Handle surface, double left, double top, double width, double height, double x,
                         double y);

  // A pixel outside the surface reads as transparent black.
  Rgba surface_get_pixel(Handle surface, int x, int y) const;
  Image surface_read_pixels(Handle surface) const;
  // Writes a PNG (replacing the file atomically); false with a message.
  bool surface_save(Handle surface, const std::string& path, std::string* error = nullptr);

  // ---- Fonts and text -----------------------------------------------------
  // file: a name in the font folder (DejaVuSans.ttf …) or a path; size in
  // pixels. Returns the font's index (from 1), or -1 with a message.
  int add_font(const std::string& file, int size, bool bold = false, std::string* error = nullptr);
  bool font_exists(int font) const;
  // -1 selects the default font; an unknown index is a RuntimeError.
  void set_font(int font);
  int font() const;
  void set_halign(HAlign align);
  HAlign halign() const;
  void set_valign(VAlign align);
  VAlign valign() const;

  // In the current font, colour and alpha. Lines break at line feeds; each
  // line is aligned on its own. separation < 0 means the font's line height;
  // max_width < 0 means no wrapping.
  void draw_text(double x, double y, const std::string& text);
  void draw_text_ext(double x, double y, const std::string& text, double separation, double max_width);
  void draw_text_transformed(double x, double y, const std::string& text, double x_scale, double y_scale,
                             double angle);
  void draw_text_ext_transformed(double x, double y, const std::string& text, double separation,
                                 double max_width, double x_scale, double y_scale, double angle);
  // Each line shades from the top colour to the bottom colour.
  void draw_text_gradient(double x, double y, const std::string& text, Colour top, Colour bottom, double alpha);
  void draw_text_gradient_ext(double x, double y, const std::string& text, double separation, double max_width,
                              Colour top, Colour bottom, double alpha);
  void draw_text_gradient_transformed(double x, double y, const std::string& text, double x_scale, double y_scale,
                                      double angle, Colour top, Colour bottom, double alpha);

  // Width of the widest line; height is the line height for every line, or
  // with a separation, one line height plus the separation for every further
  // line. A text without lines (the empty text) measures 0.
  double string_width(const std::string& text);
  // By character of one line (no line break) in the current font, where it
  // is drawn from the line's left end: empty for a line whose characters
  // are drawn in stored order, where the widths of its starts tell where
  // each stands. A line that reads right to left in parts is drawn in
  // another order, which a caret and a selection follow.
  std::vector<TextCharPlace> char_places(const std::string& line);
  // The lines a text is drawn in, in the current font: split at its line
  // breaks and, with max_width >= 0, wrapped as draw_text_ext wraps it (the
  // space a line breaks at belongs to neither line). None for the empty text.
  std::vector<std::string> text_lines(const std::string& text, double max_width);
  double string_height(const std::string& text);
  double string_width_ext(const std::string& text, double separation, double max_width);
  double string_height_ext(const std::string& text, double separation, double max_width);

  // The drawing state set above, read at once.
  struct DrawingState {
    Colour colour = kColourBlack;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    bool texture_filter = false;
    int font = -1;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
  };
  DrawingState drawing_state() const;

  // Every drawing call from now on is appended to log (null stops it).
  void set_draw_log(std::vector<DrawCall>* log);

  // ---- A window's picture, kept -------------------------------------------
  // What a stretch of the open frame (a window's drawing pass) drew on the
  // screen, kept with the drawing state it left, so that a later frame in
  // which nothing the window depends on changed shows it again without
  // building it. Only the screen's draws are kept: what a pass drew into a
  // surface stays there anyway.
 private:
  struct KeptDraws {
    raster::DrawList::Piece piece;
    std::vector<DrawCall> calls;
    bool logged = false;
    int width = 0, height = 0;
    // The drawing state the stretch left.
    DrawingState state;
    bool clipped = false;
    raster::Bounds clip;
  };

 public:
  class Kept {
   public:
    bool empty() const { return !made_; }
    // The calls kept for the draw log; null when none was recording.
    const std::vector<DrawCall>* logged_calls() const { return made_ && draws_.logged ? &draws_.calls : nullptr; }

   private:
    friend class Display;
    // In the Kept itself: a frame that shows it again reads it where its
    // holder lies, not in a block of its own.
    bool made_ = false;
    KeptDraws draws_;
  };
  // Where the open frame's screen draws stand: a kept stretch starts here.
  struct KeepMark {
    std::size_t draws = 0;
    std::size_t calls = 0;
    bool usable = false;  // a frame is open and draws on the screen
    bool logged = false;
  };
  KeepMark keep_mark() const;
  // The screen draws from the mark on; empty when they can't be kept (no
  // frame open on the screen then or now, or the draw log came or went).
  Kept keep_since(const KeepMark& mark) const;
  // Adds the kept draws to the open frame (and their calls to the draw log)
  // and leaves the drawing state as they left it. False, doing nothing,
  // when no frame is open on the screen, the screen's size is not what it
  // was, or a draw log records that did not when they were kept.
  bool draw_kept(const Kept& kept);
  // Whether draw_kept would add them now.
  bool can_draw_kept(const Kept& kept) const;

  // The screen draws of the open frame so far, where drew_live starts.
  std::size_t screen_draws() const;
  // The screen draws from `from` on follow the clock alone (a pulsing glow):
  // where what the frame draws after them paints all their pixels opaquely
  // (a window over them), present leaves them out, and a frame whose only
  // change lies under a window changes nothing.
  void drew_live(std::size_t from);

  // Frees every surface, as a lost graphics device does: code that keeps a
  // surface must check surface_exists and make it again.
  void lose_surfaces();

  // Lines rasterised since start (cached lines are not counted again).
  long long text_lines_rasterised() const;
  // Rasterised lines kept for drawing again.
  std::size_t text_lines_kept() const;

 private:
  struct Impl;
  [[maybe_unused]] Runtime& runtime_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
