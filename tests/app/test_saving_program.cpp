// Files that buttons save, in the whole program: the user's own files beside
// them are left alone, and an INI file that cannot be saved (a full disk, a
// missing folder) is told once, to the user and in the developer log; a kept
// one keeps its changes and is saved when there is room again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/core_state.h"
#include "runtime/files/temp_folder.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// One deck with the given buttons, each {id, commands as JSON}.
std::string deck_store_with(std::initializer_list<std::pair<const char*, std::string>> buttons) {
  std::string list;
  for (const auto& [id, commands] : buttons) {
    if (!list.empty()) list += ", ";
    list += R"({"button_id": ")" + std::string(id) + R"(", "command_list": [)" + commands + "]}";
  }
  return R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)" + list +
         R"(]}], "crc_list": {}})";
}

void press_button(ProgramHarness& harness, const char* button) {
  harness.triggers().scr_trigger_button(button, rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(2);
}

TEST(ProgramSaving, SavingAFileLeavesTheUsersHiddenFilesBesideIt) {
  ProgramHarness harness;
  harness.write_file("json/decks_data.json",
                     deck_store_with({{"save", R"({"pos": 0, "cmd": 124, "ms": 0, "b0": "crash", "b1": "s", "b2": "k", "b3": "1"},
                                             {"pos": 1, "cmd": 140, "ms": 0, "b0": "source.csv", "b1": "table.csv"})"}}));
  harness.write_file("source.csv", "a,b\r\n");
  harness.write_file(".crash.ini.backup", "the user's backup");
  harness.write_file(".table.csv.2024v1", "the user's version");
  ASSERT_TRUE(harness.start());
  press_button(harness, "save");
  EXPECT_EQ(harness.read_file("crash.ini"), "[s]\r\nk=\"1.000000\"\r\n");
  EXPECT_EQ(harness.read_file("table.csv"), "a,b\r\n");
  EXPECT_EQ(harness.read_file(".crash.ini.backup"), "the user's backup");
  EXPECT_EQ(harness.read_file(".table.csv.2024v1"), "the user's version");
}

TEST(ProgramSaving, AnIniFileThatCannotBeSavedIsToldOnceAndSavedWhenThereIsRoom) {
  constexpr rlim_t kRoom = 4096;
  const std::string big(2 * kRoom, 'x');
  ProgramHarness harness;
  harness.write_file("json/decks_data.json",
                     deck_store_with({{"score", R"({"pos": 0, "cmd": 126, "ms": 0, "b0": "scores", "b1": "s", "b2": "k", "b3": ")" +
                                               big + R"("})"}}));
  ASSERT_TRUE(harness.start());
  harness.core().dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  {
    const files_test::FileSizeLimit full(kRoom);
    press_button(harness, "score");
    harness.step_frames(90);  // a second and a half of frames: one more try
  }
  EXPECT_FALSE(harness.file_exists("scores.ini"));
  harness.advance_ms(1000);
  harness.step_frames(1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(harness.read_file("scores.ini"), "[s]\r\nk=\"" + big + "\"\r\n");
  const std::string told = "an INI file could not be saved";
  ASSERT_NE(log.find(told), std::string::npos) << log;
  EXPECT_EQ(log.find(told), log.rfind(told)) << "told once: " << log;
  EXPECT_NE(log.find("scores.ini"), std::string::npos) << log;
  const auto alerts = harness.alerts();
  ASSERT_EQ(std::count_if(alerts.begin(), alerts.end(),
                          [](const std::string& alert) { return alert.find("scores.ini") != std::string::npos; }),
            1)
      << ::testing::PrintToString(alerts);
}

// A file whose folder is missing is never kept: its save at the command's
// end fails at once, and the user hears of it once, however often the
// button tries; once the folder is there, the save goes through.
TEST(ProgramSaving, AnIniFileInAMissingFolderIsToldOnce) {
  ProgramHarness harness;
  harness.write_file("json/decks_data.json",
                     deck_store_with({{"save", R"({"pos": 0, "cmd": 124, "ms": 0, "b0": "gone/tally", "b1": "s", "b2": "k", "b3": "1"})"}}));
  ASSERT_TRUE(harness.start());
  const auto told = [&] {
    const auto alerts = harness.alerts();
    return std::count_if(alerts.begin(), alerts.end(), [](const std::string& alert) {
      return alert.find("Could not save") != std::string::npos && alert.find("tally.ini") != std::string::npos;
    });
  };
  press_button(harness, "save");
  EXPECT_EQ(told(), 1) << ::testing::PrintToString(harness.alerts());
  press_button(harness, "save");
  press_button(harness, "save");
  EXPECT_EQ(told(), 1) << ::testing::PrintToString(harness.alerts());
  EXPECT_FALSE(harness.file_exists("gone/tally.ini"));

  harness.write_file("gone/other.txt", "");
  press_button(harness, "save");
  EXPECT_EQ(harness.read_file("gone/tally.ini"), "[s]\r\nk=\"1.000000\"\r\n");
  EXPECT_EQ(told(), 1);
}

}  // namespace
