/*
 * Draws a tool window's frame from back to front: darkened surround, outline, shaded panel, title
 * tab and, last, the close icon. The body and the icon can also be drawn separately, and the
 * icon's result tells the caller whether to close.
 */
#include <optional>

#include "runtime/graphics/display.h"
#include "ui/context.h"
#include "ui/frame/tool_window.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"

namespace ui::frame {

namespace {

constexpr Colour kShadow = Colour::bgr(0x777777);
constexpr Colour kOutline = Colour::bgr(0x888888);
constexpr Colour kPanelLight = Colour::bgr(0x444444);
constexpr Colour kPanelDark = Colour::bgr(0x252525);
constexpr Colour kTab = Colour::bgr(0x505050);
constexpr double kCloseIcon = 3;

}  // namespace

bool draw_window_frame(Context& context, const Caller& caller, double x, double y, double w, double h,
                       const std::string& title, double tab_width) {
  draw_window_body(context, x, y, w, h, title, tab_width);
  if (draw_close_icon(context, caller, x, y, w)) return true;
  // The icon may have changed the colour that the body left set, so it is set again for the
  // window's contents.
  context.display().set_colour(palette::kText.runtime());
  return false;
}

bool draw_close_icon(Context& context, const Caller& caller, double x, double y, double w) {
  return draw_icon(context, caller, x + w - 10, y - 17, kCloseIcon, kWhite, "");
}

void draw_window_body(Context& context, double x, double y, double w, double h, const std::string& title,
                      double tab_width) {
  rt::Display& d = context.display();
  const double t = tab_width;
  d.set_alpha(1);
  // The darkening blend multiplies what lies beneath by 136/255.
  d.set_colour(kShadow.runtime());
  d.set_blend_mode(rt::BlendMode::Subtractive);
  // Reaches 10 past the panel, but 20 above it for the tab: a 100 x 50 panel at (10, 20) gets (0,
  // 0) to (120, 80).
  d.draw_rectangle(x - 10, y - 20, x + w + 10, y + h + 10, false);
  // Without this the outline and everything after it would darken too.
  d.set_blend_mode(rt::BlendMode::Normal);
  d.set_colour(kOutline.runtime());
  d.draw_rectangle(x - 10, y - 20, x + w + 10, y + h + 10, true);
  d.set_colour(palette::kBody.runtime());
  d.draw_rectangle(x, y, x + w, y + h, false);
  d.draw_rectangle_colour(x + 3, y + 3, x + w - 3, y + h - 3, kPanelLight.runtime(), palette::kBody.runtime(),
                          kPanelDark.runtime(), palette::kBody.runtime(), false);
  d.set_colour(kTab.runtime());
  // Two triangles sharing a diagonal form the sloped tab: with t = 100 its base spans x to x + 118
  // and its top x + 9 to x + 110. The title is not measured here, so tab_width must already fit
  // it.
  d.draw_triangle(x, y - 1, x + 9, y - 19, x + 18 + t, y - 1, false);
  d.draw_triangle(x + 10 + t, y - 19, x + 9, y - 19, x + 18 + t, y - 1, false);
  paint::drop_shadow_text_transformed(context, x + 10, y - 17, title, palette::kText, std::nullopt, std::nullopt,
                                      std::nullopt, 0.8);
  d.set_colour(palette::kText.runtime());
}

}  // namespace ui::frame
