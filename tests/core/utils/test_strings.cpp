#include "core/utils/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<double> numbers(const rt::Value& array) {
  std::vector<double> out;
  for (const rt::Value& v : *array.array_ref()) out.push_back(v.real());
  return out;
}

std::vector<std::string> texts(const rt::Value& array) {
  std::vector<std::string> out;
  for (const rt::Value& v : *array.array_ref()) out.push_back(v.string());
  return out;
}

TEST(CaseInsensitiveSearch, FindsPositionsAfterTheStart) {
  EXPECT_EQ(core::scr_position_insensitive("B", "abc", 0), 2);
  EXPECT_EQ(core::scr_position_insensitive("b", "abcb", 2), 4);  // position 2 itself is not tested
  EXPECT_EQ(core::scr_position_insensitive("b", "abcb", 1), 2);
  EXPECT_EQ(core::scr_position_insensitive("b", "abcb", -1), 0);
  EXPECT_EQ(core::scr_position_insensitive("x", "abc", 0), 0);
  EXPECT_EQ(core::scr_position_insensitive("c", "abc", 3), 0);
  // Positions count characters: letters outside ASCII fold too.
  EXPECT_EQ(core::scr_position_insensitive("\xC3\x89t\xC3\xA9", "l'\xC3\xA9T\xC3\x89", 0), 3);  // ÉTÉ in l'étÉ
}

TEST(CaseInsensitiveSearch, EmptyTextSoughtIsFoundAtTheNextPositionOnly) {
  EXPECT_EQ(core::scr_position_insensitive("", "abc", 0), 1);
  EXPECT_EQ(core::scr_position_insensitive("", "abc", 2), 3);
  EXPECT_EQ(core::scr_position_insensitive("", "abc", 3), 0);
  EXPECT_EQ(core::scr_count_insensitive("", "abc"), 3);
  EXPECT_EQ(core::scr_count_insensitive("", "\xC3\xA9"), 2);  // bytes of the folded text
  EXPECT_EQ(core::scr_replace_insensitive("abc", "", "x"), "abc");
  EXPECT_EQ(core::scr_replace_all_insensitive("abc", "", "x"), "abc");
}

TEST(CaseInsensitiveSearch, CountsOverlappingOccurrences) {
  EXPECT_EQ(core::scr_count_insensitive("aa", "AAAA"), 3);
  EXPECT_EQ(core::scr_count_insensitive("ab", "xAbyaB"), 2);
  EXPECT_EQ(core::scr_count_insensitive("z", "abc"), 0);
}

TEST(CaseInsensitiveSearch, ReplacesKeepingTheTextsOwnCase) {
  EXPECT_EQ(core::scr_replace_insensitive("Hello world", "WORLD", "there"), "Hello there");
  EXPECT_EQ(core::scr_replace_insensitive("abc", "x", "y"), "abc");
  EXPECT_EQ(core::scr_replace_insensitive("aAa", "a", "b"), "bAa");
  EXPECT_EQ(core::scr_replace_all_insensitive("aAa", "a", "b"), "bbb");
  EXPECT_EQ(core::scr_replace_all_insensitive("a", "a", "aa"), "aa");
  EXPECT_EQ(core::scr_replace_all_insensitive("abb", "ab", "a"), "ab");
  EXPECT_EQ(core::scr_replace_all_insensitive("Mic mic MIC", "mic", "Cam"), "Cam Cam Cam");
}

TEST(CaseInsensitiveSearch, CharactersWhoseUpperCaseHasAnotherByteLengthAreCopiedWhole) {
  // U+0131 (dotless i, two bytes) upper-cases to "I" (one byte), U+017F (long
  // s) to "S": the folded text is shorter than the text itself.
  const std::string text = "\xC4\xB1" "abc\xC5\xBF" "x";
  EXPECT_EQ(core::scr_position_insensitive("ABC", text, 0), 2);
  EXPECT_EQ(core::scr_replace_insensitive(text, "abc", "-"), "\xC4\xB1-\xC5\xBF" "x");
  EXPECT_EQ(core::scr_replace_all_insensitive(text, "s", "_"), "\xC4\xB1" "abc_x");
  EXPECT_EQ(core::scr_replace_all_insensitive(text, "i", "_"), "_abc\xC5\xBF" "x");
}

TEST(CaseInsensitiveSearch, AByteNeverMatchesHalfACharacter) {
  // "é" is C3 A9; the lone byte A9 is a character of its own.
  EXPECT_EQ(core::scr_position_insensitive("\xA9", "\xC3\xA9", 0), 0);
  EXPECT_EQ(core::scr_count_insensitive("\xC3", "\xC3\xA9\xC3"), 1);
  EXPECT_EQ(core::scr_replace_all_insensitive("\xC3\xA9", "\xA9", "x"), "\xC3\xA9");
}

TEST(SplitString, GivesTheNonEmptyPiecesBetweenDelimiters) {
  EXPECT_EQ(texts(core::SplitString("D:\\images\\button.png", "\\")),
            (std::vector<std::string>{"D:", "images", "button.png"}));
  EXPECT_EQ(texts(core::SplitString("\\\\a\\\\b\\", "\\")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(texts(core::SplitString("whole", "\\")), (std::vector<std::string>{"whole"}));
  EXPECT_EQ(texts(core::SplitString("a\xC3\xA9" "b", "\xC3\xA9")), (std::vector<std::string>{"a", "b"}));
  // A delimiter of two characters never equals one character.
  EXPECT_EQ(texts(core::SplitString("a,,b", ",,")), (std::vector<std::string>{"a,,b"}));
  EXPECT_TRUE(core::SplitString("", "\\").is_undefined());
  EXPECT_TRUE(core::SplitString("\\\\\\", "\\").is_undefined());
  // Letter case counts: "A" is no delimiter "a".
  EXPECT_EQ(texts(core::SplitString("bAb", "a")), (std::vector<std::string>{"bAb"}));
}

TEST(StringPosCount, FindsTheNthOverlappingOccurrence) {
  EXPECT_EQ(core::string_pos_count("abcabc", "bc", 2), 5);
  EXPECT_EQ(core::string_pos_count("abcabc", "bc", 3), 0);
  EXPECT_EQ(core::string_pos_count("abcabc", "bc", 0), 0);
  EXPECT_EQ(core::string_pos_count("abcabc", "bc", -1), 0);
  EXPECT_EQ(core::string_pos_count("abcabc", "bc", rt::Value()), 0);
  EXPECT_EQ(core::string_pos_count("abcabc", "bc", rt::Value(2)), 5);
  EXPECT_EQ(core::string_pos_count("aaaa", "aa", 3), 3);
  EXPECT_EQ(core::string_pos_count("abc", "", 1), 0);
  EXPECT_EQ(core::string_pos_count("abc", "B", 1), 0);  // exact comparison
  // The last of three line breaks, counted in characters.
  EXPECT_EQ(core::string_pos_count("\xC3\xA9\n\xC3\xA9\n\xC3\xA9\n", "\n", 3), 6);
}

TEST(StringAllPos, ListsEveryOccurrenceOrTheSingleZero) {
  EXPECT_EQ(numbers(core::string_all_pos("aaaa", "aa")), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(numbers(core::string_all_pos("abc", "x")), (std::vector<double>{0}));
  EXPECT_EQ(numbers(core::string_all_pos("abc", "")), (std::vector<double>{0}));
  EXPECT_EQ(numbers(core::string_all_pos("\xE2\x82\xAC" "a\xE2\x82\xAC" "a", "a")), (std::vector<double>{2, 4}));
  EXPECT_EQ(numbers(core::string_all_pos("\xC3\xA9", "\xA9")), (std::vector<double>{0}));
}

}  // namespace
