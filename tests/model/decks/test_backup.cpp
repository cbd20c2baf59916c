// Backup files: what a backup holds, writing one through the save dialog,
// and restoring one (also an older .kvb): a broken backup is refused before
// anything is written, a file that cannot be put back is skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "model/decks/backup.h"
#include "model/decks/deck_share_checks.h"
#include "runtime/containers/lists.h"
#include "runtime/dialogs/dialogs.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using namespace std::string_literals;

// The s suffix takes the length from the literal, all 16 bytes. Built from a plain const char*,
// the string would end at the first zero, after 8 bytes, and the tests would no longer cover zeros
// in the data.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;  // bytes with zeros in them

// Each TEST_F gets its own started program, so a test can change files and queue dialog answers
// without touching the next one. A test that needs files on disk before the start cannot use this
// fixture.
class Backup : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on a program that
  // did not start.
  void SetUp() override { ASSERT_TRUE(harness.start()); }
  ProgramHarness harness;
};

TEST_F(Backup, EmptyFoldersEndTheFileWithTwoEmptyLists) {
  harness.write_file("json/decks_data.json", "D");
  harness.write_file("json/global_variable.json", "G");
  harness.write_file("json/obsinfo.json", "[]");
  // The account file must be absent here, not empty. remove() only returns false if there was
  // none, so the line holds either way.
  std::filesystem::remove(harness.path("json/twitch.json"));
  harness.write_file("json/youtube.json", "Y");
  std::filesystem::create_directories(harness.path("thumbnail"));
  std::filesystem::create_directories(harness.path("image"));
  // After the version come five fields in a fixed order, each Base64 ended by a zero: "D" gives
  // RA==, "G" Rw==, "[]" W10=, "Y" WQ==. The missing twitch.json keeps its place as an empty
  // field, which is why two zeros follow W10=. The last two zeros end the thumbnail list and the
  // image list.
  EXPECT_EQ(model::backup_content(harness.runtime()), "2022.4.0.alpha\0RA==\0Rw==\0W10=\0\0WQ==\0\0\0"s);
}

TEST_F(Backup, RestoreBringsBackEveryFileAndKeepsWhatTheBackupLacks) {
  harness.write_file("json/decks_data.json", R"({"default": [], "crc_list": {}})");
  harness.write_file("json/global_variable.json", R"({"g": 1})");
  harness.write_file("json/twitch.json", "scrambled tokens");
  harness.write_file("thumbnail/123.png", kPng);
  harness.write_file("image/logo.gif", "GIF89a\0\x01"s);
  // The backup is taken into memory before the files change below, so what comes back can only be
  // from this string.
  const std::string content = model::backup_content(harness.runtime());

  harness.write_file("json/decks_data.json", "changed");
  harness.write_file("json/twitch.json", "changed");
  harness.write_file("json/youtube.json", "kept: the backup had none");
  harness.write_file("thumbnail/123.png", "changed");
  harness.write_file("image/other.png", "kept: not in the backup");
  const core::Result<> restored = model::restore_backup_content(harness.runtime(), content);
  ASSERT_TRUE(restored) << restored.reason();

  EXPECT_EQ(harness.read_file("json/decks_data.json"), R"({"default": [], "crc_list": {}})");
  EXPECT_EQ(harness.read_file("json/global_variable.json"), R"({"g": 1})");
  EXPECT_EQ(harness.read_file("json/twitch.json"), "scrambled tokens");
  // An empty field means "leave the file alone": the restore neither empties nor deletes it.
  EXPECT_EQ(harness.read_file("json/youtube.json"), "kept: the backup had none");
  // Neither picture holds a whole header, yet both come back byte for byte: a restore does not
  // refuse a picture for being incomplete.
  EXPECT_EQ(harness.read_file("thumbnail/123.png"), kPng);
  EXPECT_EQ(harness.read_file("image/logo.gif"), "GIF89a\0\x01"s);
  EXPECT_EQ(harness.read_file("image/other.png"), "kept: not in the backup");
}

TEST_F(Backup, SaveWritesTheBackupWhereTheUserChose) {
  harness.write_file("image/a.png", kPng);
  // Answers are queued before the call that opens the dialog, and are used in the order they were
  // pushed.
  harness.dialogs().push_answer({true, harness.path("mine.dvb")});
  EXPECT_TRUE(model::scr_backup_save(harness.runtime()));
  // The content can be computed again for the comparison because mine.dvb lies in neither picture
  // folder, so saving it does not change what a backup holds.
  EXPECT_EQ(harness.read_file("mine.dvb"), model::backup_content(harness.runtime()));
  const rt::DialogRequest& asked = harness.dialogs().asked().back();
  EXPECT_EQ(asked.kind, rt::DialogKind::SaveFile);
  EXPECT_EQ(asked.filter, "DRUVO backup file|*.dvb");

  // A cancelled dialog is no saved backup, so the call returns false.
  harness.dialogs().push_answer({false, ""});
  EXPECT_FALSE(model::scr_backup_save(harness.runtime()));
}

// The usual umask for the length of a test.
class UsualUmask {
 public:
  // umask() sets the new mask and returns the one before, which the destructor puts back. Under
  // 022 a file created with 0666 gets 0644, so a mode of 0600 has to come from the save itself.
  UsualUmask() : old_(::umask(022)) {}
  ~UsualUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t mode_of(const std::string& path) {
  struct stat status {};
  // The mask drops the file type bits and keeps the permissions. A file that cannot be examined
  // gives 0, which fails a comparison with 0600.
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A folder of the user's, outside the program folder.
struct UserFolder {
  // The process id keeps test programs running side by side apart, and the first remove_all clears
  // what a killed run with the same id left. The path ends in a slash, so callers append a bare
  // file name.
  UserFolder() : path((std::filesystem::temp_directory_path() / ("druvo-backups-" + std::to_string(::getpid()))).string() + "/") {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~UserFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

// It carries the account files with their tokens.
TEST_F(Backup, ABackupIsReadableByItsOwnerOnlyNewOrReplaced) {
  // The guard needs a name: an unnamed temporary would put the old mask back at the end of this
  // statement.
  UsualUmask umask;
  UserFolder folder;
  harness.write_file("json/twitch.json", "scrambled tokens");
  harness.dialogs().push_answer({true, folder.path + "new.dvb"});
  ASSERT_TRUE(model::scr_backup_save(harness.runtime()));
  EXPECT_EQ(mode_of(folder.path + "new.dvb"), 0600u);

  // The second half saves over a file that already exists with mode 0644, where keeping the old
  // mode would leave it readable by others.
  harness.write_file("old.dvb", "an earlier backup");
  ::chmod(harness.path("old.dvb").c_str(), 0644);
  harness.dialogs().push_answer({true, harness.path("old.dvb")});
  ASSERT_TRUE(model::scr_backup_save(harness.runtime()));
  EXPECT_EQ(mode_of(harness.path("old.dvb")), 0600u) << "a looser mode is narrowed";
  EXPECT_EQ(harness.read_file("old.dvb"), model::backup_content(harness.runtime()));
}

// Killed saves of any backup leave their temporaries in a folder the
// start-up never looks at: the next backup into it removes them.
TEST_F(Backup, ASaveRemovesTheFoldersLeftoverTemporariesOfAnyBackup) {
  UserFolder folder;
  // None of these belongs to today.dvb: the match is on the form of the name, a leading dot, a
  // .dvb or .kvb ending in either case, then the marker and six characters.
  const std::vector<std::string> leftovers = {".last week.dvb.druvo-tmp.a1B2c3", ".Old.KVB.druvo-tmp.ZZZZZZ",
                                              "." + std::string(60, 'n') + ".dvb.druvo-tmp.L0ng64"};
  // Each of these misses one part of that form: the first is no backup's temporary, the second
  // lacks the marker, the third is a finished backup.
  const std::vector<std::string> kept = {".notes.txt.druvo-tmp.n0t3s0", ".last week.dvb.bak", "last week.dvb"};
  for (const std::string& name : leftovers) std::ofstream(folder.path + name) << "10 MB of a killed save";
  for (const std::string& name : kept) std::ofstream(folder.path + name) << "the user's";
  harness.dialogs().push_answer({true, folder.path + "today.dvb"});
  ASSERT_TRUE(model::scr_backup_save(harness.runtime()));
  for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(folder.path + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder.path + name)) << name;
  EXPECT_TRUE(std::filesystem::exists(folder.path + "today.dvb"));
}

TEST_F(Backup, LoadRestoresAnOlderKvbFileAndEndsTheProgram) {
  harness.write_file("json/obsinfo.json", R"([{"name": "studio"}])");
  // The content is what a backup holds now; only the extension is the older one.
  harness.write_file("old.kvb", model::backup_content(harness.runtime()));
  harness.write_file("json/obsinfo.json", "[]");
  // With a deck loaded, a warning question would come first and take the answer meant for the open
  // dialog.
  ASSERT_EQ(harness.runtime().lists().size(harness.subsystems().decks.main_json), 0u);

  harness.dialogs().push_answer({true, harness.path("old.kvb")});
  harness.dialogs().push_answer({true, ""});  // the final message
  // Requests are counted from here, so any asked earlier do not matter.
  const std::size_t asked_before = harness.dialogs().asked().size();
  model::scr_backup_load(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts);

  const auto& asked = harness.dialogs().asked();
  ASSERT_EQ(asked.size(), asked_before + 2);  // no warning without decks
  EXPECT_EQ(asked[asked_before].kind, rt::DialogKind::OpenFile);
  EXPECT_EQ(asked[asked_before].filter, "DRUVO backup file|*.kvb;*.dvb");
  EXPECT_EQ(asked[asked_before + 1].text, "Done loading backup decks.\nPlease restart DRUVO.");
  EXPECT_EQ(harness.read_file("json/obsinfo.json"), R"([{"name": "studio"}])");
  harness.step_frames(1);
  EXPECT_FALSE(harness.running());
}

// The deck has to be on disk before start() for the program to load it, so this test makes its own
// harness instead of using the fixture.
TEST(BackupWithDecks, NoToTheWarningLeavesEverythingAsItWas) {
  ProgramHarness harness;
  harness.write_file("json/decks_data.json",
                     R"({"default": [{"deck_name": "D", "unique_id": "u1", "button_list": []}], "crc_list": {}})");
  ASSERT_TRUE(harness.start());
  harness.write_file("json/obsinfo.json", "backed up");
  harness.write_file("b.dvb", model::backup_content(harness.runtime()));
  harness.write_file("json/obsinfo.json", "current");

  harness.dialogs().push_answer({false, ""});
  const std::size_t asked_before = harness.dialogs().asked().size();
  model::scr_backup_load(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts);
  // Just one request was made, the question: after a "no" the open dialog never appears.
  ASSERT_EQ(harness.dialogs().asked().size(), asked_before + 1);
  EXPECT_EQ(harness.dialogs().asked().back().kind, rt::DialogKind::Question);
  EXPECT_EQ(harness.read_file("json/obsinfo.json"), "current");
  harness.step_frames(1);
  EXPECT_TRUE(harness.running());
}

TEST_F(Backup, BrokenBackupsAreRefusedWholeAndNothingIsWritten) {
  // The first of the five zeros ends the decks field and the other four stand for empty JSON
  // files, so whatever is appended starts in the thumbnail list.
  const std::string head = "2022.4.0.alpha\0"s + model::base64_of(harness.runtime().buffers(), "restored") + "\0\0\0\0\0"s;
  std::string many;
  // The <= makes one entry more than the limit, each a name with empty data.
  for (std::size_t i = 0; i <= model::kMaxBackupFolderFiles; ++i) many += "t" + std::to_string(i) + "\0\0"s;
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"ends inside the JSON files", "2022.4.0.alpha\0"s + model::base64_of(harness.runtime().buffers(), "restored") + "\0"s},
      {"ends before the last zero byte", head + "a.png\0"s + model::base64_of(harness.runtime().buffers(), kPng) + "\0\0"s + "b.png"},
      {"ends before an image's data", head + "\0"s + "b.png\0"s},
      {"JSON data not Base64", "2022.4.0.alpha\0"s + "not base64!\0\0\0\0\0\0\0"s},
      {"too many files", head + many + "\0\0"s},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so a file replaced in one case cannot hide or cause a failure in
    // the next.
    harness.write_file("json/decks_data.json", "current");
    const core::Result<> restored = model::restore_backup_content(harness.runtime(), c.content);
    EXPECT_FALSE(restored) << c.what;
    EXPECT_FALSE(restored.reason().empty()) << c.what;
    EXPECT_EQ(harness.read_file("json/decks_data.json"), "current") << c.what;
    // One case has a complete a.png before the place where it breaks off; its absence shows the
    // whole content is checked before the first write.
    EXPECT_FALSE(harness.file_exists("thumbnail/a.png")) << c.what;
    EXPECT_FALSE(harness.file_exists("thumbnail/t0")) << c.what;
    EXPECT_FALSE(harness.file_exists("evil.sh")) << c.what;
  }

  // Case 4 has all its zeros and fails only on the Base64 of its first field.
  harness.write_file("bad.dvb", cases[4].content);
  harness.dialogs().push_answer({true, harness.path("bad.dvb")});
  model::scr_backup_load(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts);
  ASSERT_FALSE(harness.alerts().empty());
  EXPECT_EQ(harness.alerts().back(), "Invalid format detected.");
  harness.step_frames(1);
  EXPECT_TRUE(harness.running());
}

// A good backup the system cannot put in place: the toast says the
// system's reason and that nothing was changed, never "Invalid format".
TEST_F(Backup, ARestoreTheSystemRefusesSaysWhyAndThatNothingChanged) {
  harness.write_file("json/obsinfo.json", "backed up");
  harness.write_file("json/twitch.json", "backed up");
  harness.write_file("good.dvb", model::backup_content(harness.runtime()));
  harness.write_file("json/obsinfo.json", "current");
  std::filesystem::remove(harness.path("json/twitch.json"));
  // The folder is not empty, so a file cannot be renamed over it.
  std::filesystem::create_directories(harness.path("json/twitch.json/inside"));
  std::filesystem::create_directories(harness.path("a folder.dvb"));
  const struct {
    const char* what;
    const char* pick;
    const char* reason;
  } cases[] = {{"a folder stands where a restored file goes", "good.dvb", "a folder is in the way of \"json/twitch.json\""},
               {"the backup picked cannot be read", "a folder.dvb", "a folder.dvb"}};
  for (const auto& c : cases) {
    harness.dialogs().push_answer({true, harness.path(c.pick)});
    model::scr_backup_load(harness.runtime(), harness.program().core_state(), harness.subsystems().decks,
                           harness.subsystems().interface.alerts);
    ASSERT_FALSE(harness.alerts().empty()) << c.what;
    EXPECT_THAT(harness.alerts().back(), ::testing::HasSubstr("The backup was not restored, and nothing was changed: ")) << c.what;
    EXPECT_THAT(harness.alerts().back(), ::testing::HasSubstr(c.reason)) << c.what;
    // obsinfo.json comes before twitch.json in a backup, so finding it unchanged shows that the
    // obstacle did not leave a half-done restore.
    EXPECT_EQ(harness.read_file("json/obsinfo.json"), "current") << c.what;
    EXPECT_TRUE(std::filesystem::is_directory(harness.path("json/twitch.json"))) << c.what;
    harness.step_frames(1);
    EXPECT_TRUE(harness.running()) << c.what;
  }
}

// A restored button picture is held to the side a deck import allows: one
// wider or higher stays out, the rest come back.
TEST_F(Backup, ARestoredPictureTooLargeForAButtonStaysOut) {
  // Builds 33 bytes of PNG header with no pixels. The argument is the third of the four width
  // bytes, so 0x20 gives 0x2000 = 8192; the height is 10. The explicit lengths keep the zeros in
  // the strings.
  const auto claiming = [](unsigned char high_byte_of_width) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    bytes += std::string("\0\0", 2) + static_cast<char>(high_byte_of_width) + std::string("\0\0\0\0\x0a", 5);
    return bytes + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
  };
  harness.write_file("image/wide.png", claiming(0x20));  // 8192 wide
  harness.write_file("image/fits.png", claiming(0x10));  // 4096 wide
  harness.write_file("whole.dvb", model::backup_content(harness.runtime()));
  // With the folder gone, a picture found later was written by the restore.
  std::filesystem::remove_all(harness.path("image"));
  // A picture left out does not make the restore fail.
  ASSERT_TRUE(model::restore_backup_content(harness.runtime(), harness.read_file("whole.dvb")));
  EXPECT_FALSE(harness.file_exists("image/wide.png"));
  EXPECT_EQ(harness.read_file("image/fits.png"), claiming(0x10));
}

TEST_F(Backup, AFileWithABadNameOrDataIsSkippedAndTheRestRestored) {
  const struct {
    const char* what;
    std::string name;
    std::string data;
  } cases[] = {
      {"parent step as a name", "..", model::base64_of(harness.runtime().buffers(), "x")},
      {"path in a name", "../../evil.sh", model::base64_of(harness.runtime().buffers(), "x")},
      {"folder in a name", "sub/evil.png", model::base64_of(harness.runtime().buffers(), "x")},
      {"backslash in a name", "..\\evil.png", model::base64_of(harness.runtime().buffers(), "x")},
      {"truncated Base64", "bad.png", model::base64_of(harness.runtime().buffers(), kPng).substr(0, 6)},
      {"data not Base64", "bad.png", "not base64!"},
  };
  const std::string head = "2022.4.0.alpha\0"s + model::base64_of(harness.runtime().buffers(), "restored") + "\0\0\0\0\0"s;
  const std::string good = model::base64_of(harness.runtime().buffers(), kPng);
  for (const auto& c : cases) {
    // Both folders are cleared for each case, as the count below expects only this case's file.
    std::filesystem::remove_all(harness.path("thumbnail"));
    std::filesystem::remove_all(harness.path("image"));
    harness.write_file("json/decks_data.json", "current");
    const std::string bad = c.name + "\0"s + c.data + "\0"s;
    // The bad entry stands before the good one in both lists, so skipping it must neither lose the
    // place in the content nor end the list.
    const std::string content = head + bad + "a.png\0"s + good + "\0\0"s + bad + "b.png\0"s + good + "\0\0"s;
    const core::Result<> restored = model::restore_backup_content(harness.runtime(), content);
    EXPECT_TRUE(restored) << c.what << ": " << restored.reason();
    EXPECT_EQ(harness.read_file("json/decks_data.json"), "restored") << c.what;
    EXPECT_EQ(harness.read_file("thumbnail/a.png"), kPng) << c.what;
    EXPECT_EQ(harness.read_file("image/b.png"), kPng) << c.what;
    EXPECT_FALSE(harness.file_exists("evil.sh")) << c.what;
    for (const char* folder : {"thumbnail", "image"}) {
      std::size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(harness.path(folder))) {
        EXPECT_TRUE(entry.is_regular_file()) << c.what << ": " << entry.path();
        ++files;
      }
      // One entry per folder also rules out a bad file under a changed name and a temporary left
      // behind.
      EXPECT_EQ(files, 1u) << c.what << ": " << folder;
    }
  }
}

}  // namespace
