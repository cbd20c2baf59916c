// Every reader of whole files takes regular files of a bounded size only: a
// device reads for ever, a FIFO without a writer holds the open, a folder
// is no file, and a file above the limit is refused before it is read.
#include "runtime/files/regular_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/buffers/buffers.h"
#include "runtime/files/csv.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"

namespace {

using rt::FileRefusal;
using files_test::TempFolder;

// Equals 1048576 bytes, a number that the test of the error texts expects word for word.
constexpr std::int64_t kLimit = 1 << 20;

// What one reader made of a path: whether it read, and why not.
struct Outcome {
  // The defaults say not read and not refused, a pair that no case expects. A reader that fills in
  // nothing fails on every path.
  bool read = false;
  FileRefusal refusal = FileRefusal::None;
};

class RegularFileReaders : public ::testing::Test {
 protected:
  // A constructor cannot use the ASSERT macros, since they return from the function. A failed
  // setup step is therefore recorded and the test still runs.
  RegularFileReaders() {
    runtime.files().set_program_directory(folder.path());
    files_test::write_bytes(folder / "plain.csv", "name,score\r\nann,3\r\n");
    EXPECT_TRUE(files_test::make_fifo(folder / "pipe"));
    std::filesystem::create_directory(folder / "folder");
    // One byte above the limit, with at_limit exactly on it: the pair pins the limit as inclusive.
    // Sparse files give these sizes without writing the data.
    EXPECT_TRUE(files_test::make_sparse_file(folder / "large", kLimit + 1));
    EXPECT_TRUE(files_test::make_sparse_file(folder / "at_limit", kLimit));
  }

  // Each reader of whole files, held to kLimit.
  std::vector<std::pair<std::string, std::function<Outcome(const std::string&)>>> readers() {
    rt::Files& files = runtime.files();
    return {
        {"RegularFile::open",
         [](const std::string& path) {
           const rt::RegularFile file = rt::RegularFile::open(path, kLimit);
           return Outcome{file.is_open(), file.refusal()};
         }},
        {"read_file",
         [&files](const std::string& path) {
           Outcome out;
           out.read = files.read_file(path, nullptr, kLimit, &out.refusal).has_value();
           return out;
         }},
        {"file_copy",
         [this, &files](const std::string& path) {
           Outcome out;
           out.read = files.file_copy(path, folder / "copy", nullptr, kLimit, &out.refusal);
           // A refused source leaves no copy, and no temporary file either.
           EXPECT_EQ(std::filesystem::exists(folder / "copy"), out.read) << path;
           // Without this a copy made from one path would still be there for the next, and the
           // check above would fail for a refused source.
           std::filesystem::remove(folder / "copy");
           return out;
         }},
        {"buffer load",
         [this](const std::string& path) {
           Outcome out;
           const rt::Handle buffer = runtime.buffers().load(path, kLimit, &out.refusal);
           out.read = buffer != rt::kNoHandle;
           if (out.read) runtime.buffers().destroy(buffer);
           return out;
         }},
        {"sha1_file",
         [this](const std::string& path) {
           Outcome out;
           // The hash functions return text, and an empty one means that the file was not read.
           out.read = !runtime.buffers().sha1_file(path, kLimit, &out.refusal).empty();
           return out;
         }},
        {"md5_file",
         [this](const std::string& path) {
           Outcome out;
           out.read = !runtime.buffers().md5_file(path, kLimit, &out.refusal).empty();
           return out;
         }},
        {"csv_load_grid",
         [this](const std::string& path) {
           Outcome out;
           const rt::Handle grid = rt::csv_load_grid(runtime, path, kLimit, &out.refusal);
           // A missing grid is not proof of a refusal: at_limit is read in full but gives no grid.
           // Such a case counts as read as long as no refusal was set.
           out.read = grid != rt::kNoHandle || out.refusal == FileRefusal::None;  // a sparse file holds no line
           if (grid != rt::kNoHandle) runtime.grids().destroy(grid);
           return out;
         }},
        {"ini open",
         [this](const std::string& path) {
           rt::IniStore& ini = runtime.ini();
           const rt::Handle file = ini.open(path, kLimit);
           // Opening gives a handle even for a refused path, so the reason is asked of the store.
           // This has to come before the close, which ends the handle.
           Outcome out{ini.refusal(file) == FileRefusal::None, ini.refusal(file)};
           ini.close(file);
           return out;
         }},
    };
  }

  // Declared before the runtime and so destroyed after it: the folder is still there while the
  // runtime shuts down.
  TempFolder folder;
  rt::Runtime runtime;
};

TEST_F(RegularFileReaders, RefuseWhatIsNoRegularFileOrTooLargeAndReadTheRest) {
  const struct {
    std::string path;
    FileRefusal refusal;
  } cases[] = {
      {"/dev/zero", FileRefusal::NotRegular},          // reads for ever
      {folder / "pipe", FileRefusal::NotRegular},      // no writer: the open must not wait
      {folder / "folder", FileRefusal::NotRegular},
      {folder / "large", FileRefusal::TooLarge},
      {folder / "at_limit", FileRefusal::None},
      {folder / "plain.csv", FileRefusal::None},
  };
  // Runs each of the 8 readers on each of the 6 paths, so a new reader added to the list is held
  // to the same rules without a test of its own.
  for (auto& [name, reader] : readers()) {
    for (const auto& c : cases) {
      const Outcome out = reader(c.path);
      EXPECT_EQ(out.refusal, c.refusal) << name << " " << c.path;
      EXPECT_EQ(out.read, c.refusal == FileRefusal::None) << name << " " << c.path;
    }
  }
}

TEST_F(RegularFileReaders, AMissingFileIsUnreadable) {
  std::string error;
  const rt::RegularFile file = rt::RegularFile::open(folder / "missing", kLimit, &error);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.refusal(), FileRefusal::Unreadable);
  EXPECT_NE(error.find("missing"), std::string::npos);
  // Starts as None, so the comparison below proves that the call set it.
  FileRefusal refusal = FileRefusal::None;
  EXPECT_FALSE(runtime.files().read_file(folder / "missing", nullptr, kLimit, &refusal));
  EXPECT_EQ(refusal, FileRefusal::Unreadable);
}

TEST_F(RegularFileReaders, RefusalsNameTheFileAndTheCause) {
  const struct {
    std::string path;
    // A folder gets a wording of its own, although its refusal is the same NotRegular that a
    // device gets.
    const char* cause;
  } cases[] = {{"/dev/zero", "not a regular file"},
               {folder / "folder", "is a folder"},
               {folder / "large", "larger than 1048576 bytes"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(rt::RegularFile::open(c.path, kLimit, &error).is_open());
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
}

TEST_F(RegularFileReaders, AFileThatHoldsMoreThanItsSizeToldStopsAtTheLimit) {
  // Files of /proc tell a size of 0 and hold more: they read whole within
  // the limit and are cut off past it.
  rt::RegularFile small = rt::RegularFile::open("/proc/self/status", 16);
  ASSERT_TRUE(small.is_open());
  EXPECT_EQ(small.read_all(), std::nullopt);
  EXPECT_EQ(small.refusal(), FileRefusal::TooLarge);

  rt::RegularFile whole = rt::RegularFile::open("/proc/self/status", kLimit);
  const std::optional<std::string> text = whole.read_all();
  ASSERT_TRUE(text.has_value());
  // Searching backwards from position 0 can match just at the start, so this asks whether the text
  // begins with "Name:".
  EXPECT_EQ(text->rfind("Name:", 0), 0u);
}

TEST_F(RegularFileReaders, ASoundStreamIsMadeOnlyFromARegularFile) {
  // No large file is among the paths, since create_stream takes no size limit. The pipe has no
  // writer, so a plain blocking open of it would hang the test.
  for (const std::string& path : {std::string("/dev/zero"), folder / "pipe", folder / "folder"}) {
    FileRefusal refusal = FileRefusal::None;
    EXPECT_FALSE(runtime.sound().create_stream(path, &refusal)) << path;
    EXPECT_EQ(refusal, FileRefusal::NotRegular) << path;
  }
}

}  // namespace
