// Checks shared by the tests of windows that keep their picture: a world
// type W gives passes() (the window's drawing passes so far), pixels() (the
// screen) and its UiWorld as `world`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui_test {

// Nothing the window shows changes: no pass runs, the same draws and pixels.
template <class W>
void expect_unchanged_window_runs_no_pass(W& w) {
  w.world.step(3);
  const long long passes = w.passes();
  ASSERT_GT(passes, 0) << "the window keeps no picture";
  const std::vector<std::string> lines = w.world.draw_lines();
  const std::vector<std::uint32_t> shown = w.pixels();
  w.world.step(20);
  EXPECT_EQ(w.passes(), passes);
  EXPECT_EQ(w.world.draw_lines(), lines);
  EXPECT_EQ(w.pixels(), shown);
}

template <class W>
struct PictureChange {
  const char* change;
  std::function<void(W&)> before;  // made, then settled, before the change
  std::function<void(W&)> make;
};

// Each change, in a fresh world, runs a pass that shows on the screen, and
// the window keeps its picture again once it has settled.
template <class W>
void expect_each_change_draws_anew(const std::vector<PictureChange<W>>& cases) {
  for (const PictureChange<W>& c : cases) {
    SCOPED_TRACE(c.change);
    W w;
    c.before(w);
    w.world.step(12);
    const long long passes = w.passes();
    const std::vector<std::uint32_t> shown = w.pixels();
    c.make(w);
    w.world.step(2);
    EXPECT_GT(w.passes(), passes);
    EXPECT_NE(w.pixels(), shown);
    w.world.step(12);
    const long long settled = w.passes();
    w.world.step(3);
    EXPECT_EQ(w.passes(), settled);
  }
}

}  // namespace ui_test
