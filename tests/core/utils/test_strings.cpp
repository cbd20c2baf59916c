/*
 * Searches, counts, replaces and splits texts, with and without regard to case. Hand-written cases
 * fix the edges, and a second, simpler implementation in the namespace plain gives the expected
 * answers for random and highly repetitive texts. Positions count characters from 1, and 0 means
 * not found. The case-insensitive searches of plain compare upper-cased copies, whose byte offsets
 * can differ from those of the text itself, so results are carried over as character positions.
 */
#include "core/utils/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/text/text.h"

namespace {

// The value must hold an array, as the reference is followed without a check.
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
  // Position 3 is the last one, so nothing is left to test after it.
  EXPECT_EQ(core::scr_position_insensitive("c", "abc", 3), 0);
  // Positions count characters: letters outside ASCII fold too.
  EXPECT_EQ(core::scr_position_insensitive("\xC3\x89t\xC3\xA9", "l'\xC3\xA9T\xC3\x89", 0), 3);  // ÉTÉ in l'étÉ
}

TEST(CaseInsensitiveSearch, EmptyTextSoughtIsFoundAtTheNextPositionOnly) {
  // Found at start + 1 as long as the text has that position: 2 gives 3, but 3 gives 0 because
  // "abc" has no fourth character.
  EXPECT_EQ(core::scr_position_insensitive("", "abc", 0), 1);
  EXPECT_EQ(core::scr_position_insensitive("", "abc", 2), 3);
  EXPECT_EQ(core::scr_position_insensitive("", "abc", 3), 0);
  EXPECT_EQ(core::scr_count_insensitive("", "abc"), 3);
  EXPECT_EQ(core::scr_count_insensitive("", "\xC3\xA9"), 2);  // bytes of the folded text
  EXPECT_EQ(core::scr_replace_insensitive("abc", "", "x"), "abc");
  EXPECT_EQ(core::scr_replace_all_insensitive("abc", "", "x"), "abc");
}

TEST(CaseInsensitiveSearch, CountsOverlappingOccurrences) {
  // Found at 1, 2 and 3; without overlap there would be only two.
  EXPECT_EQ(core::scr_count_insensitive("aa", "AAAA"), 3);
  EXPECT_EQ(core::scr_count_insensitive("ab", "xAbyaB"), 2);
  EXPECT_EQ(core::scr_count_insensitive("z", "abc"), 0);
}

TEST(CaseInsensitiveSearch, ReplacesKeepingTheTextsOwnCase) {
  EXPECT_EQ(core::scr_replace_insensitive("Hello world", "WORLD", "there"), "Hello there");
  EXPECT_EQ(core::scr_replace_insensitive("abc", "x", "y"), "abc");
  EXPECT_EQ(core::scr_replace_insensitive("aAa", "a", "b"), "bAa");
  EXPECT_EQ(core::scr_replace_all_insensitive("aAa", "a", "b"), "bbb");
  // The inserted text is not searched again, or this replacement would never end.
  EXPECT_EQ(core::scr_replace_all_insensitive("a", "a", "aa"), "aa");
  // The new "a" and the "b" after it spell "ab" once more, which stays.
  EXPECT_EQ(core::scr_replace_all_insensitive("abb", "ab", "a"), "ab");
  EXPECT_EQ(core::scr_replace_all_insensitive("Mic mic MIC", "mic", "Cam"), "Cam Cam Cam");
}

TEST(CaseInsensitiveSearch, CharactersWhoseUpperCaseHasAnotherByteLengthAreCopiedWhole) {
  // U+0131 (dotless i, two bytes) upper-cases to "I" (one byte), U+017F (long
  // s) to "S": the folded text is shorter than the text itself.
  const std::string text = "\xC4\xB1" "abc\xC5\xBF" "x";
  // The match starts at byte 1 of the folded text but at byte 2 of the text itself; only the
  // character position 2 holds for both.
  EXPECT_EQ(core::scr_position_insensitive("ABC", text, 0), 2);
  EXPECT_EQ(core::scr_replace_insensitive(text, "abc", "-"), "\xC4\xB1-\xC5\xBF" "x");
  EXPECT_EQ(core::scr_replace_all_insensitive(text, "s", "_"), "\xC4\xB1" "abc_x");
  EXPECT_EQ(core::scr_replace_all_insensitive(text, "i", "_"), "_abc\xC5\xBF" "x");
}

TEST(CaseInsensitiveSearch, AByteNeverMatchesHalfACharacter) {
  // "é" is C3 A9; the lone byte A9 is a character of its own.
  EXPECT_EQ(core::scr_position_insensitive("\xA9", "\xC3\xA9", 0), 0);
  // The first C3 belongs to "é"; the last one stands alone and counts.
  EXPECT_EQ(core::scr_count_insensitive("\xC3", "\xC3\xA9\xC3"), 1);
  EXPECT_EQ(core::scr_replace_all_insensitive("\xC3\xA9", "\xA9", "x"), "\xC3\xA9");
}

// The searches as they were written over std::string_view::find and
// Utf8Index::position_of, whose answers the linear search must keep.
namespace plain {

using rt::text::Utf8Index;

// Gives the position of the character that begins exactly at the byte offset, or 0 if the offset
// lies inside a character. Converting the position back and comparing reveals the second case:
// offset 1 in "é" gives 0.
std::size_t position_at(const Utf8Index& index, std::size_t offset) {
  const std::size_t pos = index.position_of(offset);
  return index.offset(static_cast<std::int64_t>(pos)) == offset ? pos : 0;
}

// Calls `found` with the position of the first character of a match and the position just after
// its last, until `found` returns false or the text ends. `from_position` counts characters from
// 1. With `overlapping`, the next match may begin one character after the last one began.
template <class Found>
void each_occurrence(const Utf8Index& index, std::string_view sought, std::size_t from_position, bool overlapping,
                     Found&& found) {
  // An empty text would match without moving `from` forward, and the loop without overlap would
  // not end.
  if (sought.empty()) return;
  const std::string_view text = index.text();
  std::size_t from = index.offset(static_cast<std::int64_t>(from_position));
  while (from < text.size()) {
    const std::size_t at = text.find(sought, from);
    if (at == std::string_view::npos) return;
    const std::size_t first = position_at(index, at);
    // A match must begin and end on character boundaries. The 0 for a bad start carries over to
    // `end`, so one test covers both.
    const std::size_t end = first ? position_at(index, at + sought.size()) : 0;
    if (!end) {
      // Just one byte further, since a proper match may begin within the bytes just rejected.
      from = at + 1;
      continue;
    }
    if (!found(first, end)) return;
    from = overlapping ? index.offset(static_cast<std::int64_t>(first + 1)) : at + sought.size();
  }
}

std::int64_t position_insensitive(std::string_view sought, std::string_view text, std::int64_t start) {
  if (start < 0) return 0;
  const std::string folded = rt::text::upper(text);
  const Utf8Index index(folded);
  // `start` is not negative here, so the cast keeps its value.
  if (sought.empty()) return static_cast<std::uint64_t>(start) < index.length() ? start + 1 : 0;
  if (static_cast<std::uint64_t>(start) >= index.length()) return 0;
  std::int64_t result = 0;
  each_occurrence(index, rt::text::upper(sought), static_cast<std::size_t>(start) + 1, false, [&](std::size_t first, std::size_t) {
    result = static_cast<std::int64_t>(first);
    // Stops at the first occurrence.
    return false;
  });
  return result;
}

std::int64_t count_insensitive(std::string_view sought, std::string_view text) {
  const std::string folded = rt::text::upper(text);
  if (sought.empty()) return static_cast<std::int64_t>(folded.size());
  std::int64_t count = 0;
  // The comma expression counts the match and then returns true to go on.
  each_occurrence(Utf8Index(folded), rt::text::upper(sought), 1, true, [&](std::size_t, std::size_t) { return ++count, true; });
  return count;
}

// Relies on upper-casing giving one character for one character, so that a position in the folded
// text names the same character in `text`.
std::string replace_insensitive(std::string_view text, std::string_view sought, std::string_view with, bool all) {
  if (sought.empty()) return std::string(text);
  // The character ranges found in the folded text, cut from the text itself.
  std::vector<std::pair<std::size_t, std::size_t>> found;
  // The folded copies live until this call ends, which is enough because `found` keeps only
  // numbers.
  each_occurrence(Utf8Index(rt::text::upper(text)), rt::text::upper(sought), 1, false, [&](std::size_t first, std::size_t end) {
    found.emplace_back(first, end);
    // False after the first match when only one is to be replaced.
    return all;
  });
  std::string out;
  // Position of the first character not yet copied to `out`.
  std::size_t next = 1;
  for (const auto& [first, end] : found) {
    out += rt::text::copy(text, static_cast<std::int64_t>(next), static_cast<std::int64_t>(first - next));
    out += with;
    next = end;
  }
  // The size in bytes is never less than the number of characters left, so the whole rest is
  // taken.
  return out + rt::text::copy(text, static_cast<std::int64_t>(next), static_cast<std::int64_t>(text.size()));
}

// Compares exactly, without folding. A single 0 stands for no match, so callers can always look at
// the first element.
std::vector<double> all_positions(std::string_view text, std::string_view sought) {
  std::vector<double> positions;
  each_occurrence(Utf8Index(text), sought, 1, true, [&](std::size_t first, std::size_t) {
    positions.push_back(static_cast<double>(first));
    return true;
  });
  if (positions.empty()) positions.push_back(0);
  return positions;
}

}  // namespace plain

// Letters whose upper case has another byte length, bytes that break UTF-8.
std::string cased_text(std::mt19937_64& random, std::size_t pieces) {
  // The broken bytes can meet: a lone C3 drawn just before a lone A9 makes a whole "é".
  static const char* const kPieces[] = {"a", "A", "s", "I", "\xC3\xA9", "\xC3\x89", "\xC4\xB1", "\xC5\xBF",
                                        "\xFF", "\xA9", "\xC3", "b"};
  // Between 2 and all 12 pieces. With 2, the text consists of "a" and "A" alone, which gives many
  // overlapping matches.
  const std::size_t kinds = 2 + random() % (std::size(kPieces) - 1);
  std::string s;
  for (std::size_t i = 0; i < pieces; ++i) s += kPieces[random() % kinds];
  return s;
}

TEST(CaseInsensitiveSearch, AnswersAsThePlainSearchDid) {
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937_64 random(3107);
  for (int round = 0; round < 10'000; ++round) {
    const std::string text = cased_text(random, random() % 30);
    std::string sought = cased_text(random, random() % 4);
    // About half the rounds seek a part of the text itself, as independent texts often would not
    // match. It is cut by bytes, so it can begin or end inside a character.
    if (!text.empty() && random() % 2 == 0) {
      const std::size_t at = random() % text.size();
      sought = text.substr(at, 1 + random() % std::min<std::size_t>(text.size() - at, 6));
    }
    const auto where = [&] { return "'" + sought + "' in '" + text + "'"; };
    ASSERT_EQ(core::scr_count_insensitive(sought, text), plain::count_insensitive(sought, text)) << where();
    // Goes one step beyond the valid starts at both ends.
    for (std::int64_t start = -1; start <= static_cast<std::int64_t>(rt::text::length(text)) + 1; ++start)
      ASSERT_EQ(core::scr_position_insensitive(sought, text, start), plain::position_insensitive(sought, text, start))
          << where() << " from " << start;
    ASSERT_EQ(core::scr_replace_insensitive(text, sought, "<>"), plain::replace_insensitive(text, sought, "<>", false))
        << where();
    ASSERT_EQ(core::scr_replace_all_insensitive(text, sought, "<>"), plain::replace_insensitive(text, sought, "<>", true))
        << where();
    const std::vector<double> positions = plain::all_positions(text, sought);
    ASSERT_EQ(numbers(core::string_all_pos(text, sought)), positions) << where();
    // Reaches one past the last occurrence: with the positions 1, 2 and 3, n is 1 to 4, and 4 must
    // give 0.
    const auto n = static_cast<std::int64_t>(1 + random() % (positions.size() + 1));
    ASSERT_EQ(core::string_pos_count(text, sought, n),
              positions[0] == 0 || n > static_cast<std::int64_t>(positions.size()) ? 0 : positions[static_cast<std::size_t>(n - 1)])
        << where() << " #" << n;
  }
}

TEST(CaseInsensitiveSearch, TextsThatRepeatThemselvesAnswerAsThePlainSearchDid) {
  std::string accents;
  while (accents.size() < 6'000) accents += "\xC3\xA9\xC3\x89";
  const std::string as(5'000, 'a');
  // Long sought texts that agree with the text for hundreds of bytes, some failing only at their
  // last character. The 401 letters "a" are found 5000 - 401 + 1 = 4600 times with overlap, but
  // replaced only 12 times. The piece cut from byte 1 begins with the second half of "é", so where
  // its bytes occur in `accents` they do not start on a character.
  for (const auto& [text, sought] : std::initializer_list<std::pair<std::string, std::string>>{
           {as, std::string(400, 'A') + "B"},
           {as, std::string(401, 'a')},
           {accents, accents.substr(0, 402)},
           {accents, accents.substr(1, 400)},
           {accents, accents.substr(0, 400) + "a"},
       }) {
    EXPECT_EQ(core::scr_count_insensitive(sought, text), plain::count_insensitive(sought, text)) << sought.size();
    EXPECT_EQ(core::scr_position_insensitive(sought, text, 9), plain::position_insensitive(sought, text, 9)) << sought.size();
    EXPECT_EQ(core::scr_replace_all_insensitive(text, sought, "x"), plain::replace_insensitive(text, sought, "x", true))
        << sought.size();
    EXPECT_EQ(numbers(core::string_all_pos(text, sought)), plain::all_positions(text, sought)) << sought.size();
  }
}

TEST(SplitString, GivesTheNonEmptyPiecesBetweenDelimiters) {
  EXPECT_EQ(texts(core::SplitString("D:\\images\\button.png", "\\")),
            (std::vector<std::string>{"D:", "images", "button.png"}));
  // Delimiters at the ends or next to each other enclose empty pieces, which are dropped.
  EXPECT_EQ(texts(core::SplitString("\\\\a\\\\b\\", "\\")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(texts(core::SplitString("whole", "\\")), (std::vector<std::string>{"whole"}));
  EXPECT_EQ(texts(core::SplitString("a\xC3\xA9" "b", "\xC3\xA9")), (std::vector<std::string>{"a", "b"}));
  // A delimiter of two characters never equals one character.
  EXPECT_EQ(texts(core::SplitString("a,,b", ",,")), (std::vector<std::string>{"a,,b"}));
  // Without any piece the result is undefined, not an empty array.
  EXPECT_TRUE(core::SplitString("", "\\").is_undefined());
  EXPECT_TRUE(core::SplitString("\\\\\\", "\\").is_undefined());
  // Letter case counts: "A" is no delimiter "a".
  EXPECT_EQ(texts(core::SplitString("bAb", "a")), (std::vector<std::string>{"bAb"}));
}

// The count starts at 1. Zero, negative, undefined and too large counts all give 0, the same
// answer as for a text that does not occur.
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
  // "€" takes three bytes, so byte positions would be 4 and 8.
  EXPECT_EQ(numbers(core::string_all_pos("\xE2\x82\xAC" "a\xE2\x82\xAC" "a", "a")), (std::vector<double>{2, 4}));
  EXPECT_EQ(numbers(core::string_all_pos("\xC3\xA9", "\xA9")), (std::vector<double>{0}));
}

}  // namespace
