// What every widget shares: what it reads of the window whose draw pass
// calls it, the program's way of comparing numbers, and the click rule.
//
// A widget takes a click only when its window takes input this frame, the
// mouse lies in its hit box and the left button went down in this very frame
// (text_left_click is 2). There is no arbitration: every widget under the
// mouse takes the same press. Each widget names its own hit box with its
// inclusive and exclusive edges.
#pragma once

#include <cstdint>
#include <limits>

#include "ui/context.h"

namespace ui {

// The cursor number of the hand, which buttons and checkboxes ask for.
inline constexpr double kHandCursor = -21;

// The window that draws a widget.
struct Caller {
  std::int64_t window = 0;  // its instance id: tells one window's info tips from another's
  bool allow_click = true;  // it takes mouse input in this frame
};

// Numbers within this of each other are equal, as everywhere in the program.
inline constexpr double kNumberTolerance = 0.00001;
bool number_equal(double a, double b);
bool number_less(double a, double b);  // less by more than the tolerance

// The nearest whole number, a half going to the even one (0.5 to 0, 1.5 to 2).
double round_half_even(double value);
// Within 0..1; not-a-number gives 0.
double clamp_unit(double value);

enum class Edge { Inclusive, Exclusive };

struct Span {
  double low, high;
  Edge low_edge, high_edge;
  bool contains(double value) const;
};

// An edge no pointer reaches, for a box open on one side.
inline constexpr double kFarAway = std::numeric_limits<double>::infinity();

struct HitBox {
  Span x, y;
  bool contains(double x_at, double y_at) const { return x.contains(x_at) && y.contains(y_at); }
  // left <= x < right, top <= y < bottom
  static HitBox half_open(double left, double top, double right, double bottom);
  // left < x < right, top < y < bottom
  static HitBox open(double left, double top, double right, double bottom);
};

// The mouse is over the box and the window takes input.
bool hovers(const Context& ui, const Caller& caller, const HitBox& box);
// The mouse is over the box, whether or not the window takes input: for
// what always does (an open menu) and a drop target while dragging.
inline bool pointer_over(const Context& ui, const HitBox& box) { return box.contains(ui.m_x, ui.m_y); }
// The left button went down in this frame.
inline bool left_pressed(const Context& ui) { return ui.text_left_click == 2; }
// The left button is down: pressed in this frame or held since an earlier one.
inline bool left_down(const Context& ui) { return ui.text_left_click != 0; }
// The right button went down in this frame.
inline bool right_pressed(const Context& ui) { return ui.text_right_click == 2; }
// Asks for the hand cursor for this frame.
inline void want_hand_cursor(Context& ui) { ui.current_cursor = kHandCursor; }

}  // namespace ui
