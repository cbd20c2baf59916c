/*
 * Draws texts over an optional shadow copy, and divider lines in two tones, on the Context's
 * display. Each text function wraps one display call in a lambda and hands it to a shared
 * template, which settles the offsets and colours and the order of the two draws. The line
 * functions turn a length into an end point for a shared helper. Text drawing puts the draw colour
 * back; line drawing does not.
 */
#include "ui/paint/shadow_text.h"

#include "runtime/graphics/display.h"
#include "ui/context.h"

namespace ui::paint {

namespace {

// The shadow copy at (x + dx, y + dy), then the text at (x, y), drawn by
// draw; the caller's draw colour comes back whether or not a copy was drawn.
template <class Draw>
void shadowed(const Context& context, double x, double y, Colour colour, std::optional<Colour> shadow_colour,
              std::optional<double> dx, std::optional<double> dy, Draw draw) {
  rt::Display& display = context.display();
  const double offset_x = dx.value_or(1);
  // Falls back to the settled dx, not to 1: dx 3 alone shifts the shadow by (3, 3), dy 3 alone by
  // (1, 3).
  const double offset_y = dy.value_or(offset_x);
  const rt::Colour before = display.colour();
  if (context.shadows > 0.5) {
    display.set_colour(shadow_colour.value_or(kBlack).runtime());
    // The shadow goes first, so that the text covers it where the two overlap.
    draw(display, x + offset_x, y + offset_y);
  }
  display.set_colour(colour.runtime());
  draw(display, x, y);
  display.set_colour(before);
}

void two_tone_line(rt::Display& display, double x, double y, double to_x, double to_y, Colour colour,
                   Colour second_colour) {
  display.set_colour(colour.runtime());
  display.draw_line(x, y, to_x, to_y);
  display.set_colour(second_colour.runtime());
  // Drawn last, so it lies on top wherever the two lines meet. A horizontal line from (10, 20) of
  // length 50 gets its second from (11, 21) to (61, 21).
  display.draw_line(x + 1, y + 1, to_x + 1, to_y + 1);
}

}  // namespace

void drop_shadow_text(const Context& context, double x, double y, const std::string& text, Colour colour,
                      std::optional<Colour> shadow_colour, std::optional<double> dx, std::optional<double> dy) {
  shadowed(context, x, y, colour, shadow_colour, dx, dy,
           [&](rt::Display& display, double at_x, double at_y) { display.draw_text(at_x, at_y, text); });
}

void drop_shadow_text_ext(const Context& context, double x, double y, const std::string& text, double separation,
                          double width, Colour colour, std::optional<Colour> shadow_colour, std::optional<double> dx,
                          std::optional<double> dy) {
  shadowed(context, x, y, colour, shadow_colour, dx, dy, [&](rt::Display& display, double at_x, double at_y) {
    display.draw_text_ext(at_x, at_y, text, separation, width);
  });
}

void drop_shadow_text_transformed(const Context& context, double x, double y, const std::string& text, Colour colour,
                                  std::optional<Colour> shadow_colour, std::optional<double> dx,
                                  std::optional<double> dy, std::optional<double> xscale,
                                  std::optional<double> yscale, std::optional<double> angle) {
  const double scale_x = xscale.value_or(1);
  // xscale 2 alone doubles both directions; yscale 2 alone leaves the width at 1.
  const double scale_y = yscale.value_or(scale_x);
  const double turn = angle.value_or(0);
  shadowed(context, x, y, colour, shadow_colour, dx, dy, [&](rt::Display& display, double at_x, double at_y) {
    // The shadow's offset is already in at_x and at_y, so the scale and the turn don't touch it.
    display.draw_text_transformed(at_x, at_y, text, scale_x, scale_y, turn);
  });
}

void draw_horizontal_line(const Context& context, double x, double y, double length, Colour colour,
                          Colour second_colour) {
  two_tone_line(context.display(), x, y, x + length, y, colour, second_colour);
}

void draw_vertical_line(const Context& context, double x, double y, double length, Colour colour,
                        Colour second_colour) {
  two_tone_line(context.display(), x, y, x, y + length, colour, second_colour);
}

void scr_window(const Context& context) { context.display().draw_rectangle(0, 0, 0, 0, false); }

}  // namespace ui::paint
