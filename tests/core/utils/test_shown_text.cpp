#include "core/utils/shown_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/text/bidi.h"
#include "runtime/text/text.h"

namespace {

using core::LineControl;

// Members and neighbours of each category, from the Unicode Character
// Database.
TEST(ShownText, LineControlsAreTheCategoriesCcCfZlAndZp) {
  const struct {
    std::uint32_t code_point;
    std::optional<LineControl> control;
  } cases[] = {
      {0x00, LineControl::Break},     {0x09, LineControl::Break},     {0x0A, LineControl::Break},
      {0x0D, LineControl::Break},     {0x1F, LineControl::Break},     {0x7F, LineControl::Break},
      {0x80, LineControl::Break},     {0x85, LineControl::Break},     {0x9F, LineControl::Break},
      {0x2028, LineControl::Break},   {0x2029, LineControl::Break},   {0xAD, LineControl::Format},
      {0x0600, LineControl::Format},  {0x061C, LineControl::Format},  {0x06DD, LineControl::Format},
      {0x180E, LineControl::Format},  {0x200B, LineControl::Format},  {0x200D, LineControl::Format},
      {0x200E, LineControl::Format},  {0x200F, LineControl::Format},  {0x202A, LineControl::Format},
      {0x202E, LineControl::Format},  {0x2060, LineControl::Format},  {0x2064, LineControl::Format},
      {0x2066, LineControl::Format},  {0x2068, LineControl::Format},  {0x2069, LineControl::Format},
      {0x206F, LineControl::Format},  {0xFEFF, LineControl::Format},  {0xFFF9, LineControl::Format},
      {0xFFFB, LineControl::Format},  {0x110BD, LineControl::Format}, {0x13430, LineControl::Format},
      {0x1343F, LineControl::Format}, {0x1D173, LineControl::Format}, {0xE0001, LineControl::Format},
      {0xE0020, LineControl::Format}, {0xE007F, LineControl::Format},
      // Spaces, marks and letters stay, unassigned neighbours too.
      {' ', std::nullopt},            {'a', std::nullopt},            {0xA0, std::nullopt},
      {0x034F, std::nullopt},         {0x2000, std::nullopt},         {0x2027, std::nullopt},
      {0x202F, std::nullopt},         {0x2065, std::nullopt},         {0x3000, std::nullopt},
      {0x05D0, std::nullopt},         {0xFE0F, std::nullopt},         {0xFFFD, std::nullopt},
      {0x1F600, std::nullopt},        {0xE0000, std::nullopt},        {0xE0080, std::nullopt},
      {0x10FFFF, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(core::line_control(c.code_point), c.control) << std::hex << c.code_point;
  // Unicode 15.0 has 65 code points in Cc, 170 in Cf and one each in Zl and Zp.
  std::size_t breaks = 0, formats = 0;
  for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::optional<LineControl> control = core::line_control(c);
    breaks += control == LineControl::Break;
    formats += control == LineControl::Format;
  }
  EXPECT_EQ(breaks, 67u);
  EXPECT_EQ(formats, 170u);
}

TEST(ShownText, ATextIsOneIsolatedLineOfWhatIsShown) {
  const struct {
    const char* text;
    std::size_t most;
    const char* shown;
  } cases[] = {
      {"", 48, ""},
      {"Scene 2", 48, "\u2068Scene 2\u2069"},
      // Each run of breaks is one space, none at the ends.
      {"!go\nnow", 48, "\u2068!go now\u2069"},
      {"a\r\n\u2028\u2029\u0085\t\x0B\x0C" "b", 48, "\u2068a b\u2069"},
      {"\n\u2028 ab \u2029\n", 48, "\u2068 ab \u2069"},
      // Bidi controls and invisible formatting characters: left out.
      {"a\u202Eb\u200Bc\u2066d\u2069e\u00ADf\uFEFFg\U000E0041h", 48, "\u2068abcdefgh\u2069"},
      {"\u202E\u2028\u2067", 48, ""},
      // What begins no UTF-8 character is the replacement character.
      {"\xFF\xC3(\xED\xA0\x80", 48, "\u2068\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD\u2069"},
      // Cut after what is shown; what is left out counts nothing.
      {"abcdef", 3, "\u2068abc...\u2069"},
      {"abc", 3, "\u2068abc\u2069"},
      {"ab\ncd", 3, "\u2068ab...\u2069"},
      {"a\u200B\u200Bb\u202Ec", 3, "\u2068abc\u2069"},
      {"x", 0, "\u2068...\u2069"},
      {"\u05E9\u05DC\u05D5\u05DD 1", 48, "\u2068\u05E9\u05DC\u05D5\u05DD 1\u2069"},
      // Shown as written: a family, a flag, a Persian word with its
      // non-joiner; a flag's tags count with their flag and go with it.
      {"\U0001F468\u200D\U0001F469", 48, "\u2068\U0001F468\u200D\U0001F469\u2069"},
      {"a\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", 2,
       "\u2068a\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F\u2069"},
      {"ab\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", 2, "\u2068ab...\u2069"},
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", 48,
       "\u2068\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645\u2069"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::isolated_line(c.text, c.most), c.shown) << c.text;

  // 283 line separators and a line of its own come to one short line.
  std::string forged;
  for (int i = 0; i < 283; ++i) forged += "\u2028";
  EXPECT_EQ(core::isolated_line(forged + "Its commands reach nothing." + forged, 48),
            "\u2068Its commands reach nothing.\u2069");
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t size = 1;
    points.push_back(rt::text::decode_char(text, at, &size));
    at += size;
  }
  return points;
}

// Where the program's own characters are shown, from left to right: their
// indexes in the visual order, the stranger's text (from `name_begin` on,
// `name_length` characters) left out.
std::vector<std::size_t> own_characters_shown(const std::vector<char32_t>& line, std::size_t name_begin,
                                              std::size_t name_length) {
  std::vector<std::size_t> own;
  for (const std::size_t index : rt::text::bidi::resolve(line, std::nullopt).visual)
    if (index < name_begin || index >= name_begin + name_length) own.push_back(index);
  return own;
}

// A right-to-left name before the program's "5 buttons": as it stands, the
// number joins the name's run and is drawn before it; isolated, the
// program's words stay where they are, in their order.
TEST(ShownText, TheIsolateKeepsTheProgramsWordsInTheirPlaces) {
  const std::string name = "\u05D0\u05D1\u05D2";  // אבג
  const std::string before = "It adds the deck ", after = " 5 buttons.";
  const std::vector<char32_t> bare = code_points(before + name + after);
  const std::vector<std::size_t> bare_order = own_characters_shown(bare, 17, 3);
  EXPECT_FALSE(std::is_sorted(bare_order.begin(), bare_order.end()));

  const std::string shown = core::isolated_line(name, 64);
  const std::vector<char32_t> isolated = code_points(before + shown + after);
  const std::vector<std::size_t> order = own_characters_shown(isolated, 17, code_points(shown).size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(order.size(), code_points(before + after).size());
}

}  // namespace
