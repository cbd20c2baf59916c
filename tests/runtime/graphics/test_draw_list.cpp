// What a recorded list tells the display: the pixels each draw may touch,
// which draws differ from what the screen shows, and that a kept piece of
// an earlier list stands for the draws it was made of.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/draw_list.h"
#include "runtime/graphics/draw_raster.h"

namespace {
// Its own names: the folder's tests are compiled together.
namespace draw_list_test {

using rt::raster::Blend;
using rt::raster::Bounds;
using rt::raster::Canvas;
using rt::raster::DrawList;
using rt::raster::Paint;
using rt::raster::SharedSource;
using rt::raster::Texture;

std::string text(const std::vector<Bounds>& rectangles) {
  std::string s;
  for (const Bounds& b : rectangles)
    s += "{" + std::to_string(b.x0) + "," + std::to_string(b.y0) + "," + std::to_string(b.x1) + "," +
         std::to_string(b.y1) + "}";
  return s;
}

// The pixels a list's draws may touch, as damage against a screen showing nothing.
std::vector<Bounds> touched(const DrawList& list) { return list.damage(DrawList::Shown{}, 8); }

constexpr int kHuge = 2'000'000'000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct BoxCase {
  const char* what;
  float x0, y0, x1, y1;
  std::vector<Bounds> expected;
};

TEST(DrawList, ARectangleMayTouchItsPixelsWithATwoPixelMargin) {
  const std::vector<BoxCase> cases = {
      {"whole numbers", 10, 20, 30, 40, {{8, 18, 32, 42}}},
      {"fractions", 10.5f, 20.25f, 30.5f, 40.75f, {{8, 18, 33, 43}}},
      {"just under whole numbers", 9.9999995f, 19.999998f, 29.999998f, 39.999996f, {{7, 17, 32, 42}}},
      {"just over whole numbers", 10.000001f, 20.000002f, 30.000002f, 40.000004f, {{8, 18, 33, 43}}},
      {"corners swapped", 30, 40, 10, 20, {{8, 18, 32, 42}}},
      {"ending left of the target's edge", -10.5f, 5, -1.5f, 9, {{0, 3, 1, 11}}},
      {"ending further left", -10.5f, 5, -2.5f, 9, {}},
      {"ending on a whole number left of the edge", -10, 5, -1, 9, {{0, 3, 1, 11}}},
      {"past float's whole precision", 16777216, 33554432, 16777218, 33554436,
       {{16777214, 33554430, 16777220, 33554438}}},
      {"at a billion", 999'999'936.f, 5, 1e9f, 9, {{999'999'934, 3, 1'000'000'002, 11}}},
      {"past a billion", 1.5e9f, 5, 3e9f, 9, {{999'999'998, 3, 1'000'000'002, 11}}},
      {"far past the float range of ints", 5, 5, 1e30f, 9, {{3, 3, 1'000'000'002, 11}}},
      {"not a number", kNaN, 5, 10, 9, {{0, 0, 1'000'000'000, 1'000'000'000}}},
      {"infinite", 5, 5, kInf, 9, {{0, 0, 1'000'000'000, 1'000'000'000}}},
  };
  for (const BoxCase& c : cases) {
    DrawList list;
    list.reset(kHuge, kHuge);
    list.fill_rect(Canvas{nullptr, {0, 0, kHuge, kHuge}}, c.x0, c.y0, c.x1, c.y1, Paint{});
    EXPECT_EQ(text(touched(list)), text(c.expected)) << c.what;
  }
}

constexpr int kSide = 64;
constexpr Paint kRed{0.9f, 0.1f, 0.2f, 1}, kBlue{0.1f, 0.3f, 0.8f, 0.5f};

SharedSource checker(std::uint64_t content) {
  auto t = std::make_shared<Texture>();
  t->resize(4, 4);
  for (int i = 0; i < 16; ++i) t->pixels[static_cast<std::size_t>(i)] = i % 3 ? 0xFF336699u : 0x80FFFFFFu;
  return {t, {0, 0, 4, 4}, content};
}

// A frame's draws; the cases change one thing of one draw.
struct Frame {
  Bounds clip{0, 0, kSide, kSide};
  Blend blend = Blend::Additive;
  Paint rect = kRed;
  float rect_x0 = 4;
  std::uint64_t content = 1;
  Paint circle = kBlue;
};

void draw(DrawList& list, const Frame& f) {
  const Canvas plain{nullptr, {0, 0, kSide, kSide}};
  list.clear(Paint{0, 0, 0, 1});
  list.fill_rect(Canvas{nullptr, f.clip, f.blend}, f.rect_x0, 4, 20, 20, f.rect);
  list.blit(plain, checker(f.content), 30, 4, 38, 12, Paint{});
  list.fill_circle(plain, 48, 48, 6, f.circle, false);
}

struct ChangeCase {
  const char* what;
  std::function<void(Frame&)> change;
  std::vector<Bounds> expected;
};

TEST(DrawList, ADrawChangedInOneThingIsDamageWhereItMayTouch) {
  const std::vector<ChangeCase> cases = {
      {"nothing", [](Frame&) {}, {}},
      {"the clip", [](Frame& f) { f.clip.x1 = 40; }, {{2, 2, 22, 22}}},
      {"the blend", [](Frame& f) { f.blend = Blend::Normal; }, {{2, 2, 22, 22}}},
      {"a coordinate", [](Frame& f) { f.rect_x0 = 5; }, {{2, 2, 22, 22}}},
      {"the colour's last channel", [](Frame& f) { f.rect.a = 0.75f; }, {{2, 2, 22, 22}}},
      {"the texture's content", [](Frame& f) { f.content = 2; }, {{28, 2, 40, 14}}},
      {"the last draw's last channel", [](Frame& f) { f.circle.a = 0.25f; }, {{40, 40, 56, 56}}},
      {"the first and the last draw, the one between alike",
       [](Frame& f) {
         f.rect.a = 0.75f;
         f.circle.a = 0.25f;
       },
       {{2, 2, 22, 22}, {40, 40, 56, 56}}},
  };
  DrawList before;
  before.reset(kSide, kSide);
  draw(before, Frame{});
  DrawList::Shown shown;
  before.describe(shown);
  for (const ChangeCase& c : cases) {
    Frame f;
    c.change(f);
    DrawList after;
    after.reset(kSide, kSide);
    draw(after, f);
    EXPECT_EQ(text(after.damage(shown, 8)), text(c.expected)) << c.what;
  }
}

// A line of text drawn anew where the last frame drew another (a clock's
// digits): its texture is fixed, so the screen's list keeps it, and only the
// pixels whose texels differ are damage; what the damage leaves out comes
// out as it was.
struct LineCase {
  const char* what;
  std::function<void(Texture&)> change;  // of the new line's texels
  std::vector<Bounds> expected;
  // Of the new line's draw.
  float x = 10, y = 20, scale = 1;
  int width = 24, part_x0 = 0;
  bool linear = false, fixed = true;
  Paint tint{1, 1, 1, 1};
  Bounds clip{0, 0, kSide, kSide};
};

TEST(DrawList, ALineDrawnAnewIsDamageOnlyWhereItsTexelsDiffer) {
  // Texel (x, y) of a line: white, its alpha a pattern; the first and last
  // rows clear, as a line's are above and below its glyphs.
  const auto texel = [](int x, int y) { return y == 0 || y == 7 ? 0x00FFFFFFu : (0x40u + 11u * x + 7u * y) << 24 | 0xFFFFFFu; };
  const auto line = [&](int width) {
    auto t = std::make_shared<Texture>();
    t->resize(width, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < width; ++x) t->pixels[static_cast<std::size_t>(y * width + x)] = texel(x, y);
    return t;
  };
  const auto at = [](Texture& t, int x, int y) -> std::uint32_t& {
    return t.pixels[static_cast<std::size_t>(y * t.width + x)];
  };
  // The whole of both lines' pixels, margins and all.
  const std::vector<Bounds> whole = {{8, 18, 36, 30}};
  const std::vector<LineCase> cases = {
      {"the same texels", [](Texture&) {}, {}},
      {"a texel of the last column", [&](Texture& t) { at(t, 23, 3) ^= 0x01000000u; }, {{33, 23, 34, 24}}},
      {"a digit in the middle, two rows", [&](Texture& t) {
         at(t, 9, 2) = 0x00FFFFFFu;
         at(t, 12, 5) = 0xFFFFFFFFu;
       }, {{19, 22, 23, 26}}},
      {"the first texel and the last", [&](Texture& t) {
         at(t, 0, 1) = 0xFFFFFFFFu;
         at(t, 23, 6) = 0xFFFFFFFFu;
       }, {{10, 21, 34, 27}}},
      {"wider by two columns", [](Texture&) {}, {{34, 20, 36, 28}}, 10, 20, 1, 26},
      {"narrower, a texel changed too", [&](Texture& t) { at(t, 5, 4) = 0u; }, {{15, 20, 34, 28}}, 10, 20, 1, 20},
      {"a part from the texture's third column", [](Texture&) {}, {{10, 21, 34, 27}}, 10, 20, 1, 26, 2},
      {"outside the clip", [&](Texture& t) { at(t, 20, 3) = 0u; }, {}, 10, 20, 1, 24, 0, false, true,
       {1, 1, 1, 1}, {0, 0, 28, kSide}},
      {"scaled", [](Texture&) {}, {{8, 18, 39, 30}}, 10, 20, 1.1f},
      {"at half a pixel", [](Texture&) {}, {{8, 18, 37, 30}}, 10.5f},
      {"filtered", [](Texture&) {}, whole, 10, 20, 1, 24, 0, true},
      {"not fixed", [](Texture&) {}, whole, 10, 20, 1, 24, 0, false, false},
      {"in another tint", [](Texture&) {}, whole, 10, 20, 1, 24, 0, false, true, {1, 0.5f, 0.5f, 1}},
      {"moved a pixel", [](Texture&) {}, {{8, 18, 37, 30}}, 11},
  };
  const Paint background{0.2f, 0.3f, 0.4f, 1};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::shared_ptr<Texture> old_line = line(24);
    std::shared_ptr<Texture> new_line = line(c.width);
    c.change(*new_line);
    const auto frame = [&](DrawList& list, const std::shared_ptr<Texture>& t, const LineCase& d, std::uint64_t content) {
      list.start(kSide, kSide, background);
      list.fill_rect(Canvas{nullptr, {0, 0, kSide, kSide}}, 4, 16, 60, 34, Paint{0.5f, 0.5f, 0.5f, 1});
      SharedSource source{t, {d.part_x0, 0, t->width, 8}, content};
      source.fixed = d.fixed;
      const float w = static_cast<float>(t->width - d.part_x0) * d.scale;
      list.blit(Canvas{nullptr, d.clip, Blend::Normal, d.linear}, source, d.x, d.y, d.x + w, d.y + 8, d.tint);
    };
    DrawList list;
    DrawList::Shown shown;
    frame(list, old_line, LineCase{"", {}, {}, 10, 20, 1, 24, 0, c.linear, c.fixed, Paint{1, 1, 1, 1}, c.clip}, 1);
    Texture screen;
    screen.resize(kSide, kSide);
    list.replay(screen, {0, 0, kSide, kSide});
    list.describe(shown);
    // The display lets go of what the shown list read; a fixed line stays.
    list.release_sources();
    frame(list, new_line, c, 2);
    const std::vector<Bounds> damage = list.damage(shown, 8);
    EXPECT_EQ(text(damage), text(c.expected));
    for (const Bounds& b : damage) list.replay(screen, b);
    Texture want;
    want.resize(kSide, kSide);
    list.replay(want, {0, 0, kSide, kSide});
    EXPECT_EQ(screen.pixels, want.pixels);
  }
}

// A glow changed under a tool window's many draws: an opaque draw among
// them, wherever it lies and however the later draws are kept, takes the
// part it paints over out of the damage; the draws far from the glow change
// nothing.
TEST(DrawList, AChangeUnderManyLaterDrawsIsDamageOnlyWhereNoneCoversIt) {
  struct Case {
    const char* what;
    int cover_at;  // among the later draws; -1 for none
    int later;     // how many later draws
    bool kept;     // the later draws a piece of another list
  };
  const std::vector<Case> cases = {
      {"no cover", -1, 100, false},
      {"the first later draw covers", 0, 100, false},
      {"the last draw of a stretch covers", 31, 100, false},
      {"the first draw of the next stretch covers", 32, 100, false},
      {"the very last draw covers", 99, 100, false},
      {"a cover deep in a kept piece", 70, 100, true},
      {"a cover in a short kept piece", 2, 5, true},
  };
  const Canvas plain{nullptr, {0, 0, kSide, kSide}};
  const auto frame = [&](DrawList& list, const Case& c, float glow_alpha) {
    list.reset(kSide, kSide);
    list.clear(Paint{0.2f, 0.2f, 0.2f, 1});
    list.fill_rect(plain, 10, 10, 30, 30, Paint{1, 0.8f, 0.2f, glow_alpha});
    DrawList source;
    DrawList& later = c.kept ? source : list;
    if (c.kept) {
      source.reset(kSide, kSide);
      source.clear(Paint{0, 0, 0, 1});
    }
    for (int i = 0; i < c.later; ++i) {
      if (i == c.cover_at) {
        later.fill_rect(plain, 4, 4, 20, 36, Paint{0.1f, 0.1f, 0.1f, 1});  // the glow's left part
        continue;
      }
      const float x = 40.0f + static_cast<float>(i % 5) * 4, y = 40.0f + static_cast<float>(i / 5 % 5) * 4;
      later.fill_rect(plain, x, y, x + 3, y + 3, Paint{0.5f, 0.5f, 0.5f, 0.5f});
    }
    if (c.kept) list.append(source.piece(1));
  };
  for (const Case& c : cases) {
    DrawList before, after;
    frame(before, c, 0.5f);
    DrawList::Shown shown;
    before.describe(shown);
    frame(after, c, 0.75f);
    EXPECT_EQ(text(after.damage(shown, 8)), c.cover_at < 0 ? "{8,8,32,32}" : "{20,8,32,32}") << c.what;
  }
}

// A list asked again and again what changed, as the screen's is: a pulse at
// glow_x under what lies above it, which covers it or not. Each answer must
// be what a list that never answered before gives.
TEST(DrawList, WhatCoversAChangeIsLookedAtAgainWheneverItIsNotTheSameDraws) {
  enum Above { kOpaquePiece, kTranslucentPiece, kOpaqueOwn, kTranslucentOwn };
  struct Frame {
    Above above;
    float glow_x;
  };
  const Canvas plain{nullptr, {0, 0, kSide, kSide}};
  const auto cover = [&](DrawList& list, bool opaque) {
    list.fill_rect(plain, 4, 4, 40, 40, Paint{0.1f, 0.1f, 0.1f, opaque ? 1.0f : 0.5f});
  };
  std::vector<DrawList::Piece> pieces;
  for (const bool opaque : {true, false}) {
    DrawList source;
    source.reset(kSide, kSide);
    source.clear(Paint{0, 0, 0, 1});
    cover(source, opaque);
    pieces.push_back(source.piece(1));
  }
  const auto record_frame = [&](DrawList& list, const Frame& f, float glow_alpha) {
    list.reset(kSide, kSide);
    list.clear(Paint{0.2f, 0.2f, 0.2f, 1});
    list.fill_rect(plain, f.glow_x, 10, f.glow_x + 20, 30, Paint{1, 0.8f, 0.2f, glow_alpha});
    if (f.above == kOpaquePiece || f.above == kTranslucentPiece)
      list.append(pieces[f.above == kOpaquePiece ? 0 : 1]);
    else
      cover(list, f.above == kOpaqueOwn);
  };
  const auto expect_as_fresh = [&](const DrawList& list, const Frame& f, float glow_alpha,
                                   const DrawList::Shown& shown, const char* expected, const std::string& what) {
    DrawList fresh;
    record_frame(fresh, f, glow_alpha);
    const std::string found = text(list.damage(shown, 8));
    EXPECT_EQ(found, text(fresh.damage(shown, 8))) << what;
    EXPECT_EQ(found, expected) << what;
  };

  struct Step {
    Frame frame;
    const char* expected;
  };
  const std::vector<Step> steps = {
      {{kOpaquePiece, 10}, ""},
      {{kOpaquePiece, 10}, ""},
      {{kTranslucentPiece, 10}, "{2,2,42,42}"},  // the cover changed: its own pixels are damage
      {{kOpaquePiece, 10}, "{2,2,42,42}"},
      {{kOpaquePiece, 10}, ""},
      {{kOpaquePiece, 30}, "{40,8,52,32}"},  // the pulse moved: the cover leaves part of it open
      {{kOpaqueOwn, 30}, "{40,8,52,32}"},
      {{kOpaqueOwn, 30}, "{40,8,52,32}"},
      {{kTranslucentOwn, 30}, "{2,2,52,42}"},
      {{kTranslucentOwn, 30}, "{28,8,52,32}"},
  };
  DrawList screen;
  DrawList::Shown shown;
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const float alpha = n % 2 ? 0.5f : 0.75f;
    record_frame(screen, steps[n].frame, alpha);
    if (n > 0) expect_as_fresh(screen, steps[n].frame, alpha, shown, steps[n].expected, "step " + std::to_string(n));
    shown.clear();
    screen.describe(shown);
    screen.release_sources();
  }

  // The same question of the same pulse against another screen: under an
  // unlike cover in the same place among the draws, the answer is not the
  // last one.
  for (const bool kept : {true, false}) {
    const Frame opaque{kept ? kOpaquePiece : kOpaqueOwn, 10}, translucent{kept ? kTranslucentPiece : kTranslucentOwn, 10};
    DrawList other, list;
    DrawList::Shown under_opaque, under_translucent;
    record_frame(other, opaque, 0.5f);
    other.describe(under_opaque);
    record_frame(other, translucent, 0.5f);
    other.describe(under_translucent);
    const std::string what = kept ? "kept covers" : "own covers";
    record_frame(list, opaque, 0.75f);
    expect_as_fresh(list, opaque, 0.75f, under_opaque, "", what + ", opaque");
    record_frame(list, translucent, 0.75f);
    expect_as_fresh(list, translucent, 0.75f, under_translucent, "{8,8,32,32}", what + ", translucent");
  }
}

// The pixels of a list replayed whole into a target of its own.
rt::raster::Pixels replayed(const DrawList& list) {
  Texture target;
  target.resize(kSide, kSide);
  list.replay(target, {0, 0, kSide, kSide});
  return target.pixels;
}

// A pulse (two draws) under what lies above it, frame after frame in one
// list as the screen's: left out only where draws kept from earlier frames
// after it paint all of it opaquely, and the pixels always those of the
// whole list.
TEST(DrawList, DrawsLeftOutWhereKeptOnesAfterThemCoverThemChangeNoPixel) {
  enum Above { kOpaquePiece, kTranslucentPiece, kPartOpaquePiece, kOpaqueOwn, kNothing };
  struct Frame {
    Above above;
    bool own_before;  // the pulse at the end of a run of the list's own draws
    bool dropped;
  };
  const Canvas plain{nullptr, {0, 0, kSide, kSide}};
  const auto cover = [&](DrawList& list, bool opaque, float right) {
    list.fill_rect(plain, 4, 4, right, 40, Paint{0.1f, 0.1f, 0.1f, opaque ? 1.0f : 0.5f});
  };
  std::vector<DrawList::Piece> pieces;
  for (const auto& [opaque, right] : {std::pair{true, 40.0f}, std::pair{false, 40.0f}, std::pair{true, 25.0f}}) {
    DrawList source;
    source.reset(kSide, kSide);
    source.clear(Paint{0, 0, 0, 1});
    cover(source, opaque, right);
    source.fill_rect(plain, 44, 50, 48, 60, Paint{0.9f, 0.6f, 0.3f, 0.5f});
    pieces.push_back(source.piece(1));
  }
  // The pulse's draws, [first, last) of the list.
  std::size_t first = 0, last = 0;
  const auto record_frame = [&](DrawList& list, const Frame& f, float alpha) {
    list.reset(kSide, kSide);
    list.clear(Paint{0.2f, 0.2f, 0.2f, 1});
    if (f.own_before) list.fill_rect(plain, 50, 50, 60, 60, Paint{0.3f, 0.6f, 0.9f, 1});
    first = list.size();
    list.fill_rect(plain, 10, 10, 30, 30, Paint{1, 0.8f, 0.2f, alpha});
    list.fill_circle(plain, 20, 20, 6, Paint{1, 1, 1, alpha}, false);
    last = list.size();
    if (f.above == kOpaqueOwn) cover(list, true, 40);
    else if (f.above != kNothing) list.append(pieces[f.above == kOpaquePiece ? 0 : f.above == kTranslucentPiece ? 1 : 2]);
  };
  const std::vector<Frame> frames = {
      {kOpaquePiece, false, true},  {kOpaquePiece, false, true},     {kTranslucentPiece, false, false},
      {kOpaquePiece, false, true},  {kPartOpaquePiece, false, false}, {kOpaqueOwn, false, false},
      {kOpaquePiece, true, true},   {kNothing, true, false},          {kOpaquePiece, true, true},
      {kOpaquePiece, true, true},
  };
  DrawList screen;
  DrawList::Shown shown;
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const std::string what = "frame " + std::to_string(n);
    const float alpha = n % 2 ? 0.5f : 0.75f;
    record_frame(screen, frames[n], alpha);
    DrawList whole;
    record_frame(whole, frames[n], alpha);
    EXPECT_EQ(screen.drop_covered(first, last, 0), frames[n].dropped) << what;
    EXPECT_EQ(screen.size(), whole.size() - (frames[n].dropped ? last - first : 0)) << what;
    EXPECT_EQ(replayed(whole), replayed(screen)) << what;
    // A frame whose only change is the pulse under its cover is the last one.
    if (n > 0 && frames[n].dropped && frames[n - 1].dropped && !frames[n].own_before && !frames[n - 1].own_before) {
      EXPECT_TRUE(screen.same_as(shown)) << what;
    }
    shown.clear();
    screen.describe(shown);
    screen.release_sources();
  }
  // Draws made after a drop go on the list's end.
  DrawList whole;
  record_frame(screen, frames.back(), 0.5f);
  record_frame(whole, frames.back(), 0.5f);
  ASSERT_TRUE(screen.drop_covered(first, last, 0));
  screen.fill_rect(plain, 0, 0, 2, 2, Paint{1, 1, 1, 1});
  whole.fill_rect(plain, 0, 0, 2, 2, Paint{1, 1, 1, 1});
  EXPECT_EQ(screen.size(), whole.size() - (last - first));
  EXPECT_EQ(replayed(whole), replayed(screen)) << "a draw after the drop";
}

// A list made of draws recorded here and of pieces kept from another list,
// in the order of the steps.
struct Step {
  bool kept;  // two draws from n on, as a piece of another list
  int n;
};
struct PieceCase {
  const char* what;
  std::vector<Step> steps;
};

void record(DrawList& list, int n) {
  const float x = static_cast<float>(n % 6) * 10, y = static_cast<float>(n / 6) * 10;
  list.fill_rect(Canvas{nullptr, {0, 0, kSide, kSide}}, x, y, x + 14, y + 14,
                 Paint{0.1f * static_cast<float>(n % 10), 0.5f, 0.3f, n % 2 ? 1.0f : 0.6f});
}

TEST(DrawList, KeptPiecesStandForTheDrawsTheyWereMadeOf) {
  const std::vector<PieceCase> cases = {
      {"only drawn here", {{false, 0}, {false, 1}, {false, 2}, {false, 3}}},
      {"only kept", {{true, 0}, {true, 2}, {true, 4}}},
      {"kept between drawn", {{false, 0}, {true, 1}, {false, 3}, {false, 4}}},
      {"drawn between kept", {{true, 0}, {false, 2}, {true, 3}}},
      {"kept after kept", {{false, 0}, {true, 1}, {true, 3}, {false, 5}}},
      {"drawn, kept, drawn, kept", {{false, 0}, {true, 1}, {false, 3}, {true, 4}}},
  };
  for (const PieceCase& c : cases) {
    // The same draws recorded one by one, as the screen shows them.
    DrawList direct, mixed;
    for (DrawList* list : {&direct, &mixed}) {
      list->reset(kSide, kSide);
      list->clear(Paint{0.2f, 0.2f, 0.2f, 1});
    }
    for (const Step& step : c.steps) {
      record(direct, step.n);
      if (!step.kept) {
        record(mixed, step.n);
        continue;
      }
      record(direct, step.n + 1);
      DrawList source;
      source.reset(kSide, kSide);
      record(source, 20);  // before the piece
      record(source, step.n);
      record(source, step.n + 1);
      mixed.append(source.piece(1));
      source.release_sources();
    }
    ASSERT_EQ(mixed.size(), direct.size()) << c.what;
    DrawList::Shown shown;
    direct.describe(shown);
    EXPECT_EQ(text(mixed.damage(shown, 8)), "") << c.what;

    Texture want, got;
    want.resize(kSide, kSide);
    got.resize(kSide, kSide);
    direct.replay(want, {0, 0, kSide, kSide});
    mixed.replay(got, {0, 0, kSide, kSide});
    EXPECT_EQ(want.pixels, got.pixels) << c.what;

    // A draw recorded after it all is the only difference.
    record(mixed, 7);
    EXPECT_EQ(text(mixed.damage(shown, 8)), "{8,8,26,26}") << c.what;
  }
}

// Frames of one list, each started again as the screen's are: pieces kept
// elsewhere (0 and 1, each a blit of its own texture) and draws of its own.
struct FramesCase {
  const char* what;
  std::vector<std::vector<int>> frames;  // a part: kPiece + piece, or a draw of record()
  bool pieces_made_again = false;        // new pieces of the same draws every frame, dropped once appended
};
constexpr int kPiece = 100;

TEST(DrawList, AListStartedAgainShowsWhatItsPiecesHoldWhateverTheLastOneHeld) {
  const std::vector<FramesCase> cases = {
      {"the same pieces again", {{kPiece, kPiece + 1}, {kPiece, kPiece + 1}, {kPiece, kPiece + 1}}},
      {"a piece fewer, then again", {{kPiece, kPiece + 1}, {kPiece}, {kPiece, kPiece + 1}}},
      {"the pieces swapped", {{kPiece, kPiece + 1}, {kPiece + 1, kPiece}, {kPiece, kPiece + 1}}},
      {"own draws in a piece's place", {{kPiece, kPiece + 1}, {kPiece, 3}, {kPiece, kPiece + 1}}},
      {"own draws before the pieces", {{5, kPiece}, {kPiece}, {5, kPiece}, {kPiece}}},
      {"other own draws in their place", {{3, kPiece}, {4, kPiece}, {}, {4, 5}}},
      {"no draws, then pieces", {{}, {kPiece}, {}, {kPiece, 2}}},
      {"pieces made again", {{kPiece, kPiece + 1}, {kPiece, kPiece + 1}, {kPiece}}, true},
  };
  const Paint paint{0.2f, 0.2f, 0.2f, 1};
  for (const FramesCase& c : cases) {
    std::shared_ptr<Texture> textures[2];
    for (int t = 0; t < 2; ++t) {
      textures[t] = std::make_shared<Texture>();
      textures[t]->resize(4, 4);
      textures[t]->pixels.assign(16, t == 0 ? 0xFF3366CCu : 0x80CC9933u);
    }
    const auto source_of = [&](int t) {
      return SharedSource{textures[t], {0, 0, 4, 4}, static_cast<std::uint64_t>(t + 1)};
    };
    const auto blit = [&](DrawList& list, int t) {
      list.blit(Canvas{nullptr, {0, 0, kSide, kSide}}, source_of(t), 8.0f + 20 * t, 8, 30.0f + 20 * t, 30,
                Paint{1, 1, 1, 1});
    };
    const auto make_pieces = [&] {
      std::vector<DrawList::Piece> pieces;
      for (int t = 0; t < 2; ++t) {
        DrawList source;
        source.reset(kSide, kSide);
        record(source, 20);
        blit(source, t);
        pieces.push_back(source.piece(1));
      }
      return pieces;
    };
    std::vector<DrawList::Piece> pieces = make_pieces();
    DrawList list;
    DrawList::Shown shown, shown_direct;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      const std::string what = std::string(c.what) + ", frame " + std::to_string(f);
      if (c.pieces_made_again) pieces = make_pieces();
      DrawList direct;
      direct.reset(kSide, kSide);
      direct.clear(paint);
      list.start(kSide, kSide, paint);
      for (const int part : c.frames[f]) {
        if (part >= kPiece) {
          list.append(pieces[static_cast<std::size_t>(part - kPiece)]);
          blit(direct, part - kPiece);
        } else {
          record(list, part);
          record(direct, part);
        }
      }
      if (c.pieces_made_again) pieces.clear();
      ASSERT_EQ(list.size(), direct.size()) << what;
      // What changed against the last frame, as the draws themselves say.
      EXPECT_EQ(text(list.damage(shown, 8)), text(direct.damage(shown_direct, 8))) << what;
      EXPECT_EQ(list.same_as(shown), direct.same_as(shown_direct)) << what;
      Texture want, got;
      want.resize(kSide, kSide);
      got.resize(kSide, kSide);
      direct.replay(want, {0, 0, kSide, kSide});
      list.replay(got, {0, 0, kSide, kSide});
      EXPECT_EQ(want.pixels, got.pixels) << what;
      shown.clear();
      list.describe(shown);
      shown_direct.clear();
      direct.describe(shown_direct);
      list.release_sources();
    }
    // Shown once more without the pieces, the list holds none of their textures.
    pieces.clear();
    shown.clear();
    shown_direct.clear();
    list.start(kSide, kSide, paint);
    list.release_sources();
    for (int t = 0; t < 2; ++t) EXPECT_EQ(textures[t].use_count(), 1) << c.what << ", texture " << t;
  }
}

}  // namespace draw_list_test
}  // namespace
