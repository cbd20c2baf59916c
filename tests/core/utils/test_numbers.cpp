/*
 * Reads decimal and hexadecimal texts as numbers and writes a number as two hexadecimal digits,
 * mostly from tables of input and expected result. The doubles are compared exactly, without a
 * tolerance, because the last bit is part of what is checked. Malformed input raises no error in
 * these cases: it gives zero, or the number made of what could be read.
 */
#include "core/utils/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct RealCase {
  const char* text;
  double expected;
};

// While the value is still zero, spaces and a minus are passed over: "0 7" is 7 and "0-5" is -5.
// After another digit they end the number, so "1 000" is 1 and "5-3" is 5.
TEST(ScrReal, ReadsTheNumberAtTheStartOfATextLeniently) {
  const RealCase cases[] = {
      {"", 0},          {"abc", 0},      {"\t5", 0},      {"+5", 0},     {"  42  ", 42},
      {"12abc", 12},    {"1e5", 1},      {"1,5", 1},      {"-7", -7},    {"0-5", -5},
      {"5-3", 5},       {"-", 0},        {"0 7", 7},      {"1 000", 1},  {"1.5", 1.5},
      {"1.5 kg", 1.5},  {"1.5x", 1.5},   {"1.5.3", 1.5},  {".5", 0.5},   {"-0.5", -0.5},
      {"2.25", 2.25},   {"007", 7},      {"3\n", 3},      {"12,345.6", 12},
  };
  for (const RealCase& c : cases) EXPECT_EQ(core::scr_real(std::string_view(c.text)), c.expected) << c.text;
}

TEST(ScrReal, KeepsTheDoubleThatStoredValuesWereReadAs) {
  // The value is multiplied by a negative power of ten, so the last bit
  // differs from a correctly rounded reading.
  EXPECT_EQ(core::scr_real(std::string_view("0.3")), 3 * 0.1);
  EXPECT_EQ(core::scr_real(std::string_view("0.3")), 0.30000000000000004);
  // 12 * 0.1, one step above the double nearest to 1.2.
  EXPECT_EQ(core::scr_real(std::string_view("1.2")), 1.2000000000000002);
}

TEST(ScrReal, DoubleMinusGivesNegativeZero) {
  const double v = core::scr_real(std::string_view("--5"));
  // Negative zero equals 0, so only the sign bit below tells them apart.
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(std::signbit(v));
}

TEST(ScrReal, ReadsNoFurtherThanItsText) {
  const std::string digits = "12345";
  // The "3" still follows in memory, so reading past the view would give 123.
  EXPECT_EQ(core::scr_real(std::string_view(digits).substr(0, 2)), 12);
  EXPECT_EQ(core::scr_real(std::string_view(digits).substr(0, 0)), 0);
  // Texts longer than the old 32-byte scratch area are read whole.
  EXPECT_EQ(core::scr_real(std::string_view(std::string(40, '0') + "1.25")), 1.25);
}

TEST(ScrReal, ValuesOtherThanTextsAndNumbersGiveZero) {
  EXPECT_EQ(core::scr_real(rt::Value(3.7)), 3.7);
  EXPECT_EQ(core::scr_real(rt::Value::int64(42)), 42);
  EXPECT_EQ(core::scr_real(rt::Value("8 apples")), 8);
  EXPECT_EQ(core::scr_real("8 apples"), 8);
  EXPECT_EQ(core::scr_real(std::string("-2.5")), -2.5);
  EXPECT_EQ(core::scr_real(rt::Value()), 0);
  EXPECT_EQ(core::scr_real(rt::Value::null()), 0);
  EXPECT_EQ(core::scr_real(rt::Value(true)), 0);
  EXPECT_EQ(core::scr_real(rt::Value::array({rt::Value(1)})), 0);
  EXPECT_EQ(core::scr_real(rt::Value::structure()), 0);
}

TEST(ScrHexToNum, ReadsDigitsOfEitherCaseAndCountsOthersAsZero) {
  // A character that is no digit still takes its place: "1g" is 1 * 16 + 0. "aBc" is 10 * 256 + 11
  // * 16 + 12 = 2748.
  const RealCase cases[] = {{"ff", 255}, {"FF", 255}, {"1g", 16}, {"#ff", 255}, {"", 0},
                            {"10", 16},  {"aBc", 2748}, {"0000ff", 255}};
  for (const RealCase& c : cases) EXPECT_EQ(core::scr_hex_to_num(c.text), c.expected) << c.text;
}

TEST(ScrHexToNum, ACharacterOutsideAsciiTakesOnePlace) {
  EXPECT_EQ(core::scr_hex_to_num("1\xC3\xA9"), 16);  // "1é"
  EXPECT_EQ(core::scr_hex_to_num("\xC3\xA9" "1"), 1);
}

TEST(ScrHexToNum, SixteenDigitsFillSixtyFourBitsAndFurtherPlacesAddNothing) {
  EXPECT_EQ(core::scr_hex_to_num("fffffffffffff"), 4503599627370495.0);  // 13 digits: exact
  // As a double, both sides round to 2 to the power of 64.
  EXPECT_EQ(core::scr_hex_to_num("ffffffffffffffff"), 18446744073709551615.0);
  EXPECT_EQ(core::scr_hex_to_num("8000000000000000"), 9223372036854775808.0);
  // A 17th place would shift by 64 bits.
  EXPECT_EQ(core::scr_hex_to_num("10000000000000000"), 0);
  // Only the last 16 places count: fifteen "f" and the "1".
  EXPECT_EQ(core::scr_hex_to_num(std::string(100, 'f') + "1"), core::scr_hex_to_num("fffffffffffffff1"));
}

// Values out of range are clamped, not wrapped: 256 gives "ff", not "00". Fractions are cut off,
// and NaN counts as 0.
TEST(ScrDigToHex, WritesTwoLowercaseDigitsAndStaysInRange) {
  const std::pair<double, const char*> cases[] = {
      {0, "00"},   {10, "0a"}, {255, "ff"}, {16, "10"},  {171, "ab"},
      {256, "ff"}, {1e9, "ff"}, {-1, "00"}, {10.7, "0a"}, {std::numeric_limits<double>::quiet_NaN(), "00"},
  };
  for (const auto& [byte, expected] : cases) EXPECT_EQ(core::scr_dig_to_hex(byte), expected) << byte;
}

}  // namespace
