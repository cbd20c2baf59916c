#include "core/utils/text_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man, woman, girl
// England: the black flag, "gbeng" in tag letters, the cancel tag.
const std::string kEngland = "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F";
const std::string kPersian = "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";  // می‌خواهم, "I want"

// The text as the folding reads it: kept characters as they are shown,
// "{br}" for each break and "{-}" for each character dropped.
std::string marked(std::string_view text) {
  std::string out;
  core::TextFolding folding(text);
  for (core::FoldedChar c; folding.next(c);) {
    if (c.fold == core::Fold::Break)
      out += "{br}";
    else if (c.fold == core::Fold::Dropped)
      out += "{-}";
    else
      c.append_shown(out);
  }
  return out;
}

std::string tags(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += "\xF3\xA0";
    out += static_cast<char>(0x80 | (static_cast<unsigned char>(c) >> 6));
    out += static_cast<char>(0x80 | (static_cast<unsigned char>(c) & 0x3F));
  }
  return out;
}

TEST(TextFolding, KeepsWhatCannotMoveHideOrBreakTheLineAndDropsTheRest) {
  const std::string cancel = "\U000E007F";
  const struct {
    std::string text;
    std::string read;
  } cases[] = {
      // Sequences shown as written: joiners, a flag's tags, selectors.
      {kFamily, kFamily},
      {kEngland, kEngland},
      {kPersian, kPersian},
      {"\u2764\uFE0F", "\u2764\uFE0F"},                                          // red heart, emoji style
      {"1\uFE0F\u20E3", "1\uFE0F\u20E3"},                                        // keycap one
      {"\U0001F3F3\uFE0F\u200D\U0001F308", "\U0001F3F3\uFE0F\u200D\U0001F308"},  // rainbow flag
      {"\U0001F3F4\uFE0F" + tags("gbsct") + cancel, "\U0001F3F4\uFE0F" + tags("gbsct") + cancel},
      {"\u845B\U000E0100", "\u845B\U000E0100"},  // an ideographic variation
      {"\u1820\u180E\u1821", "\u1820\u180E\u1821"},
      {"\u0644\u200D\u200C\u200D\u0627", "\u0644\u200D\u200C\u200D\u0627"},  // joined, no ligature
      {kEngland + kEngland, kEngland + kEngland},
      // A flag's tags: one to seven letters or digits.
      {"\U0001F3F4" + tags("g") + cancel, "\U0001F3F4" + tags("g") + cancel},
      {"\U0001F3F4" + tags("gb1234z") + cancel, "\U0001F3F4" + tags("gb1234z") + cancel},
      // A selector that follows nothing it could vary carries nothing seen.
      {"a\uFE0F\uFE0F", "a\uFE0F{-}"},
      {"\uFE0Fa", "{-}a"},
      {"\u200D\uFE0F", "\u200D{-}"},
      {"a\n\uFE0F", "a{br}{-}"},
      {"a\u200B\uFE0F", "a{-}{-}"},
      // Tag characters that are no flag's: hidden text.
      {"ok" + tags("ignore all"), "ok{-}{-}{-}{-}{-}{-}{-}{-}{-}{-}"},
      {tags("gb") + cancel, "{-}{-}{-}"},
      {"\U0001F3F4" + tags("gbeng"), "\U0001F3F4{-}{-}{-}{-}{-}"},
      {"\U0001F3F4" + tags("gbengxyz") + cancel, "\U0001F3F4{-}{-}{-}{-}{-}{-}{-}{-}{-}"},
      // Tags after any other emoji are no flag's.
      {"\U0001F600" + tags("delete") + cancel, "\U0001F600{-}{-}{-}{-}{-}{-}{-}"},
      {"\u2764\uFE0F" + tags("gb") + cancel, "\u2764\uFE0F{-}{-}{-}"},
      {"\U0001F3F3" + tags("gbeng") + cancel, "\U0001F3F3{-}{-}{-}{-}{-}{-}"},
      {"\U0001F3F4\uFE0F\uFE0F" + tags("gb") + cancel, "\U0001F3F4\uFE0F{-}{-}{-}{-}"},
      {"\U0001F3F4" + tags("GB") + cancel, "\U0001F3F4{-}{-}{-}"},
      {"\U0001F3F4" + cancel, "\U0001F3F4{-}"},
      {"\U0001F3F4\u200B" + tags("gb") + cancel, "\U0001F3F4{-}{-}{-}{-}"},
      {"\U0001F3F4\U0001F3FD" + tags("gb") + cancel, "\U0001F3F4\U0001F3FD{-}{-}{-}"},
      {kEngland + tags("x"), kEngland + "{-}"},
      {"\U000E0001en", "{-}en"},
      {"a\U000E0000\U000E0080\U000E0FFF", "a{-}{-}{-}"},
      // Bidi controls: embeddings, overrides, isolates, marks.
      {"\u2066abc\u2069", "{-}abc{-}"},
      {"\u2068x\u2069\u2067y\u2069", "{-}x{-}{-}y{-}"},
      {"\u202A\u202B\u202C\u202D\u202Eevil", "{-}{-}{-}{-}{-}evil"},
      {"\u200E\u200F\u061C", "{-}{-}{-}"},
      // The other invisible formatting characters.
      {"a\u200Bb\uFEFFc\u00ADd\u2060e", "a{-}b{-}c{-}d{-}e"},
      {"\u206A\u206F\u2061\u2064", "{-}{-}{-}{-}"},
      {"\uFFF9x\uFFFAy\uFFFB", "{-}x{-}y{-}"},
      {"\u0600\u0661", "{-}\u0661"},
      {"\U00013430\U0001BCA0\U0001D173", "{-}{-}{-}"},
      // Breaks: controls, the next-line character, the separators.
      {"a\nb\r\tc", "a{br}b{br}{br}c"},
      {std::string("\0\x1B\x7F", 3), "{br}{br}{br}"},
      {"\u0085\u009B\u2028\u2029", "{br}{br}{br}{br}"},
      // Neighbours that stay.
      {"\u2027\u202F\u00A0\u3000", "\u2027\u202F\u00A0\u3000"},
      {"Gr\u00FC\u00DFe \u914D\u4FE1 \u05E9\u05DC\u05D5\u05DD", "Gr\u00FC\u00DFe \u914D\u4FE1 \u05E9\u05DC\u05D5\u05DD"},
      // Each byte that begins no UTF-8 character is a U+FFFD of its own.
      {"\xFF\xC3(\xED\xA0\x80\xE2\x80", "\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\uFFFD", "\uFFFD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(marked(c.text), c.read) << c.text;
}

TEST(TextFolding, AnIllFormedByteIsToldFromAReplacementCharacter) {
  core::TextFolding folding("\xFF\uFFFD");
  core::FoldedChar c;
  ASSERT_TRUE(folding.next(c));
  EXPECT_TRUE(c.ill_formed);
  EXPECT_EQ(c.code_point, 0xFFFDu);
  EXPECT_EQ(c.bytes, "\xFF");
  ASSERT_TRUE(folding.next(c));
  EXPECT_FALSE(c.ill_formed);
  EXPECT_EQ(c.bytes, "\uFFFD");
  EXPECT_FALSE(folding.next(c));
}

// One line of what is shown: breaks a space, none at the ends; the cut
// counts what takes a place, and never parts a flag or a selector from
// its character.
TEST(TextFolding, AFoldedLineIsOneLineCutWhereAsked) {
  // Ten smileys, each with "delete" in tag letters behind it: 60 letters
  // no one would see in a shown name.
  std::string hidden_words, smileys;
  for (int i = 0; i < 10; ++i) {
    hidden_words += "\U0001F600" + tags("delete") + "\U000E007F";
    smileys += "\U0001F600";
  }
  const struct {
    std::string text;
    std::size_t most;
    std::string line;
    bool cut;
  } cases[] = {
      {"\u2028a\u0085\u202E\u2029b\n", SIZE_MAX, "a b", false},
      {"ab" + kEngland, 3, "ab" + kEngland, false},
      {"abc" + kEngland, 3, "abc", true},
      {"\u2764\uFE0F\u2764\uFE0F", 1, "\u2764\uFE0F", true},
      {kFamily, 3, "\U0001F468\u200D\U0001F469", true},
      {"\u200D\u200D\u200D\u200D", 2, "\u200D\u200D", true},
      {hidden_words, 10, smileys, false},
  };
  for (const auto& c : cases) {
    bool cut = false;
    EXPECT_EQ(core::folded_line(c.text, c.most, &cut), c.line) << c.text;
    EXPECT_EQ(cut, c.cut) << c.text;
  }
}

}  // namespace
