// Files a user edits by hand or a stream's text names, run as buttons in the
// whole program: INI names taken as they are, names that would add lines
// refused, and a CSV file with a quote left open loaded and saved back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/containers/maps.h"
#include "support/program_harness.h"

namespace {

using ::testing::ElementsAre;
using test_support::ProgramHarness;

class ProgramDataFiles : public ::testing::Test {
 protected:
  // One button "b" with the given command records, each a JSON object body.
  void write_deck(const std::vector<std::string>& records) {
    std::string commands;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i) commands += ", ";
      commands += R"({"pos": )" + std::to_string(i) + R"(, "ms": 0, )" + records[i] + "}";
    }
    harness.write_file("json/decks_data.json",
                       R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)"
                       R"({"button_id": "b", "persistent": false, "command_list": [)" +
                           commands + R"(]}]}], "crc_list": {}, "image_list": []})");
  }

  // Starts the program, runs the button and answers the alerts it gave.
  std::vector<std::string> run_button() {
    EXPECT_TRUE(harness.start());
    const std::size_t before = harness.alerts().size();
    harness.triggers().scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
    harness.step_frames(3);
    EXPECT_TRUE(harness.running());
    return {harness.alerts().begin() + static_cast<std::ptrdiff_t>(before), harness.alerts().end()};
  }

  rt::Value global(const std::string& key) {
    return harness.runtime().maps().find(harness.subsystems().runs.global_variable, key);
  }

  ProgramHarness harness;
};

TEST_F(ProgramDataFiles, IniNamesAreTakenAsTheyAreAndLineBreaksRefused) {
  const std::string before = "[items]\r\nitem[1]=\"one\"\r\n";
  harness.write_file("names.ini", before);
  write_deck({R"("cmd": 127, "b0": "names", "b1": "items", "b2": "item[1]", "b3": "global.item")",
              R"("cmd": 126, "b0": "names", "b1": "items", "b2": "k\r\n[settings]\r\nevil", "b3": "x")",
              R"("cmd": 220, "b0": "names.ini", "b1": "global.after")"});
  EXPECT_THAT(run_button(),
              ElementsAre("File: names.ini cannot hold a section or key name with a line break or a NUL character"));
  EXPECT_EQ(global("item"), rt::Value("one"));
  EXPECT_EQ(global("after"), rt::Value(true));
  EXPECT_EQ(harness.read_file("names.ini"), before);
}

TEST_F(ProgramDataFiles, ACsvQuoteLeftOpenSpoilsOnlyItsRow) {
  harness.write_file("in.csv", "Name,Score\r\n\"ann,3\r\nbob,4\r\n\",DefaulT,\",0\r\n");
  write_deck({R"("cmd": 202, "b0": "t", "b1": "in.csv")", R"("cmd": 201, "b0": "t", "b1": "out.csv")"});
  EXPECT_TRUE(run_button().empty());
  EXPECT_EQ(harness.read_file("out.csv"), "Name,Score\r\n\"ann,3\",0\r\nbob,4\r\n\",DefaulT,\",0\r\n");
}

}  // namespace
