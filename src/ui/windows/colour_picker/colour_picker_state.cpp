/*
 * Converts between colour numbers, hue, saturation and value, hexadecimal text and pointer
 * positions, and keeps no state of its own. fill_boxes goes from a colour to the numbers and texts
 * of the boxes; the colour_from functions go from numbers or text back to a colour. The field and
 * bar functions turn a pointer position into a number, while crosshair_offset and marker_top turn
 * numbers into positions, so the scales of both must change together.
 */
#include "ui/windows/colour_picker/colour_picker_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/graphics/display.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"

namespace ui::colour_picker {

namespace {

float to_unit(std::uint32_t channel) { return static_cast<float>(channel) / 255.0f; }

float within_byte(float value) { return std::clamp(value, 0.0f, 255.0f); }

// The fmod keeps the number within what std::int64_t can hold, since casting a larger double is
// undefined. 4294967296 is a multiple of 256, so the low byte that callers take is unchanged. A -1
// stays -1, whose low byte is 255.
std::int64_t whole(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::fmod(value, 4294967296.0)));
}

double low_byte(double value) { return static_cast<double>(whole(value) & 0xFF); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Hsv hue_saturation_value(Colour colour) {
  const float r = to_unit(colour.red()), g = to_unit(colour.green()), b = to_unit(colour.blue());
  const float most = std::max({r, g, b}), least = std::min({r, g, b});
  const float range = most - least;
  float hue = 0, saturation = 0;
  // Black would divide by zero here and a grey in the angle below; the tests leave their zeros in
  // place.
  if (most > 0) saturation = 255.0f * (range / most);
  if (most > 0 && range > 0) {
    float angle = 0;
    // Red first, then green, as the runtime tests them.
    if (r == most)
      angle = 60.0f * (g - b) / range;
    else if (g == most)
      angle = 60.0f * (b - r) / range + 120.0f;
    else
      angle = 60.0f * (r - g) / range + 240.0f;
    // Red with more blue than green gives a negative angle: full red and blue give -60, which
    // becomes 300 and a hue of 212.5, rounded to 212.
    if (angle < 0) angle += 360.0f;
    hue = angle * 255.0f / 360.0f;
  }
  return {round_half_even(within_byte(hue)), round_half_even(within_byte(saturation)),
          round_half_even(within_byte(255.0f * most))};
}

Colour colour_from_hsv(double hue, double saturation, double value) {
  return Colour::bgr(rt::make_colour_hsv(hue, saturation, value));
}

Colour colour_from_typed_hsv(double hue, double saturation, double value) {
  return colour_from_hsv(low_byte(hue), low_byte(saturation), low_byte(value));
}

Colour colour_from_rgb(double red, double green, double blue) {
  const auto channel = [](double v) { return static_cast<std::uint32_t>(whole(v) & 0xFF); };
  return Colour::bgr(channel(blue) << 16 | channel(green) << 8 | channel(red));
}

std::string hex_text(Colour colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint32_t channel : {colour.red(), colour.green(), colour.blue()}) {
    text += kDigits[channel >> 4];
    text += kDigits[channel & 0xF];
  }
  return text;
}

std::optional<Colour> colour_from_hex(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t rgb = 0;
  for (char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  return Colour::rgb(rgb);
}

void fill_boxes(double colour_number, text_box::BoxOwner& owner) {
  // A window's own boxes after the seven stay as they are.
  if (owner.text_box_number.size() < kNumberBoxCount) owner.text_box_number.resize(kNumberBoxCount, kFromColour);
  if (owner.text_box.size() < kBoxCount) owner.text_box.resize(kBoxCount);
  const Colour colour = Colour::from_number(colour_number);
  const Hsv hsv = hue_saturation_value(colour);
  auto& number = owner.text_box_number;
  // A hue or saturation already chosen stays, since a grey would reset the hue to 0 and black
  // both.
  if (number[kHueBox] == kFromColour) number[kHueBox] = hsv.hue;
  if (number[kSatBox] == kFromColour) number[kSatBox] = hsv.saturation;
  number[kLumBox] = hsv.value;
  number[kRedBox] = colour.red();
  number[kGreenBox] = colour.green();
  number[kBlueBox] = colour.blue();
  for (int i = 0; i < kNumberBoxCount; ++i) owner.text_box[i] = text_box::number_text(number[i]);
  owner.text_box[kHexBox] = hex_text(colour);
}

Picking press_area(Corner w, double m_x, double m_y) {
  if (HitBox::open(w.x + 12, w.y + 12, w.x + 194, w.y + 204).contains(m_x, m_y)) return Picking::field;
  if (HitBox::open(w.x + 206, w.y + 12, w.x + 241, w.y + 204).contains(m_x, m_y)) return Picking::bar;
  return Picking::nothing;
}

double field_hue(Corner w, double m_x) {
  // The scale starts 14 pixels in from the corner and spans 175: a pointer 100 pixels along it
  // gives 145.7, so 146.
  return round_half_even(std::clamp(m_x - w.x - 14, 0.0, 175.0) * 1.4571428);
}

double field_saturation(Corner w, double m_y) {
  // Saturation falls downwards: 255 at the top of the scale, 0 at 187 pixels below it.
  return 255 - round_half_even(std::clamp(m_y - w.y - 14, 0.0, 187.0) * 1.36363636);
}

double bar_value(Corner w, double m_y) { return field_saturation(w, m_y); }

Corner crosshair_offset(double hue, double saturation) { return {hue * 0.686274, (255 - saturation) * 0.733333}; }

// The inverse of bar_value, 4 pixels higher: 255 is picked at w.y + 14 and marked from w.y + 10, 0
// is picked at w.y + 201 and marked from w.y + 197.
double marker_top(Corner w, double value) { return w.y + 197 - round_half_even(value * 0.73333); }

}  // namespace ui::colour_picker
