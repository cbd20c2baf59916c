// A save killed midway leaves its temporary file beside the file it was
// saving. Start-up removes those of the program's own saves, and no file of
// the user's, however much its name looks like one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_harness.h"

namespace interrupted_saves_test {

namespace fs = std::filesystem;
using test_support::ProgramHarness;

// Left by killed saves of files the program saves, in each folder it saves
// them in.
const std::vector<std::string> kLeftBySaves = {
    ".settings.ini.druvo-tmp.a1B2c3",
    "json/.twitch.json.druvo-tmp.Xy9Zq0",
    "json/.youtube.json.druvo-tmp.AAAAAA",
    "json/.decks_data.json.druvo-tmp.zzzzzz",
    "json/decks_datasave.json",
    "bridge/.bridge.html.druvo-tmp.b2C3d4",
    "bridge/.bridge.html.backup.druvo-tmp.q1W2e3",
    "bridge/extensions/installed/.Overlay.dvx.druvo-tmp.123456",
    "thumbnail/.d1.png.druvo-tmp.abcdef",
    "image/.logo.png.druvo-tmp.ZZZZZZ",
    // A long name keeps its first 64 bytes in the temporary one.
    "image/." + std::string(64, 'n') + ".druvo-tmp.L0ng64",
    "languages/.newStrings.ini.druvo-tmp.k9k9k9",
    "update/.install.journal.druvo-tmp.ABCdef",
};

// The user's own files beside them, named much like them.
const std::vector<std::string> kUsersFiles = {
    "json/.twitch.json.backup",
    "json/twitch.json.druvo-tmp.abcdef",       // no leading dot
    "json/.twitch.json.druvo-tmp.abcde",       // five letters
    "json/.twitch.json.druvo-tmp.abc-ef",      // not a letter
    "json/.twitch.json.druvo-tmp.abcdef.bak",  // more after them
    "json/.twitch.json.tmp.abcdef",
    "json/.druvo-tmp.abcdef",  // no name before the marker
    "bridge/.bridge.html.a1B2c3",
    ".settings.ini.druvo-tmp.a1B2c3.old",
};

// Holds the temporary names but is no file: left alone.
const std::vector<std::string> kNoFiles = {"json/.folder.json.druvo-tmp.d0d0d0", "image/.link.png.druvo-tmp.l1l1l1"};

void lay_out(ProgramHarness& harness) {
  for (const std::string& path : kLeftBySaves) harness.write_file(path, "half written");
  for (const std::string& path : kUsersFiles) harness.write_file(path, "the user's");
  fs::create_directories(harness.path(kNoFiles[0]));
  fs::create_symlink(harness.path("json/.twitch.json.backup"), harness.path(kNoFiles[1]));
}

TEST(InterruptedSavesProgram, StartUpRemovesWhatKilledSavesLeftAndNoFileOfTheUsers) {
  ProgramHarness harness;
  lay_out(harness);
  ASSERT_TRUE(harness.start());
  for (const std::string& path : kLeftBySaves) EXPECT_FALSE(fs::exists(harness.path(path))) << path;
  for (const std::string& path : kUsersFiles) EXPECT_EQ(harness.read_file(path), "the user's") << path;
  EXPECT_TRUE(fs::is_directory(harness.path(kNoFiles[0])));
  EXPECT_TRUE(fs::is_symlink(harness.path(kNoFiles[1])));
}

// The Bridge page named by the settings may live in a folder of the user's:
// only the temporaries of the page and of its backup go there.
TEST(InterruptedSavesProgram, BesideABridgePageElsewhereOnlyThePagesOwnGo) {
  ProgramHarness harness;
  ProgramHarness elsewhere;  // only its folder is used
  harness.write_file("settings.ini", "[settings]\r\nbridge_path=\"" + elsewhere.path("page.html") + "\"\r\n");
  const std::vector<std::string> pages = {".page.html.druvo-tmp.p4g3p4", ".page.html.backup.druvo-tmp.b4ckup"};
  const std::vector<std::string> others = {".notes.txt.druvo-tmp.n0t3s0", "page.html.backup"};
  elsewhere.write_file("page.html", "<html></html>");
  for (const std::string& name : pages) elsewhere.write_file(name, "half written");
  for (const std::string& name : others) elsewhere.write_file(name, "the user's");
  ASSERT_TRUE(harness.start());
  for (const std::string& name : pages) EXPECT_FALSE(elsewhere.file_exists(name)) << name;
  for (const std::string& name : others) EXPECT_EQ(elsewhere.read_file(name), "the user's") << name;
  EXPECT_EQ(elsewhere.read_file("page.html"), "<html></html>");
}

// A second copy that the user lets run beside the first takes the first
// one's saves in progress for nothing: it removes nothing.
TEST(InterruptedSavesProgram, ASecondCopyInTheSameFolderRemovesNothing) {
  ProgramHarness first;
  ASSERT_TRUE(first.start());
  for (const std::string& path : kLeftBySaves) first.write_file(path, "being written");
  {
    ProgramHarness second(ProgramHarness::SameFolder{}, first);
    second.dialogs().push_answer({true, "1"});
    ASSERT_TRUE(second.start());
    for (const std::string& path : kLeftBySaves) {
      // The second copy saves settings.ini itself, and a save clears the
      // temporaries of its own file.
      if (path.starts_with(".settings.ini")) continue;
      EXPECT_EQ(first.read_file(path), "being written") << path;
    }
    second.abandon();
  }
}

}  // namespace interrupted_saves_test
