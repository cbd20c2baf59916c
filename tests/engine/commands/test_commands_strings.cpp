// The string and number commands, called as the executor calls them.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "command_world.h"
#include "engine/expressions/variable_paths.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using commands_test::Field;
using model::CommandType;
using rt::Value;

// Most tests here go through result(), which compares text forms. Where the kind of the stored
// value matters, a test reads local("out") itself, since a text form does not tell a number from a
// text.
struct StringsTest : ::testing::Test, CommandWorld {
  // Runs the command and gives the text form of what it stored in "out".
  std::string result(CommandType type, std::initializer_list<Field> fields) {
    // Clears the last result, so a command that stores nothing cannot pass on the value of the
    // case before.
    maps.remove(run.local_variable, "out");
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(run_command(type, fields).kind(), CommandResult::Kind::GoOn);
    return local("out").to_text();
  }
};

TEST_F(StringsTest, TextCommandsStoreTheirResult) {
  struct Case {
    CommandType type;
    const char* text;
    const char* b2;
    const char* b3;
    // A flag whose meaning depends on the command: ignore case for replace, position and count,
    // store a number for digits only. Commands without a flag get 0.
    double v0;
    const char* expected;
  };
  // Lengths and positions count characters, so the two bytes of "\xc3\xa9" are one. Positions
  // start at 1 and 0 means not found; "b3" is how many characters to skip, so "abc" in "abcabc"
  // after 1 is found at 4. Count takes overlapping matches ("aa" is twice in "aaa"), while replace
  // all does not look again at what it put in, or "a" to "aa" would not end. Digits only keeps a
  // minus before the first digit and the first dot: "a-1.2.3b" gives "-1.23", but "1-2" gives
  // "12".
  const Case cases[] = {
      {CommandType::StringGetLength, "h\xc3\xa9llo", "", "", 0, "5"},
      {CommandType::StringLettersOnly, "a1-B\xc3\xa9 z", "", "", 0, "aBz"},
      {CommandType::StringLettersAndDigitsOnly, "a1-B\xc3\xa9 z", "", "", 0, "a1Bz"},
      {CommandType::StringUpperCase, "ab\xc3\xa9", "", "", 0, "AB\xc3\x89"},
      {CommandType::StringLowerCase, "AB\xc3\x89", "", "", 0, "ab\xc3\xa9"},
      {CommandType::StringDigitsOnly, "a-1.2.3b", "", "", 0, "-1.23"},
      {CommandType::StringDigitsOnly, "1-2", "", "", 0, "12"},
      {CommandType::StringDigitsOnly, "x-12.5", "", "", 1, "-12.50"},
      {CommandType::StringDigitsOnly, "abc", "", "", 1, "0"},
      {CommandType::StringReplace, "Hello hello", "HELLO", "x", 1, "x hello"},
      {CommandType::StringReplace, "Hello hello", "hello", "x", 0, "Hello x"},
      {CommandType::StringReplaceAll, "Hello hello", "HELLO", "x", 1, "x x"},
      {CommandType::StringReplaceAll, "Hello hello", "HELLO", "x", 0, "Hello hello"},
      {CommandType::StringReplaceAll, "a", "a", "aa", 0, "aa"},
      {CommandType::StringReplaceAll, "aAa", "A", "aa", 1, "aaaaaa"},
      {CommandType::StringReplaceAll, "abc", "", "x", 0, "abc"},
      {CommandType::StringPosition, "abcabc", "abc", "0", 0, "1"},
      {CommandType::StringPosition, "abcabc", "abc", "1", 0, "4"},
      {CommandType::StringPosition, "abcabc", "abc", "4", 0, "0"},
      {CommandType::StringPosition, "\xc3\xa9xX", "X", "0", 1, "2"},
      {CommandType::StringPosition, "abc", "a", "-5", 0, "0"},  // a start before the text finds nothing
      {CommandType::StringPosition, "abc", "A", "-1", 1, "0"},
      {CommandType::StringPosition, "abc", "a", "-0.5", 0, "1"},  // cut to 0
      {CommandType::StringCount, "aaa", "aa", "", 0, "2"},
      {CommandType::StringCount, "aAa", "a", "", 0, "2"},
      {CommandType::StringCount, "aAa", "a", "", 1, "3"},
      {CommandType::StringClamp, "h\xc3\xa9llo", "2", "3", 0, "\xc3\xa9ll"},
      {CommandType::StringClamp, "hello", "0", "2", 0, "he"},
      {CommandType::StringClamp, "hello", "4", "9", 0, "lo"},
      {CommandType::StringClamp, "hello", "2", "-1", 0, ""},
      {CommandType::StringClamp, "hello", "9", "2", 0, ""},
      {CommandType::StringRemoveSection, "h\xc3\xa9llo", "2", "3", 0, "ho"},
      {CommandType::StringRemoveSection, "hello", "9", "2", 0, "hello"},
      {CommandType::UrlEncodeString, "a b", "", "", 0, "%61%20%62"},
      {CommandType::UrlEncodeString, "\xc3\xa9", "", "", 0, "%c3%a9"},
  };
  // Each command gets the full set of fields, including those it has no use for.
  for (const Case& c : cases)
    EXPECT_EQ(result(c.type, {{"b0", "out"}, {"b1", c.text}, {"b2", c.b2}, {"b3", c.b3}, {"v0", c.v0}}), c.expected)
        << model::command_type_id(c.type) << " '" << c.text << "' " << c.b2 << " " << c.b3;
  // Starts outside the text and negative counts give an empty or unchanged result without an
  // alert.
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(StringsTest, DigitsOnlyAsNumberStoresANumber) {
  (void)result(CommandType::StringDigitsOnly, {{"b0", "out"}, {"b1", "-12.5"}, {"v0", true}});
  // Compared as a value, because the flag changes the kind: the same input is stored as a number
  // here and as a text below.
  EXPECT_EQ(local("out"), Value(-12.5));
  (void)result(CommandType::StringDigitsOnly, {{"b0", "out"}, {"b1", "-12.5"}, {"v0", false}});
  EXPECT_EQ(local("out"), Value("-12.5"));
}

// The fields are the other way round from the text commands above: "b0" is the text and "b1" the
// variable to store in. "v0" picks the digest, written as 32, 40 or 64 lower-case hex digits.
TEST_F(StringsTest, StringHashGivesTheDigestOfTheText) {
  const std::pair<double, const char*> cases[] = {
      {0, "900150983cd24fb0d6963f7d28e17f72"},
      {1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {2, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& [type, digest] : cases)
    EXPECT_EQ(result(CommandType::StringHash, {{"b0", "abc"}, {"b1", "out"}, {"v0", type}}), digest) << type;
}

TEST_F(StringsTest, NumberConversions) {
  struct Case {
    CommandType type;
    const char* b1;
    const char* b2;
    const char* expected;
  };
  // "b1" is an expression here, so a text needs its own quotes: 'ff' is a text, while a bare 17 is
  // a number and gives 0 as hex. Reading stops at the first character that does not fit, so '1Fz9'
  // is 0x1F, 31. For number to hex, "b2" is a count of bytes held within 1 to 8: 4660 is 0x1234,
  // so one byte keeps "34", 0 counts as 1, and 20 gives 16 digits. Negative numbers wrap, so -1 in
  // two bytes is "ffff".
  const Case cases[] = {
      {CommandType::StringToNumber, "'12abc'", "", "12"},
      {CommandType::StringToNumber, "'abc'", "", "0"},
      {CommandType::HexStringToNumber, "'ff'", "", "255"},
      {CommandType::HexStringToNumber, "'1Fz9'", "", "31"},
      {CommandType::HexStringToNumber, "'zz'", "", "0"},
      {CommandType::HexStringToNumber, "17", "", "0"},
      {CommandType::NumberToString, "0.1", "", "0.1"},
      {CommandType::NumberToString, "7", "", "7"},
      {CommandType::NumberToString, "1.0000001", "", "1"},
      {CommandType::NumberToString, "-2.25", "", "-2.25"},
      {CommandType::NumberToString, "'7.50'", "", "7.50"},
      {CommandType::NumberToString, "true", "", "1"},
      {CommandType::NumberToHexString, "255", "2", "00ff"},
      {CommandType::NumberToHexString, "-1", "2", "ffff"},
      {CommandType::NumberToHexString, "4660", "1", "34"},
      {CommandType::NumberToHexString, "4660", "0", "34"},
      {CommandType::NumberToHexString, "4660", "20", "0000000000001234"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(result(c.type, {{"b0", "out"}, {"b1", c.b1}, {"b2", c.b2}}), c.expected)
        << model::command_type_id(c.type) << " " << c.b1 << " " << c.b2;
  (void)result(CommandType::NumberToString, {{"b0", "out"}, {"b1", "3.5"}});
  // A text and not the number 3.5, whose own text form would have two decimals.
  EXPECT_EQ(local("out"), Value("3.5"));
}

TEST_F(StringsTest, ClampRewritesTheVariableInPlace) {
  struct Case {
    Value before;
    const char* minimum;
    const char* maximum;
    Value after;
  };
  // The minimum is applied first and the maximum last, so with crossed bounds the maximum wins: 5
  // is raised to 8, then lowered to 2. A text such as "15" is read as a number, and a number is
  // stored back.
  const Case cases[] = {
      {Value(5), "1", "10", Value(5)},     {Value(-3), "1", "10", Value(1)},
      {Value(30), "1", "10", Value(10)},   {Value(5), "8", "2", Value(2)},
      {Value("15"), "1", "10", Value(10)},
  };
  for (const Case& c : cases) {
    maps.set(run.local_variable, "x", c.before);
    EXPECT_EQ(run_command(CommandType::Clamp, {{"b0", "x"}, {"b1", c.minimum}, {"b2", c.maximum}}).kind(),
              CommandResult::Kind::GoOn);
    EXPECT_EQ(local("x"), c.after) << c.before.to_text() << " " << c.minimum << " " << c.maximum;
  }
  // The target may be a path with an index to work out: i is 0, so arr[i+1] is the second element,
  // and its 50 is cut to 9 inside the array.
  const rt::Handle arr = add_values(run.local_variable, "arr", {Value(1), Value(50)});
  maps.set(run.local_variable, "i", 0);
  (void)run_command(CommandType::Clamp, {{"b0", "arr[i+1]"}, {"b1", "0"}, {"b2", "9"}});
  EXPECT_EQ(lists.get(arr, 1), Value(9));
  // A variable that does not exist is not made.
  (void)run_command(CommandType::Clamp, {{"b0", "missing"}, {"b1", "0"}, {"b2", "9"}});
  EXPECT_FALSE(maps.has(run.local_variable, "missing"));
}

TEST_F(StringsTest, SwapRedAndBlueExchangesTheOuterBytes) {
  maps.set(run.local_variable, "c", 0x123456);
  (void)run_command(CommandType::SwapRedAndBlue, {{"b0", "c"}});
  // The result is stored as a 64-bit integer, though the variable held a plain number.
  EXPECT_EQ(local("c"), Value::int64(0x563412));
  maps.set(run.local_variable, "c", 0x1123456);
  (void)run_command(CommandType::SwapRedAndBlue, {{"b0", "c"}});
  // Bits above the third byte are not masked off: 0x1123456 shifted down by 16 is 0x112, so its
  // upper bit is added into the middle byte and the sum is 0x563512.
  EXPECT_EQ(local("c"), Value::int64(0x560000 + 0x3400 + 0x112));
  (void)run_command(CommandType::SwapRedAndBlue, {{"b0", "missing"}});
  EXPECT_FALSE(maps.has(run.local_variable, "missing"));
}

TEST_F(StringsTest, RandomStaysInItsRange) {
  // Gathers the distinct results of 400 draws. With three possible values, the chance that one
  // never turns up is far too small to matter, so the whole set can be compared.
  const auto draws = [&](const char* minimum, const char* maximum, bool allow_float) {
    std::set<double> seen;
    for (int i = 0; i < 400; ++i) {
      (void)run_command(CommandType::Random, {{"b0", "r"}, {"b1", minimum}, {"b2", maximum}, {"v0", allow_float}});
      seen.insert(local("r").real());
    }
    return seen;
  };
  EXPECT_EQ(draws("4", "4", false), (std::set<double>{4}));
  EXPECT_EQ(draws("1", "3", false), (std::set<double>{1, 2, 3}));
  // Without floats the draw goes in whole steps from the minimum, which need not be whole itself,
  // and the maximum can be drawn.
  EXPECT_EQ(draws("1.5", "3.5", false), (std::set<double>{1.5, 2.5, 3.5}));
  // With floats the maximum is left out: 2 may come up, 3 may not.
  for (const double r : draws("2", "3", true)) {
    EXPECT_GE(r, 2);
    EXPECT_LT(r, 3);
  }
}

TEST_F(StringsTest, PullWildcardStoresOnePieceInRange) {
  (void)run_command(CommandType::PullWildcard, {{"b0", "w"}, {"b1", "0"}});
  EXPECT_FALSE(maps.has(run.local_variable, "w"));  // a run without wildcards
  // Pieces are keyed by number from 0, with their count under "wildcardcount", so 1 is the last
  // valid index here.
  run.wildcard = maps.create();
  maps.set(run.wildcard, 0.0, "first");
  maps.set(run.wildcard, 1.0, "second");
  maps.set(run.wildcard, "wildcardcount", 2);
  (void)run_command(CommandType::PullWildcard, {{"b0", "w"}, {"b1", "1"}});
  EXPECT_EQ(local("w"), Value("second"));
  // One past the end and one before the start. "w" still holds the piece pulled above, so any
  // write would show.
  for (const char* n : {"2", "-1"}) {
    (void)run_command(CommandType::PullWildcard, {{"b0", "w"}, {"b1", n}});
    EXPECT_EQ(local("w"), Value("second")) << n;
  }
}

TEST_F(StringsTest, StringFormatWrapsWords) {
  struct Case {
    const char* text;
    const char* width;
    const char* cut;
    const char* expected;
  };
  // "b2" is the line width and "b3" how many characters to look back from it for a space. At width
  // 9 with 5 to look back, places 9 down to 5 are tried; the space at 5 ends the line and is
  // dropped. With 0 to look back the line is cut at the width, so a space there stays: "aaaa bbbb
  // ". A line break already in the text starts the count anew.
  const Case cases[] = {
      {"aaaa bbbb cccc", "10", "5", "aaaa bbbb\ncccc"},
      {"aaaa bbbb cccc", "9", "5", "aaaa\nbbbb cccc"},
      {"aaaa bbbb cccc", "10", "0", "aaaa bbbb \ncccc"},
      {"abcdefgh", "3", "3", "abc\ndef\ngh"},
      {"short", "10", "5", "short"},
      {"ab\ncd efgh", "4", "4", "ab\ncd\nefgh"},
      {"ab\ncdefgh", "3", "3", "ab\ncde\nfgh"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "2", "2", "\xc3\xa9\xc3\xa9\n\xc3\xa9\xc3\xa9"},
      // Widths below 1 wrap as 1, and end.
      {"abc", "0", "2", "a\nb\nc"},
      {"abc", "-4", "2", "a\nb\nc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(result(CommandType::StringFormat, {{"b0", "out"}, {"b1", c.text}, {"b2", c.width}, {"b3", c.cut}}),
              c.expected)
        << c.text << " " << c.width << " " << c.cut;
}

// The wrapping steps done the slow way, one deletion at a time (ASCII only).
std::string wrap_step_by_step(std::string text, std::size_t width, std::size_t cut) {
  std::string out;
  for (;;) {
    // A rest that just fits is taken whole, along with any line breaks in it.
    if (text.size() <= width) {
      out += text + "\n";
      break;
    }
    // The line break counts towards the width. At width 3, "ab\n" is taken here, but in "abc\nd"
    // the break is fourth, so "abc" is cut off and the break then opens the rest, leaving an empty
    // line.
    for (std::size_t p = text.find('\n'); p != std::string::npos && p + 1 <= width; p = text.find('\n')) {
      out += text.substr(0, p) + "\n";
      text.erase(0, p + 1);
    }
    bool found = false;
    // q counts places from 1. Taking the smaller of cut and width keeps the unsigned subtraction
    // from wrapping and q from reaching 0.
    for (std::size_t q = width; q > width - std::min(cut, width); --q) {
      // The size test is needed because taking line breaks above may have left less than a width.
      if (q <= text.size() && text[q - 1] == ' ') {
        out += text.substr(0, q - 1) + "\n";
        text.erase(0, q);
        found = true;
        break;
      }
    }
    // Also runs for such a short rest, so "ab\nc" at width 3 ends as "ab\nc\n": the "c" is cut off
    // here and the empty text after it adds one more line.
    if (!found) {
      out += text.substr(0, width) + "\n";
      text.erase(0, std::min(width, text.size()));
    }
  }
  // Every piece was added with a line break, so the last one is surplus; there is at least one, as
  // the loop ends by adding it.
  out.pop_back();
  return out;
}

TEST_F(StringsTest, StringFormatAgreesWithTheStepsOnRandomTexts) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int size = static_cast<int>(random() % 30);
    // The index runs from 0 to 4, so the closing zero byte is not drawn and "a" comes up twice as
    // often as the others.
    for (int i = 0; i < size; ++i) text += "aab \n"[random() % 5];
    const std::size_t width = 1 + random() % 7;
    // Goes up to 8 while the width stops at 7, so looking back further than the line is long is
    // covered too.
    const std::size_t cut = random() % 9;
    EXPECT_EQ(result(CommandType::StringFormat, {{"b0", "out"},
                                                 {"b1", text},
                                                 {"b2", std::to_string(width)},
                                                 {"b3", std::to_string(cut)}}),
              wrap_step_by_step(text, width, cut))
        << "'" << text << "' " << width << " " << cut;
  }
}

TEST_F(StringsTest, SplitAppendsThePiecesToTheArray) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  // There is one piece more than there are separators, so an empty text gives one empty piece and
  // a closing separator leaves one at the end. In "aaaaaaaaab" the separator "aaab" fits only at
  // the last four characters, so a search that gives up part of a match must not skip past it.
  const Case cases[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"", ",", {""}},
      {"a,", ",", {"a", ""}},
      {"x--y--", "--", {"x", "y", ""}},
      // An empty separator splits nothing.
      {"abc", "", {"abc"}},
      // Separators are taken from the left and never overlap.
      {"aaaaa", "aa", {"", "", "a"}},
      {"a---b", "--", {"a", "-b"}},
      {"aaaaaaaaab", "aaab", {"aaaaaa", ""}},
      {"\xC3\xA9\xC3\xA9", "\xA9\xC3", {"\xC3", "\xA9"}},  // bytes, as the text holds them
  };
  for (const Case& c : cases) {
    // The array starts with two elements, which must still be in front of the pieces afterwards.
    const rt::Handle arr = add_values(run.local_variable, "arr", {Value(1), Value("two")});
    EXPECT_EQ(run_command(CommandType::StringSplitToArray, {{"b0", c.text}, {"b1", c.separator}, {"b2", "arr"}}).kind(),
              CommandResult::Kind::GoOn);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < lists.size(arr); ++i) got.push_back(lists.get(arr, static_cast<std::ptrdiff_t>(i)).to_text());
    std::vector<std::string> expected = {"1", "two"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(got, expected) << c.text << " " << c.separator;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(StringsTest, SplitStopsAtTheElementLimitWithAnAlert) {
  const rt::Handle arr = add_values(run.local_variable, "arr", {});
  // This many commas make kMaxElementIndex + 11 pieces. The array takes indexes 0 to
  // kMaxElementIndex, so the last ten do not fit.
  const std::string text(engine::kMaxElementIndex + 10, ',');
  EXPECT_EQ(run_command(CommandType::StringSplitToArray, {{"b0", text}, {"b1", ","}, {"b2", "arr"}}).kind(),
            CommandResult::Kind::GoOn);
  EXPECT_EQ(lists.size(arr), engine::kMaxElementIndex + 1);
  // One alert for the whole command, not one for each piece left out.
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("limit"), std::string::npos) << alerts.texts[0];
}

TEST_F(StringsTest, ArrayFormatJoinsTheTextForms) {
  // Numbers join in their text form: 1 stays "1", but 2.5 becomes "2.50".
  add_values(run.local_variable, "arr", {Value(1), Value(2.5), Value("x")});
  EXPECT_EQ(result(CommandType::ArrayFormatToString, {{"b0", "arr"}, {"b1", ","}, {"b2", "out"}}), "1,2.50,x");
  EXPECT_EQ(result(CommandType::ArrayFormatToString, {{"b0", "arr"}, {"b1", ""}, {"b2", "out"}}), "12.50x");
  add_values(run.local_variable, "empty", {});
  (void)result(CommandType::ArrayFormatToString, {{"b0", "empty"}, {"b1", ","}, {"b2", "out"}});
  // An empty array still stores a result, an empty text; reading the value itself tells that from
  // a variable never written.
  EXPECT_EQ(local("out"), Value(""));
}

TEST_F(StringsTest, AMissingArrayAlertsAndWritesNothing) {
  // Exists but holds a number, which must be told the same way as a name that is not there at all.
  maps.set(run.local_variable, "plain", 3);
  (void)run_command(CommandType::StringSplitToArray, {{"b0", "a,b"}, {"b1", ","}, {"b2", "nope"}});
  (void)run_command(CommandType::ArrayFormatToString, {{"b0", "plain"}, {"b1", ","}, {"b2", "out"}});
  EXPECT_FALSE(maps.has(run.local_variable, "out"));
  const std::vector<std::string> expected = {
      "Invalid array [nope] in button btn, command String Split (#3)",
      "Invalid array [plain] in button btn, command Array Format to String (#3)",
  };
  EXPECT_EQ(alerts.texts, expected);
}

}  // namespace
}  // namespace engine
