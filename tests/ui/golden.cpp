/*
 * Compares a rendered image with its stored PNG pixel by pixel, or stores it as the new PNG when
 * the environment asks for that. matches_golden first settles writing, loading and size, then
 * counts the differing pixels while it builds a difference picture, and at the end weighs the
 * counts against the tolerance. Failures save their pictures first, so that the message can say
 * where they are.
 */
#include "golden.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/paths.h"

namespace ui_test {

namespace {

constexpr int kGlyphChannelSlack = 24;
// A share of all pixels: an image of 100 x 100 may have 20 differing ones.
constexpr double kGlyphPixelShare = 0.002;

std::string golden_path(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(test_support::fixture_dir()) / ".." / "goldens" / (name + ".png");
  return path.lexically_normal().string();
}

// Only the exact value 1 turns writing on; an unset variable, 0 or "true" leaves the comparison in
// force.
bool writing_goldens() {
  const char* flag = std::getenv("DRUVO_WRITE_GOLDENS");
  return flag && std::string_view(flag) == "1";
}

std::string save_failure(const rt::Image& image, const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::current_path() / "golden-failures";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string path = (folder / file).string();
  std::string error;
  // A failed save becomes part of the text instead of an error, so the mismatch itself is still
  // reported.
  return rt::save_png_file(path, image, &error) ? path : "(not written: " + error + ")";
}

}  // namespace

::testing::AssertionResult matches_golden(const rt::Image& actual, const std::string& name, Tolerance tolerance,
                                          Channels channels) {
  const std::string path = golden_path(name);
  std::string error;
  // A Colour image goes on to the comparison even while goldens are being written.
  if (writing_goldens() && channels == Channels::All) {
    if (!rt::save_png_file(path, actual, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  rt::Image golden;
  if (!rt::load_image_file(path, golden, &error))
    return ::testing::AssertionFailure() << "no golden " << path << " (" << error << "); actual image: "
                                         << save_failure(actual, name + ".actual.png")
                                         << "; `make goldens` writes it";
  // The loop below indexes both images by the golden's pixel count, so different sizes have to end
  // here.
  if (golden.width != actual.width || golden.height != actual.height)
    return ::testing::AssertionFailure() << name << ": the golden is " << golden.width << " x " << golden.height
                                         << ", the image " << actual.width << " x " << actual.height << "; actual: "
                                         << save_failure(actual, name + ".actual.png");
  rt::Image diff = golden;
  long long differing = 0, beyond_slack = 0;
  int worst = 0;
  for (std::size_t i = 0; i < golden.pixels.size(); ++i) {
    const rt::Rgba g = rt::unpack_rgba(golden.pixels[i]), a = rt::unpack_rgba(actual.pixels[i]);
    // The largest difference in a single channel counts, not the sum: 10 in red and 20 in blue
    // give 20.
    const int delta = std::max({std::abs(g.r - a.r), std::abs(g.g - a.g), std::abs(g.b - a.b),
                                channels == Channels::All ? std::abs(g.a - a.a) : 0});
    // Dividing the sum of three channels by 6 halves their mean: white becomes 127, dark enough
    // for the red to stand out.
    const auto grey = static_cast<std::uint8_t>((g.r + g.g + g.b) / 6);
    diff.pixels[i] = delta == 0 ? rt::pack_rgba(grey, grey, grey, 255) : rt::pack_rgba(255, 0, 0, 255);
    if (delta == 0) continue;
    ++differing;
    worst = std::max(worst, delta);
    if (delta > kGlyphChannelSlack) ++beyond_slack;
  }
  const double share = golden.pixels.empty() ? 0 : static_cast<double>(differing) / static_cast<double>(golden.pixels.size());
  // Both limits must hold for glyph edges: a single pixel off by 25 fails, however large the
  // image.
  const bool ok = differing == 0 || (tolerance == Tolerance::GlyphEdges && beyond_slack == 0 && share <= kGlyphPixelShare);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (worst channel by " << worst
                                       << "); actual: " << save_failure(actual, name + ".actual.png")
                                       << ", difference: " << save_failure(diff, name + ".diff.png");
}

}  // namespace ui_test
