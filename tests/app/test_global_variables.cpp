// json/global_variable.json at start-up: created when missing, loaded, its
// fixed keys reset; a damaged file gives an empty map, a message, and stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/global_variables.h"
#include "app/obj_main.h"
#include "app/subsystems.h"
#include "core/core_state.h"
#include "net/router/connect_results.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;

// The keys that start-up always sets, in order; last the state map of the
// default OBS connection "Main".
const std::vector<std::string> kFixedKeys = {
    "main_directory", "since_2020",   "twitch_accounts",  "bridge_connected", "zentrovaxil_connected",
    "deck_connected", "trigger_type", "twitch_client_id", "Architecture",     "administrator_mode",
    "twitch_chat_connected", "Main"};

std::vector<std::string> keys_of(rt::MapStore& maps, rt::Handle map) {
  std::vector<std::string> keys;
  for (rt::Value key = maps.first(map); !key.is_undefined(); key = maps.next(map, key)) keys.push_back(key.to_text());
  return keys;
}

TEST(GlobalVariablesTest, AFirstStartCreatesTheFileAsTwoBytesAndTheMapHoldsOnlyTheFixedKeys) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.read_file("json/global_variable.json"), "{}");
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle map = harness.subsystems().runs.global_variable;
  EXPECT_EQ(keys_of(maps, map), kFixedKeys);
  EXPECT_EQ(maps.find(map, "main_directory").string(), harness.home());
  EXPECT_EQ(maps.find(map, "since_2020").real(), harness.subsystems().obj_main.kv_start_time);
  EXPECT_GT(maps.find(map, "since_2020").real(), 0);
  EXPECT_EQ(maps.find(map, "twitch_client_id").string(), integrations::kDefaultTwitchClientId);
  for (const char* flag : {"bridge_connected", "zentrovaxil_connected", "deck_connected", "twitch_chat_connected"})
    EXPECT_EQ(maps.find(map, flag), rt::Value(false)) << flag;
  EXPECT_TRUE(harness.alerts().empty());
}

// OBS connections may bear no name the program writes into the map: its
// table of keys must hold every one of them.
TEST(GlobalVariablesTest, EveryKeyTheProgramWritesIsInItsTableOfKeys) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.step_frames(3);
  rt::MapStore& maps = harness.runtime().maps();
  const std::vector<std::string> keys = keys_of(maps, harness.subsystems().runs.global_variable);
  EXPECT_THAT(keys, ::testing::Contains("elapsed_time"));
  for (const std::string& key : keys) {
    if (key == "Main") continue;
    EXPECT_TRUE(net::is_program_global_key(rt::Value(key))) << key;
  }
  for (const char* later : {"twitch_pubsub_connected", "latest_youtube_ban"})
    EXPECT_TRUE(net::is_program_global_key(rt::Value(later))) << later;
  EXPECT_FALSE(net::is_program_global_key(rt::Value("Main")));
  EXPECT_FALSE(net::is_program_global_key(rt::Value("Since_2020")));
}

TEST(GlobalVariablesTest, TheTriggerTypeNamesArePositionedByTheirId) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  ASSERT_TRUE(maps.is_list(harness.subsystems().runs.global_variable, "trigger_type"));
  const rt::Handle names = maps.find(harness.subsystems().runs.global_variable, "trigger_type").handle();
  ASSERT_EQ(lists.size(names), 26u);
  EXPECT_EQ(lists.get(names, 0).string(), "twitchchat");
  EXPECT_EQ(lists.get(names, 10).string(), "druvo");
  EXPECT_EQ(lists.get(names, 23).string(), "Druvo Deck");
  EXPECT_EQ(lists.get(names, 25).string(), "triggerbuttondelay");
}

TEST(GlobalVariablesTest, TheUsersVariablesStayAndTheFixedKeysAreReplaced) {
  ProgramHarness harness;
  harness.write_file("json/global_variable.json",
                     R"({"score": 5, "trigger_type": "mine", "main_directory": 7, "twitch_accounts": {"a": 1}})");
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle map = harness.subsystems().runs.global_variable;
  EXPECT_EQ(maps.find(map, "score").real(), 5);
  EXPECT_TRUE(maps.is_list(map, "trigger_type"));
  EXPECT_TRUE(maps.is_list(map, "twitch_accounts"));
  EXPECT_EQ(maps.find(map, "main_directory").string(), harness.home());
  // The program never writes the map back.
  harness.main().request_shutdown();
  harness.step_frames(10);
  EXPECT_THAT(harness.read_file("json/global_variable.json"), HasSubstr("\"score\": 5"));
}

TEST(GlobalVariablesTest, AFileThatIsNotAJsonObjectGivesAnEmptyMapAMessageAndStaysAsItIs) {
  for (const char* text : {"this is { not json", "[1, 2, 3]", "\"just a text\""}) {
    ProgramHarness harness;
    harness.write_file("json/global_variable.json", text);
    ASSERT_TRUE(harness.start()) << text;
    rt::MapStore& maps = harness.runtime().maps();
    EXPECT_EQ(keys_of(maps, harness.subsystems().runs.global_variable), kFixedKeys) << text;
    ASSERT_EQ(harness.alerts().size(), 1u) << text;
    EXPECT_THAT(harness.alerts()[0], HasSubstr("global_variable.json"));
    EXPECT_EQ(harness.read_file("json/global_variable.json"), text);
  }
}

TEST(GlobalVariablesTest, TheProgramFolderKeepsItsLetterCase) {
  ProgramHarness harness;
  harness.write_file("Decks Folder/x.txt", "");
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.program().core_state().real_directory, harness.home());
  EXPECT_EQ(harness.program().core_state().real_directory_cap, harness.home());
}

}  // namespace
