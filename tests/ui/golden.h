// Golden images: a rendered image compared with a PNG in tests/goldens/.
//
// The comparison is exact, except where a test says its image holds text:
// glyph edges may then differ by up to 24 in a channel on at most 0.2 % of
// the pixels (font rasterisers round edges differently between versions).
// On a mismatch the actual image and a difference image (red where pixels
// differ, the golden greyed elsewhere) are written to golden-failures/ in the
// working directory (build/tests under ctest).
//
// Goldens are written only by `make goldens`, which runs the ui tests with
// DRUVO_WRITE_GOLDENS=1; look at every new or changed PNG before committing it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "runtime/graphics/image.h"

namespace ui_test {

enum class Tolerance { Exact, GlyphEdges };
// Colour: the frame as a window shows it, read back from the display, which
// keeps no alpha; such an image is compared, never written as the golden.
enum class Channels { All, Colour };

// name: the file in tests/goldens without ".png".
::testing::AssertionResult matches_golden(const rt::Image& actual, const std::string& name,
                                          Tolerance tolerance = Tolerance::Exact, Channels channels = Channels::All);

}  // namespace ui_test
