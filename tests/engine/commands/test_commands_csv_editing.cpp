// CSV editing through runs: exchanging, sorting, searching and deleting
// rows and columns, and reading one cell. After every command the grid
// matches the counts and the name maps lead both ways.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/commands/csv_world.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

// Checks the commands that exchange, sort, search and delete rows and columns of a table loaded
// anew for each test. Commands go through run_on_t one after another, each working on what the
// last one left. cells shows the grid, while row_of and column_of ask the name maps, so a change
// made in only one of them comes to light. The defaults list belongs to positions and does not
// follow a column that moves, which several expected rows depend on.
class CsvEditing : public CsvWorld {
 protected:
  // Name, Score (default 0), Team (default red); rows a 9 x, b 10 y, c 2 z.
  CsvEditing() {
    // The defaults line is written out because without it the last row would lend its 2 and z as
    // defaults.
    files_test::write_bytes(folder / "t.csv", "Name,Score,Team\na,9,x\nb,10,y\nc,2,z\n\",DefaulT,\",0,red\n");
    run({csv_command(csv::kLoad, {{"b0", "t"}, {"b1", "t.csv"}})});
  }
  // Takes the names from column 0 of the grid and not from the row map, so the sort test can
  // compare the two.
  std::vector<std::string> names_in_order() {
    std::vector<std::string> names;
    for (const auto& row : cells("t")) names.push_back(row[0]);
    return names;
  }
};

TEST_F(CsvEditing, MoveRowExchangesRowsWithTheirNames) {
  // The two rows trade places and b stays where it was; nothing is shifted. One box gives a
  // position and the other a name, so the two kinds can be mixed.
  run_on_t(csv::kMoveRow, {{"b1", "0"}, {"b2", quoted("c")}});
  EXPECT_EQ(cells("t"), (Rows{{"c", "2", "z"}, {"b", "10", "y"}, {"a", "9", "x"}}));
  EXPECT_EQ(row_of("t", "a"), 2);
  EXPECT_EQ(row_of("t", "c"), 0);
}

TEST_F(CsvEditing, MoveColumnKeepsTheDefaultsByPosition) {
  run_on_t(csv::kMoveColumn, {{"b1", quoted("Team")}, {"b2", "1"}});
  run_on_t(csv::kAddRow, {{"b1", "d"}});
  EXPECT_EQ(cells("t")[0], (std::vector<std::string>{"a", "x", "9"}));
  // The defaults stay in the order 0, red while the columns are now Team, Score, so the new row
  // gets 0 under Team and red under Score.
  EXPECT_EQ(cells("t")[3], (std::vector<std::string>{"d", "0", "red"}));
  EXPECT_EQ(column_of("t", "Team"), 1);
  EXPECT_EQ(column_of("t", "Score"), 2);
}

TEST_F(CsvEditing, MovesOutOfBoundsOrUnknownAreRefused) {
  struct Case {
    int type;
    const char* first;
    const char* second;
    const char* alert;
  };
  // Moving a row onto itself and giving a fraction both count as out of bounds. Column 0 cannot be
  // moved because it holds the row names, although row 0 can. With two unknown names only the
  // first is reported.
  const Case cases[] = {
      {csv::kMoveRow, "1", "1", "Out of bounds row in t."},
      {csv::kMoveRow, "-1", "0", "Out of bounds row in t."},
      {csv::kMoveRow, "0", "3", "Out of bounds row in t."},
      {csv::kMoveRow, "0.5", "1", "Out of bounds row in t."},
      {csv::kMoveRow, "\"zz\"", "\"yy\"", "Invalid row zz in t"},
      {csv::kMoveColumn, "0", "1", "Out of bounds column in t."},
      {csv::kMoveColumn, "1", "3", "Out of bounds column in t."},
      {csv::kMoveColumn, "1", "\"Nope\"", "Invalid column Nope in t"},
  };
  const Rows before = cells("t");
  for (const Case& c : cases) {
    alerts.texts.clear();
    run_on_t(c.type, {{"b1", c.first}, {"b2", c.second}});
    EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.first << " " << c.second;
  }
  EXPECT_EQ(cells("t"), before);
}

TEST_F(CsvEditing, SortByTextOrNumberBothWays) {
  struct Case {
    const char* ascending;
    const char* numbers;
    std::vector<std::string> order;
  };
  // v0 set to 1 sorts upwards and v1 set to 1 compares as numbers. As texts 10 comes before 2 and
  // 2 before 9, because the first characters decide; as numbers the order is 2, 9, 10. Each case
  // sorts the order left by the one before.
  const Case cases[] = {
      {"0", "0", {"a", "c", "b"}},  // texts descending: 9, 2, 10
      {"1", "0", {"b", "c", "a"}},
      {"0", "1", {"b", "a", "c"}},  // numbers descending: 10, 9, 2
      {"1", "1", {"c", "a", "b"}},
  };
  for (const Case& c : cases) {
    run_on_t(csv::kSort, {{"b1", quoted("Score")}, {"v0", c.ascending}, {"v1", c.numbers}});
    EXPECT_EQ(names_in_order(), c.order) << c.ascending << c.numbers;
    // Sorting must also renumber the row map, or a name would lead to the place its row had
    // before.
    for (std::size_t r = 0; r < c.order.size(); ++r) EXPECT_EQ(row_of("t", c.order[r]), static_cast<double>(r));
  }
}

TEST_F(CsvEditing, SortAsNumbersCountsTextsWithoutANumberAsZero) {
  // Score becomes none, 10 and -1 for rows a, b and c. Read as numbers these are 0, 10 and -1, so
  // the upward order is c, a, b.
  run_on_t(csv::kSetBox, {{"b1", "1"}, {"b2", "0"}, {"b3", "="}, {"b4", quoted("none")}});
  run_on_t(csv::kSetBox, {{"b1", "1"}, {"b2", "2"}, {"b3", "="}, {"b4", "-1"}});
  run_on_t(csv::kSort, {{"b1", "1"}, {"v0", "1"}, {"v1", "1"}});
  EXPECT_EQ(names_in_order(), (std::vector<std::string>{"c", "a", "b"}));
  // The 0 serves only for comparing; the cell keeps its text.
  EXPECT_EQ(cells("t")[1][1], "none");
  EXPECT_EQ(table("t")->column_count, 3);
}

TEST_F(CsvEditing, SortRefusals) {
  run_on_t(csv::kSort, {{"b1", "3"}});
  run_on_t(csv::kSort, {{"b1", quoted("Nope")}});
  EXPECT_THAT(alerts.texts, ElementsAre("Out of bounds column in t.", "Invalid column Nope in t"));
}

TEST_F(CsvEditing, GetBoxWritesTheCellOrNoValue) {
  run_on_t(csv::kGetBox, {{"b1", quoted("Team")}, {"b2", quoted("b")}, {"b3", "global.team"}});
  run_on_t(csv::kGetBox, {{"b1", "0"}, {"b2", "2"}, {"b3", "global.name"}});
  for (const auto& [column, row] : std::vector<std::pair<std::string, std::string>>{
           {quoted("Nope"), "0"}, {"1", quoted("zz")}, {"3", "0"}, {"1", "3"}, {"-1", "0"}}) {
    // An old value is stored first, so finding no value afterwards proves that the command cleared
    // the variable and not that it was never set.
    runtime.maps().set(world.runs.global_variable, "none", "old");
    run_on_t(csv::kGetBox, {{"b1", column}, {"b2", row}, {"b3", "global.none"}});
    EXPECT_TRUE(global("none").is_undefined()) << column << " " << row;
  }
  EXPECT_EQ(global("team"), rt::Value("y"));
  EXPECT_EQ(global("name"), rt::Value("c"));
  // Unlike CSV Set Box, a wrong column or row is answered by the missing value alone, without an
  // alert.
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(CsvEditing, FindValueInAColumnOrARow) {
  struct Case {
    int type;
    std::string position;
    const char* text;
    double found;
  };
  // A search in a column answers a row position and a search in a row answers a column position,
  // with -1 for no match. The text sought is given bare, not as a quoted value.
  const Case cases[] = {
      {csv::kColumnFind, "2", "y", 1},
      {csv::kColumnFind, quoted("Score"), "2", 2},
      {csv::kColumnFind, "0", "c", 2},  // the name column through the row map
      {csv::kColumnFind, "0", "nobody", -1},
      {csv::kColumnFind, "1", "11", -1},
      {csv::kColumnFind, "7", "y", -1},  // past the last column
      {csv::kColumnFind, "1.5", "10", -1},  // a fraction is no position
      {csv::kColumnFind, "-1", "b", 1},     // not above 0.5: the name column
      {csv::kRowFind, quoted("b"), "y", 2},
      {csv::kRowFind, "1", "b", 0},  // the row's own name: column 0
      {csv::kRowFind, "0", "nothing", -1},
      {csv::kRowFind, "5", "x", -1},
  };
  for (const Case& c : cases) {
    run_on_t(c.type, {{"b1", c.position}, {"b2", c.text}, {"b3", "global.found"}});
    EXPECT_EQ(global("found"), rt::Value(c.found)) << c.type << " " << c.position << " " << c.text;
  }
  // A position outside the table just answers -1, but an unknown name raises an alert.
  run_on_t(csv::kColumnFind, {{"b1", quoted("Nope")}, {"b2", "x"}, {"b3", "global.x"}});
  run_on_t(csv::kRowFind, {{"b1", quoted("zz")}, {"b2", "x"}, {"b3", "global.x"}});
  EXPECT_THAT(alerts.texts, ElementsAre("Invalid column Nope in t", "Invalid row zz in t"));
}

TEST_F(CsvEditing, DeleteRowMovesTheFollowingRowsUp) {
  run_on_t(csv::kDeleteRow, {{"b1", "0"}});
  EXPECT_EQ(cells("t"), (Rows{{"b", "10", "y"}, {"c", "2", "z"}}));
  EXPECT_EQ(row_of("t", "b"), 0);
  EXPECT_EQ(row_of("t", "c"), 1);
  EXPECT_EQ(row_of("t", "a"), -1);
  // Two rows are left, so only the position keys 0 and 1 may remain; a leftover key 2 would still
  // name a row that has moved up.
  EXPECT_FALSE(runtime.maps().has(table("t")->row_names, 2.0));
  run_on_t(csv::kDeleteRow, {{"b1", quoted("c")}});
  EXPECT_EQ(cells("t"), (Rows{{"b", "10", "y"}}));
  // Only row b is left at position 0, so position 1 is already past the end.
  run_on_t(csv::kDeleteRow, {{"b1", "1"}});
  run_on_t(csv::kDeleteRow, {{"b1", quoted("a")}});
  EXPECT_THAT(alerts.texts, ElementsAre("Out of bounds row in t.", "Invalid row a in t"));
}

TEST_F(CsvEditing, DeleteColumnKeepsTheDefaultsList) {
  run_on_t(csv::kDeleteColumn, {{"b1", quoted("Score")}});
  EXPECT_EQ(cells("t"), (Rows{{"a", "x"}, {"b", "y"}, {"c", "z"}}));
  EXPECT_EQ(column_of("t", "Team"), 1);
  EXPECT_EQ(column_of("t", "Score"), -1);
  EXPECT_FALSE(runtime.maps().has(table("t")->column_names, 2.0));
  // The list still has three entries for two columns, because deleting a column leaves it alone.
  EXPECT_EQ(runtime.lists().size(table("t")->column_defaults), 3u);
  // Column 1 now takes the default of position 1.
  run_on_t(csv::kAddRow, {{"b1", "d"}});
  // Team has moved to position 1 and so takes the 0 that was given for Score, not its own red.
  EXPECT_EQ(cells("t")[3], (std::vector<std::string>{"d", "0"}));
  // Column 0 is inside the table but holds the row names, so it is refused like position 2, which
  // is past the end now that two columns remain.
  run_on_t(csv::kDeleteColumn, {{"b1", "0"}});
  run_on_t(csv::kDeleteColumn, {{"b1", "2"}});
  EXPECT_THAT(alerts.texts, ElementsAre("Out of bounds column in t.", "Out of bounds column in t."));
}

TEST_F(CsvEditing, EveryCommandOnAMissingTableSaysSo) {
  for (int type : {csv::kMoveRow, csv::kMoveColumn, csv::kSort, csv::kGetBox, csv::kColumnFind, csv::kRowFind,
                   csv::kDeleteRow, csv::kDeleteColumn, csv::kSetBox, csv::kMath, csv::kSave, csv::kDelete,
                   csv::kGetSize, csv::kColumnExists, csv::kAddColumns}) {
    alerts.texts.clear();
    // One set of boxes serves all these commands, even where it does not suit them: the missing
    // table is reported before anything else, and as the only alert.
    run({csv_command(type, {{"b0", "gone"}, {"b1", "1"}, {"b2", "global.v"}})});
    EXPECT_THAT(alerts.texts, ElementsAre("CSV gone does not exist.")) << type;
  }
}

}  // namespace
}  // namespace engine_test
