// The colour picker's numbers: a colour as hue, saturation and value, as the
// hexadecimal code the user reads (red first), the seven boxes filled from a
// colour, and where the field, the bar and their marks lie in the window.
// Colours are runtime colour numbers, 0xBBGGRR; hue, saturation and value
// run over 0..255.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ui/paint/colour.h"

namespace ui::text_box {
struct BoxOwner;
}

namespace ui::colour_picker {

// The seven boxes, in the order they take the focus.
enum Box : int { kHueBox, kSatBox, kLumBox, kRedBox, kGreenBox, kBlueBox, kHexBox };
inline constexpr int kBoxCount = 7;
inline constexpr int kNumberBoxCount = 6;

// Colour numbers run below this.
inline constexpr double kColourCount = 16777216;

// "Not chosen": the hue or saturation is taken from the colour next time.
inline constexpr double kFromColour = -1;

struct Hsv {
  double hue = 0, saturation = 0, value = 0;  // whole numbers, 0..255
};

// In single precision, each nearest whole number taken half to even, so a
// hue of 42.5 reads 42 and a saturation of 127.5 reads 128. Greys and black
// have hue 0, black saturation 0.
Hsv hue_saturation_value(Colour colour);
// The runtime's composition; each input held within 0..255.
Colour colour_from_hsv(double hue, double saturation, double value);
// Typed numbers: each one's whole part, low 8 bits, so a typed 300 counts
// as 44.
Colour colour_from_typed_hsv(double hue, double saturation, double value);
Colour colour_from_rgb(double red, double green, double blue);

// Six upper-case digits, red, green, blue: "FF8000" for 0x0080FF.
std::string hex_text(Colour colour);
// The colour of six hexadecimal digits RRGGBB in either case; nothing for
// any other text.
std::optional<Colour> colour_from_hex(std::string_view text);

// Fills the boxes from the colour (its whole part): hue and saturation only
// where they hold kFromColour, the other four numbers always, then every
// text from the numbers and the hexadecimal code from the colour. Sizes the
// owner's arrays for the seven boxes at least.
void fill_boxes(double colour, text_box::BoxOwner& owner);

// ---- Where things lie, from the window's corner (x, y) ----

inline constexpr double kWidth = 244;
inline constexpr double kHeight = 436;

struct Corner {
  double x = 0, y = 0;
};

// What a press at (m_x, m_y) starts to pick.
enum class Picking : int { nothing = -1, field = 0, bar = 1 };
// The field and the bar take presses strictly inside their edges; nothing
// elsewhere.
Picking press_area(Corner window, double m_x, double m_y);

// The field and the bar under the pointer, held at their edges.
double field_hue(Corner window, double m_x);
double field_saturation(Corner window, double m_y);
double bar_value(Corner window, double m_y);

// The crosshair's offset in the field for the chosen hue and saturation.
Corner crosshair_offset(double hue, double saturation);
// The top of the value marker for the value box's number.
double marker_top(Corner window, double value);

}  // namespace ui::colour_picker
