/*
 * Exercises rt::Files on a real folder: path translation, whole-file reads and writes, copy,
 * rename, delete, folders and masked searches. Relative paths are resolved against the program
 * folder, which a test sets before using them; most tests pass absolute paths instead. Failing
 * operations are checked twice over, by their result or message and by what is left on disk, which
 * has to be unchanged. Working folder and umask belong to the whole process, so the tests that
 * change them put them back.
 */
#include "runtime/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/files/temp_folder.h"
#include "runtime/files/text_files.h"
#include "runtime/runtime.h"

namespace {

using files_test::read_bytes;
using files_test::TempFolder;
using files_test::write_bytes;

class FilesTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_;
  // A reference into runtime_, which must therefore be declared, and so constructed, before it.
  rt::Files& files_ = runtime_.files();
  TempFolder folder_;
};

TEST(NativePath, TakesWindowsFormPaths) {
  struct Case {
    const char* given;
    const char* native;
  };
  // A drive is dropped when it is a letter and a colon followed by a slash of either kind:
  // "C:\dir\a.png" becomes "/dir/a.png". "C:" and "C:name" have no slash there and "1:/x" has no
  // letter, so they stay as given. Backslashes turn into slashes with or without a drive.
  const Case cases[] = {
      {"C:\\dir\\a.png", "/dir/a.png"}, {"c:/dir/*.png", "/dir/*.png"}, {"json\\decks.json", "json/decks.json"},
      {"/already/linux", "/already/linux"}, {"C:", "C:"},               {"C:name", "C:name"},
      {"1:/x", "1:/x"},                  {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::native_path(c.given), c.native) << c.given;
}

TEST_F(FilesTest, ProgramFolderDefaultsToTheExecutablesAndCanBeSet) {
  // /proc/self/exe links to the running test program, and parent_path drops the final slash that
  // program_directory keeps.
  std::string executable_folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(files_.program_directory(), executable_folder);

  // The folder is passed without its final slash to show that one is added; resolve joins names
  // straight onto it.
  files_.set_program_directory(folder_.path().substr(0, folder_.path().size() - 1));
  EXPECT_EQ(files_.program_directory(), folder_.path());
  EXPECT_EQ(files_.resolve("json\\decks_data.json"), folder_ / "json/decks_data.json");
  EXPECT_EQ(files_.resolve("/elsewhere/x"), "/elsewhere/x");

  // A relative --home is made absolute, so a later change of the working
  // folder does not move the program's state.
  std::filesystem::path working = std::filesystem::current_path();
  // "home" is set while the working folder is the temporary one, and read after the working folder
  // has been put back. The result must still lie under the temporary folder, and "home" need not
  // exist for this.
  std::filesystem::current_path(folder_.path());
  files_.set_program_directory("home");
  std::filesystem::current_path(working);
  EXPECT_EQ(files_.program_directory(), folder_ / "home/");
}

TEST_F(FilesTest, ExistenceAndSize) {
  write_bytes(folder_ / "five.txt", "12345");
  std::filesystem::create_directory(folder_ / "dir");
  EXPECT_TRUE(files_.file_exists(folder_ / "five.txt"));
  EXPECT_FALSE(files_.file_exists(folder_ / "dir"));
  EXPECT_FALSE(files_.file_exists(folder_ / "missing"));
  EXPECT_TRUE(files_.directory_exists(folder_ / "dir"));
  EXPECT_FALSE(files_.directory_exists(folder_ / "five.txt"));
  EXPECT_EQ(files_.file_size(folder_ / "five.txt"), 5);
  // Folders and missing files both give -1, which keeps them apart from an empty file of size 0.
  EXPECT_EQ(files_.file_size(folder_ / "dir"), -1);
  EXPECT_EQ(files_.file_size(folder_ / "missing"), -1);
}

TEST_F(FilesTest, ReadAndWriteWholeFiles) {
  // Five bytes with a zero byte and a CR LF inside: neither may end the text early or be converted
  // on the way.
  std::string bytes("a\0b\r\n", 5);
  ASSERT_TRUE(files_.write_file(folder_ / "blob", bytes));
  EXPECT_EQ(files_.read_file(folder_ / "blob"), bytes);
  std::string error;
  EXPECT_EQ(files_.read_file(folder_ / "missing", &error), std::nullopt);
  EXPECT_NE(error.find("missing"), std::string::npos);
  // Linux lets a folder be opened for reading and fails at the read itself, so a check of the open
  // alone would not catch this case.
  EXPECT_EQ(files_.read_file(folder_.path(), &error), std::nullopt);
}

TEST_F(FilesTest, ReadsFilesOfAnySizeWhole) {
  // Around the block size of reads whose size is not known ahead.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{65537}, std::size_t{300001}}) {
    std::string bytes(size, '\0');
    // i * 7 alone would repeat every 256 bytes, and so be the same in each 65536 byte block. i /
    // 251 shifts it: the byte 65536 places further on differs by 5 or 6, so a block lost, doubled
    // or swapped with its neighbour shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    write_bytes(folder_ / "sized", bytes);
    EXPECT_EQ(files_.read_file(folder_ / "sized"), bytes) << size;
  }
  // Files of /proc tell a size of 0 and still have text.
  const auto status = files_.read_file("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  // rfind with position 0 tests the beginning of the text; the newline at the end shows that the
  // last line was not cut short.
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_EQ(status->back(), '\n');
}

TEST_F(FilesTest, CopyCreatesOrReplaces) {
  write_bytes(folder_ / "from.png", "image");
  std::string error;
  ASSERT_TRUE(files_.file_copy(folder_ / "from.png", folder_ / "to.png", &error)) << error;
  EXPECT_EQ(read_bytes(folder_ / "to.png"), "image");
  // The target exists by now, so the second copy has to replace it; the source is read back as
  // well, since it must outlast the copy.
  write_bytes(folder_ / "from.png", "newer image");
  ASSERT_TRUE(files_.file_copy(folder_ / "from.png", folder_ / "to.png", &error)) << error;
  EXPECT_EQ(read_bytes(folder_ / "to.png"), "newer image");
  EXPECT_EQ(read_bytes(folder_ / "from.png"), "newer image");
  EXPECT_EQ(folder_.entry_count(), 2u);
}

TEST_F(FilesTest, FailedCopyChangesNothing) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  };
  // to.txt already exists in each case, so a copy that emptied its target before finding the
  // source unreadable would be noticed.
  const Case cases[] = {
      {"missing source", "missing", "to.txt"},
      {"source is a folder", "dir", "to.txt"},
      {"target under a file", "from.txt", "to.txt/inside"},
      {"target is a folder", "from.txt", "dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    write_bytes(folder / "from.txt", "source");
    write_bytes(folder / "to.txt", "target");
    std::filesystem::create_directory(folder / "dir");
    std::string error;
    EXPECT_FALSE(files_.file_copy(folder / c.from, folder / c.to, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_bytes(folder / "to.txt"), "target");
    EXPECT_EQ(read_bytes(folder / "from.txt"), "source");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "dir"));
    // from.txt, to.txt and dir: a half-made copy under another name would be a fourth entry.
    EXPECT_EQ(folder.entry_count(), 3u);
  }
}

// A damaged file is copied a block at a time: the copy is whole and the
// same, whatever its size against the block, and private when it holds
// secrets.
TEST_F(FilesTest, ADamagedFilesCopyIsWholeAndEqual) {
  const std::size_t block = 65536;
  // Empty, one byte, and one byte to either side of a full block; the last size is 80 blocks and
  // 123 bytes, 5243003 in all, so the copy has to loop many times and end on a partial block.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 5 * block * 16 + 123}) {
    for (const bool secrets : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (secrets ? " secrets" : ""));
      TempFolder folder;
      std::string bytes(size, '\0');
      // Takes bits 13 to 20 of the product. The byte one block further on differs by 136 (modulo
      // 256), so a block written twice or left out does not go unnoticed.
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
      write_bytes(folder / "store.json", bytes);
      std::string error;
      const std::optional<std::string> kept = files_.keep_damaged(folder / "store.json", secrets, &error);
      ASSERT_TRUE(kept.has_value()) << error;
      EXPECT_EQ(*kept, folder / "store.json" + ".damaged");
      EXPECT_EQ(read_bytes(*kept), bytes);
      EXPECT_EQ(read_bytes(folder / "store.json"), bytes);
      // With secrets the copy has to be readable and writable by its owner alone, 0600, whatever
      // mode the damaged file has.
      if (secrets) {
        EXPECT_EQ(std::filesystem::status(*kept).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      }
      EXPECT_EQ(folder.entry_count(), 2u);
    }
  }
}

// The system's plain rename replaces an existing target without a word, so the refusal has to come
// from file_rename, with a message that says why.
TEST_F(FilesTest, RenameNeverReplacesAFile) {
  write_bytes(folder_ / "save.json", "new");
  write_bytes(folder_ / "decks.json", "old");
  std::string error;
  EXPECT_FALSE(files_.file_rename(folder_ / "save.json", folder_ / "decks.json", &error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;
  EXPECT_EQ(read_bytes(folder_ / "decks.json"), "old");

  // Replacing a file therefore takes two steps: move the old one away, then give its name to the
  // new one.
  ASSERT_TRUE(files_.file_rename(folder_ / "decks.json", folder_ / "decks_old.json", &error)) << error;
  ASSERT_TRUE(files_.file_rename(folder_ / "save.json", folder_ / "decks.json", &error)) << error;
  EXPECT_EQ(read_bytes(folder_ / "decks.json"), "new");
  EXPECT_EQ(read_bytes(folder_ / "decks_old.json"), "old");

  EXPECT_FALSE(files_.file_rename(folder_ / "missing", folder_ / "other", &error));
  EXPECT_FALSE(files_.file_rename(folder_ / "decks.json", folder_ / "decks.json/x", &error));
  EXPECT_EQ(read_bytes(folder_ / "decks.json"), "new");
}

TEST_F(FilesTest, DeleteRemovesFilesOnly) {
  write_bytes(folder_ / "a.txt", "x");
  std::filesystem::create_directory(folder_ / "dir");
  std::string error;
  ASSERT_TRUE(files_.file_delete(folder_ / "a.txt", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.txt"));
  // The file is already gone, so a second delete is a failure that names it, not a quiet success.
  EXPECT_FALSE(files_.file_delete(folder_ / "a.txt", &error));
  EXPECT_NE(error.find("a.txt"), std::string::npos);
  // The folder is empty, so a call that removes files and empty folders alike would delete it
  // here.
  EXPECT_FALSE(files_.file_delete(folder_ / "dir", &error));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "dir"));
}

// Whatever the umask: folders made in the program folder are the owner's
// alone, those made elsewhere and every new file never writable by others;
// what exists keeps its mode.
TEST_F(FilesTest, WhatIsMadeIsNeverWritableByOthers) {
  // 07777 keeps the set-id and sticky bits in view besides the permissions. A path that cannot be
  // read gives 0, which matches none of the modes expected below.
  const auto mode = [](const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
  };
  // "home" does not exist yet; creating "json/deep" has to make it too, and with the same private
  // mode.
  files_.set_program_directory(folder_ / "home");
  std::filesystem::create_directory(folder_ / "open");
  // Set explicitly, because the umask in force takes bits away from the mode a folder is created
  // with.
  std::filesystem::permissions(folder_ / "open", std::filesystem::perms::all);
  // With the mask at 0 the modes seen below come from the calls themselves. The checks up to its
  // restoring are EXPECTs, which go on after a failure; an ASSERT would leave the test with the
  // mask still at 0.
  const mode_t old_mask = ::umask(0);
  EXPECT_TRUE(files_.directory_create("json/deep"));
  EXPECT_TRUE(files_.directory_create(folder_ / "elsewhere/inner"));
  EXPECT_TRUE(files_.directory_create(folder_ / "open/inner"));
  EXPECT_TRUE(files_.write_file("json/deep/a.json", "{}"));
  EXPECT_TRUE(files_.write_file(folder_ / "elsewhere/b.txt", "b"));
  const rt::Handle appended = files_.text().open_append(folder_ / "elsewhere/c.txt");
  files_.text().close(appended);
  ::umask(old_mask);

  EXPECT_EQ(mode(folder_ / "home"), 0700u);
  EXPECT_EQ(mode(folder_ / "home/json"), 0700u);
  EXPECT_EQ(mode(folder_ / "home/json/deep"), 0700u);
  EXPECT_EQ(mode(folder_ / "elsewhere"), 0755u);
  EXPECT_EQ(mode(folder_ / "elsewhere/inner"), 0755u);
  // Making a folder inside it must not tighten or otherwise change a folder that was there before.
  EXPECT_EQ(mode(folder_ / "open"), 0777u);
  EXPECT_EQ(mode(folder_ / "home/json/deep/a.json"), 0644u);
  EXPECT_EQ(mode(folder_ / "elsewhere/b.txt"), 0644u);
  EXPECT_EQ(mode(folder_ / "elsewhere/c.txt"), 0644u);
  // Gives the mode of a folder that others can write to, and nothing for a private or a missing
  // one.
  EXPECT_EQ(files_.folder_open_to_others(folder_ / "open"), 0777u);
  EXPECT_EQ(files_.folder_open_to_others("json"), std::nullopt);
  EXPECT_EQ(files_.folder_open_to_others("missing"), std::nullopt);
}

TEST_F(FilesTest, Folders) {
  std::string error;
  ASSERT_TRUE(files_.directory_create(folder_ / "a/b/c", &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "a/b/c"));
  EXPECT_TRUE(files_.directory_create(folder_ / "a/b", &error)) << "an existing folder is fine";

  write_bytes(folder_ / "file", "x");
  // An existing folder counts as success, but a file of that name does not.
  EXPECT_FALSE(files_.directory_create(folder_ / "file", &error));
  EXPECT_FALSE(files_.directory_create(folder_ / "file/sub", &error));
  EXPECT_EQ(read_bytes(folder_ / "file"), "x");

  EXPECT_FALSE(files_.directory_delete(folder_ / "a", &error)) << "a folder with content stays";
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "a/b/c"));
  ASSERT_TRUE(files_.directory_delete(folder_ / "a/b/c", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a/b/c"));
  EXPECT_FALSE(files_.directory_delete(folder_ / "missing", &error));
  EXPECT_FALSE(files_.directory_delete(folder_ / "file", &error));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "file"));
}

TEST_F(FilesTest, FolderSearchWithMasks) {
  for (const char* name : {"a.png", "B.PNG", "c.txt", "noext", ".hidden.png"}) write_bytes(folder_ / name, "");
  std::filesystem::create_directory(folder_ / "sub");
  // A folder whose name matches "*.png", to show that the mask alone does not bring folders into
  // the result.
  std::filesystem::create_directory(folder_ / "sub2.png");

  using Names = std::vector<std::string>;
  struct Case {
    const char* mask;
    int attributes;
    Names names;
  };
  // The attributes add folders or hidden names to the ordinary files and do not filter those out.
  // Masks ignore case, so "*.png" finds B.PNG, while the order goes by bytes: 'B' (66) before 'a'
  // (97). "*.*" matches "noext" too, as on Windows.
  const Case cases[] = {
      {"*.png", 0, {"B.PNG", "a.png"}},
      {"*.png", rt::kFileAttributeDirectory, {"B.PNG", "a.png", "sub2.png"}},
      {"*.png", rt::kFileAttributeHidden, {".hidden.png", "B.PNG", "a.png"}},
      {"*.*", 0, {"B.PNG", "a.png", "c.txt", "noext"}},
      {"?.txt", 0, {"c.txt"}},
      {"*", rt::kFileAttributeDirectory, {"B.PNG", "a.png", "c.txt", "noext", "sub", "sub2.png"}},
      {"*.gif", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Names found;
    // find_next takes no argument and goes on with the search that find_first began, so two
    // searches cannot be interleaved. An empty name marks the end, and asking again after it gives
    // an empty name once more.
    for (std::string name = files_.find_first(folder_ / c.mask, c.attributes); !name.empty();
         name = files_.find_next()) {
      found.push_back(name);
    }
    EXPECT_EQ(found, c.names);
    EXPECT_EQ(files_.find_next(), "");
  }

  // Builds the Windows form of the same mask, with a drive and backslashes; it has to find the
  // same first file.
  std::string windows_mask = "C:" + (folder_ / "*.png");
  std::replace(windows_mask.begin(), windows_mask.end(), '/', '\\');
  EXPECT_EQ(files_.find_first(windows_mask, 0), "B.PNG");
  files_.find_close();
  // a.png was still to come, but closing the search ends it.
  EXPECT_EQ(files_.find_next(), "");

  EXPECT_EQ(files_.find_first(folder_ / "missing/*.png", 0), "");
  EXPECT_EQ(files_.list_directory(folder_.path(), "*.png"), (Names{"B.PNG", "a.png"}));
  EXPECT_EQ(files_.list_directory(folder_.path(), "*", true), (Names{"B.PNG", "a.png", "c.txt", "noext", "sub", "sub2.png"}));

  files_.set_program_directory(folder_.path());
  // A mask without a folder is looked up in the program folder.
  EXPECT_EQ(files_.find_first("*.txt", 0), "c.txt");
}

}  // namespace
