/*
 * Pins down the texts the variable viewer shows for a value and the texts it copies. Display goes
 * through number_text, scalar_row and array_row, which may shorten or hide content, while the copy
 * functions work from the value itself. An array row is built with a comma after every element,
 * and clean_array_text later turns that text into its tidy form. Most tests walk a table of cases,
 * and the array tests get a fresh runtime each from a fixture.
 */
#include "ui/windows/variable_viewer/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

namespace vv = ui::variable_viewer;

// The tolerance works just above a whole number: 7.000004 passes as whole, while 2.9999999 doesn't
// and is rounded to 3.000000 by the six decimals. The large int64 is 2^53 + 1, which a double
// can't hold; a detour through double would print a final 2 instead of 3.
TEST(VariableNumberText, WholeWithinToleranceElseSixDecimals) {
  const struct {
    rt::Value value;
    const char* text;
  } cases[] = {
      {rt::Value(42), "42"},
      {rt::Value(-7), "-7"},
      {rt::Value(0.1), "0.100000"},
      {rt::Value(3.14159265), "3.141593"},
      {rt::Value(-0.5), "-0.500000"},
      {rt::Value(-3.25), "-3.250000"},
      {rt::Value(2.9999999), "3.000000"},
      {rt::Value(7.000004), "7.00"},  // passes the whole-number test, not exactly whole
      {rt::Value(5.000001), "5.00"},
      {rt::Value::int64((std::int64_t{1} << 53) + 1), "9007199254740993"},
      {rt::Value::int64(-12), "-12"},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::number_text(c.value), c.text) << c.text;
}

// Texts get quotes around them, but quotes and line breaks inside them stay as they are. The row
// is for reading and is not valid JSON.
TEST(VariableScalarRow, TextsAndColoursByKind) {
  const struct {
    rt::Value value;
    const char* text;
    std::uint32_t colour;
  } cases[] = {
      {rt::Value(42), "level : 42", vv::colour::kNumber},
      {rt::Value(0.25), "level : 0.250000", vv::colour::kNumber},
      {rt::Value("Good evening"), "level : \"Good evening\"", vv::colour::kString},
      {rt::Value(""), "level : \"\"", vv::colour::kString},
      {rt::Value("say \"hi\"\nbye"), "level : \"say \"hi\"\nbye\"", vv::colour::kString},
      {rt::Value(true), "level : true", vv::colour::kBoolean},
      {rt::Value(false), "level : false", vv::colour::kBoolean},
      {rt::Value(), "level : undefined", vv::colour::kOther},
  };
  for (const auto& c : cases) {
    const vv::ScalarRow row = vv::scalar_row("level", c.value, false);
    EXPECT_EQ(row.text, c.text);
    EXPECT_EQ(row.colour, c.colour) << c.text;
    EXPECT_FALSE(row.long_string);
  }
}

// The limit is inclusive: 400 characters are not long, 401 are. long_string describes the value
// and not the view, so it stays true when the row is expanded.
TEST(VariableScalarRow, LongStringsAreCutAt400CharactersUntilExpanded) {
  const struct {
    std::size_t length;
    bool expanded;
    bool long_string;
    bool cut;
  } cases[] = {
      {400, false, false, false}, {401, false, true, true}, {401, true, true, false},
      {900, false, true, true},   {50001, true, true, false},
  };
  for (const auto& c : cases) {
    // Two-byte characters: the cut counts characters, never splits one.
    std::string value;
    for (std::size_t i = 0; i < c.length; ++i) value += "\xC3\xA9";
    const vv::ScalarRow row = vv::scalar_row("log", rt::Value(value), c.expanded);
    EXPECT_EQ(row.long_string, c.long_string) << c.length;
    // 400 characters of two bytes each make 800 bytes. A cut row ends in dots with no closing
    // quote, a whole one ends in the quote.
    const std::string shown = c.cut ? value.substr(0, 800) + "..." : value + "\"";
    EXPECT_EQ(row.text, "log : \"" + shown) << c.length;
  }
}

// The references are bound to runtime_, so it must stay declared above them.
class VariableArrayRowTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_;
  rt::MapStore& maps = runtime_.maps();
  rt::ListStore& lists = runtime_.lists();
};

TEST_F(VariableArrayRowTest, ExpandedShowsAnElementALineAndCollapsedSaysHidden) {
  const rt::Handle list = lists.create();
  lists.add(list, "abc");
  lists.add(list, static_cast<double>(maps.create()));
  // The list holds the map as a plain number; it is the mark at index 1 that makes it read as
  // Object and sets its element_is_map entry.
  lists.mark_map(list, 1);
  lists.add(list, 42);
  lists.add(list, 0.5);
  lists.add(list, -3.25);
  const vv::ArrayRow open = vv::array_row(lists, list, "scores", true, "Content is hidden");
  EXPECT_EQ(open.text, "scores : Array (5) [\n\"abc\",\nObject,\n42,\n0.500000,\n-3.250000,\n]");
  EXPECT_EQ(open.element_lines, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(open.element_is_map, (std::vector<bool>{false, true, false, false, false}));
  // Collapsing replaces the elements with the given text but keeps the real count.
  EXPECT_EQ(vv::array_row(lists, list, "scores", false, "Content is hidden").text,
            "scores : Array (5) [Content is hidden]");

  const rt::Handle empty = lists.create();
  EXPECT_EQ(vv::array_row(lists, empty, "e", true, "-").text, "e : Array (0) [\n]");
  EXPECT_EQ(vv::array_row(lists, empty, "e", false, "-").text, "e : Array (0) [-]");
}

TEST_F(VariableArrayRowTest, ElementLinesFollowLineBreaksInTexts) {
  const rt::Handle list = lists.create();
  lists.add(list, "a\nb");
  lists.add(list, true);
  lists.add(list, rt::Value());
  const rt::Handle nested = lists.create();
  lists.add(list, static_cast<double>(nested));
  lists.mark_list(list, 3);
  const vv::ArrayRow row = vv::array_row(lists, list, "k", true, "");
  EXPECT_EQ(row.element_lines, (std::vector<std::size_t>{1, 3, 4, 5}));
  // A nested list reads as its handle, with no enter icon.
  EXPECT_EQ(row.text, "k : Array (4) [\n\"a\nb\",\n1,\nundefined,\n" + std::to_string(nested) + ",\n]");
  EXPECT_EQ(row.element_is_map, (std::vector<bool>{false, false, false, false}));
}

// A handle may outlive its list, and the row must then look like that of an empty list instead of
// failing.
TEST_F(VariableArrayRowTest, AListThatIsGoneReadsAsEmpty) {
  const rt::Handle list = lists.create();
  lists.destroy(list);
  EXPECT_EQ(vv::array_row(lists, list, "k", true, "").text, "k : Array (0) [\n]");
}

// In the first case both elements move in by three spaces, the comma after "x" goes, and the
// closing bracket ends up back at the left edge.
TEST(VariableArrayText, CleanUpDropsTheLastCommaAndIndentsTheElements) {
  const struct {
    const char* in;
    const char* out;
    std::size_t lines;
  } cases[] = {
      {"a : Array (2) [\n1,\n\"x\",\n]", "a : Array (2) [\n   1,\n   \"x\"\n]", 4},
      {"a : Array (0) [\n]", "a : Array (0) [\n]", 2},
      {"a : Array (3) [Content is hidden]", "a : Array (3) [Content is hidden]", 1},
      // The first "\n   ]" inside an element goes back; the bracket stays indented.
      {"a : Array (1) [\n\"p\n]q\",\n]", "a : Array (1) [\n   \"p\n]q\"\n   ]", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vv::clean_array_text(c.in), c.out);
    // Counted on the raw text, not on the cleaned one: three line breaks make 4 lines.
    EXPECT_EQ(vv::line_count(c.in), c.lines) << c.in;
  }
}

// A copied text has no quotes around it. Numbers and booleans also differ from the row: 1.5 copies
// as 1.50 where a row has six decimals, and true copies as 1.
TEST(VariableCopyValue, TextsWholeNumbersAndTheRest) {
  const struct {
    rt::Value value;
    const char* copied;
  } cases[] = {
      {rt::Value("abc"), "abc"},      {rt::Value(""), ""},   {rt::Value(12), "12"},
      {rt::Value(1.5), "1.50"},       {rt::Value(true), "1"}, {rt::Value(false), "0"},
      {rt::Value(), "undefined"},     {rt::Value::array({rt::Value(1)}), "[ 1 ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::copy_value_text(c.value), c.copied) << c.copied;
  const std::string long_text(60000, 'x');
  EXPECT_EQ(vv::copy_value_text(rt::Value(long_text)), long_text);  // never cut
}

// A break goes after an opening brace that follows a key, and after a comma when a quoted text
// comes next. So "q" starts a new line, but 3.0 stays on the line of "q".
TEST(VariableCopyJson, BreaksFollowTheStructureNeverTheTexts) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle map = maps.create();
  EXPECT_EQ(vv::copy_json_text(runtime, map), "{ }");
  maps.set(map, "a", 1);
  const rt::Handle b = maps.create();
  // Texts that end like the places a break goes: ", " and ": { ".
  maps.set(b, "c", "x, ");
  maps.set(b, "d", "y: { ");
  maps.set_map(map, "b", b);
  const rt::Handle list = lists.create();
  lists.add(list, "p");
  lists.add(list, "q");
  lists.add(list, 3);
  maps.set_list(map, "l", list);
  EXPECT_EQ(vv::copy_json_text(runtime, map),
            "{ \"a\": 1.0, \n\"b\": { \n\"c\": \"x, \", \n\"d\": \"y: { \" }, \n\"l\": [ \"p\", \n\"q\", 3.0 ] }");
  // A map that is gone copies as an empty text, which differs from the "{ }" of a map that is
  // there but empty.
  maps.destroy(map);
  EXPECT_EQ(vv::copy_json_text(runtime, map), "");
}

// Following the marks would go from map to inner and back without end. The ordinary entry x shows
// that no partial text is copied either.
TEST(VariableCopyJson, AMapThatHoldsItselfCopiesNothing) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle map = maps.create();
  const rt::Handle inner = maps.create();
  maps.set_map(map, "inner", inner);
  maps.set(inner, "x", 1);
  // A mark that points back up: the encoder refuses, the copy is empty.
  maps.set_map(inner, "up", map);
  EXPECT_EQ(vv::copy_json_text(runtime, map), "");
}

}  // namespace
