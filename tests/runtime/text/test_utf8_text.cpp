/*
 * Checks the runtime's text functions in two ways: against tables of expected answers, and against
 * slow reference versions kept here, such as well_formed_bytewise and plain_search, over many
 * generated texts. The references themselves lean on char_size and byte_offset of the tested
 * library, so the comparisons mean something only while these two are right. The generators start
 * from fixed seeds, so a failing round comes back on the next run. One test changes the
 * process-wide locale and has to put it back for the others.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "runtime/text/text.h"
#include "runtime/value.h"

namespace {

namespace text = rt::text;

// "é" and "€" are two and three bytes, "😀" four; "\xFF" and a lone "\xE2\x82"
// are ill-formed and count as one character per byte.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
// The literal is split after \xFF because b is a hexadecimal digit and would be read as part of
// the escape. The result is five bytes and, as none of the bad ones joins a character, five
// characters.
const std::string kBroken = "a\xFF" "b\xE2\x82";                      // a ? b ? ?

// A sequence that UTF-8 forbids is counted byte by byte and not as one character: the encoded
// surrogate ED A0 80 gives 3. The last case gives 20 + 1 + 9 = 30 characters for 31 bytes.
TEST(Text, LengthsCountCharactersAndBytes) {
  struct Case {
    std::string text;
    std::size_t chars;
  } cases[] = {
      {"", 0},
      {"hello", 5},
      {kMixed, 5},
      {kBroken, 5},
      {"\xC0\xAF", 2},                  // overlong form of "/"
      {"\xED\xA0\x80", 3},              // encoded surrogate
      {"\xF4\x90\x80\x80", 4},          // past U+10FFFF
      {std::string(20, 'x') + "\xC3\xA9" + std::string(9, 'y'), 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::length(c.text), c.chars) << c.text;
    EXPECT_EQ(text::byte_length(c.text), c.text.size());
  }
}

TEST(Text, WellFormedAcceptsOnlyWellFormedUtf8) {
  const std::string ascii_run(70, 'a');
  const struct {
    std::string text;
    bool well_formed;
  } cases[] = {
      {"", true},
      {kMixed, true},
      {ascii_run, true},
      {ascii_run + kMixed + ascii_run, true},
      {std::string("a\0b", 3), true},  // NUL is a character like any other
      {kBroken, false},
      {ascii_run + "\xFF", false},                   // a stray byte after a run of ASCII
      {ascii_run + "\x80" + ascii_run, false},       // a continuation byte alone
      {"\xC3", false},                               // cut short
      {ascii_run + "\xF0\x9F\x98", false},          // cut short at the end
      {"\xC0\xAF", false},                          // overlong
      {"\xE0\x80\xAF", false},                      // overlong
      {"\xED\xA0\x80", false},                      // a surrogate
      {"\xF4\x90\x80\x80", false},                  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xF4\x8F\xBF\xBF", true},                   // U+10FFFF itself
  };
  for (const auto& c : cases) EXPECT_EQ(text::well_formed(c.text), c.well_formed) << c.text;
}

// The answer of a check going a byte at a time: each character as long as
// char_size takes it, and a byte that begins none ends the check.
bool well_formed_bytewise(std::string_view text) {
  // char_size has to give at least 1, or the loop would not end. In kBroken it gives 1 for a and
  // again 1 for \xFF, which is where the answer becomes false; an empty text never enters the loop
  // and is well-formed.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t size = text::char_size(text, i);
    // Size 1 is shared by ASCII and by bytes that begin no character, so the value tells them
    // apart. Without the cast, a signed char would be negative here and never reach 0x80.
    if (size == 1 && static_cast<unsigned char>(text[i]) >= 0x80) return false;
    i += size;
  }
  return true;
}

// The UTF-8 cases of the Autobahn WebSocket suite (6.x) and the boundaries
// of Markus Kuhn's decoder test they come from.
struct Utf8Case {
  const char* name;
  std::string text;
  bool well_formed;
};

std::vector<Utf8Case> utf8_cases() {
  return {
      {"6.2.1 mixed", "Hello-\xC2\xB5@\xC3\x9F\xC3\xB6\xC3\xA4\xC3\xBC\xC3\xA0\xC3\xA1-UTF-8!!", true},
      {"6.5.1 kosme", "\xCE\xBA\xE1\xBD\xB9\xCF\x83\xCE\xBC\xCE\xB5", true},
      {"first of 1 byte", std::string(1, '\0'), true},
      {"first of 2 bytes", "\xC2\x80", true},
      {"first of 3 bytes", "\xE0\xA0\x80", true},
      {"first of 4 bytes", "\xF0\x90\x80\x80", true},
      {"last of 1 byte", "\x7F", true},
      {"last of 2 bytes", "\xDF\xBF", true},
      {"last of 3 bytes", "\xEF\xBF\xBF", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"U+D7FF", "\xED\x9F\xBF", true},
      {"U+E000", "\xEE\x80\x80", true},
      {"U+FFFD", "\xEF\xBF\xBD", true},
      {"U+FFFE", "\xEF\xBF\xBE", true},
      {"U+110000", "\xF4\x90\x80\x80", false},
      {"last of 4 bytes past U+10FFFF", "\xF7\xBF\xBF\xBF", false},
      {"first of 5 bytes", "\xF8\x88\x80\x80\x80", false},
      {"first of 6 bytes", "\xFC\x84\x80\x80\x80\x80", false},
      {"first continuation", "\x80", false},
      {"last continuation", "\xBF", false},
      {"two continuations", "\x80\xBF", false},
      {"lonely 2-byte start", "\xC0\x20", false},
      {"lonely 3-byte start", "\xE0\x20", false},
      {"lonely 4-byte start", "\xF0\x20", false},
      {"lonely 5-byte start", "\xF8\x20", false},
      {"lonely 6-byte start", "\xFC\x20", false},
      {"2 bytes, last missing", "\xDF", false},
      {"3 bytes, last missing", "\xEF\xBF", false},
      {"4 bytes, last missing", "\xF4\x8F\xBF", false},
      {"all of them cut short, joined", "\xC0\xE0\x80\xF0\x80\x80\xDF\xEF\xBF\xF7\xBF\xBF", false},
      {"FE", "\xFE", false},
      {"FF", "\xFF", false},
      {"FE FE FF FF", "\xFE\xFE\xFF\xFF", false},
      {"overlong / in 2 bytes", "\xC0\xAF", false},
      {"overlong / in 3 bytes", "\xE0\x80\xAF", false},
      {"overlong / in 4 bytes", "\xF0\x80\x80\xAF", false},
      {"largest overlong of 2 bytes", "\xC1\xBF", false},
      {"largest overlong of 3 bytes", "\xE0\x9F\xBF", false},
      {"largest overlong of 4 bytes", "\xF0\x8F\xBF\xBF", false},
      {"overlong NUL in 2 bytes", "\xC0\x80", false},
      {"overlong NUL in 3 bytes", "\xE0\x80\x80", false},
      {"6.3.1 a surrogate in a text", "\xCE\xBA\xE1\xBD\xB9\xCF\x83\xCE\xBC\xCE\xB5\xED\xA0\x80\x65\x64", false},
      {"U+D800", "\xED\xA0\x80", false},
      {"U+DB7F", "\xED\xAD\xBF", false},
      {"U+DC00", "\xED\xB0\x80", false},
      {"U+DFFF", "\xED\xBF\xBF", false},
      {"a surrogate pair", "\xED\xA0\x80\xED\xB0\x80", false},
      {"6.4.1 second fragment past U+10FFFF", "\xCE\xBA\xE1\xBD\xB9\xF4\x90\x80\x80\x65\x64\x69\x74\x65\x64", false},
  };
}

// Each case inside ASCII of every length on either side of it, so that it
// begins and ends at every place of an 8-byte word and stands at the end of
// the text: ASCII around a sequence never changes whether it is well-formed.
TEST(Text, WellFormedGivesTheByteWiseAnswerAtEveryPlaceOfAWord) {
  // ASCII bytes are below 0x80 and so can neither complete a cut sequence nor break a whole one,
  // which is why one expected answer serves for every placement. There are 18 lengths before and 9
  // after, 162 texts for each case, and an after of 0 puts the sequence at the very end.
  for (const Utf8Case& c : utf8_cases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 2, 3, 5, 7, 8, 9, 16}) {
        const std::string placed = std::string(before, 'a') + c.text + std::string(after, 'b');
        ASSERT_EQ(text::well_formed(placed), c.well_formed) << before << " before, " << after << " after";
        // Checks the reference against the table too, because a later test takes its answer as the
        // expected one.
        ASSERT_EQ(well_formed_bytewise(placed), c.well_formed) << before << " before, " << after << " after";
      }
  }
}

// Every character of 2 to 4 bytes cut after each of its bytes, at every
// place of a word, among ASCII and among other characters of many bytes.
TEST(Text, WellFormedRefusesACharacterCutShortWherever) {
  const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xED\x9F\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
  const std::string neighbours[] = {"a", "\xC3\xA9", "\xE2\x82\xAC"};
  for (const std::string& character : characters)
    for (std::size_t cut = 1; cut < character.size(); ++cut)
      for (const std::string& neighbour : neighbours)
        for (std::size_t before = 0; before <= 9; ++before)
          for (std::size_t after = 0; after <= 9; ++after) {
            std::string placed;
            for (std::size_t i = 0; i < before; ++i) placed += neighbour;
            // cut runs from 1 to one less than the size, so at least one byte is there and at
            // least one is missing. The neighbour that follows starts with ASCII or a lead byte,
            // never a continuation byte, so it cannot complete the character by chance.
            placed += character.substr(0, cut);
            for (std::size_t i = 0; i < after; ++i) placed += neighbour;
            ASSERT_FALSE(text::well_formed(placed)) << character.size() << " bytes cut to " << cut << ", "
                                                    << before << " before, " << after << " after";
            // Puts the missing bytes back where the cut was and expects the text to pass, which
            // shows that the cut alone caused the refusal. With two \xC3\xA9 before and the euro
            // sign cut to 1 byte, the place is 2 * 2 + 1 = 5.
            placed.insert(before * neighbour.size() + cut, character.substr(cut));
            ASSERT_TRUE(text::well_formed(placed));
          }
}

// Texts made of pieces of UTF-8, good and bad, in any order: the same
// answer as the byte-wise check for each.
TEST(Text, WellFormedGivesTheByteWiseAnswerForMixedPieces) {
  const std::string pieces[] = {"a",    "abcdefg",  "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                "\x80", "\xC3",     "\xE2\x82", "\xF0\x9F\x98", "\xED\xA0\x80",
                                "\xFF", "\xC0\xAF", "\xF4\x90\x80\x80", std::string(1, '\0')};
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly; with this odd factor and odd increment the
    // lowest one just alternates. Dropping eight of them keeps the remainders taken below from
    // following that pattern. The unsigned seed wraps on overflow, which the scheme relies on.
    return seed >> 8;
  };
  int well_formed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text_made;
    const std::size_t count = next() % 12;
    for (std::size_t i = 0; i < count; ++i) {
      // Mostly good pieces, so that many texts are well-formed.
      const std::size_t piece = next() % 8 < 6 ? next() % 5 : next() % std::size(pieces);
      text_made += pieces[piece];
    }
    // Has to be asked of the whole text and not piece by piece, because broken pieces can join
    // into a good character: \xC3 followed by \x80 is U+00C0.
    const bool expected = well_formed_bytewise(text_made);
    well_formed += expected;
    ASSERT_EQ(text::well_formed(text_made), expected) << ::testing::PrintToString(text_made);
  }
  // Makes sure that a good share of the 20000 texts is well-formed; otherwise the agreement could
  // come almost wholly from refusals.
  EXPECT_GT(well_formed, 2000);
}

TEST(Text, ByteAtUsesBytePositions) {
  EXPECT_EQ(text::byte_at(kMixed, 1), 'a');
  EXPECT_EQ(text::byte_at(kMixed, 2), 0xC3);
  EXPECT_EQ(text::byte_at(kMixed, 3), 0xA9);
  EXPECT_EQ(text::byte_at(kMixed, 0), 0);
  // kMixed has 1 + 2 + 3 + 4 + 1 = 11 bytes, so 12 is the first position past its end. Like
  // position 0, it gives 0 and not an error.
  EXPECT_EQ(text::byte_at(kMixed, 12), 0);
}

// The two treat a position below 1 differently: char_at gives an empty text, while copy moves it
// up to 1 and still takes the full count, so "hello" at 0 with 2 gives "he". The largest count
// must not overflow when combined with the position; it just means the rest of the text.
TEST(Text, CharAtAndCopyCountCharacters) {
  struct Case {
    std::string text;
    std::int64_t pos;
    std::int64_t count;
    std::string char_at;
    std::string copy;
  } cases[] = {
      {"hello", 1, 3, "h", "hel"},
      {"hello", 5, 3, "o", "o"},
      {"hello", 6, 1, "", ""},
      {"hello", 0, 2, "", "he"},  // a position below 1 counts as 1 for ranges
      {"hello", -4, 2, "", "he"},
      {"hello", 2, -1, "e", ""},
      {"hello", 2, std::numeric_limits<std::int64_t>::max(), "e", "ello"},
      {kMixed, 2, 2, "\xC3\xA9", "\xC3\xA9\xE2\x82\xAC"},
      {kMixed, 4, 1, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {kBroken, 2, 1, "\xFF", "\xFF"},
      {kBroken, 4, 2, "\xE2", "\xE2\x82"},
      {"", 1, 1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::char_at(c.text, c.pos), c.char_at) << c.text << " @" << c.pos;
    EXPECT_EQ(text::copy(c.text, c.pos, c.count), c.copy) << c.text << " @" << c.pos << " #" << c.count;
  }
}

// erase takes the text first, while insert takes what is put in first and the text second. A
// position below 1 counts as 1; past the end, erase removes nothing and insert appends.
TEST(Text, EraseAndInsertWorkOnCharacters) {
  EXPECT_EQ(text::erase("hello", 2, 3), "ho");
  EXPECT_EQ(text::erase("hello", 0, 1), "ello");
  EXPECT_EQ(text::erase("hello", 4, 100), "hel");
  EXPECT_EQ(text::erase("hello", 9, 1), "hello");
  EXPECT_EQ(text::erase(kMixed, 2, 2), "a\xF0\x9F\x98\x80z");

  EXPECT_EQ(text::insert("XY", "hello", 1), "XYhello");
  EXPECT_EQ(text::insert("XY", "hello", 3), "heXYllo");
  EXPECT_EQ(text::insert("XY", "hello", 6), "helloXY");
  EXPECT_EQ(text::insert("XY", "hello", 99), "helloXY");
  EXPECT_EQ(text::insert("XY", "hello", -3), "XYhello");
  EXPECT_EQ(text::insert("-", kMixed, 3), "a\xC3\xA9-\xE2\x82\xAC\xF0\x9F\x98\x80z");
}

// Positions count from 1, which leaves 0 free to mean not found; an empty sought text is never
// found. "aa" begins at 1, 2 and 3 in "aaaa", so last is 3 and count is 3. In kMixed the z is at 5
// though it is the eleventh byte.
TEST(Text, SearchReportsCharacterPositions) {
  struct Case {
    std::string sub;
    std::string text;
    std::size_t pos;
    std::size_t last;
    std::size_t count;
  } cases[] = {
      {"b", "abcb", 2, 4, 2},
      {"x", "abc", 0, 0, 0},
      {"", "abc", 0, 0, 0},
      {"aa", "aaaa", 1, 3, 3},  // overlapping occurrences count
      {"z", kMixed, 5, 5, 1},
      {"\xE2\x82\xAC", kMixed, 3, 3, 1},
      {"b", kBroken, 3, 3, 1},
      {"abcdef", "abc", 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::pos(c.sub, c.text), c.pos) << c.sub << " in " << c.text;
    EXPECT_EQ(text::last_pos(c.sub, c.text), c.last) << c.sub << " in " << c.text;
    EXPECT_EQ(text::count(c.sub, c.text), c.count) << c.sub << " in " << c.text;
  }
}

// The start characters are skipped but the answer still counts from the beginning of the text: in
// "abca" with start 1 the second a is reported as 4. A negative start counts as 0.
TEST(Text, PosFromSkipsTheFirstStartCharacters) {
  EXPECT_EQ(text::pos_from("a", "abca", 0), 1u);
  EXPECT_EQ(text::pos_from("a", "abca", 1), 4u);
  EXPECT_EQ(text::pos_from("b", "abcb", 2), 4u);
  EXPECT_EQ(text::pos_from("a", "abca", 4), 0u);
  EXPECT_EQ(text::pos_from("a", "abca", 100), 0u);
  EXPECT_EQ(text::pos_from("a", "abca", -5), 1u);
  EXPECT_EQ(text::pos_from("z", kMixed, 3), 5u);
}

// Unlike count, replacing does not overlap: "aaaa" has two places for "aa" here, giving "bb". Text
// just put in is left alone, so replacing "a" with "aa" comes to an end. An empty sub changes
// nothing.
TEST(Text, ReplaceFirstAndAll) {
  struct Case {
    std::string text, sub, with, first, all;
  } cases[] = {
      {"Hello world", "world", "there", "Hello there", "Hello there"},
      {"abc", "x", "y", "abc", "abc"},
      {"aaa", "a", "b", "baa", "bbb"},
      {"a", "a", "aa", "aa", "aa"},
      {"abb", "ab", "a", "ab", "ab"},  // the new "ab" is not searched again
      {"aaaa", "aa", "b", "baa", "bb"},
      {"abc", "", "x", "abc", "abc"},
      {kMixed, "\xE2\x82\xAC", "E", "a\xC3\xA9" "E\xF0\x9F\x98\x80z", "a\xC3\xA9" "E\xF0\x9F\x98\x80z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::replace(c.text, c.sub, c.with), c.first) << c.text;
    EXPECT_EQ(text::replace_all(c.text, c.sub, c.with), c.all) << c.text;
  }
}

// The search functions as they were written over std::string_view::find,
// whose answers the linear search must keep: positions of matches that
// begin inside a character included.
namespace plain_search {

// Counts the characters that begin at or after from and before to. For a match inside a character
// that character is counted too, so the \xA9 of a lone \xC3\xA9, found at byte 1, gets 1 here and
// position 0 + 1 + 1 = 2 from pos_from.
std::size_t chars_between(std::string_view s, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; i += text::char_size(s, i)) ++n;
  return n;
}

std::size_t pos_from(std::string_view sub, std::string_view s, std::int64_t start) {
  if (sub.empty()) return 0;
  if (start < 0) start = 0;
  const std::size_t from = text::byte_offset(s, start + 1);
  const std::size_t found = s.find(sub, from);
  if (found == std::string_view::npos) return 0;
  // The skipped characters, those between the start and the match, and one because positions begin
  // at 1. For "a" in "abca" with start 1, from is 1 and found is 3, so 1 + 2 + 1 = 4.
  return static_cast<std::size_t>(start) + chars_between(s, from, found) + 1;
}

std::size_t count(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  std::size_t n = 0;
  // Goes on by the length of the character at the match, not by the length of sub, so overlapping
  // matches count: "aa" in "aaaa" is found at 0, 1 and 2.
  for (std::size_t found = s.find(sub); found != std::string_view::npos; found = s.find(sub, found + text::char_size(s, found))) ++n;
  return n;
}

std::string replace(std::string_view s, std::string_view sub, std::string_view with, bool all) {
  if (sub.empty()) return std::string(s);
  std::string out;
  // Everything in s before this byte has been dealt with in out. With "ab" to "a" in "abb": found
  // is 0, out becomes "a" and done 2, nothing more is found, and the tail "b" makes "ab".
  std::size_t done = 0;
  for (std::size_t found = s.find(sub); found != std::string_view::npos; found = s.find(sub, done)) {
    out.append(s.substr(done, found - done));
    out.append(with);
    done = found + sub.size();
    if (!all) break;
  }
  out.append(s.substr(done));
  return out;
}

}  // namespace plain_search

// Texts of a few letters, UTF-8 characters of two to four bytes and bytes
// that break them.
std::string mixed_text(std::mt19937_64& random, std::size_t pieces) {
  static const char* const kPieces[] = {"a", "b", "A", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\xA9"};
  // Between 2 and 9 kinds, taken from the front of the list: 2 gives only a and b, so that matches
  // are frequent; from 7 on, broken bytes come in.
  const std::size_t kinds = 2 + random() % (std::size(kPieces) - 1);
  std::string s;
  for (std::size_t i = 0; i < pieces; ++i) s += kPieces[random() % kinds];
  return s;
}

TEST(Text, SearchesAnswerAsThePlainSearchDid) {
  std::mt19937_64 random(2107);
  for (int round = 0; round < 20'000; ++round) {
    const std::string s = mixed_text(random, random() % 40);
    std::string sub = mixed_text(random, 1 + random() % 5);
    // About half the time sub is cut out of s, up to 8 bytes from any byte, so it surely occurs
    // and may begin or end inside a character. Neither way makes an empty sub; the tables above
    // cover that.
    if (!s.empty() && random() % 2 == 0) {
      const std::size_t at = random() % s.size();
      sub = s.substr(at, 1 + random() % std::min<std::size_t>(s.size() - at, 8));
    }
    const std::string with = mixed_text(random, random() % 3);
    ASSERT_EQ(text::count(sub, s), plain_search::count(sub, s)) << "'" << sub << "' in '" << s << "'";
    for (std::int64_t start = -1; start <= static_cast<std::int64_t>(text::length(s)) + 1; ++start)
      ASSERT_EQ(text::pos_from(sub, s, start), plain_search::pos_from(sub, s, start)) << "'" << sub << "' in '" << s << "' from " << start;
    ASSERT_EQ(text::replace(s, sub, with), plain_search::replace(s, sub, with, false)) << "'" << sub << "' in '" << s << "'";
    ASSERT_EQ(text::replace_all(s, sub, with), plain_search::replace(s, sub, with, true)) << "'" << sub << "' in '" << s << "'";
  }
}

TEST(Text, SearchesOverTextsThatRepeatThemselvesAnswerAsThePlainSearchDid) {
  const std::string as(5'000, 'a');
  // Filled two bytes at a time to 2500 characters. The piece cut from byte 1 begins with the
  // continuation byte \xA9, so its matches begin inside characters.
  std::string accents;
  while (accents.size() < 5'000) accents += "\xC3\xA9";
  for (const auto& [s, sub] : std::initializer_list<std::pair<std::string, std::string>>{
           {as, std::string(400, 'a') + "b"},
           {as, std::string(401, 'a')},
           {as, "aa"},
           {accents, accents.substr(0, 400)},
           {accents, accents.substr(1, 400)},
           {accents, accents.substr(0, 400) + "a"},
       }) {
    EXPECT_EQ(text::count(sub, s), plain_search::count(sub, s)) << sub.size();
    EXPECT_EQ(text::pos_from(sub, s, 7), plain_search::pos_from(sub, s, 7)) << sub.size();
    EXPECT_EQ(text::replace(s, sub, "x"), plain_search::replace(s, sub, "x", false)) << sub.size();
    EXPECT_EQ(text::replace_all(s, sub, "x"), plain_search::replace(s, sub, "x", true)) << sub.size();
  }
}

TEST(Text, CaseMappingCoversLatinGreekAndCyrillic) {
  struct Case {
    const char* lower;
    const char* upper;
  } cases[] = {
      {"hello, world 42", "HELLO, WORLD 42"},
      {"\xC3\xA0\xC3\xA9\xC3\xB6\xC3\xBE", "\xC3\x80\xC3\x89\xC3\x96\xC3\x9E"},    // àéöþ ÀÉÖÞ
      {"\xC4\x81\xC5\x91\xC5\xBE", "\xC4\x80\xC5\x90\xC5\xBD"},                    // āőž ĀŐŽ
      {"\xCE\xB1\xCE\xB2\xCF\x89", "\xCE\x91\xCE\x92\xCE\xA9"},                    // αβω ΑΒΩ
      {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",                         // привет
       "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},                        // ПРИВЕТ
      {"\xD1\x91", "\xD0\x81"},                                                    // ё Ё
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::upper(c.lower), c.upper) << c.lower;
    EXPECT_EQ(text::lower(c.upper), c.lower) << c.upper;
  }
  // ÿ becomes Ÿ, which lies in Latin Extended-A; ß has no one-character upper case.
  EXPECT_EQ(text::upper("\xC3\xBF"), "\xC5\xB8");
  EXPECT_EQ(text::upper("\xC3\x9F"), "\xC3\x9F");
  // Character counts never change, even where byte lengths do (ı becomes I).
  EXPECT_EQ(text::upper("\xC4\xB1"), "I");
  EXPECT_EQ(text::length(text::upper(kMixed)), text::length(kMixed));
}

// Long texts take a faster road through their ASCII runs: every byte and
// every place of it within a word still maps as its character does.
TEST(Text, CaseMappingOfLongTextsAgreesWithEachCharacterMapped) {
  const auto each = [](std::string_view s, std::uint32_t (*map)(std::uint32_t)) {
    std::string out;
    for (std::size_t at = 0, size = 0; at < s.size(); at += size) {
      const std::uint32_t cp = text::decode_char(s, at, &size);
      // A byte that begins no character is copied as it is; written as a code point it would come
      // out as other bytes.
      if (size == 1 && static_cast<unsigned char>(s[at]) >= 0x80) out += s[at];
      else text::append_char(out, map(cp));
    }
    return out;
  };
  std::mt19937_64 random(90);
  for (int round = 0; round < 3'000; ++round) {
    std::string s;
    const std::size_t length = random() % 70;
    for (std::size_t i = 0; i < length; ++i) s += random() % 9 == 0 ? mixed_text(random, 1) : std::string(1, static_cast<char>(random() % 128));
    ASSERT_EQ(text::upper(s), each(s, text::upper_char)) << s;
    ASSERT_EQ(text::lower(s), each(s, text::lower_char)) << s;
  }
}

TEST(Text, CaseMappingIgnoresTheMachinesLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since the string behind the pointer from setlocale may not survive the next
  // call of it.
  std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "tr_TR.UTF-8") || std::setlocale(LC_ALL, "C.UTF-8")) {
    EXPECT_EQ(text::upper("i"), "I");
    EXPECT_EQ(text::lower("I"), "i");
    EXPECT_EQ(text::to_real("1.5"), 1.5);
  }
  // The locale belongs to the whole process, so later tests would run under the changed one if it
  // were not put back.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Text, CaseMappingPassesIllFormedBytesThrough) {
  EXPECT_EQ(text::upper(kBroken), "A\xFF" "B\xE2\x82");
  EXPECT_EQ(text::lower("\xC0\xAFX"), "\xC0\xAFx");
}

TEST(Text, FiltersKeepOnlyTheirBytes) {
  EXPECT_EQ(text::digits("a-1.2.3b\xC3\xA9" "9"), "1239");
  EXPECT_EQ(text::letters("a-1.2.3b\xC3\xA9Z"), "abZ");
  EXPECT_EQ(text::letters_digits("a-1 b_2\xC3\xA9"), "a1b2");
  EXPECT_EQ(text::digits(""), "");
}

TEST(Text, RepeatAndTrim) {
  EXPECT_EQ(text::repeat("ab", 3), "ababab");
  EXPECT_EQ(text::repeat("ab", 0), "");
  EXPECT_EQ(text::repeat("ab", -2), "");
  EXPECT_EQ(text::repeat("", 1000000000000), "");
  // This would be 2 * 2^40 = 2^41 bytes, so it is refused with an error. The huge count above
  // passes because an empty text repeated stays empty.
  EXPECT_THROW(text::repeat("ab", std::int64_t{1} << 40), rt::RuntimeError);

  EXPECT_EQ(text::trim("  \t hi there \r\n"), "hi there");
  EXPECT_EQ(text::trim(" \v\f "), "");
  EXPECT_EQ(text::trim("x"), "x");
}

TEST(Text, OrdAndChrConvertCodePoints) {
  EXPECT_EQ(text::ord("A"), 65u);
  EXPECT_EQ(text::ord(kMixed.substr(1)), 0xE9u);
  EXPECT_EQ(text::ord("\xF0\x9F\x98\x80"), 0x1F600u);
  EXPECT_EQ(text::ord(""), 0u);
  // An ill-formed byte gives U+FFFD, the replacement character, so ord alone cannot tell it from a
  // real one.
  EXPECT_EQ(text::ord("\xFF"), 0xFFFDu);

  EXPECT_EQ(text::chr(65), "A");
  EXPECT_EQ(text::chr(0xE9), "\xC3\xA9");
  EXPECT_EQ(text::chr(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(text::chr(0x1F600), "\xF0\x9F\x98\x80");
  for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{0xD800}, std::int64_t{0x110000}})
    EXPECT_EQ(text::chr(bad), "") << bad;
}

TEST(Text, ReadNumberFollowsStrtod) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
    // Bytes taken, leading white space included: "  -3.5e2" is 2 + 6 = 8. 0 means that no number
    // stands at the front. A part that turns out incomplete is given back, so "1e+x" takes 1 and
    // "0x" only its 0; "1e-400" takes all 6 though its value is 0.
    std::size_t length;
  } cases[] = {
      {"12abc", 12, 2},
      {"0x1F", 31, 4},
      {"0X1fg", 31, 4},
      {"  -3.5e2", -350, 8},
      {"", 0, 0},
      {"abc", 0, 0},
      {"inf", inf, 3},
      {"-Infinity!", -inf, 9},
      {"1e5", 100000, 3},
      {"1e", 1, 1},
      {"1e+x", 1, 1},
      {".5", 0.5, 2},
      {".", 0, 0},
      {"+7", 7, 2},
      {"--1", 0, 0},
      {"+-1", 0, 0},
      {"0x", 0, 1},
      {"0xg", 0, 1},
      {"0x-1", 0, 1},
      {"0x1p3", 8, 5},
      {"1.5.3", 1.5, 3},
      {"1,5", 1, 1},
      {"\t\n 42 ", 42, 5},
      {"1e400", inf, 5},
      {"1e-400", 0, 6},
  };
  for (const auto& c : cases) {
    text::NumberPrefix n = text::read_number(c.text);
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.length, c.length) << c.text;
  }
  // NaN is unequal to itself, so it cannot stand in the table, whose values are compared with
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(text::read_number("nan(12)x").value));
  EXPECT_EQ(text::read_number("nan(12)x").length, 7u);
}

// 2.5 and 0.125 are exact in binary, so they are real ties and go to the even digit: "2" and
// "0.12". 0.1 is not exact, which shows in its 20 decimals. A negative width or number of decimals
// counts as 0.
TEST(Text, FormatRightAlignsInTheTotalWidth) {
  struct Case {
    double value;
    std::int64_t total;
    std::int64_t decimals;
    const char* text;
  } cases[] = {
      {3.14159, 6, 2, "  3.14"},
      {3.5, 0, 6, "3.500000"},
      {1234.5678, 4, 2, "1234.57"},  // a width too small is ignored
      {5, 3, 0, "  5"},
      {-2.5, 6, 1, "  -2.5"},
      {2.5, 0, 0, "2"},  // rounds half to even, as printf
      {0.125, 0, 2, "0.12"},
      {7, -3, -1, "7"},
      {std::numeric_limits<double>::infinity(), 5, 2, "  inf"},
      {std::nan(""), 0, 2, "nan"},
      {1e22, 0, 0, "10000000000000000000000"},
      {0.1, 0, 20, "0.10000000000000000555"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::format(c.value, c.total, c.decimals), c.text) << c.value;
  EXPECT_EQ(text::format(1, 100000, 0).size(), 4096u);
  // The decimals are held to a limit: 342 characters are the 1, the point and 340 decimals. The
  // width above is held to 4096 in the same way.
  EXPECT_EQ(text::format(1, 0, 100000).size(), 342u);
}

TEST(Utf8Index, AnswersLikeTheWalkingFunctions) {
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += (i % 3 == 0) ? "\xC3\xA9" : (i % 7 == 0 ? "\xFF" : "k");
  for (const std::string& s : {std::string(), std::string("plain ascii text"), kMixed, kBroken, long_text}) {
    text::Utf8Index index(s);
    ASSERT_EQ(index.length(), text::length(s)) << s;
    for (std::int64_t pos = -1; pos <= static_cast<std::int64_t>(index.length()) + 2; ++pos) {
      EXPECT_EQ(index.char_at(pos), text::char_at(s, pos)) << s << " @" << pos;
      EXPECT_EQ(index.copy(pos, 3), text::copy(s, pos, 3)) << s << " @" << pos;
      EXPECT_EQ(index.offset(pos), text::byte_offset(s, pos));
    }
  }
}

TEST(Utf8Walk, GivesWhatTheIndexGivesForOffsetsInOrder) {
  std::mt19937_64 random(5);
  for (int round = 0; round < 2'000; ++round) {
    const std::string s = mixed_text(random, random() % 60);
    const text::Utf8Index index(s);
    text::Utf8Walk walk(s);
    for (std::size_t offset = random() % 3; offset <= s.size(); offset += 1 + random() % 4) {
      const std::size_t pos = index.position_of(offset);
      // position_of names the character a byte lies in; the walk is to give that position only if
      // the character begins at the byte, else 0. In a lone \xC3\xA9, byte 1 lies in character 1,
      // which begins at 0, so 0 is expected.
      const std::size_t starts_here = index.offset(static_cast<std::int64_t>(pos)) == offset ? pos : 0;
      ASSERT_EQ(walk.position_at(offset), starts_here) << "'" << s << "' @" << offset;
    }
  }
}

// Bytes count from 0 and positions from 1. Bytes 1 and 2 both belong to the second character and
// give 2; byte 11, the end of the text, gives one more than the number of characters.
TEST(Utf8Index, PositionOfMapsBytesBackToCharacters) {
  text::Utf8Index index(kMixed);  // a é € 😀 z at bytes 0, 1, 3, 6, 10
  EXPECT_EQ(index.position_of(0), 1u);
  EXPECT_EQ(index.position_of(1), 2u);
  EXPECT_EQ(index.position_of(2), 2u);
  EXPECT_EQ(index.position_of(4), 3u);
  EXPECT_EQ(index.position_of(10), 5u);
  EXPECT_EQ(index.position_of(11), 6u);
  text::Utf8Index ascii("abc");
  EXPECT_TRUE(ascii.is_ascii());
  EXPECT_EQ(ascii.position_of(2), 3u);
}

}  // namespace
