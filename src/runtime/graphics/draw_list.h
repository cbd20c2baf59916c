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
#include <utility>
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
  // The texels never change (a rasterised text line): what the screen shows
  // keeps the texture, so a line drawn anew in its place is damage only
  // where its texels differ from the old line's.
  bool fixed = false;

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
  struct Block;
  // A stretch of the list lying side by side in one block: made here, or of
  // an appended piece.
  struct Run {
    std::size_t first = 0;  // the list's index of the run's first draw
    std::size_t count = 0;
    const Block* block = nullptr;
    std::size_t offset = 0;  // the block's index of the run's first draw
  };

 public:
  DrawList();
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;
  ~DrawList();

  // What the target shows after a list was drawn into it: one hash and the
  // pixels it may touch per draw. It shares the list's storage rather than
  // copying it, so describing a frame costs a reference per run.
  class Shown {
   public:
    Shown();
    ~Shown();
    bool empty() const { return size_ == 0; }
    void clear();

   private:
    friend class DrawList;
    std::vector<Run> runs_;
    std::vector<std::shared_ptr<const Block>> held_;
    std::size_t size_ = 0;
  };

  // Starts over for a target of this size.
  void reset(int width, int height);
  // Starts over for a target of this size with a clear of it to paint, as
  // reset and clear do; the clear is the one the last list that started so
  // had, which a frame that shows what the last one showed then finds there.
  void start(int width, int height, Paint paint);
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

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
  // Whether the list is the one `shown` describes, draw for draw: then it
  // changes no pixel. Kept pieces shown again in the same places are
  // recognised as a whole, without looking at their draws.
  bool same_as(const Shown& shown) const;

  // Appends the hashes and bounds of draws [first, size()) to shown.
  void describe(Shown& shown, std::size_t first = 0) const;

  // Leaves draws [first, last) out of the list where the draws after them
  // paint every pixel they may touch opaquely: no pixel comes out other
  // than it would, and a frame whose only change is a pulse under a window
  // is the list the last frame was. What was found is kept for the same
  // draws above the same pixels, in `slot` (one for each such stretch of a
  // frame). Whether they were left out.
  bool drop_covered(std::size_t first, std::size_t last, std::size_t slot);

  // Lets go of the textures the draws read but fixed ones (the list is not
  // replayed again).
  void release_sources();

  class Piece;
  // Draws [first, size()) as they are, with the textures they read, to be
  // added to a later list for a target of the same size. Neither taking a
  // piece of draws made here nor appending one copies the draws: a frame
  // that shows a kept window again costs a reference per piece, and finds
  // it where the frame it was made in had it.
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

  // Its hash and the pixels it may touch sit beside it, in its block.
  struct Draw {
    template <class S>
    Draw(std::in_place_type_t<S> kind, const S& s, const SharedSource* source)
        : shape(kind, s), texture(source ? source->texture : nullptr), fixed(source && source->fixed) {}

    Shape shape;
    std::shared_ptr<const Texture> texture;
    bool fixed;  // the texture is kept after the list is shown
  };

  // Draws with their hashes and pixels, side by side for comparing lists.
  // What a list has put in a block stays as it is while anything refers to
  // it: a list only adds to its own block, and starts over in another while
  // a Shown or a piece still holds this one.
  struct Block {
    Block();
    // New whenever the block starts over: a stretch of a block with the same
    // id holds the same draws, whatever block lies at that address now.
    std::uint64_t id;
    std::vector<Draw> draws;
    std::vector<std::uint64_t> hashes;
    std::vector<Bounds> bounds;
    // The pixels each kSpan draws of the block may touch together, so that
    // a walk looking for what reaches a few rectangles passes most by.
    std::vector<Bounds> spans;
    static constexpr std::size_t kSpan = 32;
    void add_bounds(const Bounds& b);
    void clear();
  };

  // bounds: the pixels the draw may touch.
  static Bounds covers(const Draw& draw, const Bounds& bounds);
  // Where `now`, drawn in place of `was`, may change pixels when both are
  // unscaled blits of fixed textures at one whole-pixel place with one pen
  // and tint: where their texels differ (empty where none do). False when
  // that can't be told.
  static bool differing_texels(const Draw& was, const Draw& now, Bounds& out);

  // What the last damage found left open under the draws both lists ended
  // with: an idle frame whose only change is a pulse beneath a window asks
  // the same of the same draws again, and walking them costs more than the
  // rest of its damage.
  struct Stretch {
    std::uint64_t block;
    std::size_t offset, count;
    bool operator==(const Stretch&) const = default;
  };
  struct CoverMemo {
    std::vector<Bounds> rectangles;
    std::vector<Stretch> above;
    std::vector<Bounds> open;
  };
  // What drop_covered found for the pixels of a stretch under the draws above it.
  struct DropMemo {
    bool filled = false;
    Bounds area;
    std::vector<Stretch> above;
    bool covered = false;
  };
  struct DamageWork {
    std::vector<Bounds> rectangles;
    std::vector<std::uint64_t> old_hashes;
    std::vector<Bounds> old_bounds;
    std::vector<const Draw*> old_draws;
    std::vector<Stretch> above;
  };
  struct ReplayWork {
    struct Placed {
      const Draw* draw;
      Bounds bounds;
    };
    struct Cover {
      Bounds bounds;
      long long area;
    };
    struct Span {
      std::size_t first = 0, count = 0;
    };
    std::vector<Placed> draws;
    std::vector<Cover> covers_later;
    std::vector<Bounds> kept, mine, left;
    std::vector<Span> spans;
  };
  // The draws [first, size()) as stretches of blocks.
  void stretches_from(std::size_t first, std::vector<Stretch>& out) const;
  // Whether the opaque draws from `first` on paint every pixel of area.
  bool covered_from(std::size_t first, const Bounds& area) const;
  // Takes draws [first, last) out of the runs.
  void erase(std::size_t first, std::size_t last);

 public:
  class Piece {
   public:
    std::size_t size() const { return count_; }

   private:
    friend class DrawList;
    std::shared_ptr<const Block> block_;
    std::size_t offset_ = 0, count_ = 0;
  };

 private:
  // The parts of from outside hole, appended to out.
  static void subtract(const Bounds& from, const Bounds& hole, std::vector<Bounds>& out);
  static void replay_one(const Draw& draw, Texture& target, const Bounds& area);

  template <class S>
  void add(const S& shape, Bounds bounds, const SharedSource* source = nullptr);
  template <class S>
  static std::uint64_t hash_of(const S& shape, const SharedSource* source);

  // Each draw from first on in order with its pixels, while visit(draw,
  // bounds) returns true, leaving out stretches of draws whose pixels
  // together are not wanted(bounds).
  template <class W, class F>
  void for_each_draw_within(std::size_t first, W&& wanted, F&& visit) const;

  // Holds an appended piece's block for the list.
  void hold(const std::shared_ptr<const Block>& block);
  // Lets go of what the list before held and this one did not take again.
  void drop_leftovers();

  // The list in order: a few runs of draws.
  std::vector<Run> runs_;
  std::size_t size_ = 0;
  bool own_run_open_ = false;  // the last run is of own_
  // Whether own_ has draws: an empty one is left alone, whoever holds it.
  bool own_drawn_ = false;
  // Where this list's own draws go; spare_ is the block of an earlier frame,
  // taken again once nothing holds it.
  std::shared_ptr<Block> own_, spare_;
  // The stretches of own_ that pieces hold, as [first, end) of the block:
  // their draws keep their textures.
  mutable std::vector<std::pair<std::size_t, std::size_t>> lent_;
  // The pieces appended: the first held_count_. Those after are what the
  // list before held, kept until this one takes each again in its place (a
  // frame shows the pieces the last one did, in the same order) or goes on
  // otherwise: held again without counting references to them every frame.
  std::vector<std::shared_ptr<const Block>> held_;
  std::size_t held_count_ = 0;
  // The clear start() began the list with, for the target's size and the
  // paint; the list holds it through this alone.
  std::shared_ptr<const Block> start_;
  Bounds start_whole_;
  Paint start_paint_{};
  Bounds whole_;
  mutable CoverMemo cover_memo_;
  mutable DamageWork damage_work_;
  mutable ReplayWork replay_work_;
  std::vector<DropMemo> drop_memos_;
  std::vector<Stretch> drop_above_;
  std::vector<Run> spare_runs_;
};

}  // namespace rt::raster
