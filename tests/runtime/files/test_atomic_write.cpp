/*
 * Saves files through rt::atomic_write and rt::AtomicWriter in a real temporary folder, then
 * compares the target's bytes, its neighbours and the number of names left behind. A writer is
 * used in the order open, write, commit; until the commit the target keeps its old bytes, and a
 * writer destroyed before it changes nothing. Two SyncCalls subclasses are handed to the writer so
 * that a test can look at the target, or disturb it, in the middle of a commit. Other tests plant
 * files with names like those of temporaries, to pin down which leftovers a save may remove and
 * which it must spare.
 */
#include "runtime/files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files/temp_folder.h"

namespace {

using files_test::FileSizeLimit;
using files_test::read_bytes;
using files_test::TempFolder;
using files_test::write_bytes;

TEST(AtomicWrite, CreatesAndReplacesLeavingNoTemporaryFile) {
  TempFolder folder;
  std::string path = folder / "decks.json";
  std::string error;
  ASSERT_TRUE(rt::atomic_write(path, "first", &error)) << error;
  EXPECT_EQ(read_bytes(path), "first");
  // The length 7 is given because a string built from the bare literal would stop at the zero byte
  // and hold just "sec".
  ASSERT_TRUE(rt::atomic_write(path, std::string("sec\0ond", 7), &error)) << error;
  EXPECT_EQ(read_bytes(path), std::string("sec\0ond", 7));
  ASSERT_TRUE(rt::atomic_write(path, "", &error)) << error;
  EXPECT_EQ(read_bytes(path), "");
  // Hidden names are counted too, so 1 means that decks.json is alone and three saves left no
  // temporary behind.
  EXPECT_EQ(folder.entry_count(), 1u);
}

// A save puts a new file in the old one's place, so the mode has to be carried over. 0600 is set
// by hand because the mode of a newly made file depends on the umask; the mask 0777 drops the file
// type bits of st_mode.
TEST(AtomicWrite, ReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  std::string path = folder / "settings.ini";
  write_bytes(path, "old");
  chmod(path.c_str(), 0600);
  ASSERT_TRUE(rt::atomic_write(path, "new"));
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Renaming over the link's own path would turn it into a regular file and leave real.ini with
// "old", so both the link and the bytes behind it are checked.
TEST(AtomicWrite, WritingThroughALinkKeepsTheLink) {
  TempFolder folder;
  std::string real = folder / "real.ini";
  std::string link = folder / "link.ini";
  write_bytes(real, "old");
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(rt::atomic_write(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_bytes(real), "new");
}

// Failures even root cannot get round: the old file and the folder must be
// exactly as they were, with a message naming the file.
TEST(AtomicWrite, FailureLeavesEverythingAsItWas) {
  struct Case {
    const char* what;
    std::string target;  // relative to the folder
  };
  // Each target fails for a different reason. The 300 byte name is over the 255 bytes that common
  // Linux file systems allow, and "sub/" ends in a slash, so no name is left to write to.
  const Case cases[] = {
      {"parent is a regular file", "old.txt/child.txt"},
      {"missing folder", "no/such/folder/file.txt"},
      {"target is a folder", "sub"},
      {"name too long", std::string(300, 'n')},
      {"no file name", "sub/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps what one failure might leave behind out of the next case's
    // count.
    TempFolder folder;
    write_bytes(folder / "old.txt", "keep me");
    std::filesystem::create_directory(folder / "sub");
    std::string error;
    EXPECT_FALSE(rt::atomic_write(folder / c.target, "new bytes", &error));
    EXPECT_NE(error.find(folder / c.target), std::string::npos) << error;
    EXPECT_EQ(read_bytes(folder / "old.txt"), "keep me");
    // entry_count does not look into subfolders, so a temporary left inside sub would show here
    // and not in the count of 2 (old.txt and sub).
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
    EXPECT_EQ(folder.entry_count(), 2u);
  }
}

TEST(AtomicWrite, FullDiskKeepsTheOldFile) {
  TempFolder folder;
  std::string path = folder / "decks_data.json";
  write_bytes(path, "the old decks");
  std::string error;
  {
    // 65536 bytes are written against a limit of 1024, so the save fails partway. The limit holds
    // for the whole process, which is why the block ends it before the results are checked.
    FileSizeLimit limit(1024);
    EXPECT_FALSE(rt::atomic_write(path, std::string(64 * 1024, 'x'), &error));
  }
  EXPECT_NE(error.find("decks_data.json"), std::string::npos) << error;
  EXPECT_EQ(read_bytes(path), "the old decks");
  EXPECT_EQ(folder.entry_count(), 1u);
}

TEST(AtomicWriter, NothingReachesTheTargetWithoutCommit) {
  TempFolder folder;
  std::string path = folder / "log.txt";
  write_bytes(path, "old");
  {
    // This writer goes out of scope uncommitted: its destructor has to drop "new" together with
    // any named temporary, so the count falls back to 1.
    rt::AtomicWriter writer;
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(writer.write("new"));
    EXPECT_EQ(read_bytes(path), "old");
    // A named temporary file only where the file system has no unnamed ones.
    EXPECT_LE(folder.entry_count(), 2u);
  }
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(folder.entry_count(), 1u);

  rt::AtomicWriter writer;
  ASSERT_TRUE(writer.open(path));
  // Writes add up in order, "a" then "b" giving "ab", and reach the target together at the commit.
  // The commit also closes the writer, so a later write is refused with a message.
  ASSERT_TRUE(writer.write("a"));
  ASSERT_TRUE(writer.write("b"));
  ASSERT_TRUE(writer.commit());
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(read_bytes(path), "ab");
  std::string error;
  EXPECT_FALSE(writer.write("late", &error));
  EXPECT_FALSE(error.empty());
}

// Sees, at each sync call, whether the target already holds the new bytes.
class RecordingSync final : public rt::SyncCalls {
 public:
  explicit RecordingSync(std::string target) : target_(std::move(target)) {}
  // Reads the target by its path and not through fd, so it records what another program would see
  // at this moment. The real sync still runs and its result is what the writer gets.
  bool sync_file(int fd) override {
    calls.push_back("file, target holds \"" + read_bytes(target_) + "\"");
    return rt::SyncCalls::system().sync_file(fd);
  }
  // Records without syncing: the test looks at the order of the calls, not at what would survive a
  // power cut.
  void sync_folder(const std::string& folder) override {
    calls.push_back("folder " + folder + ", target holds \"" + read_bytes(target_) + "\"");
  }
  std::vector<std::string> calls;

 private:
  std::string target_;
};

// The order matters in a crash: were the rename to reach the disk before the data, the name could
// lead to a file with missing content. Syncing the folder afterwards makes the rename itself last.
TEST(AtomicWriter, SyncsTheFileBeforeTheRenameAndTheFolderAfterIt) {
  TempFolder folder;
  std::string path = folder / "decks_data.json";
  write_bytes(path, "old");
  RecordingSync sync(path);
  rt::AtomicWriter writer(sync);
  ASSERT_TRUE(writer.open(path));
  ASSERT_TRUE(writer.write("new"));
  ASSERT_TRUE(writer.commit());
  // The writer names the folder without a slash at its end, while TempFolder::path() has one.
  std::string parent = folder.path();
  parent.pop_back();
  EXPECT_EQ(sync.calls,
            (std::vector<std::string>{"file, target holds \"old\"", "folder " + parent + ", target holds \"new\""}));
}

// Another program that acts on the target the moment the rename is done.
class ActingAtTheRename final : public rt::SyncCalls {
 public:
  ActingAtTheRename(std::string target, std::string replacement)
      : target_(std::move(target)), replacement_(std::move(replacement)) {}
  bool sync_file(int fd) override { return rt::SyncCalls::system().sync_file(fd); }
  // The folder is synced right after the rename, so this is the first call at which the target is
  // the new file. Removing it before writing gives the replacement a file of its own; writing
  // straight into the path would change the very file the writer has just saved.
  void sync_folder(const std::string&) override {
    std::filesystem::remove(target_);
    if (!replacement_.empty()) write_bytes(target_, replacement_);
  }

 private:
  // An empty replacement_ means that the target is removed and nothing takes its place.
  std::string target_, replacement_;
};

TEST(AtomicWriter, TellsTheFileAsItWroteItThoughAnotherTakesItsPlaceAtOnce) {
  const struct {
    const char* name;
    const char* replacement;  // "" for a removed file
  } cases[] = {{"removed", ""}, {"replaced", "someone else's"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "settings.ini";
    write_bytes(path, "old");
    ActingAtTheRename other(path, c.replacement);
    rt::AtomicWriter writer(other);
    ASSERT_TRUE(writer.open(path));
    ASSERT_TRUE(writer.write("ours"));
    struct stat written {};
    // The status must describe the file the writer made: "ours" is 4 bytes. Looking the path up
    // again after the rename would find nothing in the first case and the 14 bytes of "someone
    // else's" in the second.
    ASSERT_TRUE(writer.commit(nullptr, &written));
    EXPECT_EQ(written.st_size, 4);
    // The file there now is the other program's (a freed inode's number
    // may come back at once, so only its size tells it apart).
    struct stat now {};
    // In the "removed" case stat fails and there is nothing to compare.
    if (stat(path.c_str(), &now) == 0) {
      EXPECT_EQ(now.st_size, static_cast<off_t>(std::strlen(c.replacement)));
    }
  }
}

// With nobody interfering, the status from commit must equal a fresh stat of the path. Device and
// inode show that it is the same file; the time is compared to the nanosecond, so a status taken
// before a last change to the file would not pass.
TEST(AtomicWriter, TellsTheFileAsItStandsOnDiskAfterAQuietSave) {
  TempFolder folder;
  const std::string path = folder / "settings.ini";
  rt::AtomicWriter writer;
  ASSERT_TRUE(writer.open(path));
  ASSERT_TRUE(writer.write("ours"));
  struct stat written {};
  ASSERT_TRUE(writer.commit(nullptr, &written));
  struct stat now {};
  ASSERT_EQ(stat(path.c_str(), &now), 0);
  EXPECT_EQ(written.st_dev, now.st_dev);
  EXPECT_EQ(written.st_ino, now.st_ino);
  EXPECT_EQ(written.st_size, now.st_size);
  EXPECT_EQ(written.st_mtim.tv_sec, now.st_mtim.tv_sec);
  EXPECT_EQ(written.st_mtim.tv_nsec, now.st_mtim.tv_nsec);
}

TEST(AtomicWrite, ASaveKilledMidwayLeavesNoTemporaryFileForLong) {
  TempFolder folder;
  std::string path = folder / "settings.ini";
  write_bytes(path, "old");
  // Left over by killed saves of this file, as mkostemp names them; the
  // others are not ours to remove.
  const std::vector<std::string> stale = {".settings.ini.druvo-tmp.a1B2c3", ".settings.ini.druvo-tmp.ZZZZZZ"};
  // Each name misses the pattern in some way: no "druvo-tmp" part, something after the six
  // characters, no leading dot, another file's name, a '-' among the six, or five of them instead
  // of six.
  const std::vector<std::string> foreign = {".settings.ini.abc",
                                            ".settings.ini.druvo-tmp.abcdef.bak",
                                            "settings.ini.druvo-tmp.abcdef",
                                            ".other.ini.druvo-tmp.abcdef",
                                            ".settings.ini.druvo-tmp.ab-def",
                                            ".settings.ini.druvo-tmp.abcde",
                                            ".settings.ini.a1B2c3"};
  for (const std::string& name : stale) write_bytes(folder / name, "a full copy");
  for (const std::string& name : foreign) write_bytes(folder / name, "someone else's");
  // "folder" has six letters, so this name fits the pattern in full; being a directory is what
  // spares it.
  std::filesystem::create_directory(folder / ".settings.ini.druvo-tmp.folder");

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rt::AtomicWriter writer;
    bool written = writer.open(path) && writer.write("half");
    // _exit also skips the child's copy of TempFolder, whose destructor would delete the folder
    // the parent is still using. The exit code tells the parent whether the half save really got
    // as far as its write.
    _exit(written ? 0 : 1);  // killed before the commit: no destructor runs
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(rt::atomic_write(path, "new"));
  EXPECT_EQ(read_bytes(path), "new");
  for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const std::string& name : foreign) EXPECT_EQ(read_bytes(folder / name), "someone else's") << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / ".settings.ini.druvo-tmp.folder"));
  // settings.ini, the seven foreign files and the directory: 9 names. A temporary left by the
  // child would make it 10.
  EXPECT_EQ(folder.entry_count(), 1 + foreign.size() + 1);
}

// Hidden files a user keeps beside the file the program saves: none of
// them is a temporary of the program's, whatever its name looks like.
TEST(AtomicWrite, TheUsersFilesBesideTheTargetAreNeverRemoved) {
  // Each user's file is the target's name with a dot in front and six letters or digits at the
  // end, so a check of that shape without the "druvo-tmp" part would delete it.
  const struct {
    const char* target;
    const char* users_file;
  } cases[] = {
      {"crash.ini", ".crash.ini.backup"},
      {"table.csv", ".table.csv.2024v1"},
      {"settings.ini", ".settings.ini.ZZZZZZ"},  // as temporaries were once named
      {"a.txt", ".a.txt.a1b2c3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TempFolder folder;
    write_bytes(folder / c.users_file, "the user's own");
    // The first save creates the target and the second replaces it, so the user's file has to
    // outlast both kinds.
    ASSERT_TRUE(rt::atomic_write(folder / c.target, "saved"));
    ASSERT_TRUE(rt::atomic_write(folder / c.target, "saved again"));
    EXPECT_EQ(read_bytes(folder / c.users_file), "the user's own");
    EXPECT_EQ(read_bytes(folder / c.target), "saved again");
    EXPECT_EQ(folder.entry_count(), 2u);
  }
}

}  // namespace

// A temporary of a name too long to keep whole still ends with the name's
// extension, so that a sweep of one kind of file (the backups of a folder)
// finds it whatever the rest of the name.
TEST(AtomicWrite, TheTemporaryOfALongNameKeepsItsExtensionForTheSweepOfItsKind) {
  TempFolder folder;
  const std::string name = std::string(100, 'b') + ".dvb";
  // The name's 100 b's are cut to 60 in the temporary while ".dvb" is kept. The next save has to
  // shorten the name in the same way, or it would not recognise this leftover as its own.
  const std::string stale = "." + std::string(60, 'b') + ".dvb.druvo-tmp.Q1w2E3";
  write_bytes(folder / stale, "a killed save of the long name");
  ASSERT_TRUE(rt::atomic_write(folder / name, "new"));
  EXPECT_FALSE(std::filesystem::exists(folder / stale)) << "the same name's next save removes it";

  // The stale file was removed by the save above and is written again here. ".OLD.DVB" shows that
  // the extension is matched whatever its case.
  const std::vector<std::string> backups = {stale, ".mine.dvb.druvo-tmp.a1B2c3", ".OLD.DVB.druvo-tmp.ZZZZZZ"};
  // The first is a well-formed temporary, but of a .txt file; the others have three characters at
  // the end, no "druvo-tmp" part, no leading dot, or a further ending after the six characters.
  const std::vector<std::string> others = {".notes.txt.druvo-tmp.n0t3s0", ".mine.dvb.druvo-tmp.abc", ".mine.dvb.bak",
                                           "mine.dvb", ".dvb.druvo-tmp.a1B2c3.old"};
  for (const std::string& file : backups) write_bytes(folder / file, "left over");
  for (const std::string& file : others) write_bytes(folder / file, "someone else's");
  EXPECT_EQ(rt::remove_interrupted_saves_ending(folder.path(), ".dvb"), static_cast<int>(backups.size()));
  for (const std::string& file : backups) EXPECT_FALSE(std::filesystem::exists(folder / file)) << file;
  for (const std::string& file : others) EXPECT_EQ(read_bytes(folder / file), "someone else's") << file;
  // The saved file ends in ".dvb" as well, yet the sweep has to leave it alone.
  EXPECT_EQ(read_bytes(folder / name), "new");
}
