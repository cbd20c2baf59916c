// CSV cell arithmetic through runs: CSV Set Box with each operator, row
// renaming on the name column, and CSV Math over a column or a row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/commands/csv_world.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

// Checks cell arithmetic, row renaming and CSV Math on a small table that each test loads afresh
// from t.csv. Operator cases go through set_box, which writes a start text, applies the operator
// and reads the cell back as text. CSV Math and CSV Get Box answer in global variables instead,
// where a number and a text are different values. Within a test the changes add up from command to
// command, so later expectations rest on earlier edits.
class CsvArithmetic : public CsvWorld {
 protected:
  // Name, Score, Team; rows a 1 x, b 2 y, c 3 z.
  CsvArithmetic() {
    // There is no defaults line, so the last row lends its 3 and z as defaults. They appear again
    // at the end of the file saved by the renaming test.
    files_test::write_bytes(folder / "t.csv", "Name,Score,Team\na,1,x\nb,2,y\nc,3,z\n");
    run({csv_command(csv::kLoad, {{"b0", "t"}, {"b1", "t.csv"}})});
  }
  // Sets the Team cell of row a to `start`, applies op with value, and
  // answers the cell.
  std::string set_box(const std::string& start, const std::string& op, const std::string& value) {
    // The start is always stored as a text, so an operator such as += has to read the number out
    // of it. The value is passed on as written, so a case can give a number, a quoted text or a
    // variable.
    run_on_t(csv::kSetBox, {{"b1", "2"}, {"b2", "0"}, {"b3", "="}, {"b4", quoted(start)}});
    run_on_t(csv::kSetBox, {{"b1", "2"}, {"b2", "0"}, {"b3", op}, {"b4", value}});
    return cells("t")[0][2];
  }
};

TEST_F(CsvArithmetic, SetBoxOperators) {
  struct Case {
    const char* start;
    const char* op;
    const char* value;
    const char* stored;
  };
  // Whole results are stored without a fraction and others with six decimals, so 1 / 3 gives
  // 0.333333. A text counts by its leading number: 1.5e1 apples is 15, and 41 + 15 = 56. A number
  // times a text repeats the text, 3 times giving ababab and 0 times nothing.
  const Case cases[] = {
      {"x", "=", "5", "5"},
      {"x", "=", "2.5", "2.500000"},
      {"x", "=", "\"text\"", "text"},
      {"x", "=", "nothing_here", "undefined"},  // a variable holding nothing
      {"41", "+=", "1", "42"},
      {"41", "+=", "\"1.5e1 apples\"", "56"},
      {"10", "-=", "4", "6"},
      {"3", "*=", "4", "12"},
      {"3", "*=", "\"ab\"", "ababab"},
      {"0", "*=", "\"ab\"", ""},
      {"1", "/=", "3", "0.333333"},
      {"1", "/=", "0", "inf"},
      {"7", "div", "2", "3"},
      {"-7", "mod", "2", "-1"},
      {"a", "concat", "\"b\"", "0b"},
      {"7", "concat", "\"b\"", "7b"},
      {"12", "&=", "10", "8"},
      {"12", "^=", "10", "6"},
      {"12", "|=", "10", "14"},
      {"-8", ">>", "1", "-4"},
      {"1", "<<", "65", "2"},
      {"5", "whatever", "9", "9"},
  };
  // concat turns the start into a number first, so a becomes 0 and the result is 0b. mod keeps the
  // sign of the left side, giving -1 for -7 mod 2. A shift by 65 acts as a shift by 1, so 1
  // becomes 2. An unknown operator stores the value as = does.
  for (const Case& c : cases) EXPECT_EQ(set_box(c.start, c.op, c.value), c.stored) << c.start << " " << c.op << " " << c.value;
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(CsvArithmetic, SetBoxFindsCellsByNameAndRefusesBadPositions) {
  // The names resolve to column 1 and row 2, where the cell holds 3, and 3 + 10 = 13.
  run_on_t(csv::kSetBox, {{"b1", quoted("Score")}, {"b2", quoted("c")}, {"b3", "+="}, {"b4", "10"}});
  EXPECT_EQ(cells("t")[2][1], "13");
  struct Case {
    std::string column, row, alert;
  };
  // The column is checked before the row, so the first and third cases, wrong in both, name only
  // the column. Box 0, 0 is inside the table but holds a row name, which += may not change.
  const Case cases[] = {
      {quoted("Nope"), quoted("zz"), "Invalid column Nope in t"},
      {"1", quoted("zz"), "Invalid row zz in t"},
      {"3", "9", "Out of bounds column in t."},
      {"1", "3", "Out of bounds row in t."},
      {"1", "-1", "Out of bounds row in t."},
      {"0", "0", "You are trying to execute a math operation on the initial box of a row. This is not allowed."},
  };
  const Rows before = cells("t");
  for (const Case& c : cases) {
    alerts.texts.clear();
    run_on_t(csv::kSetBox, {{"b1", c.column}, {"b2", c.row}, {"b3", "+="}, {"b4", "1"}});
    EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.column << " " << c.row;
  }
  EXPECT_EQ(cells("t"), before);
}

TEST_F(CsvArithmetic, AssigningTheNameColumnRenamesTheRow) {
  run_on_t(csv::kSetBox, {{"b1", "0"}, {"b2", quoted("a")}, {"b3", "="}, {"b4", quoted("alpha")}});
  EXPECT_EQ(row_of("t", "alpha"), 0);
  // The old name must leave the map, or a would still lead to the renamed row.
  EXPECT_EQ(row_of("t", "a"), -1);
  // The same name again changes nothing; a name in use is refused.
  run_on_t(csv::kSetBox, {{"b1", "0"}, {"b2", "0"}, {"b3", "="}, {"b4", quoted("alpha")}});
  EXPECT_TRUE(alerts.texts.empty());
  run_on_t(csv::kSetBox, {{"b1", "0"}, {"b2", "0"}, {"b3", "="}, {"b4", quoted("b")}});
  EXPECT_THAT(alerts.texts, ElementsAre("Trying to change a row to a row that already exists."));
  EXPECT_EQ(cells("t")[0][0], "alpha");
}

TEST_F(CsvArithmetic, ARowRenamedToANumberKeepsTheRowIndexWhole) {
  // Row c (position 2) becomes the number 0: its name must not replace the
  // position key 0 of row a.
  run_on_t(csv::kSetBox, {{"b1", "0"}, {"b2", "2"}, {"b3", "="}, {"b4", "0"}});
  const engine::CsvTable renamed = *table("t");
  EXPECT_EQ(runtime.maps().find(renamed.row_names, 0.0), rt::Value("a"));
  // The position key 2 now leads to the name as the number 0, while the lookup by name uses the
  // text 0. The two kinds of key keep the name apart from position 0.
  EXPECT_EQ(runtime.maps().find(renamed.row_names, 2.0), rt::Value(0));
  EXPECT_EQ(row_of("t", "0"), 2);
  // Positions still mean positions; the name is found as a text.
  run_on_t(csv::kGetBox, {{"b1", "1"}, {"b2", "0"}, {"b3", "global.by_position"}});
  // A bare 0 is the position of row a, whose Score is 1; a quoted 0 is the name of the third row,
  // whose Score is 3.
  run_on_t(csv::kGetBox, {{"b1", "1"}, {"b2", quoted("0")}, {"b3", "global.by_name"}});
  EXPECT_EQ(global("by_position"), rt::Value("1"));
  EXPECT_EQ(global("by_name"), rt::Value("3"));
  // Another row cannot take the name 0 as a text, and deleting rows keeps
  // the map whole.
  run_on_t(csv::kSetBox, {{"b1", "0"}, {"b2", "1"}, {"b3", "="}, {"b4", quoted("0")}});
  EXPECT_THAT(alerts.texts, ElementsAre("Trying to change a row to a row that already exists."));
  run_on_t(csv::kDeleteRow, {{"b1", "0"}});
  // Deleting row 0 moves the others up by one: b from 1 to 0, and the row named 0 from 2 to 1.
  EXPECT_EQ(row_of("t", "0"), 1);
  EXPECT_EQ(row_of("t", "b"), 0);
  run_on_t(csv::kSave, {{"b1", "out.csv"}});
  EXPECT_EQ(file("out.csv"), "Name,Score,Team\r\nb,2,y\r\n0,3,z\r\n\",DefaulT,\",3,z\r\n");
}

TEST_F(CsvArithmetic, MathOverAColumnOrARow) {
  // Puts 10 and 9 into the Team cells of rows a and b, so that the row cases have two numeric
  // cells to work on.
  run_on_t(csv::kSetBox, {{"b1", "2"}, {"b2", "0"}, {"b3", "="}, {"b4", "10"}});
  run_on_t(csv::kSetBox, {{"b1", "2"}, {"b2", "1"}, {"b3", "="}, {"b4", "9"}});
  struct Case {
    const char* orientation;
    std::string position;
    const char* operation;
    rt::Value result;
  };
  // Orientation 0 takes a column and 1 a row. Operation 0 is the sum, 1 the mean, 2 the greatest
  // and 3 the least. Score holds 1, 2 and 3, giving 6 and 2; row a holds 1 and 10, giving 11 and
  // 5.5. Sum and mean answer numbers, while greatest and least answer the cell's text.
  const Case cases[] = {
      {"0", quoted("Score"), "0", rt::Value(6)},
      {"0", "1", "1", rt::Value(2)},
      {"0", "1", "2", rt::Value("3")},
      {"0", "1", "3", rt::Value("1")},
      {"0", "2", "2", rt::Value("z")},
      {"1", quoted("a"), "0", rt::Value(11)},  // the name cell is left out
      {"1", "0", "1", rt::Value(5.5)},
      {"1", "1", "2", rt::Value("9")},  // texts compare byte by byte
      {"1", "1", "3", rt::Value("2")},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case needs a new variable, because CSV Math refuses one that already exists.
    const std::string variable = "global.r" + std::to_string(i++);
    run_on_t(csv::kMath, {{"v0", c.orientation}, {"b1", c.position}, {"v1", c.operation}, {"b2", variable}});
    // The prefix "global." is seven characters long, so substr(7) leaves r0, r1 and so on, the
    // bare name that global looks up.
    EXPECT_EQ(global(variable.substr(7)), c.result) << variable;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(CsvArithmetic, MathRefusals) {
  runtime.maps().set(world.runs.global_variable, "taken", "keep");
  struct Case {
    const char* orientation;
    std::string position;
    std::string variable;
    std::string alert;
  };
  const Case cases[] = {
      {"0", "1", "", "Variable Name is needed CSV Math"},
      {"0", "1", "global.taken", "Variable global.taken already exists CSV Math"},
      {"0", quoted("Nope"), "global.v", "Invalid column Nope in t"},
      {"1", quoted("zz"), "global.v", "Invalid row zz in t"},
      {"0", "3", "global.v", "Out of bounds column in t."},
      {"1", "3", "global.v", "Out of bounds row in t."},
      {"1", "", "global.v", "Out of bounds row in t."},  // an empty box gives no value
  };
  for (const Case& c : cases) {
    alerts.texts.clear();
    run_on_t(csv::kMath, {{"v0", c.orientation}, {"b1", c.position}, {"v1", "0"}, {"b2", c.variable}});
    EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.position << " " << c.variable;
  }
  EXPECT_EQ(global("taken"), rt::Value("keep"));
  // The refused cases share global.v, so it must stay unset; a value left by one would turn the
  // next alert into "already exists".
  EXPECT_TRUE(global("v").is_undefined());
}

TEST_F(CsvArithmetic, MathOverAnEmptyRegion) {
  // Table e has only its name column, and a row's name cell does not count, so the region has no
  // cells at all.
  run({csv_command(csv::kCreate, {{"b0", "e"}, {"b1", "Name"}}), csv_command(csv::kAddRow, {{"b0", "e"}, {"b1", "r"}}),
       csv_command(csv::kMath, {{"b0", "e"}, {"v0", "1"}, {"b1", "0"}, {"v1", "1"}, {"b2", "global.mean"}}),
       csv_command(csv::kMath, {{"b0", "e"}, {"v0", "1"}, {"b1", "0"}, {"v1", "0"}, {"b2", "global.sum"}})});
  // The mean of no cells is not a number, and NaN is unequal even to itself, so it needs isnan
  // instead of EXPECT_EQ. The sum is simply 0.
  EXPECT_TRUE(std::isnan(global("mean").real()));
  EXPECT_EQ(global("sum"), rt::Value(0));
}

}  // namespace
}  // namespace engine_test
