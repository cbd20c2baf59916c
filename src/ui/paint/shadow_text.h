// Texts with a drop shadow, and two-tone dividers.
//
// A shadowed text is drawn twice: a copy in the shadow colour moved by
// (dx, dy) screen pixels, then the text in its colour at its place. The
// copy is drawn only while the Context's `shadows` is on (> 0.5). Both use
// the caller's font, alignment and alpha; the draw colour is put back.
// An argument left as std::nullopt takes its default: shadow colour black,
// dx 1, dy the value of dx, xscale 1, yscale the value of xscale, angle 0.
#pragma once

#include <optional>
#include <string>

#include "ui/paint/colour.h"

namespace ui {

class Context;

namespace paint {

void drop_shadow_text(const Context& context, double x, double y, const std::string& text, Colour colour,
                      std::optional<Colour> shadow_colour = std::nullopt, std::optional<double> dx = std::nullopt,
                      std::optional<double> dy = std::nullopt);

// Wrapped at width with lines separation apart, both copies alike.
void drop_shadow_text_ext(const Context& context, double x, double y, const std::string& text, double separation,
                          double width, Colour colour, std::optional<Colour> shadow_colour = std::nullopt,
                          std::optional<double> dx = std::nullopt, std::optional<double> dy = std::nullopt);

// Scaled and turned (degrees, counter-clockwise) about (x, y); the shadow's
// offset stays in screen pixels, neither scaled nor turned.
void drop_shadow_text_transformed(const Context& context, double x, double y, const std::string& text, Colour colour,
                                  std::optional<Colour> shadow_colour = std::nullopt,
                                  std::optional<double> dx = std::nullopt, std::optional<double> dy = std::nullopt,
                                  std::optional<double> xscale = std::nullopt,
                                  std::optional<double> yscale = std::nullopt,
                                  std::optional<double> angle = std::nullopt);

inline constexpr Colour kDividerLight = Colour::bgr(0xCCCCCC);

// A line in colour from (x, y) over length pixels, and beside it, one pixel
// right and down, the same line in second_colour. The draw colour is left
// as second_colour.
void draw_horizontal_line(const Context& context, double x, double y, double length,
                          Colour colour = kDividerLight, Colour second_colour = kBlack);
void draw_vertical_line(const Context& context, double x, double y, double length, Colour colour = kDividerLight,
                        Colour second_colour = kBlack);

// A filled rectangle with both corners at (0, 0), in the draw colour and alpha.
void scr_window(const Context& context);

}  // namespace paint
}  // namespace ui
