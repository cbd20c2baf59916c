// The golden comparison itself: exact by default, the glyph-edge slack only
// where a test asks for it, and a failure leaves the actual and a difference
// image behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "golden.h"
#include "runtime/graphics/image.h"
#include "support/paths.h"

namespace {

using ::testing::HasSubstr;
using ui_test::Tolerance;

// Loads one stored golden, so that a test can hand the comparison a copy with a known number of
// known differences. Write mode is back on after each test.
class GoldenCompare : public ::testing::Test {
 protected:
  GoldenCompare() {
    // Never while `make goldens` runs: these tests change images on purpose.
    const char* writing = std::getenv("DRUVO_WRITE_GOLDENS");
    if (writing && std::string(writing) == "1") unsetenv("DRUVO_WRITE_GOLDENS");
    const std::string path =
        (std::filesystem::path(test_support::fixture_dir()) / ".." / "goldens" / "text_gradient_transformed.png").string();
    // EXPECT, because an ASSERT macro returns from its function and cannot be used in a
    // constructor.
    EXPECT_TRUE(rt::load_image_file(path, image, nullptr));
  }
  ~GoldenCompare() override {
    if (writing_) setenv("DRUVO_WRITE_GOLDENS", "1", 1);
  }
  // Changes the red channel of the first n pixels by delta.
  rt::Image changed(int n, int delta) const {
    rt::Image copy = image;
    for (int i = 0; i < n; ++i) {
      rt::Rgba p = rt::unpack_rgba(copy.pixels[static_cast<std::size_t>(i)]);
      // Moves away from the nearer end of the range, so a delta up to 127 never wraps: 200 by 40
      // gives 160, 100 by 40 gives 140.
      p.r = static_cast<std::uint8_t>(p.r > 128 ? p.r - delta : p.r + delta);
      copy.pixels[static_cast<std::size_t>(i)] = rt::pack_rgba(p.r, p.g, p.b, p.a);
    }
    return copy;
  }

  // Initialised before the constructor's body runs, so it sees the variable before unsetenv takes
  // it away.
  bool writing_ = std::getenv("DRUVO_WRITE_GOLDENS") != nullptr;
  rt::Image image;  // 160 x 100: 0.2 % is 32 pixels
};

TEST_F(GoldenCompare, GlyphEdgesMayDifferALittleOnFewPixelsOnlyWhereAsked) {
  struct Case {
    int pixels, delta;
    Tolerance tolerance;
    bool matches;
  };
  // Both limits are tried from each side: 32 pixels by 24 still pass, while one pixel more or one
  // step more in a single pixel fails.
  const Case cases[] = {
      {0, 0, Tolerance::Exact, true},       {1, 1, Tolerance::Exact, false},
      {32, 24, Tolerance::GlyphEdges, true}, {33, 24, Tolerance::GlyphEdges, false},
      {1, 25, Tolerance::GlyphEdges, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<bool>(ui_test::matches_golden(changed(c.pixels, c.delta), "text_gradient_transformed", c.tolerance)),
              c.matches)
        << c.pixels << " pixels by " << c.delta;
}

TEST_F(GoldenCompare, AFailureWritesTheActualAndADifferenceImage) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::current_path() / "golden-failures";
  // Images left by an earlier run would satisfy the checks below without this comparison writing
  // anything.
  fs::remove(folder / "text_gradient_transformed.actual.png");
  fs::remove(folder / "text_gradient_transformed.diff.png");
  const ::testing::AssertionResult result = ui_test::matches_golden(changed(3, 40), "text_gradient_transformed");
  ASSERT_FALSE(result);
  EXPECT_THAT(result.message(), HasSubstr("3 pixels differ (worst channel by 40)"));
  rt::Image diff;
  ASSERT_TRUE(rt::load_image_file((folder / "text_gradient_transformed.diff.png").string(), diff, nullptr));
  // Pixels 0 to 2 were changed and are marked pure red; pixel 3 is the first untouched one.
  EXPECT_EQ(rt::unpack_rgba(diff.pixels[0]), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_NE(rt::unpack_rgba(diff.pixels[3]), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(fs::exists(folder / "text_gradient_transformed.actual.png"));
  // A golden that cannot be found counts as a failure, not as a match.
  EXPECT_FALSE(ui_test::matches_golden(image, "no_such_golden"));
  fs::remove_all(folder);
}

}  // namespace
