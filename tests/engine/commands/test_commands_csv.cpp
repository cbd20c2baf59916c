// CSV tables through runs: making and filling tables, the file written by
// CSV Save and read by CSV Load, and the commands that test and measure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/commands/csv_world.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

class CsvTables : public CsvWorld {
 protected:
  // Name, Score (default 0) and Team (default red).
  std::vector<std::string> scores_table() {
    // Create makes only the first column, so it has to come before Add Columns. That command reads
    // pairs from b1 on, a name and then its default. The commands are returned rather than run, so
    // a test can append its own and carry out the whole list in one run.
    return {csv_command(csv::kCreate, {{"b0", "t"}, {"b1", "Name"}}),
            csv_command(csv::kAddColumns, {{"b0", "t"}, {"b1", "Score"}, {"b2", "0"}, {"b3", "Team"}, {"b4", "red"}})};
  }
  // Each call overwrites the same in.csv. A second load in one test needs another table name,
  // unless the first was refused, because a name in use is not loaded again.
  void load(const std::string& bytes, const std::string& name = "t") {
    files_test::write_bytes(folder / "in.csv", bytes);
    run({csv_command(csv::kLoad, {{"b0", name}, {"b1", "in.csv"}})});
  }
  // The table must exist, since found is dereferenced. Entry i belongs to column position i, so
  // the name column's entry comes first.
  std::vector<std::string> defaults(const std::string& name) {
    std::vector<std::string> texts;
    const auto found = table(name);
    for (std::size_t i = 0; i < runtime.lists().size(found->column_defaults); ++i)
      texts.push_back(runtime.lists().get(found->column_defaults, static_cast<std::ptrdiff_t>(i)).to_text());
    return texts;
  }
};

TEST_F(CsvTables, CreateAddColumnsAndRowsFillFromTheDefaults) {
  std::vector<std::string> commands = scores_table();
  commands.push_back(csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", "a"}}));
  commands.push_back(csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", ""}}));  // an empty name, once
  run(commands);
  // Add Row is given only the name; the cells at positions 1 and 2 come from the same positions in
  // the defaults list.
  EXPECT_EQ(cells("t"), (Rows{{"a", "0", "red"}, {"", "0", "red"}}));
  EXPECT_EQ(column_of("t", "Team"), 2);
  // An empty text is a valid row name and can be looked up. Positions count from 0 below the
  // header, so the second row is 1.
  EXPECT_EQ(row_of("t", ""), 1);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(CsvTables, NewColumnsReachExistingRows) {
  // Row a is made while Name is the only column. Its Score can therefore come only from Add
  // Columns writing the default 7 into rows that are already there.
  run({csv_command(csv::kCreate, {{"b0", "t"}, {"b1", "Name"}}), csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", "a"}}),
       csv_command(csv::kAddColumns, {{"b0", "t"}, {"b1", "Score"}, {"b2", "7"}})});
  EXPECT_EQ(cells("t"), (Rows{{"a", "7"}}));
}

TEST_F(CsvTables, RefusalsAlertAndChangeNothing) {
  std::vector<std::string> commands = scores_table();
  commands.push_back(csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", "a"}}));
  commands.push_back(csv_command(csv::kCreate, {{"b0", "t"}, {"b1", "Other"}}));
  commands.push_back(csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", "a"}}));
  // The taken first pair is skipped; the second is still added.
  commands.push_back(csv_command(csv::kAddColumns, {{"b0", "t"}, {"b1", "Score"}, {"b2", "9"}, {"b3", "Bonus"}, {"b4", "1"}}));
  commands.push_back(csv_command(csv::kAddRow, {{"b0", "missing"}, {"b1", "x"}}));
  run(commands);
  // A refusal does not end the run: the alerts come in command order, and the commands after the
  // first refusal are still carried out.
  EXPECT_THAT(alerts.texts, ElementsAre("CSV t already exists.", "Row a already exists in CSV t",
                                        "Column Score already exists in CSV t", "CSV missing does not exist."));
  // Score stays 0 and not 9, because skipping a taken name skips its default too. Bonus reaches
  // row a with 1.
  EXPECT_EQ(cells("t"), (Rows{{"a", "0", "red", "1"}}));
}

TEST_F(CsvTables, SizeExistsAndColumnExists) {
  std::vector<std::string> commands = scores_table();
  // v0 picks what is counted: 1 gives the columns, here 3, and 0 gives the rows, here none yet.
  commands.push_back(csv_command(csv::kGetSize, {{"b0", "t"}, {"b1", "global.columns"}, {"v0", "1"}}));
  commands.push_back(csv_command(csv::kGetSize, {{"b0", "t"}, {"b1", "global.rows"}, {"v0", "0"}}));
  commands.push_back(csv_command(csv::kExists, {{"b0", "t"}, {"b1", "global.yes"}}));
  // Table names are matched by case, so T does not find t.
  commands.push_back(csv_command(csv::kExists, {{"b0", "T"}, {"b1", "global.no"}}));
  // The kind of value decides the question: a number asks for the name at that position, so 0
  // answers Name, while a quoted text asks for the position of that name, so Team answers 2.
  commands.push_back(csv_command(csv::kColumnExists, {{"b0", "t"}, {"b1", "0"}, {"b2", "global.first"}}));
  commands.push_back(csv_command(csv::kColumnExists, {{"b0", "t"}, {"b1", quoted("Team")}, {"b2", "global.team"}}));
  commands.push_back(csv_command(csv::kColumnExists, {{"b0", "t"}, {"b1", quoted("2")}, {"b2", "global.none"}}));
  run(commands);
  EXPECT_EQ(global("columns"), rt::Value(3));
  EXPECT_EQ(global("rows"), rt::Value(0));
  EXPECT_EQ(global("yes"), rt::Value(true));
  EXPECT_EQ(global("no"), rt::Value(false));
  EXPECT_EQ(global("first"), rt::Value("Name"));
  EXPECT_EQ(global("team"), rt::Value(2));
  EXPECT_EQ(global("none"), rt::Value(-1));  // the text 2 names no column
}

TEST_F(CsvTables, DeleteFreesTheTableAndItsParts) {
  run(scores_table());
  // Copied before the delete, because the handles of the grid, map and list can no longer be read
  // from the table afterwards.
  const engine::CsvTable made = *table("t");
  run({csv_command(csv::kDelete, {{"b0", "t"}})});
  EXPECT_FALSE(table("t"));
  // The table refers to its parts by handle, so removing the table alone would leave them behind
  // in the runtime; each store is asked separately.
  EXPECT_FALSE(runtime.grids().exists(made.cell_grid));
  EXPECT_FALSE(runtime.maps().exists(made.column_names));
  EXPECT_FALSE(runtime.lists().exists(made.column_defaults));
  // Delete alerts on success too, so an alert here is no sign of a refusal.
  EXPECT_THAT(alerts.texts, ElementsAre("CSV t was deleted."));
}

TEST_F(CsvTables, SaveWritesHeaderRowsAndTheDefaultsLine) {
  std::vector<std::string> commands = scores_table();
  commands.push_back(csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", "a"}}));
  // b1 is the column, b2 the row, b3 the operator and b4 the value. A bare 5 is a number, while
  // blue needs quotes to be taken as a text.
  commands.push_back(csv_command(csv::kSetBox, {{"b0", "t"}, {"b1", "1"}, {"b2", "0"}, {"b3", "="}, {"b4", "5"}}));
  commands.push_back(csv_command(csv::kSetBox, {{"b0", "t"}, {"b1", "2"}, {"b2", "0"}, {"b3", "="}, {"b4", quoted("blue")}}));
  commands.push_back(csv_command(csv::kSave, {{"b0", "t"}, {"b1", "out.csv"}}));
  commands.push_back(csv_command(csv::kCreate, {{"b0", "bare"}, {"b1", "Only"}}));
  commands.push_back(csv_command(csv::kSave, {{"b0", "bare"}, {"b1", "bare.csv"}}));
  run(commands);
  // The last line holds the defaults 0 and red, not the changed cells 5 and blue. Its marker
  // ,DefaulT, stands in the name column and contains commas, so it is written in quotes.
  EXPECT_EQ(file("out.csv"), "Name,Score,Team\r\na,5,blue\r\n\",DefaulT,\",0,red\r\n");
  // A table without rows still gets its defaults line, which is the marker alone when there is
  // only a name column.
  EXPECT_EQ(file("bare.csv"), "Only\r\n\",DefaulT,\"\r\n");
}

TEST_F(CsvTables, CellsWithCommasQuotesAndLineBreaksSurviveSaveAndLoad) {
  // Each text serves as a row name and as a cell, so the texts must differ from one another: Add
  // Row refuses a repeated name.
  const std::vector<std::string> texts = {"x,y", "say \"hi\"", "a\",b", "two\nlines", "cr\r\nlf", "", " padded "};
  std::vector<std::string> commands = {csv_command(csv::kCreate, {{"b0", "t"}, {"b1", "Name"}}),
                                       csv_command(csv::kAddColumns, {{"b0", "t"}, {"b1", "Text"}, {"b2", "d,\"q\""}})};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    commands.push_back(csv_command(csv::kAddRow, {{"b0", "t"}, {"b1", texts[i]}}));
    // The value box needs a text in quotes. Inner quotes go in as they are, and only the outer
    // pair is taken off, so the cell receives say "hi" with its own quotes.
    commands.push_back(csv_command(csv::kSetBox, {{"b0", "t"}, {"b1", "1"}, {"b2", std::to_string(i)}, {"b3", "="},
                                                  {"b4", "\"" + texts[i] + "\""}}));
  }
  commands.push_back(csv_command(csv::kSave, {{"b0", "t"}, {"b1", "out.csv"}}));
  // Loaded under another name, because t still exists in this run and its name would be refused.
  commands.push_back(csv_command(csv::kLoad, {{"b0", "back"}, {"b1", "out.csv"}}));
  run(commands);
  Rows expected;
  for (const std::string& text : texts) expected.push_back({text, text});
  EXPECT_EQ(cells("t"), expected);
  EXPECT_EQ(cells("back"), expected);
  // The default d,"q" holds a comma and quotes as well, so the defaults line needs the same
  // quoting as the rows.
  EXPECT_EQ(defaults("back"), (std::vector<std::string>{"", "d,\"q\""}));
  EXPECT_TRUE(alerts.texts.empty()) << alerts.texts.front();
}

TEST_F(CsvTables, LoadTakesHeaderDataAndDefaults) {
  // The lines end in CR LF, LF and a lone CR in turn, and all three count as line ends. The blank
  // line after the header is skipped, and the field extra, which has no column, is dropped.
  load("Name,Score,Team\r\n\r\na,5,blue\nb,6\r\",DefaulT,\",0,red,extra\r\n");
  EXPECT_EQ(cells("t"), (Rows{{"a", "5", "blue"}, {"b", "6", "0"}}));  // a short line leaves the number 0
  EXPECT_EQ(defaults("t"), (std::vector<std::string>{"", "0", "red"}));
  EXPECT_EQ(row_of("t", "b"), 1);
  EXPECT_EQ(row_of("t", ",DefaulT,"), -1);
  // row_names holds positions as number keys beside the names. A defaults line wrongly kept as a
  // third row would show up as key 2.
  EXPECT_FALSE(runtime.maps().has(table("t")->row_names, 2.0));
  EXPECT_EQ(column_of("t", "Score"), 1);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(CsvTables, LoadWithoutADefaultsLineTakesThemFromTheLastRow) {
  load("Name,Score\na,1\nb,2\n");
  EXPECT_EQ(cells("t"), (Rows{{"a", "1"}, {"b", "2"}}));
  // Row b stays an ordinary row and also lends its 2 as the default for Score. The entry for the
  // name column is empty, not b.
  EXPECT_EQ(defaults("t"), (std::vector<std::string>{"", "2"}));
}

TEST_F(CsvTables, LoadOfOnlyAHeaderOrAHeaderAndDefaults) {
  load("Name,Score,Team\n", "header");
  load("Name,Score\n\",DefaulT,\",9\n", "both");
  EXPECT_EQ(cells("header"), Rows{});
  // With nothing below it, the header is itself the last line, so the column names become the
  // defaults.
  EXPECT_EQ(defaults("header"), (std::vector<std::string>{"", "Score", "Team"}));
  EXPECT_EQ(cells("both"), Rows{});
  EXPECT_EQ(defaults("both"), (std::vector<std::string>{"", "9"}));
}

// A saved table edited by hand, with one quote left open: the other rows
// and the defaults line stay as they were, and so does the file saved back.
TEST_F(CsvTables, AQuoteLeftOpenSpoilsOnlyItsOwnRow) {
  // The quote before a is not closed on its line. Reading on to the next quote would swallow the
  // start of row b, so the field ends with the line instead: a,5,blue becomes the name and the two
  // missing cells become 0. The quote in row c does close, so its line break stays inside the
  // cell.
  const std::string saved = "Name,Score,Team\r\n\"a,5,blue\r\nb,6,\"x,y\"\r\nc,7,\"two\r\nlines\"\r\n"
                            "\",DefaulT,\",0,red\r\n";
  files_test::write_bytes(folder / "in.csv", saved);
  run({csv_command(csv::kLoad, {{"b0", "t"}, {"b1", "in.csv"}}), csv_command(csv::kSave, {{"b0", "t"}, {"b1", "out.csv"}})});
  EXPECT_EQ(cells("t"), (Rows{{"a,5,blue", "0", "0"}, {"b", "6", "x,y"}, {"c", "7", "two\r\nlines"}}));
  EXPECT_EQ(defaults("t"), (std::vector<std::string>{"", "0", "red"}));
  // The damaged row is written with both quotes, since its name contains commas; the other lines
  // come back byte for byte.
  EXPECT_EQ(file("out.csv"), "Name,Score,Team\r\n\"a,5,blue\",0,0\r\nb,6,\"x,y\"\r\nc,7,\"two\r\nlines\"\r\n"
                             "\",DefaulT,\",0,red\r\n");
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(CsvTables, LoadRefusals) {
  struct Case {
    const char* bytes;
    const char* alert;
  };
  // An empty file and one of blank lines both lack a header, and they give the same alert as the
  // file that does not exist, tried after the loop.
  const Case cases[] = {
      {"", "Failed to load CSV file."},
      {"\r\n\n", "Failed to load CSV file."},
      {"\",DefaulT,\",1\n", "Invalid CSV file."},
      {"Name,Score,Score\na,1,2\n", "CSV has duplicate column names. Unable to load."},
      {"Name\na\nb\na\n", "CSV has duplicate first row names. Unable to load."},
  };
  for (const Case& c : cases) {
    alerts.texts.clear();
    load(c.bytes);
    EXPECT_THAT(alerts.texts, ElementsAre(c.alert)) << c.bytes;
    // No half-made table may remain. It would also make the next case, which loads under t again,
    // fail because the name is taken.
    EXPECT_FALSE(table("t")) << c.bytes;
  }
  alerts.texts.clear();
  run({csv_command(csv::kLoad, {{"b0", "t"}, {"b1", "no such file.csv"}})});
  EXPECT_THAT(alerts.texts, ElementsAre("Failed to load CSV file."));
}

TEST_F(CsvTables, LoadUnderATakenNameRefusesBeforeReading) {
  run(scores_table());
  // The file does not exist either, so the alert shows which check comes first: reading first
  // would have given "Failed to load CSV file."
  run({csv_command(csv::kLoad, {{"b0", "t"}, {"b1", "missing.csv"}})});
  EXPECT_THAT(alerts.texts, ElementsAre("CSV t already exists."));
  EXPECT_EQ(table("t")->column_count, 3);
}

TEST_F(CsvTables, SaveStaysInsideTheProgramFolderUnderProtection) {
  // Both folders are made beforehand, so a file that is absent afterwards points to a refusal and
  // not to a folder that was never there.
  std::filesystem::create_directories(folder / "json");
  std::filesystem::create_directories(folder / "sub");
  files_test::TempFolder elsewhere;
  std::vector<std::string> commands = scores_table();
  // Only the last path is allowed. It contains .. but resolves to kept.csv in the program folder,
  // so the place it leads to decides, not its spelling.
  for (const std::string& path : {elsewhere / "out.csv", std::string("../out.csv"), std::string("json/decks.csv"),
                                  std::string("settings.ini"), std::string("sub/../kept.csv")})
    commands.push_back(csv_command(csv::kSave, {{"b0", "t"}, {"b1", path}}));
  run(commands);
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "out.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder / "json/decks.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini"));
  EXPECT_TRUE(std::filesystem::exists(folder / "kept.csv"));
  // Five saves give four alerts, in the order of the paths: entries 0 and 1 leave the folder and
  // share one text, and entry 3 names settings.ini.
  ASSERT_EQ(alerts.texts.size(), 4u);
  EXPECT_EQ(alerts.texts[0],
            "DRUVO cannot modify or delete files outside of its own directory if Enhanced protection mode in Settings "
            "is enabled.");
  EXPECT_EQ(alerts.texts[1], alerts.texts[0]);
  EXPECT_EQ(alerts.texts[3],
            "DRUVO cannot modify or delete DRUVO system file settings.ini if Enhanced protection mode in Settings is "
            "enabled.");
}

TEST_F(CsvTables, SaveToAnUnwritablePlaceLeavesNoFileAndNoAlert) {
  std::vector<std::string> commands = scores_table();
  // Save does not create the missing folder, and its failure is silent, unlike a failed load,
  // which alerts.
  commands.push_back(csv_command(csv::kSave, {{"b0", "t"}, {"b1", "no folder/out.csv"}}));
  run(commands);
  EXPECT_FALSE(std::filesystem::exists(folder / "no folder"));
  EXPECT_TRUE(alerts.texts.empty());
}

}  // namespace
}  // namespace engine_test
