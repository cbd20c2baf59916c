// The bidirectional algorithm on the lines the program draws: rows of
// Unicode's own conformance test (BidiCharacterTest.txt of Unicode 15.0,
// a sample of every section), and the runs of names as decks hold them.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/text/bidi.h"

namespace rt::text::bidi {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Run; elsewhere a failed comparison of runs would show raw bytes. The cast prints the level as
// a number even if its type is a character-sized integer, which a stream would write as a
// character.
void PrintTo(const Run& run, std::ostream* out) {
  *out << "[" << run.begin << ", " << run.end << ") at " << static_cast<int>(run.level);
}
}  // namespace rt::text::bidi

namespace {

namespace bidi = rt::text::bidi;
using bidi::Direction;

// Fields: code points; paragraph direction (0 left to right, 1 right to
// left, 2 its own); resolved paragraph level; levels by character, x for
// one left out; the characters shown from left to right.
constexpr const char* kUnicodeRows = R"(
05D0 05D1 0028 05D2 05D3 005B 0026 0065 0066 005D 002E 0029 0067 0068;0;0;1 1 0 1 1 0 0 0 0 0 0 0 0 0;1 0 2 4 3 5 6 7 8 9 10 11 12 13
05D0 05D1 0028 05D2 05D3 005B 0026 0065 0066 005D 002E 0029 0067 0068;1;1;1 1 1 1 1 1 1 2 2 1 1 1 2 2;12 13 11 10 9 7 8 6 5 4 3 2 1 0
0061 0062 0063 0020 0028 0064 0065 0066 0020 0627 0628 062C 0029 0020 05D0 05D1 05D2;0;0;0 0 0 0 0 0 0 0 0 1 1 1 0 0 1 1 1;0 1 2 3 4 5 6 7 8 11 10 9 12 13 16 15 14
0061 0062 0063 0020 0028 0064 0065 0066 0020 0627 0628 062C 0029 0020 05D0 05D1 05D2;1;1;2 2 2 1 1 2 2 2 1 1 1 1 1 1 1 1 1;16 15 14 13 12 11 10 9 8 5 6 7 4 3 0 1 2
05D0 05D1 05D2 0020 0028 0064 0065 0066 0020 0627 0628 062C 0029 0020 0061 0062 0063;0;0;1 1 1 0 0 0 0 0 0 1 1 1 0 0 0 0 0;2 1 0 3 4 5 6 7 8 11 10 9 12 13 14 15 16
05D0 05D1 05D2 0020 0028 0064 0065 0066 0020 0627 0628 062C 0029 0020 0061 0062 0063;1;1;1 1 1 1 1 2 2 2 1 1 1 1 1 1 2 2 2;14 15 16 13 12 11 10 9 8 5 6 7 4 3 2 1 0
0061 0062 0063 0020 0028 0627 0628 062C 0020 0064 0065 0066 0029 0020 05D0 05D1 05D2;0;0;0 0 0 0 0 1 1 1 0 0 0 0 0 0 1 1 1;0 1 2 3 4 7 6 5 8 9 10 11 12 13 16 15 14
0061 0062 0063 0020 0028 0627 0628 062C 0020 0064 0065 0066 0029 0020 05D0 05D1 05D2;1;1;2 2 2 1 1 1 1 1 1 2 2 2 1 1 1 1 1;16 15 14 13 12 9 10 11 8 7 6 5 4 3 0 1 2
05D0 05D1 05D2 0020 0028 0627 0628 062C 0020 0064 0065 0066 0029 0020 0061 0062 0063;0;0;1 1 1 0 0 1 1 1 0 0 0 0 0 0 0 0 0;2 1 0 3 4 7 6 5 8 9 10 11 12 13 14 15 16
05D0 05D1 05D2 0020 0028 0627 0628 062C 0020 0064 0065 0066 0029 0020 0061 0062 0063;1;1;1 1 1 1 1 1 1 1 1 2 2 2 1 1 2 2 2;14 15 16 13 12 9 10 11 8 7 6 5 4 3 2 1 0
0627 0628 062C 0020 0062 006F 006F 006B 0028 0073 0029;0;0;1 1 1 0 0 0 0 0 0 0 0;2 1 0 3 4 5 6 7 8 9 10
0627 0628 062C 0020 0062 006F 006F 006B 0028 0073 0029;1;1;1 1 1 1 2 2 2 2 2 2 2;4 5 6 7 8 9 10 3 2 1 0
202E 0061 202A 0062 202C 2066 0063 2069 202A 0064 202C 0065 202C;2;0;x 1 x 2 x 1 2 1 x 2 x 1 x;11 9 7 6 5 3 1
202E 0061 202A 0062 202C 2066 0063 2069 202A 0064 202C 0065 202C;1;1;x 3 x 4 x 3 4 3 x 4 x 3 x;11 9 7 6 5 3 1
202D 05D0 202B 05D1 202C 2068 05D2 2069 202B 05D3 202C 05D4 202C;2;1;x 2 x 3 x 2 3 2 x 3 x 2 x;1 3 5 6 7 9 11
202D 0661 202B 0662 202C 2068 0663 2069 202B 0664 202C 0665 202C;0;0;x 2 x 4 x 2 6 2 x 4 x 2 x;1 3 5 6 7 9 11
202A 05D0 0028 05D1 202C 202D 0029;2;1;x 3 3 3 x x 2;3 2 1 6
202A 05D0 0028 05D1 202C 202D 0029 202C;2;1;x 3 3 3 x x 2 x;3 2 1 6
202B 0061 0028 0062 202C 202E 0029;2;0;x 2 2 2 x x 1;6 1 2 3
202B 0061 0028 0062 202C 202E 0029 202C;2;0;x 2 2 2 x x 1 x;6 1 2 3
202A 202E 0061 202C 0028 05D0 202C 202D 0029 202C;2;0;x x 3 x 3 3 x x 2 x;5 4 2 8
202B 202D 05D0 202C 0028 0061 202C 202E 0029 202C;2;1;x x 4 x 4 4 x x 3 x;8 2 4 5
202A 202E 0061 202C 0028 005B 05D0 202C 202D 005D 0029 202C;2;0;x x 3 x 3 3 3 x x 2 2 x;6 5 4 2 9 10
202B 202D 05D0 202C 0028 005B 0061 202C 202E 005D 0029 202C;2;1;x x 4 x 4 4 4 x x 3 3 x;10 9 2 4 5 6
202D 0028 202C 202A 05D0 0029 05D1;2;1;x 2 x x 3 3 3;1 6 5 4
202D 0028 202C 202A 05D0 0029 05D1 202C;2;1;x 2 x x 3 3 3 x;1 6 5 4
202E 0028 202C 202B 0061 0029 0062;2;0;x 1 x x 2 2 2;4 5 6 1
202E 0028 202C 202B 0061 0029 0062 202C;2;0;x 1 x x 2 2 2 x;4 5 6 1
202D 202E 0061 202C 0028 202C 202A 05D0 0029 05D1;2;0;x x 3 x 2 x x 3 3 3;2 4 9 8 7
202E 202D 05D0 202C 0028 202C 202B 0061 0029 0062;2;1;x x 4 x 3 x x 4 4 4;7 8 9 4 2
202D 202E 0061 202C 0028 005B 202C 202A 05D0 005D 0029 05D1;2;0;x x 3 x 2 2 x x 3 3 3 3;2 4 5 11 10 9 8
202E 202D 05D0 202C 0028 005B 202C 202B 0061 005D 0029 0062;2;1;x x 4 x 3 3 x x 4 4 4 4;8 9 10 11 5 4 2
061C;0;0;1;0
05D0 2066 202A 2069 05D1;0;0;1 1 x 1 1;4 3 1 0
05D0 2066 2060 2069 05D1;0;0;1 1 x 1 1;4 3 1 0
0061 0020 0031 0020 0032 002D 0033;1;1;2 2 2 2 2 2 2;0 1 2 3 4 5 6
0061 202D 002A 202C 0020 0031 0020 0032 002D 0033;1;1;2 x 2 x 2 2 2 2 2 2;0 2 4 5 6 7 8 9
0061 202E 0062 202C 0020 0031 0020 0032 002D 0033;1;1;2 x 3 x 1 2 1 2 2 2;7 8 9 6 5 4 0 2
0627 202B 002A 202C 0020 0031 002D 0032;0;0;1 x 1 x 1 2 2 2;5 6 7 4 2 0
05D0 202B 05D1 202C 0020 0031 0020 0032;0;0;1 x 1 x 1 2 1 2;7 6 5 4 2 0
05D0 202A 0062 202C 0020 0031 0020 0032;1;1;1 x 2 x 2 2 2 2;2 4 5 6 7 0
0061 202A 05D1 202C 0020 0031 0020 0032;1;1;2 x 3 x 2 2 2 2;0 2 4 5 6 7
0061 0028 05D0 005B 05D1 005D 0021 0029 0062;1;1;2 1 1 1 1 1 1 1 2;8 7 6 5 4 3 2 1 0
05D0 0028 0028 007B 05D1 2680 005B 005D 0029 007D 005B 05D2 005B 005D 005D 0061 0029;0;0;1 0 0 0 1 0 0 0 0 0 0 1 0 0 0 0 0;0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
0028 05D0 005B 005B 005D 0061 005D 007B 0028 005B 005D 2680 0062 007D 0029 0029 0063;1;1;1 1 1 1 1 2 1 1 1 1 1 1 2 1 1 1 2;16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0
0031 0028 0061 0029;0;0;0 0 0 0;0 1 2 3
0028 0031 0029 0061;1;1;1 2 1 2;3 2 1 0
0028 0061 0029 0661;0;0;0 0 0 2;0 1 2 3
05D0 0028 0661 0029;1;1;1 1 2 1;3 2 1 0
0028 0031 0029 05D0;0;0;0 0 0 1;0 1 2 3
0028 05D0 0029 0031;1;1;1 1 1 2;3 2 1 0
0028 05D0 0029 0020 0031 002D 0032;0;0;0 1 0 0 2 2 2;0 1 2 3 4 5 6
0627 0028 06F1 0029;0;0;1 1 2 1;3 2 1 0
06F1 0028 0627 0029;1;1;2 1 1 1;3 2 1 0
0028 0627 0029 0661;0;0;0 1 0 2;0 1 2 3
0028 0627 0029 0020 0031 002A 0032;0;0;0 1 0 0 2 1 2;0 1 2 3 6 5 4
002B 0661 0028 0662 0029;2;0;0 2 1 2 1;0 4 3 2 1
05D0 0029 0028 0301 0031 0029;0;0;1 1 1 1 2 1;5 4 3 2 1 0
202C 0661 0028 0662 0029;2;0;x 2 1 2 1;4 3 2 1
0661 0028 0627 2069 0029;0;0;2 1 1 1 1;4 3 2 1 0
2066 0029 0029 0661 0028 0627 0029;1;1;1 2 2 4 3 3 3;1 2 6 5 4 3 0
0061 0028 0062 005B 0063 05D0 0064 005D 0065 0029 0066;1;1;2 1 2 1 2 1 2 1 2 1 2;10 9 8 7 6 5 4 3 2 1 0
05D0 0028 05D1 005B 05D2 2068 0061 2069 05D3 005D 05D4 0029 05D5;0;0;1 1 1 1 1 1 2 1 1 1 1 1 1;12 11 10 9 8 7 6 5 4 3 2 1 0
0061 0028 0062 202B 05D0 202C 0029 0020 0031;1;1;2 2 2 x 3 x 1 1 2;8 7 6 0 1 2 4
0061 0028 0062 2067 05D0 005B 05D1 2066 0063 05D3 2069 0065 005D 0066 2069 05D4 0029 05D5;1;1;2 1 2 1 3 3 3 3 4 5 3 4 3 4 1 1 1 1;17 16 15 14 13 12 11 10 8 9 7 6 5 4 3 2 1 0
05D0 0028 05D1 202A 0061 202C 0029 0020 0062;0;0;1 1 1 x 2 x 0 0 0;4 2 1 0 6 7 8
05D0 0028 05D1 2066 0061 005B 0062 2067 05D2 0064 2069 05D4 005D 05D5 2069 0065 0029 0066;0;0;1 0 1 0 2 2 2 2 3 4 2 3 2 3 0 0 0 0;0 1 2 3 4 5 6 7 9 8 10 11 12 13 14 15 16 17
0061 0020 3008 0062 002E 0031 3009;1;1;2 2 2 2 2 2 2;0 1 2 3 4 5 6
05D0 0020 2329 05D1 002E 0031 3009;0;0;1 1 1 1 1 2 1;6 5 4 3 2 1 0
0028 0029;0;0;0 0;0 1
0028 05D0 0061 0029 2680 0028 05D1 0029;0;0;0 1 0 0 0 0 1 0;0 1 2 3 4 5 6 7
0028 0028 05D0 0029 0061 2680 0029 05D1;0;0;0 0 1 0 0 0 0 1;0 1 2 3 4 5 6 7
05D0 0028 0061 0029 0062 005B 0063 005D;0;0;1 0 0 0 0 0 0 0;0 1 2 3 4 5 6 7
0028 05D0 005B 0061 005D 0062 05D1 0029;0;0;0 1 0 0 0 0 1 0;0 1 2 3 4 5 6 7
0028 05D0 0061 05D1 005B 2680 0029 005D;0;0;0 1 0 1 0 0 0 0;0 1 2 3 4 5 6 7
005B 0061 0028 0062 0029 0063;0;0;0 0 0 0 0 0;0 1 2 3 4 5
0028 0061 0029 0062 2680 0063 005B;0;0;0 0 0 0 0 0 0;0 1 2 3 4 5 6
005D 2680 0028 0029 2681 05D0;0;0;0 0 0 0 0 1;0 1 2 3 4 5
0061 2680 0028 0062 0029 005D 2681;0;0;0 0 0 0 0 0 0;0 1 2 3 4 5 6
0028 2680 05D0 0061 2681 0028 0029 0028 0029;0;0;0 0 1 0 0 0 0 0 0;0 1 2 3 4 5 6 7 8
0028 05D0 0061 0028 0062 0029 05D1 0028 0029;0;0;0 1 0 0 0 0 1 0 0;0 1 2 3 4 5 6 7 8
0028 0028 2680 05D0 005B 2681 05D1 005D 0029;0;0;0 0 0 1 1 1 1 1 0;0 1 2 7 6 5 4 3 8
0028 05D0 0028 0061 005B 0062 005D 2680 0029;0;0;0 1 0 0 0 0 0 0 0;0 1 2 3 4 5 6 7 8
2680 0028 0028 05D0 2681 05D1 005B 0029 005D;0;0;0 0 0 1 1 1 0 0 0;0 1 2 5 4 3 6 7 8
0028 0028 05D0 0061 2680 05D1 005B 0029 005D;0;0;0 0 1 0 0 1 0 0 0;0 1 2 3 4 5 6 7 8)";

// Splits a row at its semicolons and trims the spaces around each field. "061C;0;0;1;0" gives five
// fields, the first of them "061C"; an empty row gives none.
std::vector<std::string> fields_of(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream in(row);
  for (std::string field; std::getline(in, field, ';');) {
    while (!field.empty() && field.front() == ' ') field.erase(0, 1);
    while (!field.empty() && field.back() == ' ') field.pop_back();
    fields.push_back(field);
  }
  return fields;
}

TEST(BidiReference, RowsOfTheUnicodeCharacterTestResolveAndReorder) {
  std::stringstream rows(kUnicodeRows);
  int checked = 0;
  for (std::string row; std::getline(rows, row);) {
    // The raw string opens with a line break, so the first line read is empty; it is passed over
    // and not counted.
    if (row.empty()) continue;
    const std::vector<std::string> f = fields_of(row);
    // Ends the test instead of going on, because f[1] to f[4] are read below without a check of
    // their own.
    ASSERT_EQ(f.size(), 5u) << row;
    std::vector<char32_t> text;
    std::stringstream points(f[0]);
    for (std::string hex; points >> hex;) text.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    // Stays empty for the value 2, which leaves resolve to find the direction in the text. In
    // "202A 05D0 0028 05D1 202C 202D 0029" the first strong letter is the Hebrew 05D0, hence the
    // paragraph level 1 of that row.
    std::optional<Direction> paragraph;
    if (f[1] == "0") paragraph = Direction::LeftToRight;
    if (f[1] == "1") paragraph = Direction::RightToLeft;
    const bidi::Resolved resolved = bidi::resolve(text, paragraph);
    std::string levels, order;
    // An empty level means that the algorithm removes the character, as it does the embedding
    // controls 202A to 202E; isolate controls such as 2066 keep a level. The separator goes
    // between items and not at the front, since the comparison is exact.
    for (const auto& level : resolved.levels) levels += (levels.empty() ? "" : " ") + (level ? std::to_string(*level) : "x");
    // visual lists indices into text from the left edge to the right one, without the removed
    // characters: the row that starts 202E 0061 202A 0062 has 13 code points but only the 7
    // indices 11 9 7 6 5 3 1.
    for (const std::size_t i : resolved.visual) order += (order.empty() ? "" : " ") + std::to_string(i);
    EXPECT_EQ(std::to_string(resolved.paragraph_level), f[2]) << row;
    EXPECT_EQ(levels, f[3]) << row;
    EXPECT_EQ(order, f[4]) << row;
    ++checked;
  }
  // Without the count, a loop that read no rows would pass. It has to change with each row added
  // or taken out.
  EXPECT_EQ(checked, 85);
}

// Names as streamers give their buttons and decks, and what is shown of
// them from left to right: each run as its bytes and level.
TEST(Bidi, RunsOfNamesInTheOrderTheyAreSeen) {
  // Each of these letters takes two bytes in UTF-8, and run offsets count bytes: shalom + " " +
  // olam is 8 + 1 + 8 = 17, the end of its single run.
  const std::string shalom = "\u05E9\u05DC\u05D5\u05DD";          // שלום, 8 bytes
  const std::string olam = "\u05E2\u05D5\u05DC\u05DD";            // עולם
  const std::string arabic = "\u0627\u0644\u0639\u0631\u0628\u064A\u0629";  // العربية, 14 bytes
  struct Case {
    std::string line;
    // False where nothing in the line reads right to left. Letters beyond ASCII alone do not make
    // it true, as the line with an umlaut and two ideographs shows.
    bool reordered;
    Direction paragraph;
    // Half-open byte ranges in the order seen from the left, not in the order of the text. Even
    // levels read left to right, odd ones right to left: in shalom + " Scene 2" the Latin bytes 9
    // to 16 come first at level 2, then bytes 0 to 9 at level 1, with the space at byte 8
    // belonging to the Hebrew run.
    std::vector<bidi::Run> runs;
  } cases[] = {
      {"Scene Intro 2", false, Direction::LeftToRight, {{0, 13, 0}}},
      {"Szene \u00DCbergang \u5834\u666F", false, Direction::LeftToRight, {{0, 22, 0}}},
      // One right-to-left run, shaped from its right end.
      {shalom + " " + olam, true, Direction::RightToLeft, {{0, 17, 1}}},
      {arabic, true, Direction::RightToLeft, {{0, 14, 1}}},
      // Latin first: the paragraph reads left to right and the Hebrew word
      // keeps its place at the end.
      {"Scene 2 " + shalom, true, Direction::LeftToRight, {{0, 8, 0}, {8, 16, 1}}},
      // Hebrew first: the Latin name and its number stand left of it.
      {shalom + " Scene 2", true, Direction::RightToLeft, {{9, 16, 2}, {0, 9, 1}}},
      // A number after Arabic reads left to right, left of the word.
      {arabic + " 123", true, Direction::RightToLeft, {{15, 18, 2}, {0, 15, 1}}},
      // Brackets pair across a right-to-left word (mirrored by the shaper);
      // a number after it is a number of its own, drawn left to right.
      {"(" + shalom + ")", true, Direction::RightToLeft, {{0, 10, 1}}},
      {"Raid (" + shalom + ") 5", true, Direction::LeftToRight, {{0, 6, 0}, {6, 14, 1}, {14, 16, 0}, {16, 17, 2}}},
      // A lone right-to-left mark turns a Latin name's paragraph.
      {"\u200Fabc!", true, Direction::RightToLeft, {{6, 7, 1}, {3, 6, 2}, {0, 3, 1}}},
      {"", false, Direction::LeftToRight, {}},
  };
  // In "Raid (" + shalom + ") 5" the brackets follow the paragraph to level 0, as the text before
  // them is Latin. The 5 gets level 2 because the nearest strong letter before it is Hebrew, yet
  // it stays at the right end, since the run at level 0 between them keeps the two apart.
  for (const Case& c : cases) {
    EXPECT_EQ(bidi::needs_reordering(c.line), c.reordered) << c.line;
    // The first strong character decides: the bracket before shalom is passed over, while the mark
    // U+200F counts as one. The empty line has none and falls back to left to right.
    EXPECT_EQ(bidi::paragraph_direction(c.line), c.paragraph) << c.line;
    EXPECT_EQ(bidi::visual_runs(c.line, c.paragraph), c.runs) << c.line;
  }
  // Ill-formed bytes are characters of no direction.
  EXPECT_FALSE(bidi::needs_reordering("ab\xFF\xC3"));
  // Two literals, because a hexadecimal escape takes in every hex digit after it and the a would
  // be one. The stray byte 8 stands between Hebrew and Latin, so it takes the direction of the
  // paragraph and joins the a in a run of level 0.
  EXPECT_EQ(bidi::visual_runs(shalom + "\xFF" + "a", Direction::LeftToRight),
            (std::vector<bidi::Run>{{0, 8, 1}, {8, 10, 0}}));
}

// A line of a wrapped paragraph is reordered in the paragraph's direction,
// not in the one its own first letter would give.
TEST(Bidi, ALineOfAWrappedParagraphKeepsItsParagraphsDirection) {
  const std::string line = "def \u05D2\u05D3\u05D4";  // def גדה
  // The space at byte 3 lies between letters of opposite direction and so follows the paragraph:
  // here it stays with def, giving 0 to 4 and 4 to 10.
  EXPECT_EQ(bidi::visual_runs(line, Direction::LeftToRight), (std::vector<bidi::Run>{{0, 4, 0}, {4, 10, 1}}));
  // Now the space goes with the Hebrew letters, so their run begins at byte 3, and def moves to
  // the right end at level 2.
  EXPECT_EQ(bidi::visual_runs(line, Direction::RightToLeft), (std::vector<bidi::Run>{{3, 10, 1}, {0, 3, 2}}));
}

// Hebrew and Arabic are asked both for a basic letter and for a presentation form (FB2A, FEFB),
// which lie in blocks far apart. STREQ compares the characters of the tags; EQ would compare
// addresses.
TEST(Bidi, ScriptsOfRightToLeftLetters) {
  EXPECT_STREQ(bidi::script_tag(U'\u05D0'), "Hebr");
  EXPECT_STREQ(bidi::script_tag(U'\uFB2A'), "Hebr");
  EXPECT_STREQ(bidi::script_tag(U'\u0645'), "Arab");
  EXPECT_STREQ(bidi::script_tag(U'\uFEFB'), "Arab");
  EXPECT_STREQ(bidi::script_tag(U'\u0710'), "Syrc");
  // A null tag stands for a character that is no right-to-left letter, which includes the space
  // and the digits that several scripts share; a caller has to test for it before using the tag as
  // a string.
  EXPECT_EQ(bidi::script_tag(U'a'), nullptr);
  EXPECT_EQ(bidi::script_tag(U' '), nullptr);
  EXPECT_EQ(bidi::script_tag(U'1'), nullptr);
}

}  // namespace
