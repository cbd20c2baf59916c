// What a frame asked to draw on the screen, kept as a list instead of drawn
// at once, so the display can tell which pixels a frame changes: an unchanged
// frame draws and presents nothing, and a frame that changes little redraws
// only the rectangles where its list differs from what the screen shows.
// Replaying a list (or part of it, clipped to a rectangle) gives exactly the
// pixels that drawing it at once would have given: each draw is the same
// rasteriser call, and every pixel depends only on the draws covering it.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "runtime/graphics/draw_raster.h"

namespace rt::raster {

// A texture a recorded draw reads, kept alive until the list is done with it.
// content names what the texture holds: a new number whenever it changes,
// so two draws with the same content read the same texels.
struct SharedSource {
  std::shared_ptr<const Texture> texture;
  Bounds part;
  std::uint64_t content = 0;

  Source source() const { return {texture.get(), part}; }
};

// Where and how a draw lands, apart from the target. All members are four
// bytes wide, so the draw structs below have no padding and hash as bytes.
struct Pen {
  Bounds clip;
  std::uint32_t blend = 0;
  std::uint32_t linear_filter = 0;
};

class DrawList {
 public:
  // What the target shows after a list was drawn into it: one hash and the
  // pixels it may touch per draw.
  struct Shown {
    std::vector<std::uint64_t> hashes;
    std::vector<Bounds> bounds;
  };

  // Starts over for a target of this size.
  void reset(int width, int height);
  bool empty() const { return hashes_.empty(); }
  std::size_t size() const { return hashes_.size(); }

  // The rasteriser's calls, recorded; canvas.target is not used.
  void clear(Paint paint);
  void fill_rect(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint paint);
  void fill_rect_gradient(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint top_left,
                          Paint top_right, Paint bottom_right, Paint bottom_left);
  void fill_triangle(const Canvas& canvas, const Vertex& a, const Vertex& b, const Vertex& c,
                     const SharedSource& source);
  void blit(const Canvas& canvas, const SharedSource& source, float dest_x0, float dest_y0, float dest_x1,
            float dest_y1, Paint tint);
  void fill_circle(const Canvas& canvas, float cx, float cy, float radius, Paint paint, bool outline);

  // Draws [first, size()) into the target, each draw also clipped to area.
  void replay(Texture& target, Bounds area, std::size_t first = 0) const;

  // The pixels that differ between a target showing `shown` and the same
  // target after this list, as a few rectangles (they may overlap): the
  // draws outside the longest common start and end of the two lists. Empty
  // when the lists are the same.
  std::vector<Bounds> damage(const Shown& shown, std::size_t max_rectangles) const;

  // Appends the hashes and bounds of draws [first, size()) to shown.
  void describe(Shown& shown, std::size_t first = 0) const;

  // Lets go of the textures the draws read (the list is not replayed again).
  void release_sources();

  class Piece;
  // Draws [first, size()) as they are, with the textures they read, to be
  // added to a later list for a target of the same size. A piece appended
  // is shared, not copied: a frame that shows a kept window again costs a
  // reference per draw.
  Piece piece(std::size_t first) const;
  void append(const Piece& piece);

 private:
  struct ClearDraw {
    Paint paint;
  };
  struct RectDraw {
    Pen pen;
    float x0, y0, x1, y1;
    Paint paint;
  };
  struct GradientDraw {
    Pen pen;
    float x0, y0, x1, y1;
    Paint top_left, top_right, bottom_right, bottom_left;
  };
  struct TriangleDraw {
    Pen pen;
    Vertex a, b, c;
    Bounds part;
  };
  struct BlitDraw {
    Pen pen;
    float x0, y0, x1, y1;
    Paint tint;
    Bounds part;
  };
  struct CircleDraw {
    Pen pen;
    float cx, cy, radius;
    std::uint32_t outline;
    Paint paint;
  };
  using Shape = std::variant<ClearDraw, RectDraw, GradientDraw, TriangleDraw, BlitDraw, CircleDraw>;

  // Its hash and the pixels it may touch sit beside it, in the list's (or
  // the piece's) hashes and bounds.
  struct Draw {
    template <class S>
    Draw(std::in_place_type_t<S> kind, const S& s, const SharedSource* source)
        : shape(kind, s), texture(source ? source->texture : nullptr) {}

    Shape shape;
    std::shared_ptr<const Texture> texture;
  };

  // bounds: the pixels the draw may touch.
  static Bounds covers(const Draw& draw, const Bounds& bounds);

 public:
  class Piece {
   public:
    std::size_t size() const { return data_ ? data_->draws.size() : 0; }

   private:
    friend class DrawList;
    struct Data {
      std::vector<Draw> draws;
      std::vector<std::uint64_t> hashes;
      std::vector<Bounds> bounds;
    };
    std::shared_ptr<const Data> data_;
  };

 private:
  // The parts of from outside hole, appended to out.
  static void subtract(const Bounds& from, const Bounds& hole, std::vector<Bounds>& out);
  static void replay_one(const Draw& draw, Texture& target, const Bounds& area);

  template <class S>
  void add(const S& shape, Bounds bounds, const SharedSource* source = nullptr);

  // The draws [first, size()) in order.
  std::vector<const Draw*> in_order(std::size_t first) const;
  // Each draw from first on in order with its pixels, while visit(draw,
  // bounds) returns true.
  template <class F>
  void for_each_draw(std::size_t first, F&& visit) const;

  // The list in order is a few runs of draws: made here (in own_, from
  // own_first) or of an appended piece (held below). The hashes and pixels
  // of every draw sit side by side for comparing lists.
  struct Run {
    std::size_t first = 0;  // the list's index of the run's first draw
    const Draw* held = nullptr;
    std::size_t own_first = 0;
  };
  std::vector<Run> runs_;
  bool own_run_open_ = false;  // the last run is of own_
  std::vector<Draw> own_;
  std::vector<std::uint64_t> hashes_;
  std::vector<Bounds> bounds_;
  std::vector<std::shared_ptr<const Piece::Data>> held_;
  Bounds whole_;
};

}  // namespace rt::raster
