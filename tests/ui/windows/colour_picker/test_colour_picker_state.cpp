/*
 * Checks the picker's arithmetic without opening a window. Colours travel as one number with red
 * in the low byte and blue in the high one, while the Hex box writes red first. The number tests
 * go from a colour to the box texts and from typed values back to a colour. The geometry tests
 * place a picker corner at (100, 50) and turn pointer positions into picking areas, hues,
 * saturations and values, then back into marker positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/text_box/text_box.h"
#include "ui/windows/colour_picker/colour_picker_state.h"

namespace {

using namespace ui::colour_picker;
using ui::Colour;

TEST(ColourPickerNumbers, BoxesFilledFromAColour) {
  struct Case {
    std::uint32_t bgr;
    const char* hue;
    const char* sat;
    const char* lum;
    const char* red;
    const char* green;
    const char* blue;
    const char* hex;
  };
  const Case cases[] = {
      {0x0000FF, "0", "255", "255", "255", "0", "0", "FF0000"},      // pure red
      {0xFF0000, "170", "255", "255", "0", "0", "255", "0000FF"},    // pure blue
      {0x00FF00, "85", "255", "255", "0", "255", "0", "00FF00"},     // pure green
      {0x0080FF, "21", "255", "255", "255", "128", "0", "FF8000"},   // orange
      {0x77EEEE, "42", "128", "238", "238", "238", "119", "EEEE77"},  // halves: 42.5 and 127.5
      {0x3366CC, "14", "191", "204", "204", "102", "51", "CC6633"},
      {0x00FFFF, "42", "255", "255", "255", "255", "0", "FFFF00"},   // yellow: 42.5
      {0x404040, "0", "0", "64", "64", "64", "64", "404040"},        // a grey has no hue
      {0x000000, "0", "0", "0", "0", "0", "0", "000000"},
      {0xFFFFFF, "0", "0", "255", "255", "255", "255", "FFFFFF"},
      {0xFF00FF, "212", "255", "255", "255", "0", "255", "FF00FF"},  // magenta: 212.5
  };
  for (const Case& c : cases) {
    ui::text_box::BoxOwner owner;
    owner.text_box_number.assign(6, kFromColour);
    fill_boxes(c.bgr, owner);
    const std::vector<std::string> expected{c.hue, c.sat, c.lum, c.red, c.green, c.blue, c.hex};
    EXPECT_EQ(owner.text_box, expected) << std::hex << c.bgr;
  }
}

// Black has neither hue nor saturation, so the chosen 170 and 255 are shown instead of 0. The four
// 9s are ignored: value, red, green and blue are read from the colour.
TEST(ColourPickerNumbers, ChosenHueAndSaturationOutliveAColourThatLacksThem) {
  ui::text_box::BoxOwner owner;
  owner.text_box_number = {170, 255, 9, 9, 9, 9};
  fill_boxes(0, owner);
  EXPECT_EQ(owner.text_box, (std::vector<std::string>{"170", "255", "0", "0", "0", "0", "000000"}));
  owner.text_box_number[kHueBox] = owner.text_box_number[kSatBox] = kFromColour;
  fill_boxes(0, owner);
  EXPECT_EQ(owner.text_box[kHueBox], "0");
  EXPECT_EQ(owner.text_box[kSatBox], "0");
}

// 255.9 is cut to 255, and 0x10000FF loses its bit 24, so both read as pure red.
TEST(ColourPickerNumbers, FractionsAndBitsAboveTheColourAreDropped) {
  ui::text_box::BoxOwner owner;
  owner.text_box_number.assign(6, kFromColour);
  fill_boxes(255.9, owner);
  EXPECT_EQ(owner.text_box[kHexBox], "FF0000");
  fill_boxes(double{0x10000FF}, owner);
  EXPECT_EQ(owner.text_box[kHexBox], "FF0000");
}

// Only six hex digits in either case make a colour. "0x8000" and "ff 800" are six characters long
// but hold one that is no digit.
TEST(ColourPickerNumbers, HexCodeReadsRedFirst) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> bgr;
  };
  const Case cases[] = {
      {"ff8000", 0x0080FF}, {"FF8000", 0x0080FF}, {"000000", 0}, {"CC6633", 0x3366CC}, {"fFfFfF", 0xFFFFFF},
      {"ff800", std::nullopt}, {"ff80000", std::nullopt}, {"", std::nullopt}, {"gg0000", std::nullopt},
      {"0x8000", std::nullopt}, {"ff 800", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Colour> read = colour_from_hex(c.text);
    // Stops the test on a mismatch, because the next check dereferences c.bgr and relies on both
    // being filled.
    ASSERT_EQ(read.has_value(), c.bgr.has_value()) << c.text;
    if (read) {
      EXPECT_EQ(read->bgr_value(), *c.bgr) << c.text;
    }
  }
  EXPECT_EQ(hex_text(Colour::bgr(0x0080FF)), "FF8000");
}

// The fraction goes first, then the bits above the eighth: 999 is 0x3E7, which leaves 0xE7 in the
// blue byte.
TEST(ColourPickerNumbers, TypedNumbersKeepTheirLowEightBits) {
  struct Case {
    double red, green, blue;
    std::uint32_t bgr;
  };
  const Case cases[] = {
      {300, 0, 0, 0x00002C},  // 300 acts as 44
      {256, 0, 0, 0x000000},
      {255, 128, 999, 0xE780FF},
      {12.9, 0, 0, 0x00000C},
  };
  for (const Case& c : cases) EXPECT_EQ(colour_from_rgb(c.red, c.green, c.blue).bgr_value(), c.bgr) << c.red;
  // A typed hue of 256 + 42 is the yellow of 42.
  EXPECT_EQ(colour_from_typed_hsv(298, 255, 255), colour_from_hsv(42, 255, 255));
  EXPECT_EQ(colour_from_hsv(0, 255, 255).bgr_value(), 0x0000FFu);
  EXPECT_EQ(colour_from_hsv(255, 255, 255).bgr_value(), 0x0000FFu);  // 255 is the same red as 0
}

// Measured from the corner, the field lies strictly between 12 and 194 across and the bar between
// 206 and 241. Both lie strictly between 12 and 204 down.
TEST(ColourPickerGeometry, PressAreasHaveOpenEdges) {
  struct Case {
    double m_x, m_y;
    Picking picks;
  };
  const Corner w{100, 50};
  const Case cases[] = {
      {112, 100, Picking::nothing}, {113, 100, Picking::field},   {293, 100, Picking::field},
      {294, 100, Picking::nothing}, {200, 62, Picking::nothing},  {200, 63, Picking::field},
      {200, 253, Picking::field},   {200, 254, Picking::nothing}, {306, 100, Picking::nothing},
      {307, 100, Picking::bar},     {340, 253, Picking::bar},     {341, 100, Picking::nothing},
      {320, 254, Picking::nothing}, {200, 300, Picking::nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(press_area(w, c.m_x, c.m_y), c.picks) << c.m_x << "," << c.m_y;
}

// Values start 14 px in from the corner and run over 175 px across and 187 px down, so 255 / 175
// and 255 / 187 are the factors.
TEST(ColourPickerGeometry, FieldAndBarFollowThePointerHeldAtTheirEdges) {
  struct Case {
    double m_x, m_y, hue, saturation;
  };
  const Corner w{100, 50};
  const Case cases[] = {
      {114, 64, 0, 255},   {289, 251, 255, 0},  {0, 0, 0, 255},        {999, 999, 255, 0},
      {200, 150, 125, 138},  // 86 * 1.4571428 = 125.3; 86 * 1.3636 = 117.3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field_hue(w, c.m_x), c.hue) << c.m_x;
    EXPECT_EQ(field_saturation(w, c.m_y), c.saturation) << c.m_y;
    EXPECT_EQ(bar_value(w, c.m_y), c.saturation) << c.m_y;
  }
  // The way back from numbers to pixels: hue 255 lies 175 px across and saturation 0 lies 187 px
  // down.
  EXPECT_DOUBLE_EQ(crosshair_offset(255, 0).x, 255 * 0.686274);
  EXPECT_DOUBLE_EQ(crosshair_offset(255, 0).y, 255 * 0.733333);
  EXPECT_EQ(marker_top(w, 255), 50 + 197 - 187);
  EXPECT_EQ(marker_top(w, 0), 50 + 197);
}

}  // namespace
