// The deck command report's two texts, from decks written as JSON: the
// counts by type in the summary, the blocks by button in the details, and
// commands whose type is no whole number in range.
#include <gtest/gtest.h>

#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/windows/main_window/command_report.h"

namespace {

using ui::main_window::command_report_details;
using ui::main_window::command_report_summary;

// The summary breaks its lines with \r, while the blocks of the details mix \n and \r; the
// comparisons are exact, so the two can't be swapped.
constexpr const char* kCriticalHeading = "Critical Commands Used\r______________\r\r";
constexpr const char* kLesserHeading = "\r\r\r\rLesser Critical Commands Used\r______________\r\r";
// The rule that opens each button's block in the details.
const std::string kHashes(63, '#');

// Keeps the catalogue and each decoded deck until the test ends, so a test can build several decks
// without freeing them.
class CommandReport : public ::testing::Test {
 protected:
  CommandReport() {
    // The catalogue's names of the types the reports name, by position.
    catalogue = runtime.lists().create();
    const std::pair<int, const char*> names[] = {
        {0, "Send to Extension"}, {2, "Set Local Variable"}, {65, "Send OBS Request"},
        {136, "Open URL"},        {227, "File Delete"},       {228, "Send UDP Packet"}};
    for (const auto& [type, name] : names) {
      const rt::Handle entry = runtime.maps().create();
      runtime.maps().set(entry, "name", name);
      // The type is the position in the list. The list starts out empty, so setting position 227
      // also has to lengthen it.
      runtime.lists().set(catalogue, type, entry);
      // Without the mark the entry would be a mere number to the list, not a map it holds.
      runtime.lists().mark_map(catalogue, type);
    }
  }
  ~CommandReport() override {
    runtime.lists().destroy(catalogue);
    for (const rt::Handle deck : decks) runtime.maps().destroy(deck);
  }

  // A deck of buttons, each given as its command list and release list of
  // cmd values in JSON.
  rt::Handle deck(std::initializer_list<std::pair<std::string, std::string>> buttons) {
    std::string json = R"({"button_list": [)";
    int n = 0;
    for (const auto& [press, release] : buttons) {
      // n serves twice: above zero it asks for a comma, and counted up it gives the ids, so the
      // first button is ID1.
      if (n) json += ", ";
      json += R"({"button_id": "ID)" + std::to_string(++n) + R"(", "command_list": [)" + commands(press) +
              R"(], "release_list": [)" + commands(release) + "]}";
    }
    json += "]}";
    decks.push_back(rt::json::decode(runtime, json));
    return decks.back();
  }
  // Splits at semicolons and pastes each piece in as raw JSON: "2;227" gives {"cmd": 2}, {"cmd":
  // 227}. A piece may thus be a text, null or a list, but can't contain a semicolon itself. An
  // empty string gives no commands.
  static std::string commands(const std::string& cmds) {
    std::string out;
    std::size_t start = 0;
    while (start < cmds.size()) {
      std::size_t end = cmds.find(';', start);
      if (end == std::string::npos) end = cmds.size();
      if (!out.empty()) out += ", ";
      out += R"({"cmd": )" + cmds.substr(start, end - start) + "}";
      // After the last piece this lies past the end of the string, which ends the loop.
      start = end + 1;
    }
    return out;
  }
  std::string summary(rt::Handle d) { return command_report_summary(runtime, d); }
  std::string details(rt::Handle d) { return command_report_details(runtime, d, catalogue); }

  rt::Runtime runtime;
  rt::Handle catalogue = rt::kNoHandle;
  std::vector<rt::Handle> decks;
};

TEST_F(CommandReport, TheSummaryCountsEachTypeOverBothListsOfEveryButtonInTableOrder) {
  // Type 227 stands twice in the first button's commands and once in the second's release list,
  // which makes 3. Type 2 has no line in the summary.
  const rt::Handle d = deck({{"227;227;136", ""}, {"2", "227;0;65;65"}});
  EXPECT_EQ(summary(d), std::string(kCriticalHeading) + "File Delete: 3\r" + kLesserHeading +
                            "Extension command: 1\rFetch OBS data: 2\rOpen URL: 1\r");
  // With nothing to report both headings still stand, even for a deck without buttons.
  EXPECT_EQ(summary(deck({{"2;3", "4"}})), std::string(kCriticalHeading) + kLesserHeading);
  EXPECT_EQ(summary(deck({})), std::string(kCriticalHeading) + kLesserHeading);
}

TEST_F(CommandReport, DetailsListReportedCommandsByTheirPlaceInTheirListAndSkipQuietButtons) {
  // Places count from 0 and include unreported commands: in "2;227;136" the 2 takes place 0, so
  // File Delete is 1 and Open URL 2. The second button has nothing to report and gets no block,
  // while the third shows its empty command list because its release list has an entry.
  const rt::Handle d = deck({{"2;227;136", "136"}, {"2;2", "2"}, {"", "228"}});
  EXPECT_EQ(details(d), kHashes + "\nButton ID: ID1\n\nCommands\n\n1: File Delete\r2: Open URL\r\n\nRelease\n\n0: Open URL\r" +
                            kHashes + "\nButton ID: ID3\n\nCommands\n\n\n\nRelease\n\n0: Send UDP Packet\r");
  EXPECT_EQ(details(deck({{"2", "2"}})), "");
}

TEST_F(CommandReport, ACommandWhoseTypeIsNoWholeNumberInRangeIsNeitherCountedNorListed) {
  // Two of these would pass if the number were simply cut to an integer: 227.5 would become File
  // Delete and -0.5 would become type 0, which is reported as well.
  const struct {
    const char* what;
    const char* cmd;
  } cases[] = {
      {"negative", "-227"}, {"fraction", "227.5"}, {"past the counters", "2001"}, {"huge", "1e300"},
      {"text", "\"227\""}, {"null", "null"},      {"a list", "[227]"},         {"below zero by a hair", "-0.5"},
  };
  for (const auto& c : cases) {
    // The bad command still takes its place: the File Delete after it is 1.
    const rt::Handle d = deck({{std::string(c.cmd) + ";227", ""}});
    // The count of 1 comes from the valid command alone, so a bad one neither adds to it nor stops
    // the reading of the list.
    EXPECT_EQ(summary(d), std::string(kCriticalHeading) + "File Delete: 1\r" + kLesserHeading) << c.what;
    EXPECT_EQ(details(d), kHashes + "\nButton ID: ID1\n\nCommands\n\n1: File Delete\r\n\nRelease\n\n") << c.what;
  }
}

}  // namespace
