// A backup restore stopped at any of its renames, as a kill would stop it:
// the next start finds every restored file old or every one new, never a
// mix, and says in one message which. Also what start-up makes of a
// journal it cannot trust, and the leftovers of a restore killed before its
// journal was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/decks/backup.h"
#include "model/decks/restore_journal.h"
#include "support/program_harness.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramHarness;

const char* const kFinished =
    "A backup restore was interrupted; it has now been finished, and every file of the backup is in place.";
const char* const kUndone =
    "A backup restore was interrupted and could not be finished, since a file it had written is missing; every "
    "file is as it was before the restore. Load the backup again to restore it.";
const char* const kUnreadable =
    "A backup restore was interrupted and its journal could not be read, so some files may be the backup's and "
    "some the earlier ones. Load the backup again to restore it whole.";

mode_t restored_mode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::string store_of(const char* deck) {
  return std::string(R"({"default": [{"deck_name": ")") + deck + R"(", "unique_id": "u1", "button_list": []}], "crc_list": {}})";
}

// The files a restore replaces, as they are before it and as the backup
// has them; image/only-old.png is not in the backup and image/only-new.png
// not in the folder.
struct RestoredSet {
  std::vector<std::pair<std::string, std::string>> before = {
      {"json/decks_data.json", store_of("Old deck")},
      {"json/global_variable.json", R"({"g": "old"})"},
      {"json/obsinfo.json", R"([{"name": "old studio"}])"},
      {"json/twitch.json", R"({"old": "tokens"})"},
      {"thumbnail/u1.png", "old thumbnail"},
      {"image/logo.png", "old logo"},
      {"image/only-old.png", "kept: not in the backup"},
  };
  std::vector<std::pair<std::string, std::string>> after = {
      {"json/decks_data.json", store_of("New deck")},
      {"json/global_variable.json", R"({"g": "new"})"},
      {"json/obsinfo.json", R"([{"name": "new studio"}])"},
      {"json/twitch.json", R"({"new": "tokens"})"},
      {"thumbnail/u1.png", "new thumbnail"},
      {"image/logo.png", "new logo"},
      {"image/only-new.png", "a picture the folder lacked"},
  };
};

class BackupRestoreStopped : public ::testing::Test {
 protected:
  // A program on a fresh folder holding the files before the restore, and
  // the backup of the files after it.
  void put_before() {
    holder = std::make_unique<ProgramHarness>();
    ASSERT_TRUE(holder->start());
    for (const auto& [path, bytes] : set.after) first().write_file(path, bytes);
    backup = model::backup_content(first().runtime());
    for (const auto& [path, bytes] : set.after) fs::remove(first().path(path));
    for (const auto& [path, bytes] : set.before) first().write_file(path, bytes);
  }
  ProgramHarness& first() { return *holder; }

  // "old", "new", or what is mixed.
  std::string state() {
    bool all_old = !first().file_exists("image/only-new.png"), all_new = first().file_exists("image/only-new.png");
    for (const auto& [path, bytes] : set.before) {
      if (path == "image/only-old.png") continue;
      all_old = all_old && first().read_file(path) == bytes;
    }
    for (const auto& [path, bytes] : set.after) all_new = all_new && first().read_file(path) == bytes;
    if (all_old) return "old";
    if (all_new) return "new";
    std::string mix = "a mix:";
    for (const auto& [path, bytes] : set.before) mix += " " + path + "=" + first().read_file(path);
    return mix;
  }

  // What a restore leaves in its folders besides the restored files.
  std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    if (first().file_exists(model::kRestoreJournal)) found.push_back(model::kRestoreJournal);
    for (const char* folder : {"json", "thumbnail", "image"})
      for (const auto& entry : fs::directory_iterator(first().path(folder)))
        if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path().string());
    return found;
  }

  // Starts the program again on the folder, as after a kill; the first
  // deck's name it loaded and the messages of its start.
  std::pair<std::string, std::vector<std::string>> start_again() {
    first().abandon();
    ProgramHarness again(ProgramHarness::SameFolder{}, first());
    EXPECT_TRUE(again.start());
    const rt::Handle decks = again.subsystems().decks.main_json;
    std::string name;
    if (again.runtime().lists().size(decks) > 0)
      name = again.runtime().maps().find(again.runtime().lists().get(decks, 0).handle(), "deck_name").to_text();
    return {name, again.alerts()};
  }

  std::unique_ptr<ProgramHarness> holder;
  RestoredSet set;
  std::string backup;
};

TEST_F(BackupRestoreStopped, AtEveryRenameTheNextStartFinishesIt) {
  for (std::size_t stop = 0;; ++stop) {
    put_before();
    model::RestoreHooks hooks;
    bool stopped = false;
    hooks.before_rename = [&](std::size_t n) { return !(stopped = n == stop); };
    const core::Result<> restored = model::restore_backup_content(first().runtime(), backup, hooks);
    if (!stopped) {
      ASSERT_TRUE(restored) << restored.reason();
      EXPECT_EQ(stop, set.after.size()) << "one rename per restored file";
      break;
    }
    EXPECT_FALSE(restored);
    EXPECT_TRUE(first().file_exists(model::kRestoreJournal)) << stop;

    const auto [deck, told] = start_again();
    EXPECT_EQ(state(), "new") << stop;
    EXPECT_EQ(deck, "New deck") << stop;
    EXPECT_EQ(told, std::vector<std::string>{kFinished}) << stop;
    EXPECT_EQ(first().read_file("image/only-old.png"), "kept: not in the backup") << stop;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << stop;
  }
}

// The start that finishes the restore tells of it in the language its
// texts are loaded in, though it finishes the restore before loading them.
TEST_F(BackupRestoreStopped, TheNextStartTellsOfItInTheLanguageOfItsTexts) {
  put_before();
  model::RestoreHooks hooks;
  hooks.before_rename = [](std::size_t n) { return n != 1; };
  ASSERT_FALSE(model::restore_backup_content(first().runtime(), backup, hooks));
  first().write_file("settings.ini", "[settings]\r\nlanguage=\"de\"\r\n");
  first().write_file("languages/de.ini",
                     "[programAlerts]\r\nrestoreFinished=\"Die Wiederherstellung ist nun beendet.\"\r\n");
  const auto [deck, told] = start_again();
  EXPECT_EQ(state(), "new");
  EXPECT_EQ(told, std::vector<std::string>{"Die Wiederherstellung ist nun beendet."});
}

TEST_F(BackupRestoreStopped, AtEveryRenameAMissingTemporaryUndoesItWhole) {
  for (std::size_t stop = 0; stop < set.after.size(); ++stop) {
    put_before();
    model::RestoreHooks hooks;
    hooks.before_rename = [&](std::size_t n) { return n != stop; };
    ASSERT_FALSE(model::restore_backup_content(first().runtime(), backup, hooks));
    // The last file's temporary is always still to be renamed.
    const auto entries = model::parse_restore_journal(first().read_file(model::kRestoreJournal));
    ASSERT_TRUE(entries) << stop;
    ASSERT_EQ(entries->size(), set.after.size());
    ASSERT_TRUE(fs::remove(first().path(entries->back().temporary))) << stop;

    const auto [deck, told] = start_again();
    EXPECT_EQ(state(), "old") << stop;
    EXPECT_EQ(deck, "Old deck") << stop;
    EXPECT_EQ(told, std::vector<std::string>{kUndone}) << stop;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << stop;
  }
}

TEST_F(BackupRestoreStopped, AFinishedRestoreLeavesNothingAndTheNextStartSaysNothing) {
  const mode_t old_umask = ::umask(022);
  put_before();
  ::chmod(first().path("json/obsinfo.json").c_str(), 0644);
  ::chmod(first().path("image/logo.png").c_str(), 0640);
  fs::remove(first().path("json/twitch.json"));
  ASSERT_TRUE(model::restore_backup_content(first().runtime(), backup));
  ::umask(old_umask);
  EXPECT_EQ(state(), "new");
  // The account and connection files hold secrets; the others keep the
  // mode the replaced file had.
  EXPECT_EQ(restored_mode(first().path("json/obsinfo.json")), 0600u);
  EXPECT_EQ(restored_mode(first().path("json/twitch.json")), 0600u);
  EXPECT_EQ(restored_mode(first().path("image/logo.png")), 0640u);
  EXPECT_EQ(restored_mode(first().path("image/only-new.png")), 0644u);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  const auto [deck, told] = start_again();
  EXPECT_EQ(deck, "New deck");
  EXPECT_EQ(told, std::vector<std::string>{});
}

// Killed while writing its temporaries, before the journal: nothing was
// replaced, and the temporaries (and kept old files) go at the next start.
TEST_F(BackupRestoreStopped, LeftoversWithoutAJournalAreRemovedSilently) {
  put_before();
  const std::vector<std::string> strays = {"json/.druvo-restore.0", "image/.druvo-restore.5",
                                           "image/.druvo-restore.5.old", "thumbnail/.druvo-restore.12"};
  const std::vector<std::string> others = {"image/.druvo-restore.x", "image/druvo-restore.3", "json/.druvo-restore.1.bak"};
  for (const std::string& path : strays) first().write_file(path, "stray");
  for (const std::string& path : others) first().write_file(path, "not a restore's");
  const auto [deck, told] = start_again();
  EXPECT_EQ(state(), "old");
  EXPECT_EQ(told, std::vector<std::string>{});
  for (const std::string& path : strays) EXPECT_FALSE(first().file_exists(path)) << path;
  for (const std::string& path : others) EXPECT_TRUE(first().file_exists(path)) << path;
}

// The journal is a file on disk like any other: one that does not hold what
// a restore writes is not followed, whatever it names.
TEST_F(BackupRestoreStopped, AJournalThatCannotBeTrustedIsNotFollowed) {
  using namespace std::string_literals;
  const std::string digest(64, 'a');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another header", "DRUVO backup restore 9\0"s},
      {"cut short", "DRUVO backup restore 1\0json/.druvo-restore.0\0json/decks_data.json\0"s},
      {"no zero at the end", "DRUVO backup restore 1\0json/.druvo-restore.0\0json/decks_data.json\0"s + digest + "\0" + "1"},
      {"a target outside the folders",
       "DRUVO backup restore 1\0image/.druvo-restore.0\0image/../../evil.sh\0"s + digest + "\0" + "0\0"s},
      {"an absolute target", "DRUVO backup restore 1\0image/.druvo-restore.0\0/etc/passwd\0"s + digest + "\0" + "0\0"s},
      {"a temporary of another form",
       "DRUVO backup restore 1\0image/evil\0image/logo.png\0"s + digest + "\0" + "0\0"s},
      {"temporary and target in two folders",
       "DRUVO backup restore 1\0image/.druvo-restore.0\0thumbnail/u1.png\0"s + digest + "\0" + "0\0"s},
      {"a JSON file the backup has not",
       "DRUVO backup restore 1\0json/.druvo-restore.0\0json/settings.json\0"s + digest + "\0" + "0\0"s},
      {"a target twice",
       "DRUVO backup restore 1\0image/.druvo-restore.0\0image/logo.png\0"s + digest + "\0" + "0\0"s +
           "image/.druvo-restore.1\0image/logo.png\0"s + digest + "\0" + "0\0"s},
      {"no digest", "DRUVO backup restore 1\0image/.druvo-restore.0\0image/logo.png\0xyz\0"s + "0\0"s},
  };
  for (const auto& c : cases) {
    put_before();
    first().write_file("image/.druvo-restore.0", "a stray");
    first().write_file(model::kRestoreJournal, c.text);
    const auto [deck, told] = start_again();
    EXPECT_EQ(state(), "old") << c.what;
    EXPECT_EQ(told, std::vector<std::string>{kUnreadable}) << c.what;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
