/*
 * Answers where the pointer lies relative to a widget's hit box, with a tolerance on every
 * comparison. A box tests each axis as its own span, and hovers adds the condition that the
 * calling window takes input.
 */
#include "ui/widgets/click.h"

#include <cmath>

namespace ui {

bool number_equal(double a, double b) { return std::abs(a - b) <= kNumberTolerance; }
bool number_less(double a, double b) { return a < b - kNumberTolerance; }

double round_half_even(double value) {
  // The default rounding of the floating-point unit sends halves to even.
  return std::nearbyint(value);
}

double clamp_unit(double value) {
  // Written as a negation because every comparison with not-a-number is false.
  if (!(value > 0)) return 0;
  return value > 1 ? 1 : value;
}

bool Span::contains(double value) const {
  // With low at 10, 9.999995 is inside an inclusive edge, while 10.000005 is still outside an
  // exclusive one.
  const bool above = low_edge == Edge::Inclusive ? !number_less(value, low) : number_less(low, value);
  const bool below = high_edge == Edge::Inclusive ? !number_less(high, value) : number_less(value, high);
  return above && below;
}

HitBox HitBox::half_open(double left, double top, double right, double bottom) {
  return {{left, right, Edge::Inclusive, Edge::Exclusive}, {top, bottom, Edge::Inclusive, Edge::Exclusive}};
}

HitBox HitBox::open(double left, double top, double right, double bottom) {
  return {{left, right, Edge::Exclusive, Edge::Exclusive}, {top, bottom, Edge::Exclusive, Edge::Exclusive}};
}

bool hovers(const Context& ui, const Caller& caller, const HitBox& box) {
  return caller.allow_click && box.contains(ui.m_x, ui.m_y);
}

}  // namespace ui
