#include "runtime/graphics/draw_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace rt::raster {

namespace {

// Inlined: the walks over a list call it for every draw.
[[gnu::always_inline]] inline Bounds intersect(const Bounds& a, const Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Bounds unite(const Bounds& a, const Bounds& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

long long area_of(const Bounds& b) {
  return b.empty() ? 0 : static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
}

// The floor and ceiling of a finite v, as ints no further out than a
// billion. Every draw asks for four of them, so they skip the library's
// rounding: inside the range the truncation is exact, and a float that
// large is a whole number already.
constexpr float kFar = 1e9f;

int floor_int(float v) {
  if (!(std::fabs(v) < kFar)) return v < 0 ? -1'000'000'000 : 1'000'000'000;
  const int i = static_cast<int>(v);
  return i - (static_cast<float>(i) > v ? 1 : 0);
}

int ceil_int(float v) {
  if (!(std::fabs(v) < kFar)) return v < 0 ? -1'000'000'000 : 1'000'000'000;
  const int i = static_cast<int>(v);
  return i + (static_cast<float>(i) < v ? 1 : 0);
}

// The pixels a shape spanning [x0, x1] x [y0, y1] may touch. The margin
// covers the rasteriser's rounding of pixel centres; a coordinate that is
// not a finite number may put pixels anywhere.
Bounds box(float x0, float y0, float x1, float y1) {
  constexpr int kMargin = 2;
  if (!std::isfinite(x0 + y0 + x1 + y1)) return {-1'000'000'000, -1'000'000'000, 1'000'000'000, 1'000'000'000};
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return {floor_int(x0) - kMargin, floor_int(y0) - kMargin, ceil_int(x1) + kMargin, ceil_int(y1) + kMargin};
}

// The index of S among the shapes of a draw.
template <class S, class... T>
constexpr std::size_t kind_of(const std::variant<T...>*) {
  std::size_t i = 0;
  (void)((std::is_same_v<S, T> || (++i, false)) || ...);
  return i;
}

Pen pen_of(const Canvas& canvas) {
  return {canvas.clip, static_cast<std::uint32_t>(canvas.blend), canvas.linear_filter ? 1u : 0u};
}

Canvas canvas_of(Texture& target, const Pen& pen, const Bounds& area) {
  return {&target, intersect(pen.clip, area), static_cast<Blend>(pen.blend), pen.linear_filter != 0};
}

// 64-bit hash of the bytes of a draw, eight at a time: every draw is a
// whole number of eight-byte words with no padding. Each step is one to one
// in the word, so draws that differ in a single word never hash alike.
std::uint64_t hash_words(const void* data, std::size_t size, std::uint64_t h) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ word) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  return h;
}

std::uint64_t finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

// Each element from `from` to `to` (list indices) of a list or a shown
// list laid out in runs, in order: visit(block, index in the block, index in
// the list).
template <class Run, class F>
void for_each_in(const std::vector<Run>& runs, std::size_t from, std::size_t to, F&& visit) {
  for (const Run& run : runs) {
    const std::size_t end = std::min(to, run.first + run.count);
    for (std::size_t i = std::max(from, run.first); i < end; ++i) visit(*run.block, run.offset + (i - run.first), i);
    if (end == to) return;
  }
}

// How many draws two lists laid out in runs have alike at their start (or,
// walking back, at their end), up to limit: where both hold the same
// stretch of the same block, the stretch is alike as a whole; elsewhere
// draws are alike while their hashes are.
template <bool kBackwards, class Run>
std::size_t alike(const std::vector<Run>& a, const std::vector<Run>& b, std::size_t limit) {
  // The runs in the walk's order, and how far into each the walk is.
  const auto run_of = [](const std::vector<Run>& runs, std::size_t r) -> const Run& {
    return runs[kBackwards ? runs.size() - 1 - r : r];
  };
  // The block's index of the draw `at` draws into the run in the walk's direction.
  const auto index_of = [](const Run& run, std::size_t at) {
    return kBackwards ? run.offset + run.count - 1 - at : run.offset + at;
  };
  std::size_t n = 0, ra = 0, rb = 0, at_a = 0, at_b = 0;
  while (n < limit) {
    const Run& x = run_of(a, ra);
    const Run& y = run_of(b, rb);
    const std::size_t ix = index_of(x, at_a), iy = index_of(y, at_b);
    const std::size_t most = std::min({x.count - at_a, y.count - at_b, limit - n});
    std::size_t step = most;
    if (x.block != y.block || ix != iy) {
      const std::uint64_t* hx = x.block->hashes.data() + ix;
      const std::uint64_t* hy = y.block->hashes.data() + iy;
      step = 0;
      if constexpr (kBackwards) {
        while (step < most && *(hx - step) == *(hy - step)) ++step;
      } else {
        while (step < most && hx[step] == hy[step]) ++step;
      }
      if (step < most) return n + step;
    }
    n += step;
    at_a += step;
    at_b += step;
    if (at_a == x.count) ++ra, at_a = 0;
    if (at_b == y.count) ++rb, at_b = 0;
  }
  return n;
}

std::uint64_t next_block_id() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

DrawList::Block::Block() : id(next_block_id()) {}

DrawList::DrawList() : own_(std::make_shared<Block>()) {}
DrawList::~DrawList() = default;

DrawList::Shown::Shown() = default;
DrawList::Shown::~Shown() = default;

void DrawList::Shown::clear() {
  runs_.clear();
  held_.clear();
  size_ = 0;
}

void DrawList::Block::add_bounds(const Bounds& b) {
  if (bounds.size() % kSpan == 0)
    spans.push_back(b);
  else
    spans.back() = unite(spans.back(), b);
  bounds.push_back(b);
}

void DrawList::Block::clear() {
  id = next_block_id();
  draws.clear();
  hashes.clear();
  bounds.clear();
  spans.clear();
}

void DrawList::reset(int width, int height) {
  drop_leftovers();
  // A Shown or a piece may still hold this block: what they hold of it must
  // stay as it is, and the textures only the list read go now (a frame that
  // was not shown did not let go of them). An empty block holds nothing of
  // theirs.
  if (own_drawn_) {
    if (own_.use_count() > 1) {
      release_sources();
      const std::size_t made = own_->draws.size();
      own_.swap(spare_);
      if (!own_ || own_.use_count() > 1) {
        // Room for as many draws as the last frame made, grown to once.
        own_ = std::make_shared<Block>();
        own_->draws.reserve(made);
        own_->hashes.reserve(made);
        own_->bounds.reserve(made);
      }
    }
    own_->clear();
    own_drawn_ = false;
  }
  runs_.clear();
  held_count_ = 0;
  lent_.clear();
  size_ = 0;
  own_run_open_ = false;
  whole_ = {0, 0, std::max(0, width), std::max(0, height)};
}

void DrawList::hold(const std::shared_ptr<const Block>& block) {
  if (held_count_ < held_.size()) {
    if (held_[held_count_] == block) {
      ++held_count_;
      return;
    }
    drop_leftovers();
  }
  held_.push_back(block);
  ++held_count_;
}

void DrawList::drop_leftovers() {
  if (held_.size() > held_count_) held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(held_count_), held_.end());
}

void DrawList::start(int width, int height, Paint paint) {
  reset(width, height);
  if (!start_ || std::memcmp(&start_whole_, &whole_, sizeof(Bounds)) != 0 ||
      std::memcmp(&start_paint_, &paint, sizeof(Paint)) != 0) {
    start_.reset();
    if (whole_.empty()) return;
    auto block = std::make_shared<Block>();
    const ClearDraw clear{paint};
    block->draws.emplace_back(std::in_place_type<ClearDraw>, clear, nullptr);
    block->hashes.push_back(hash_of(clear, nullptr));
    block->add_bounds(whole_);
    start_ = std::move(block);
    start_whole_ = whole_;
    start_paint_ = paint;
  }
  runs_.push_back({0, 1, start_.get(), 0});
  size_ = 1;
}

template <class S>
std::uint64_t DrawList::hash_of(const S& shape, const SharedSource* source) {
  static_assert(sizeof(S) % 8 == 0 && alignof(S) == 4, "a draw hashes as eight-byte words");
  std::uint64_t h = 0xCBF29CE484222325ull ^ kind_of<S>(static_cast<const Shape*>(nullptr));
  h = hash_words(&shape, sizeof(S), h);
  if (source) h = hash_words(&source->content, sizeof(source->content), h);
  return finish(h);
}

// Flattened: every frame records hundreds of draws, and left to itself the
// compiler makes each one's copy into the list a call of its own.
template <class S>
[[gnu::flatten]] void DrawList::add(const S& shape, Bounds bounds, const SharedSource* source) {
  bounds = intersect(bounds, whole_);
  // A draw that touches no pixel shows nothing and damages nothing: rows
  // scrolled out of view or past the screen's edge take no place.
  if (bounds.empty()) return;
  const std::uint64_t h = hash_of(shape, source);
  Block& own = *own_;
  if (!own_run_open_) {
    // What the list before held past here is not taken again in its place.
    drop_leftovers();
    runs_.push_back({size_, 0, &own, own.draws.size()});
    own_run_open_ = true;
    own_drawn_ = true;
  }
  own.draws.emplace_back(std::in_place_type<S>, shape, source);
  own.hashes.push_back(h);
  own.add_bounds(bounds);
  ++runs_.back().count;
  ++size_;
}

void DrawList::clear(Paint paint) { add(ClearDraw{paint}, whole_); }

template <class W, class F>
void DrawList::for_each_draw_within(std::size_t first, W&& wanted, F&& visit) const {
  for (const Run& run : runs_) {
    if (run.first + run.count <= first) continue;
    const Block& block = *run.block;
    const std::size_t end = run.offset + run.count;
    std::size_t at = run.offset + (std::max(first, run.first) - run.first);
    while (at < end) {
      // A span's union holds every draw of it that lies in the run.
      const std::size_t span_end = std::min(end, (at / Block::kSpan + 1) * Block::kSpan);
      if (wanted(block.spans[at / Block::kSpan]))
        for (; at < span_end; ++at)
          if (!visit(block.draws[at], block.bounds[at])) return;
      at = span_end;
    }
  }
}

DrawList::Piece DrawList::piece(std::size_t first) const {
  Piece piece;
  if (first >= size()) return piece;
  const Run& last = runs_.back();
  piece.count_ = size() - first;
  if (last.first <= first) {
    // All of one run: the piece holds the block the run lies in.
    piece.offset_ = last.offset + (first - last.first);
    if (last.block == own_.get()) {
      piece.block_ = own_;
      lent_.emplace_back(piece.offset_, piece.offset_ + piece.count_);
      return piece;
    }
    if (start_.get() == last.block) {
      piece.block_ = start_;
      return piece;
    }
    for (std::size_t h = 0; h < held_count_; ++h)
      if (held_[h].get() == last.block) {
        piece.block_ = held_[h];
        return piece;
      }
  }
  piece.offset_ = 0;
  auto data = std::make_shared<Block>();
  data->draws.reserve(piece.count_);
  data->hashes.reserve(piece.count_);
  data->bounds.reserve(piece.count_);
  for_each_in(runs_, first, size(), [&](const Block& block, std::size_t at, std::size_t) {
    data->draws.push_back(block.draws[at]);
    data->hashes.push_back(block.hashes[at]);
    data->add_bounds(block.bounds[at]);
  });
  piece.block_ = std::move(data);
  return piece;
}

void DrawList::append(const Piece& piece) {
  if (!piece.block_ || piece.count_ == 0) return;
  hold(piece.block_);
  runs_.push_back({size_, piece.count_, piece.block_.get(), piece.offset_});
  size_ += piece.count_;
  own_run_open_ = false;
}

void DrawList::fill_rect(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint paint) {
  add(RectDraw{pen_of(canvas), x0, y0, x1, y1, paint}, intersect(box(x0, y0, x1, y1), canvas.clip));
}

void DrawList::fill_rect_gradient(const Canvas& canvas, float x0, float y0, float x1, float y1, Paint top_left,
                                  Paint top_right, Paint bottom_right, Paint bottom_left) {
  add(GradientDraw{pen_of(canvas), x0, y0, x1, y1, top_left, top_right, bottom_right, bottom_left},
      intersect(box(x0, y0, x1, y1), canvas.clip));
}

void DrawList::fill_triangle(const Canvas& canvas, const Vertex& a, const Vertex& b, const Vertex& c,
                             const SharedSource& source) {
  add(TriangleDraw{pen_of(canvas), a, b, c, source.part}, intersect(std::isfinite(a.x + a.y + b.x + b.y + c.x + c.y)
                    ? box(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                          std::max({a.y, b.y, c.y}))
                    : box(a.x, a.y, a.x, a.y),  // not a number: anywhere
                canvas.clip),
      source.texture ? &source : nullptr);
}

void DrawList::blit(const Canvas& canvas, const SharedSource& source, float dest_x0, float dest_y0, float dest_x1,
                    float dest_y1, Paint tint) {
  if (!source.texture) return;  // draws nothing
  add(BlitDraw{pen_of(canvas), dest_x0, dest_y0, dest_x1, dest_y1, tint, source.part},
      intersect(box(dest_x0, dest_y0, dest_x1, dest_y1), canvas.clip), &source);
}

void DrawList::fill_circle(const Canvas& canvas, float cx, float cy, float radius, Paint paint, bool outline) {
  add(CircleDraw{pen_of(canvas), cx, cy, radius, outline ? 1u : 0u, paint},
      intersect(box(cx - radius, cy - radius, cx + radius, cy + radius), canvas.clip));
}

// The pixels a draw sets whatever they held before (an opaque fill in the
// normal blend, or a clear), so that nothing drawn earlier shows through
// them; empty for any other draw.
Bounds DrawList::covers(const Draw& draw, const Bounds& bounds) {
  constexpr auto opaque = [](const Paint& p) { return p.a >= 1.0f; };  // alpha rounds to 255 even mixed
  return std::visit(
      [&](const auto& s) -> Bounds {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ClearDraw>) {
          return bounds;
        } else if constexpr (std::is_same_v<S, RectDraw>) {
          if (s.pen.blend != static_cast<std::uint32_t>(Blend::Normal) || !opaque(s.paint)) return {};
          return intersect(rect_pixels(s.x0, s.y0, s.x1, s.y1), s.pen.clip);
        } else if constexpr (std::is_same_v<S, GradientDraw>) {
          if (s.pen.blend != static_cast<std::uint32_t>(Blend::Normal) || !opaque(s.top_left) ||
              !opaque(s.top_right) || !opaque(s.bottom_right) || !opaque(s.bottom_left))
            return {};
          return intersect(rect_pixels(s.x0, s.y0, s.x1, s.y1), s.pen.clip);
        } else {
          return {};
        }
      },
      draw.shape);
}

namespace {

// Widens [left, right), the columns found to differ so far (none while
// left >= right), by where two rows of n texels differ; only what lies
// outside it is looked at closely. Whether the rows differ anywhere.
bool widen_to_difference(const std::uint32_t* a, const std::uint32_t* b, int n, int& left, int& right) {
  const auto same = [&](int from, int to) {
    return from >= to || std::memcmp(a + from, b + from, sizeof(std::uint32_t) * static_cast<std::size_t>(to - from)) == 0;
  };
  // Four texels at a time, then one by one.
  const auto first = [&] {
    int x = 0;
    while (x + 4 <= n && std::memcmp(a + x, b + x, 16) == 0) x += 4;
    while (a[x] == b[x]) ++x;
    return x;
  };
  const auto end = [&] {
    int x = n;
    while (x >= 4 && std::memcmp(a + x - 4, b + x - 4, 16) == 0) x -= 4;
    while (a[x - 1] == b[x - 1]) --x;
    return x;
  };
  if (left >= right) {
    if (same(0, n)) return false;
    left = first();
    right = end();
    return true;
  }
  const bool before = same(0, std::min(left, n)), after = same(std::min(right, n), n);
  if (before && after) return !same(std::min(left, n), std::min(right, n));
  if (!before) left = first();
  if (!after) right = end();
  return true;
}

}  // namespace

bool DrawList::differing_texels(const Draw& was, const Draw& now, Bounds& out) {
  const auto* a = std::get_if<BlitDraw>(&was.shape);
  const auto* b = std::get_if<BlitDraw>(&now.shape);
  if (!a || !b || !was.fixed || !now.fixed || !was.texture || !now.texture) return false;
  // Sampled between texels, a pixel reads its neighbours too.
  if (a->pen.linear_filter != 0 || std::memcmp(&a->pen, &b->pen, sizeof(Pen)) != 0 ||
      std::memcmp(&a->tint, &b->tint, sizeof(Paint)) != 0 || a->x0 != b->x0 || a->y0 != b->y0)
    return false;
  // Whole pixels, each texel on its own pixel: a pixel reads the texel at
  // its offset from the corner, and nothing else of either.
  const auto unscaled = [](const BlitDraw& d, const Texture& t) {
    const Bounds& p = d.part;
    return p.x0 >= 0 && p.y0 >= 0 && p.x1 <= t.width && p.y1 <= t.height && !p.empty() &&
           p.x1 - p.x0 <= (1 << 20) && p.y1 - p.y0 <= (1 << 20) && d.x1 - d.x0 == static_cast<float>(p.x1 - p.x0) &&
           d.y1 - d.y0 == static_cast<float>(p.y1 - p.y0);
  };
  if (!(std::fabs(a->x0) < kFar) || !(std::fabs(a->y0) < kFar) || std::floor(a->x0) != a->x0 ||
      std::floor(a->y0) != a->y0 || !unscaled(*a, *was.texture) || !unscaled(*b, *now.texture))
    return false;
  const int height = a->part.y1 - a->part.y0;
  if (b->part.y1 - b->part.y0 != height) return false;
  const int wa = a->part.x1 - a->part.x0, wb = b->part.x1 - b->part.x0, shared = std::min(wa, wb);
  // Columns only one of them has are painted by one alone.
  int left = shared, right = shared, top = height, bottom = 0;
  if (wa != wb) right = std::max(wa, wb), top = 0, bottom = height;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* ra =
        was.texture->pixels.data() + static_cast<std::size_t>(a->part.y0 + y) * was.texture->width + a->part.x0;
    const std::uint32_t* rb =
        now.texture->pixels.data() + static_cast<std::size_t>(b->part.y0 + y) * now.texture->width + b->part.x0;
    if (!widen_to_difference(ra, rb, shared, left, right)) continue;
    top = std::min(top, y);
    bottom = std::max(bottom, y + 1);
  }
  if (top >= bottom || left >= right) {
    out = {};
    return true;
  }
  const int x = static_cast<int>(a->x0), y = static_cast<int>(a->y0);
  out = intersect({x + left, y + top, x + right, y + bottom}, a->pen.clip);
  return true;
}

// Inlined: replay and damage call it for every draw and cover they look at.
[[gnu::always_inline]] inline void DrawList::subtract(const Bounds& from, const Bounds& hole,
                                                    std::vector<Bounds>& out) {
  const Bounds h = intersect(from, hole);
  if (h.empty()) {
    out.push_back(from);
    return;
  }
  const Bounds pieces[4] = {{from.x0, from.y0, from.x1, h.y0},
                            {from.x0, h.y1, from.x1, from.y1},
                            {from.x0, h.y0, h.x0, h.y1},
                            {h.x1, h.y0, from.x1, h.y1}};
  for (const Bounds& p : pieces)
    if (!p.empty()) out.push_back(p);
}

void DrawList::replay(Texture& target, Bounds area, std::size_t first) const {
  area = intersect(area, {0, 0, target.width, target.height});
  if (area.empty() || first >= size()) return;
  // Walking back from the last draw, each draw keeps only the parts of it
  // that no later opaque draw paints over: a window under other windows
  // costs nothing. The parts are rectangles; past a few of them a draw
  // keeps the rest whole, which only draws pixels that are painted over.
  // Only the largest covers are kept, largest first: the many small opaque
  // boxes a window ends with must not crowd out the body beneath them.
  constexpr std::size_t kMaxCovers = 32, kMaxParts = 16;
  // Kept from call to call: a replay allocates nothing it lets go of.
  ReplayWork& work = replay_work_;
  // Only the draws that reach the area take part: the others neither draw
  // there nor cover anything of it.
  std::vector<ReplayWork::Placed>& draws = work.draws;
  draws.clear();
  const auto reaches = [&area](const Bounds& b) { return !intersect(b, area).empty(); };
  for_each_draw_within(first, reaches, [&](const Draw& draw, const Bounds& bounds) {
    if (reaches(bounds)) draws.push_back({&draw, bounds});
    return true;
  });
  std::vector<ReplayWork::Cover>& covers_later = work.covers_later;
  std::vector<Bounds>& kept = work.kept;
  std::vector<Bounds>& mine = work.mine;
  std::vector<Bounds>& left = work.left;
  covers_later.clear();
  kept.clear();
  std::vector<ReplayWork::Span>& spans = work.spans;
  spans.assign(draws.size(), {});
  for (std::size_t i = draws.size(); i-- > 0;) {
    const Draw& draw = *draws[i].draw;
    const Bounds& bounds = draws[i].bounds;
    const Bounds touched = intersect(bounds, area);
    mine.assign(1, touched);
    for (const ReplayWork::Cover& c : covers_later) {
      left.clear();
      for (const Bounds& p : mine) subtract(p, c.bounds, left);
      if (left.size() > kMaxParts) break;
      mine.swap(left);
      if (mine.empty()) break;
    }
    if (mine.empty()) continue;
    spans[i] = {kept.size(), mine.size()};
    kept.insert(kept.end(), mine.begin(), mine.end());
    const Bounds c = intersect(covers(draw, bounds), area);
    const long long cover_area = area_of(c);
    if (cover_area == 0 || (covers_later.size() >= kMaxCovers && covers_later.back().area >= cover_area)) continue;
    if (covers_later.size() >= kMaxCovers) covers_later.pop_back();
    const auto at = std::find_if(covers_later.begin(), covers_later.end(),
                                 [cover_area](const ReplayWork::Cover& other) { return other.area < cover_area; });
    covers_later.insert(at, {c, cover_area});
  }
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const ReplayWork::Span& span = spans[i];
    for (std::size_t k = span.first; k < span.first + span.count; ++k) replay_one(*draws[i].draw, target, kept[k]);
  }
}


void DrawList::replay_one(const Draw& draw, Texture& target, const Bounds& area) {
  const Source source{draw.texture.get(), {}};
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ClearDraw>) {
          raster::clear(target, area, s.paint);
        } else if constexpr (std::is_same_v<S, RectDraw>) {
          raster::fill_rect(canvas_of(target, s.pen, area), s.x0, s.y0, s.x1, s.y1, s.paint);
        } else if constexpr (std::is_same_v<S, GradientDraw>) {
          raster::fill_rect_gradient(canvas_of(target, s.pen, area), s.x0, s.y0, s.x1, s.y1, s.top_left,
                                     s.top_right, s.bottom_right, s.bottom_left);
        } else if constexpr (std::is_same_v<S, TriangleDraw>) {
          raster::fill_triangle(canvas_of(target, s.pen, area), s.a, s.b, s.c, {source.texture, s.part});
        } else if constexpr (std::is_same_v<S, BlitDraw>) {
          raster::blit(canvas_of(target, s.pen, area), {source.texture, s.part}, s.x0, s.y0, s.x1, s.y1, s.tint);
        } else {
          raster::fill_circle(canvas_of(target, s.pen, area), s.cx, s.cy, s.radius, s.paint, s.outline != 0);
        }
      },
      draw.shape);
}

std::vector<Bounds> DrawList::damage(const Shown& shown, std::size_t max_rectangles) const {
  const std::size_t old_size = shown.size_, new_size = size();
  const std::size_t start = alike<false>(shown.runs_, runs_, std::min(old_size, new_size));
  const std::size_t end = alike<true>(shown.runs_, runs_, std::min(old_size, new_size) - start);

  // Kept from call to call: a frame's damage allocates nothing it lets go of.
  DamageWork& work = damage_work_;
  std::vector<Bounds>& rectangles = work.rectangles;
  rectangles.clear();
  auto add = [&](const Bounds& b) {
    if (b.empty()) return;
    for (Bounds& r : rectangles) {
      if (!intersect(r, b).empty()) {
        r = unite(r, b);
        return;
      }
    }
    rectangles.push_back(b);
    if (rectangles.size() <= std::max<std::size_t>(max_rectangles, 1)) return;
    // One too many: join the two whose union adds the fewest pixels.
    std::size_t best_a = 0, best_b = 1;
    long long best_growth = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < rectangles.size(); ++i)
      for (std::size_t j = i + 1; j < rectangles.size(); ++j) {
        const long long growth =
            area_of(unite(rectangles[i], rectangles[j])) - area_of(rectangles[i]) - area_of(rectangles[j]);
        if (growth < best_growth) {
          best_growth = growth;
          best_a = i;
          best_b = j;
        }
      }
    rectangles[best_a] = unite(rectangles[best_a], rectangles[best_b]);
    rectangles.erase(rectangles.begin() + static_cast<std::ptrdiff_t>(best_b));
  };
  if (old_size == new_size) {
    // Lists of one length most often differ in a few draws here and there
    // (values drawn anew in place, a clock and a caret): only the draws that
    // differ are damage, not every draw between the first and the last.
    std::vector<std::uint64_t>& old_hashes = work.old_hashes;
    std::vector<Bounds>& old_bounds = work.old_bounds;
    std::vector<const Draw*>& old_draws = work.old_draws;
    old_hashes.clear();
    old_bounds.clear();
    old_draws.clear();
    for_each_in(shown.runs_, start, old_size - end, [&](const Block& block, std::size_t at, std::size_t) {
      old_hashes.push_back(block.hashes[at]);
      old_bounds.push_back(block.bounds[at]);
      old_draws.push_back(&block.draws[at]);
    });
    std::size_t k = 0;
    for_each_in(runs_, start, new_size - end, [&](const Block& block, std::size_t at, std::size_t) {
      if (block.hashes[at] != old_hashes[k]) {
        // A line of text drawn anew over the old one (a clock's digits):
        // only where the two differ.
        if (Bounds texels; differing_texels(*old_draws[k], block.draws[at], texels)) {
          add(intersect(texels, unite(old_bounds[k], block.bounds[at])));
        } else {
          add(old_bounds[k]);
          add(block.bounds[at]);
        }
      }
      ++k;
    });
  } else {
    for_each_in(shown.runs_, start, old_size - end,
                [&](const Block& block, std::size_t at, std::size_t) { add(block.bounds[at]); });
    for_each_in(runs_, start, new_size - end,
                [&](const Block& block, std::size_t at, std::size_t) { add(block.bounds[at]); });
  }
  if (rectangles.empty() || end == 0) return rectangles;

  // The draws both lists end with are the same, so what one of them paints
  // over opaquely comes out as it was, whatever changed beneath it (a glow
  // under a window): only what they leave open is damage. A draw is looked
  // at only where its pixels reach a rectangle still open, and the walk ends
  // once none is.
  // The same rectangles under the same draws come out as they did; a memo
  // not yet filled holds no rectangles, and there are some here.
  std::vector<Stretch>& above = work.above;
  above.clear();
  stretches_from(new_size - end, above);
  CoverMemo& memo = cover_memo_;
  if (memo.rectangles == rectangles && memo.above == above) return memo.open;
  constexpr std::size_t kMaxParts = 16;
  struct Open {
    Bounds whole;
    std::vector<Bounds> parts;
    bool settled = false;  // all covered, or in too many parts to go on
  };
  std::vector<Open> open(rectangles.size());
  for (std::size_t k = 0; k < rectangles.size(); ++k) open[k] = {rectangles[k], {rectangles[k]}};
  std::size_t unsettled = open.size();
  std::vector<Bounds> left;
  const auto reaches = [&open](const Bounds& bounds) {
    for (const Open& o : open)
      if (!o.settled && !intersect(bounds, o.whole).empty()) return true;
    return false;
  };
  for_each_draw_within(new_size - end, reaches, [&](const Draw& draw, const Bounds& bounds) {
    if (!reaches(bounds)) return true;
    const Bounds c = covers(draw, bounds);
    if (c.empty()) return true;
    for (Open& o : open) {
      if (o.settled || intersect(c, o.whole).empty()) continue;
      left.clear();
      for (const Bounds& p : o.parts) subtract(p, c, left);
      if (left.size() > kMaxParts) {
        o.settled = true;
      } else {
        o.parts.swap(left);
        o.settled = o.parts.empty();
      }
      if (o.settled) --unsettled;
    }
    return unsettled > 0;
  });
  std::vector<Bounds> result;
  for (const Open& o : open) {
    if (o.parts.empty()) continue;
    Bounds shown_open = o.parts.front();
    for (const Bounds& p : o.parts) shown_open = unite(shown_open, p);
    result.push_back(shown_open);
  }
  memo.rectangles = rectangles;
  memo.above.swap(above);
  memo.open = result;
  return result;
}

bool DrawList::drop_covered(std::size_t first, std::size_t last, std::size_t slot) {
  // With nothing above, nothing covers them. Draws made anew in each frame
  // above them would be asked about anew each time: only covers shown again
  // from earlier frames (a window's kept picture) are looked at.
  if (first >= last || last >= size_) return false;
  for (std::size_t r = runs_.size(); r-- > 0 && runs_[r].first + runs_[r].count > last;)
    if (runs_[r].block == own_.get()) return false;
  Bounds area;
  bool any = false;
  for_each_in(runs_, first, last, [&](const Block& block, std::size_t at, std::size_t) {
    area = any ? unite(area, block.bounds[at]) : block.bounds[at];
    any = true;
  });
  if (drop_memos_.size() <= slot) drop_memos_.resize(slot + 1);
  DropMemo& memo = drop_memos_[slot];
  drop_above_.clear();
  stretches_from(last, drop_above_);
  if (!memo.filled || !(memo.area == area) || memo.above != drop_above_) {
    memo.filled = true;
    memo.area = area;
    memo.above.swap(drop_above_);
    memo.covered = covered_from(last, area);
  }
  if (!memo.covered) return false;
  erase(first, last);
  return true;
}

bool DrawList::covered_from(std::size_t first, const Bounds& area) const {
  constexpr std::size_t kMaxParts = 16;
  std::vector<Bounds> parts{area}, left;
  bool gave_up = false;
  const auto reaches = [&area](const Bounds& bounds) { return !intersect(bounds, area).empty(); };
  for_each_draw_within(first, reaches, [&](const Draw& draw, const Bounds& bounds) {
    if (!reaches(bounds)) return true;
    const Bounds c = covers(draw, bounds);
    if (c.empty()) return true;
    left.clear();
    for (const Bounds& p : parts) subtract(p, c, left);
    if (left.size() > kMaxParts) {
      gave_up = true;
      return false;
    }
    parts.swap(left);
    return !parts.empty();
  });
  return !gave_up && parts.empty();
}

void DrawList::erase(std::size_t first, std::size_t last) {
  const std::size_t n = last - first;
  std::vector<Run>& out = spare_runs_;
  out.clear();
  for (const Run& run : runs_) {
    const std::size_t end = run.first + run.count;
    if (run.first < first) out.push_back({run.first, std::min(end, first) - run.first, run.block, run.offset});
    if (end > last) {
      const std::size_t from = std::max(run.first, last);
      out.push_back({from - n, end - from, run.block, run.offset + (from - run.first)});
    }
  }
  runs_.swap(out);
  size_ -= n;
  // A draw made next starts a run of its own.
  own_run_open_ = false;
}

void DrawList::stretches_from(std::size_t first, std::vector<Stretch>& out) const {
  for (const Run& run : runs_) {
    if (run.first + run.count <= first) continue;
    const std::size_t skip = first > run.first ? first - run.first : 0;
    out.push_back({run.block->id, run.offset + skip, run.count - skip});
  }
}

bool DrawList::same_as(const Shown& shown) const {
  if (shown.size_ != size()) return false;
  // Most often the very runs the shown list has: kept pictures shown again.
  if (shown.runs_.size() == runs_.size()) {
    std::size_t r = 0;
    while (r < runs_.size() && runs_[r].block == shown.runs_[r].block && runs_[r].offset == shown.runs_[r].offset &&
           runs_[r].count == shown.runs_[r].count)
      ++r;
    if (r == runs_.size()) return true;
  }
  return alike<false>(shown.runs_, runs_, size()) == size();
}

void DrawList::describe(Shown& shown, std::size_t first) const {
  if (first >= size()) return;
  for (const Run& run : runs_) {
    if (run.first + run.count <= first) continue;
    const std::size_t skip = first > run.first ? first - run.first : 0;
    shown.runs_.push_back({shown.size_, run.count - skip, run.block, run.offset + skip});
    shown.size_ += run.count - skip;
  }
  // What the runs refer to stays while the shown list refers to it.
  shown.held_.insert(shown.held_.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(held_count_));
  if (start_) shown.held_.push_back(start_);
  shown.held_.push_back(own_);
}

void DrawList::release_sources() {
  // The draws of pieces keep theirs: a piece holds what it reads. A Shown
  // holding this block reads only the hashes and pixels, and the texels of
  // fixed textures, which stay for damage to compare with the next frame's.
  drop_leftovers();
  if (!own_drawn_) return;
  std::sort(lent_.begin(), lent_.end());
  std::vector<Draw>& draws = own_->draws;
  const auto release = [](Draw& draw) {
    if (!draw.fixed) draw.texture.reset();
  };
  std::size_t i = 0;
  for (const auto& [first, end] : lent_) {
    for (; i < first; ++i) release(draws[i]);
    i = std::max(i, end);
  }
  for (; i < draws.size(); ++i) release(draws[i]);
}

}  // namespace rt::raster
