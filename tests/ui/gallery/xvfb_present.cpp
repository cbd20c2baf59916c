// A window on a real X server, read back from the server after each change:
// a small change after frames that changed nothing reaches the window, and a
// window that lost its pixels, changed its size or its zoom shows all of
// the frame again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "ui/ui_world.h"
#include "x_session.h"

namespace {

// Blocks over the whole interface area, their edges following its size, a
// small marker in the first block whose colour is the small change, a
// label whose last digits change as a clock's do, and a band over the
// first row of blocks that comes and goes (a change too large to compare,
// smaller than the window).
class Blocks final : public rt::Instance {
 public:
  explicit Blocks(rt::Display& display) : display_(display) {}

  static constexpr int kColumns = 4, kRows = 3;
  // The marker's pixels: [x0, x1) by [y0, y1) in interface units.
  static constexpr int kMarkerX0 = 12, kMarkerY0 = 10, kMarkerX1 = 22, kMarkerY1 = 18;
  static constexpr rt::Colour kMarkerColours[2] = {rt::make_colour_rgb(250, 220, 30),
                                                   rt::make_colour_rgb(20, 200, 240)};
  bool marker_changed = false;
  // The label's place, and a box that holds its glyphs.
  static constexpr int kLabelX = 30, kLabelY = 25, kLabelBoxX0 = 26, kLabelBoxY0 = 21, kLabelBoxX1 = 79,
                       kLabelBoxY1 = 45;
  std::string label = "12.913";
  static constexpr rt::Colour kBandColour = rt::make_colour_rgb(230, 30, 90);
  bool band_shown = false;

  static rt::Colour block_colour(int column, int row) {
    return rt::make_colour_rgb(40 + 50 * column, 50 + 70 * row, 210 - 45 * column);
  }
  rt::Colour marker_colour() const { return kMarkerColours[marker_changed ? 1 : 0]; }

  // The colour the frame has around (x, y) of an interface `width` by
  // `height`, or none within `margin` of an edge between two colours.
  std::optional<rt::Colour> colour_near(double x, double y, double margin, int width, int height) const {
    auto near = [margin](double at, double edge) { return at > edge - margin && at < edge + margin; };
    int column = 0, row = 0;
    for (int c = 1; c < kColumns; ++c) {
      const int edge = width * c / kColumns;
      if (near(x, edge)) return std::nullopt;
      if (x >= edge) column = c;
    }
    for (int r = 1; r < kRows; ++r) {
      const int edge = height * r / kRows;
      if (near(y, edge)) return std::nullopt;
      if (y >= edge) row = r;
    }
    if (x >= kLabelBoxX0 - margin && x < kLabelBoxX1 + margin && y >= kLabelBoxY0 - margin &&
        y < kLabelBoxY1 + margin)
      return std::nullopt;  // the label's pixels are the frame's own, compared as they are
    if (near(x, kMarkerX0) || near(x, kMarkerX1) || near(y, kMarkerY0) || near(y, kMarkerY1)) return std::nullopt;
    if (x >= kMarkerX0 && x < kMarkerX1 && y >= kMarkerY0 && y < kMarkerY1) return marker_colour();
    if (band_shown && row == 0) return kBandColour;
    return block_colour(column, row);
  }

 protected:
  void on_draw() override {
    const int width = display_.gui_width(), height = display_.gui_height();
    display_.set_alpha(1);
    for (int column = 0; column < kColumns; ++column)
      for (int row = 0; row < kRows; ++row) {
        display_.set_colour(block_colour(column, row));
        display_.draw_rectangle(width * column / kColumns, height * row / kRows,
                                width * (column + 1) / kColumns - 1, height * (row + 1) / kRows - 1, false);
      }
    if (band_shown) {
      display_.set_colour(kBandColour);
      display_.draw_rectangle(0, 0, width - 1, height / kRows - 1, false);
    }
    display_.set_colour(marker_colour());
    display_.draw_rectangle(kMarkerX0, kMarkerY0, kMarkerX1 - 1, kMarkerY1 - 1, false);
    display_.set_colour(rt::kColourWhite);
    display_.draw_text(kLabelX, kLabelY, label);
  }

 private:
  rt::Display& display_;
};

struct Scene {
  ui_test::UiWorld& world;
  ui_test::x11::XClient& x;
  std::uint64_t window;
  Blocks& blocks;
};

// Where the window differs from the frame, or "" where it shows it all. At
// zoom 1 every pixel is the frame's own; scaled, only pixels clear of the
// edges between colours are looked at, as filtering mixes the rest.
std::string difference(const Scene& s) {
  int width = 0, height = 0;
  s.x.size(s.window, width, height);
  rt::Display& display = s.world.display();
  const int gui_width = display.gui_width(), gui_height = display.gui_height();
  if (width <= 0 || height <= 0 || gui_width <= 0 || gui_height <= 0 || !s.x.viewable(s.window)) return "no window";
  const bool scaled = gui_width != width || gui_height != height;
  const double margin = scaled ? 2.0 : 0.0;
  const int tolerance = scaled ? 2 : 0;
  s.x.sync();
  const rt::Image shown = s.x.read_window(s.window, width, height);
  if (shown.width != width || shown.height != height) return "the window could not be read";
  if (!scaled) {
    // At zoom 1 the window holds the frame's pixels, every one of them.
    const rt::Image frame = display.read_screen();
    if (frame.width != width || frame.height != height) return "the frame is of another size";
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
      const rt::Rgba want = rt::unpack_rgba(frame.pixels[i]), got = rt::unpack_rgba(shown.pixels[i]);
      if (want.r == got.r && want.g == got.g && want.b == got.b) continue;
      std::ostringstream out;
      out << "window pixel (" << i % static_cast<std::size_t>(width) << ", " << i / static_cast<std::size_t>(width)
          << ") is " << int{got.r} << "," << int{got.g} << "," << int{got.b} << " where the frame has " << int{want.r}
          << "," << int{want.g} << "," << int{want.b};
      return out.str();
    }
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double gui_x = (x + 0.5) * gui_width / width, gui_y = (y + 0.5) * gui_height / height;
      const std::optional<rt::Colour> expected = s.blocks.colour_near(gui_x, gui_y, margin, gui_width, gui_height);
      if (!expected) continue;
      const rt::Rgba got = rt::unpack_rgba(shown.pixels[static_cast<std::size_t>(y) * width + x]);
      if (std::abs(got.r - rt::colour_red(*expected)) <= tolerance &&
          std::abs(got.g - rt::colour_green(*expected)) <= tolerance &&
          std::abs(got.b - rt::colour_blue(*expected)) <= tolerance)
        continue;
      std::ostringstream out;
      out << "window pixel (" << x << ", " << y << ") of " << width << "x" << height << " is " << int{got.r} << ","
          << int{got.g} << "," << int{got.b} << " where the frame of " << gui_width << "x" << gui_height << " has "
          << rt::colour_red(*expected) << "," << rt::colour_green(*expected) << "," << rt::colour_blue(*expected);
      return out.str();
    }
  return "";
}

// Frames come as fast as they can: the bound is far above what the server
// takes to pass on a resize or an exposure.
constexpr int kFrameBound = 2000;

TEST(XvfbPresent, TheWindowShowsEveryFrameWholeAfterSmallChangesLossesResizesAndZooms) {
  ui_test::x11::XvfbServer server;
  if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
  ui_test::x11::XClient x(server.display());
  ui_test::x11::open_sdl_windows_on(server);

  ui_test::UiWorld world(320, 200);
  ASSERT_FALSE(world.display().headless());
  world.take_desktop_events(true);
  Blocks& blocks = world.instances().create<Blocks>(world.display());
  const std::uint64_t window = world.display().window_handle();
  ASSERT_NE(window, 0u);
  const Scene scene{world, x, window, blocks};
  auto unchanged_then_marker = [](const Scene& s) {
    s.world.step(30);
    s.blocks.marker_changed = !s.blocks.marker_changed;
  };
  auto unchanged_then_digits = [](const Scene& s) {
    s.world.step(30);
    s.blocks.label = s.blocks.label == "12.913" ? "12.929" : "12.913";
  };
  auto unchanged_then_band = [](const Scene& s) {
    s.world.step(30);
    s.blocks.band_shown = !s.blocks.band_shown;
  };
  auto covered = [](const Scene& s) {
    s.x.cover(s.window);
    s.world.step(3);
    s.x.uncover();
  };

  const struct {
    const char* change;
    std::function<void(const Scene&)> make;
  } changes[] = {
      {"the first frame", [](const Scene&) {}},
      {"the marker after unchanged frames", unchanged_then_marker},
      {"the marker back after unchanged frames", unchanged_then_marker},
      {"the label's last digits after unchanged frames", unchanged_then_digits},
      {"the label's last digits back", unchanged_then_digits},
      {"covered by another window and uncovered", covered},
      {"made larger by the desktop", [](const Scene& s) { s.x.resize(s.window, 420, 270); }},
      // 420 x 90 pixels: more than go to the server at once.
      {"the band over the first row after unchanged frames", unchanged_then_band},
      {"the band gone after unchanged frames", unchanged_then_band},
      {"made smaller by the desktop", [](const Scene& s) { s.x.resize(s.window, 260, 170); }},
      {"the marker at the new size", unchanged_then_marker},
      {"zoom 2", [](const Scene& s) { s.world.context().interface_zoom = 2.0; }},
      {"the marker at zoom 2", unchanged_then_marker},
      {"zoom 0.5", [](const Scene& s) { s.world.context().interface_zoom = 0.5; }},
      {"covered and uncovered at zoom 0.5", covered},
      {"the marker at zoom 0.5", unchanged_then_marker},
      {"zoom 1 again", [](const Scene& s) { s.world.context().interface_zoom = 1.0; }},
      {"the marker at zoom 1 again", unchanged_then_marker},
      {"the label's last digits at zoom 1 again", unchanged_then_digits},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.make(scene);
    std::string differs = "no frame";
    for (int frame = 0; frame < kFrameBound && !differs.empty(); ++frame) {
      world.step();
      differs = difference(scene);
    }
    EXPECT_EQ(differs, "");
  }
}

}  // namespace
