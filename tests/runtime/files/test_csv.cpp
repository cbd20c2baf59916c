// The CSV reader's rules on lines, widths and quotes, and the writer's
// fields reading back as they were.
#include "runtime/files/csv.h"

#include <gtest/gtest.h>

#include "runtime/containers/grids.h"
#include "runtime/files/files.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"

namespace {

using Lines = std::vector<std::vector<std::string>>;

TEST(CsvReader, LinesFieldsAndQuotes) {
  struct Case {
    std::string text;
    std::size_t width;
    Lines lines;
  };
  const Case cases[] = {
      {"a,b\r\nc,d\re,f\ng,h", 2, {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
      {"\n\na\r\n\r\n\nb\n", 1, {{"a"}, {"b"}}},  // empty lines are skipped
      {"a,b\nc,d,e,f\ng\n", 2, {{"a", "b"}, {"c", "d"}, {"g"}}},  // cut to the first line's width
      {"\"x,y\",z\n", 2, {{"x,y", "z"}}},
      {"\"say \"\"hi\"\"\",b\n", 2, {{"say \"hi\"", "b"}}},
      {"\"a\"\",b\"\n", 1, {{"a\",b"}}},  // a doubled quote before a comma stays one quote
      {"\"two\nlines\",b\nc,d\n", 2, {{"two\nlines", "b"}, {"c", "d"}}},
      {"\"\"\n", 1, {{""}}},  // a line of one empty quoted field is a line
      {",\n", 2, {{"", ""}}},
      {"ab\"c\n", 1, {{"abc"}}},  // a stray quote is dropped
      {"a\"\"b\n", 1, {{"a\"b"}}},
      {std::string("a,b\0c,d\n", 8), 2, {{"a", "b"}}},  // the text ends at a zero byte
  };
  for (const Case& c : cases) {
    const auto read = rt::csv_parse(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->width, c.width) << c.text;
    EXPECT_EQ(read->lines, c.lines) << c.text;
  }
}

// A quote that opens but does not close as the writer closes it keeps to
// its own line; line breaks in quotes that do close stay in the text.
TEST(CsvReader, AQuoteLeftOpenEndsItsFieldWithItsLine) {
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"never closed", "\"open,never closed\nx", {{"open,never closed"}, {"x"}}},
      {"mid-file",
       "Name,Score\r\na,1\r\n\"b,2\r\nc,3\r\n\"x,y\",4\r\n\",DefaulT,\",0\r\n",
       {{"Name", "Score"}, {"a", "1"}, {"b,2"}, {"c", "3"}, {"x,y", "4"}, {",DefaulT,", "0"}}},
      {"last data line", "Name,Score\r\n\"a,1\r\n\",DefaulT,\",0\r\n",
       {{"Name", "Score"}, {"a,1"}, {",DefaulT,", "0"}}},
      {"last line, CR LF", "Name,Score\r\n\"a,1\r\n", {{"Name", "Score"}, {"a,1"}}},
      {"last line, no line end", "Name,Score\r\n\"a,1", {{"Name", "Score"}, {"a,1"}}},
      {"CR ends", "a,b\r\"c\rd,e\r", {{"a", "b"}, {"c"}, {"d", "e"}}},
      {"stray quote before the line break", "\"ab\"c\nd\"\n", {{"abc"}, {"d"}}},
      {"closed by a field that is no writer's", "\"a\n\",x\"y\nz\n", {{"a"}, {",xy"}, {"z"}}},
      {"closing line opens another that never closes", "\"a\n\",\"b\nc\n", {{"a"}, {",b"}, {"c"}}},
      // Cells that hold line breaks, closed as the writer closes them.
      {"multi-line cells", "\"two\r\nlines\",\"x\ny\"\r\nc,\"\"\"q\"\"\nr\"\r\n",
       {{"two\r\nlines", "x\ny"}, {"c", "\"q\"\nr"}}},
      {"a cell ending in a line break", "\"a\n\",b\r\nc,d\r\n", {{"a\n", "b"}, {"c", "d"}}},
      {"chained cells", "\"a\nb\",\"c\nd\",\"e\nf\"\n", {{"a\nb", "c\nd", "e\nf"}}},
  };
  for (const Case& c : cases) {
    const auto read = rt::csv_parse(c.text);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->lines, c.lines) << c.name;
  }
}

TEST(CsvReader, NoLinesNoGrid) {
  for (const std::string& text : {std::string(), std::string("\r\n\n\r"), std::string("\0a,b", 4)}) EXPECT_FALSE(rt::csv_parse(text));
}

TEST(CsvWriter, FieldsReadBackAsWritten) {
  const std::vector<std::string> texts = {"plain", "", "x,y", "\"", "a\",b", "\"quoted\"", "cr\r", "lf\n", " s "};
  std::string out;
  for (const std::string& text : texts) {
    const std::size_t start = out.size();
    rt::csv_append_field(out, text);
    rt::csv_append_field(out, "next");
    rt::csv_end_line(out, start);
  }
  const auto read = rt::csv_parse(out);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->lines.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(read->lines[i], (std::vector<std::string>{texts[i], "next"}));
}

TEST(CsvWriter, LinesEndInCrLfAndALoneEmptyFieldIsQuoted) {
  std::string out;
  rt::csv_append_field(out, "a");
  rt::csv_append_field(out, "b,c");
  rt::csv_end_line(out, 0);
  const std::size_t start = out.size();
  rt::csv_append_field(out, "");
  rt::csv_end_line(out, start);
  EXPECT_EQ(out, "a,\"b,c\"\r\n\"\"\r\n");
  EXPECT_EQ(rt::csv_parse(out)->lines, (Lines{{"a", "b,c"}, {""}}));
}

TEST(CsvLoadGrid, CellsAreTextsAndShortLinesLeaveZero) {
  files_test::TempFolder folder;
  rt::Runtime runtime;
  runtime.files().set_program_directory(folder.path());
  files_test::write_bytes(folder / "t.csv", "h1,h2,h3\n1,2\nx\n");
  const rt::Handle grid = rt::csv_load_grid(runtime, "t.csv");
  ASSERT_NE(grid, rt::kNoHandle);
  rt::GridStore& grids = runtime.grids();
  EXPECT_EQ(grids.width(grid), 3u);
  EXPECT_EQ(grids.height(grid), 3u);
  EXPECT_EQ(grids.get(grid, 0, 1), rt::Value("1"));
  EXPECT_EQ(grids.get(grid, 2, 1), rt::Value(0));
  EXPECT_EQ(grids.get(grid, 1, 2), rt::Value(0));
  EXPECT_EQ(rt::csv_load_grid(runtime, "missing.csv"), rt::kNoHandle);
  files_test::write_bytes(folder / "empty.csv", "\n\n");
  EXPECT_EQ(rt::csv_load_grid(runtime, "empty.csv"), rt::kNoHandle);
}

TEST(CsvLoadGrid, AByteOrderMarkAtTheStartIsNoPartOfTheFirstCell) {
  files_test::TempFolder folder;
  rt::Runtime runtime;
  runtime.files().set_program_directory(folder.path());
  rt::GridStore& grids = runtime.grids();
  files_test::write_bytes(folder / "export.csv", "\xEF\xBB\xBFName,Score\r\nAda,3\r\n");
  const rt::Handle grid = rt::csv_load_grid(runtime, "export.csv");
  ASSERT_NE(grid, rt::kNoHandle);
  EXPECT_EQ(grids.width(grid), 2u);
  EXPECT_EQ(grids.get(grid, 0, 0), rt::Value("Name"));
  EXPECT_EQ(grids.get(grid, 0, 1), rt::Value("Ada"));
  // Only at the very start: further in, the same bytes are a cell's text.
  files_test::write_bytes(folder / "inner.csv", "Name,\xEF\xBB\xBFScore\r\n\xEF\xBB\xBFx,1\r\n");
  const rt::Handle inner = rt::csv_load_grid(runtime, "inner.csv");
  ASSERT_NE(inner, rt::kNoHandle);
  EXPECT_EQ(grids.get(inner, 1, 0), rt::Value("\xEF\xBB\xBFScore"));
  EXPECT_EQ(grids.get(inner, 0, 1), rt::Value("\xEF\xBB\xBFx"));
  // A mark and nothing else is an empty file.
  files_test::write_bytes(folder / "mark.csv", "\xEF\xBB\xBF");
  EXPECT_EQ(rt::csv_load_grid(runtime, "mark.csv"), rt::kNoHandle);
}

}  // namespace
