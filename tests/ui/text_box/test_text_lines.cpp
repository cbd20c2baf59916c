/*
 * Checks the text box's line helpers with tables of cases and one run of random edits. The two
 * measures here make a character 10 px wide, so the expected widths and click positions follow
 * from counting characters, with no font involved. The string functions depend on their arguments
 * alone, while WidestLines keeps lines from call to call under a box key, so the order of its
 * calls matters.
 */
#include "ui/text_box/text_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using ui::text_box::string_click_point;
using ui::text_box::string_get_line;

// Every character 10 px wide.
class FixedWidth final : public ui::text_box::TextMeasure {
 public:
  // Characters count, not bytes: "äöü" is 30 px wide although it takes 6 bytes in UTF-8.
  double line_width(std::string_view line) override { return 10.0 * static_cast<double>(ui::text_box::char_count(line)); }
};

TEST(StringGetLine, CutsRunsOfWholeLines) {
  struct Case {
    std::string text;
    long long line, count;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 0, 1, "abc"},     {"abc", 0, 0, "abc"},   {"abc", 1, 1, ""},      {"abc", -1, 1, "abc"},
      {"a\nb\nc", 1, 1, "b"},   {"a\nb\nc", 0, 2, "a\nb"}, {"a\nb\nc", 2, 5, "c"}, {"a\nb\nc", 3, 1, ""},
      {"a\nb\nc", -2, 1, "a"},  {"a\nb\nc", 1, 0, ""},  {"a\n", 1, 1, ""},      {"a\r\nb", 0, 1, "a\r"},
      {"ü\nöä", 1, 1, "öä"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(string_get_line(c.text, c.line, c.count), c.expected) << c.text << " line " << c.line << " count " << c.count;
}

// x rounds at the middle of a character: 4.9 gives 0, 5 gives 1. A y of 20 is still in the first
// row and 21 in the second; 42 lies below both rows of "ab\ncd" and gives the end of the text, 5,
// even at x 0.
TEST(StringClickPoint, GoesToTheNearestBoundaryOfTheClickedRow) {
  FixedWidth measure;
  struct Case {
    std::string text;
    double x, y;
    std::size_t expected;
  };
  const Case cases[] = {
      {"ab\ncd", 0, 20, 0},   {"ab\ncd", 0, -5, 0},   {"ab\ncd", 0, 21, 3},  {"ab\ncd", 0, 42, 5},
      {"ab\ncd", 99, 0, 2},   {"ab\ncd", 99, 30, 5},  {"ab\ncd", -7, 30, 3}, {"ab", 4.9, 0, 0},
      {"ab", 5, 0, 1},        {"ab", 14.9, 0, 1},     {"ab", 15, 0, 2},      {"a\n\nb", 50, 25, 2},
      {"", 30, 30, 0},        {"", -3, -40, 0},       {"ab\ncd", 12, -30, 1}, {"äöü", 16, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(string_click_point(c.text, c.x, c.y, measure), c.expected) << c.text << " at " << c.x << "," << c.y;
}

// Positions start at 1, and 0 means no such occurrence. Occurrences may overlap: the second "aa"
// in "aaa" is at 2.
TEST(StringPosCount, FindsTheNthOccurrenceInCharacters) {
  EXPECT_EQ(ui::text_box::string_pos_count("a\nb\nc", "\n", 2), 4u);
  EXPECT_EQ(ui::text_box::string_pos_count("ä\nb", "\n", 1), 2u);
  EXPECT_EQ(ui::text_box::string_pos_count("aaa", "aa", 2), 2u);
  EXPECT_EQ(ui::text_box::string_pos_count("a\nb", "\n", 0), 0u);
  EXPECT_EQ(ui::text_box::string_pos_count("a\nb", "\n", 2), 0u);
}

// Counts the lines it measures.
class CountingWidth final : public ui::text_box::TextMeasure {
 public:
  double line_width(std::string_view line) override {
    ++measured;
    return 10.0 * static_cast<double>(ui::text_box::char_count(line));
  }
  int measured = 0;
};

TEST(WidestLines, FollowsEditsAnywhereAndMeasuresOnlyTheChangedLines) {
  CountingWidth measure;
  ui::text_box::WidestLines widest;
  std::string text;
  // Line lengths run from 0 to 36 characters, so the widest is 36 * 10 = 360 px.
  for (int i = 0; i < 200; ++i) text += std::string(static_cast<std::size_t>(i % 37), 'x') + "\n";
  EXPECT_EQ(widest.of(1, text, measure), 360);
  std::mt19937 random(29);
  const std::string pieces[] = {"a", "\n", "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", "\n\n", "\xC3\xA9"};
  for (int edit = 0; edit < 300; ++edit) {
    // A byte offset, so an edit may split the two-byte piece; both widths compared below still
    // come from the same bytes and the same measure.
    const std::size_t at = random() % (text.size() + 1);
    const std::size_t cut = std::min<std::size_t>(random() % 50, text.size() - at);
    text.replace(at, random() % 3 == 0 ? cut : 0, random() % 4 == 0 ? "" : pieces[random() % 5]);
    measure.measured = 0;
    // Each call builds on the lines the last one kept, so the run stops at the first wrong width
    // and names its edit.
    ASSERT_EQ(widest.of(1, text, measure), measure.text_width(text)) << edit;
  }
  // A character typed into one line of a long text measures that line alone.
  text.insert(text.size() / 2, "z");
  measure.measured = 0;
  widest.of(1, text, measure);
  EXPECT_EQ(measure.measured, 1);
  // Another box keeps its own lines, and an unchanged text measures nothing.
  EXPECT_EQ(widest.of(2, "ab", measure), 20);
  measure.measured = 0;
  widest.of(1, text, measure);
  EXPECT_EQ(measure.measured, 0);
}

}  // namespace
