// A stored file start-up cannot use (a hand edit with a typo, a cut write)
// is kept beside it before the first save of its kind writes over it, and
// the start-up message says where.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "integrations/obs/obs_connection_records.h"
#include "integrations/twitch/twitch_accounts.h"
#include "model/decks/deck_store.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using ::testing::HasSubstr;

unsigned mode_of(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

bool save_decks(ProgramHarness& h) {
  app::Subsystems& g = h.subsystems();
  return model::scr_save_project(h.runtime(), h.core(), g.decks, *g.network.stay_informed).ok();
}
bool save_obs(ProgramHarness& h) { return integrations::obs::save_obs_connections(*h.subsystems().integrations.obs_services, {}); }
bool save_twitch(ProgramHarness& h) {
  app::Subsystems& g = h.subsystems();
  return integrations::twitch::scr_save_twitch({h.runtime(), h.core(), g.interface.alerts, g.integrations.twitch_connection,
                                                g.runs.global_variable, g.integrations.any_pubsub_listen});
}

TEST(DamagedFilesProgram, AFileStartUpCouldNotUseSurvivesTheNextSaveAsItsDamagedCopy) {
  const std::string deck = R"({"default": [{"deck_name": "old", "unique_id": "u1", "button_list": []}], "crc_list": {}})";
  // Larger than the beginning start-up looks at first: a file told damaged
  // from its beginning is still kept whole.
  const auto and_zeros = [](std::string text) { return text + std::string(3 * 65536 + 7, '\0'); };
  const struct {
    const char* file;
    std::string damaged;
    const char* beside;  // another file the case needs, with its content
    std::string beside_text;
    bool secrets;
    std::function<bool(ProgramHarness&)> save;
  } cases[] = {
      {"json/obsinfo.json", R"({"default": [{"name": "Main", "password": "pw",})", nullptr, "", true, save_obs},
      {"json/obsinfo.json", "\"just a text\"", nullptr, "", true, save_obs},
      {"json/twitch.json", R"({"1001": {"login": "ann", "token": "x"})", nullptr, "", true, save_twitch},
      {"json/decks_data.json", "{ \"default\": [ { \"deck_name\": \"cut", "json/decks_data_old.json", deck, false,
       save_decks},
      {"json/obsinfo.json", and_zeros("\"just a text\""), nullptr, "", true, save_obs},
      {"json/twitch.json", and_zeros("[ first"), nullptr, "", true, save_twitch},
      {"json/decks_data.json", and_zeros("{ \"default\": [ {"), "json/decks_data_old.json", deck, false, save_decks},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.file) + " holding " + c.damaged.substr(0, c.damaged.find('\0'));
    ProgramHarness harness;
    harness.write_file(c.file, c.damaged);
    if (c.beside) harness.write_file(c.beside, c.beside_text);
    ASSERT_TRUE(harness.start()) << what;
    const std::string copy = std::string(c.file) + ".damaged";
    EXPECT_THAT(harness.alerts(), ::testing::Contains(HasSubstr("kept as " + copy))) << what;
    ASSERT_TRUE(harness.file_exists(copy)) << what;
    EXPECT_EQ(harness.read_file(copy), c.damaged) << what;
    if (c.secrets) {
      EXPECT_EQ(mode_of(harness.path(copy)), 0600u) << what;
    }

    ASSERT_TRUE(c.save(harness)) << what;
    EXPECT_NE(harness.read_file(c.file), c.damaged) << what << ": the save wrote the file afresh";
    EXPECT_EQ(harness.read_file(copy), c.damaged) << what;
  }
}

// A second damaged start keeps the first copy and takes the next name.
TEST(DamagedFilesProgram, AnEarlierCopyIsNeverWrittenOver) {
  ProgramHarness first;
  first.write_file("json/twitch.json", "[ first");
  first.write_file("json/twitch.json.damaged", "{ earlier");
  ASSERT_TRUE(first.start());
  EXPECT_EQ(first.read_file("json/twitch.json.damaged"), "{ earlier");
  EXPECT_EQ(first.read_file("json/twitch.json.damaged-2"), "[ first");
  EXPECT_THAT(first.alerts(), ::testing::Contains(HasSubstr("kept as json/twitch.json.damaged-2")));
}

}  // namespace
