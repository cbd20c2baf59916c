// A drawing target's pixel storage: zeros that are never written must still
// read as zeros, whatever the storage or the allocator held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/graphics/draw_raster.h"
#include "runtime/graphics/pixels.h"

namespace {

using rt::raster::Pixels;
using rt::raster::Texture;

// Non-zero in each of its four bytes, so old storage showing through even in part still counts as
// a non-zero pixel.
constexpr std::uint32_t kDirty = 0xA5C3E1F7u;

std::ptrdiff_t nonzero(const Pixels& pixels) {
  return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; });
}

TEST(Pixels, ZerosNeverShowOldPixels) {
  struct Case {
    const char* what;
    int width_before, height_before, width, height;
  };
  // Window-sized storage comes straight from the system; small storage is
  // taken from what the heap has freed.
  const Case cases[] = {
      {"same size", 8, 8, 8, 8},
      {"smaller", 8, 8, 4, 2},
      {"larger", 4, 2, 8, 8},
      {"window-sized again", 1280, 840, 1280, 840},
      {"window-sized to small", 1280, 840, 16, 16},
      {"small to window-sized", 16, 16, 1280, 840},
      {"to nothing", 8, 8, 0, 8},
      {"from nothing", 0, 0, 8, 8},
  };
  for (const Case& c : cases) {
    // Casting the first factor makes the product a size_t; "to nothing" gives 0 * 8 = 0, so the
    // checks below then run on empty storage.
    const std::size_t before = static_cast<std::size_t>(c.width_before) * c.height_before;
    const std::size_t after = static_cast<std::size_t>(c.width) * c.height;

    Texture drawn;
    drawn.resize(c.width_before, c.height_before);
    // Fills the old pixels with a non-zero colour; otherwise a resize that kept them would pass
    // unnoticed.
    rt::raster::clear(drawn, rt::raster::Paint{1, 0.5f, 0.25f, 1});
    drawn.resize(c.width, c.height);
    EXPECT_EQ(drawn.pixels.size(), after) << c.what;
    EXPECT_EQ(nonzero(drawn.pixels), 0) << c.what;

    {
      // The inner scope ends before fresh is made, so this storage is back with the allocator and
      // may be handed out again: for "same size" both ask for 64 pixels.
      Pixels freed;
      freed.assign(before, kDirty);
    }
    const Pixels fresh(after);
    EXPECT_EQ(fresh.size(), after) << c.what;
    EXPECT_EQ(nonzero(fresh), 0) << c.what << ", on storage just freed";
  }
}

TEST(Pixels, CopiesAreIndependentAndMovesLeaveTheSourceEmpty) {
  Pixels original;
  original.assign(6, kDirty);
  EXPECT_EQ(original.size(), 6u);
  EXPECT_TRUE(std::all_of(original.begin(), original.end(), [](std::uint32_t p) { return p == kDirty; }));

  Pixels copy(original);
  EXPECT_EQ(copy, original);
  EXPECT_NE(copy.data(), original.data());
  copy[0] = 1;
  EXPECT_EQ(original[0], kDirty);
  EXPECT_NE(copy, original);

  Pixels assigned;
  // Starts longer than the source, so the assignment has to shrink it from 40 pixels to 6 as well
  // as replace the sevens.
  assigned.assign(40, 7);
  assigned = original;
  EXPECT_EQ(assigned, original);
  assigned[5] = 2;
  EXPECT_EQ(original[5], kDirty);
  // Assigning an object to itself must keep its six pixels and the 2 just written, which releasing
  // the old storage before copying would lose.
  const Pixels& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned.size(), 6u);
  EXPECT_EQ(assigned[5], 2u);

  // Taken before the move, since copy gives up this address; finding it again after move
  // construction and move assignment shows that neither copied the pixels.
  const std::uint32_t* storage = copy.data();
  Pixels moved(std::move(copy));
  EXPECT_EQ(moved.data(), storage);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.begin(), copy.end());

  assigned = std::move(moved);
  EXPECT_EQ(assigned.data(), storage);
  // The 1 written to copy[0] above, carried through both moves.
  EXPECT_EQ(assigned[0], 1u);
  EXPECT_TRUE(moved.empty());

  // What is left after a move takes storage again.
  moved.assign(3, 0);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(nonzero(moved), 0);

  const Pixels none;
  const Pixels copy_of_none(none);
  EXPECT_TRUE(copy_of_none.empty());
  EXPECT_EQ(copy_of_none, none);
}

}  // namespace
