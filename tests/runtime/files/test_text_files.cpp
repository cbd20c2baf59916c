/*
 * Exercises the runtime's text file store against real files in a temporary folder, with handles
 * standing for open files. A test plants raw bytes, works through the store, then compares the
 * bytes on disk or the values read, so line ends and the moment a write becomes visible are
 * checked exactly. A handle is opened for reading, writing or appending, and must be closed before
 * it counts as given back. Failed opens return kNoHandle and fill an optional error text, while
 * using a handle wrongly throws.
 */
#include "runtime/files/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/files/files.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"

namespace {

using files_test::read_bytes;
using files_test::TempFolder;
using files_test::write_bytes;

class TextFilesTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_;
  // Bound to the store inside runtime_, so runtime_ has to be declared first: members are
  // initialised in the order of declaration.
  rt::TextFiles& text_ = runtime_.files().text();
  TempFolder folder_;
};

TEST_F(TextFilesTest, ReadsLinesWhateverTheirEnds) {
  // Mixes the three line ends. "\r\n" counts once, so "\r\n\r\n" after "fourth" gives one empty
  // line, and "last" counts as a line though nothing ends it.
  write_bytes(folder_ / "in.txt", "first\r\nsecond\nthird\rfourth\r\n\r\nlast");
  rt::Handle file = text_.open_read(folder_ / "in.txt");
  ASSERT_NE(file, rt::kNoHandle);
  std::vector<std::string> lines;
  while (!text_.eof(file)) lines.push_back(text_.read_line(file));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third", "fourth", "", "last"}));
  // Reading past the end gives an empty string instead of throwing, so only eof tells it from an
  // empty line.
  EXPECT_EQ(text_.read_line(file), "");
  EXPECT_TRUE(text_.close(file));
}

TEST_F(TextFilesTest, ReadsNumbersThenTheRestOfTheLine) {
  write_bytes(folder_ / "numbers.txt", "  12.5 apples\n-3\nnone\n");
  rt::Handle file = text_.open_read(folder_ / "numbers.txt");
  // Leading blanks are skipped and reading stops right behind the number, which leaves " apples",
  // blank included, for read_line.
  EXPECT_EQ(text_.read_real(file), 12.5);
  EXPECT_EQ(text_.read_line(file), " apples");
  EXPECT_EQ(text_.read_real(file), -3);
  EXPECT_EQ(text_.read_line(file), "");
  // Where no number stands the result is 0 and nothing is consumed, so the next read_line still
  // gets the whole word.
  EXPECT_EQ(text_.read_real(file), 0);
  EXPECT_EQ(text_.read_line(file), "none");
  EXPECT_TRUE(text_.eof(file));
  text_.close(file);
}

TEST_F(TextFilesTest, WrittenFileAppearsWholeAtClose) {
  std::string path = folder_ / "out.txt";
  write_bytes(path, "old content");
  rt::Handle file = text_.open_write(path);
  ASSERT_NE(file, rt::kNoHandle);
  EXPECT_TRUE(text_.write_string(file, "a,b"));
  // write_string adds no line end, so this empty line is what closes "a,b" with "\r\n".
  EXPECT_TRUE(text_.write_line(file, ""));
  EXPECT_TRUE(text_.write_line(file, "c"));
  // Until close the path keeps its former content, so a reader never meets a half-written file.
  EXPECT_EQ(read_bytes(path), "old content");
  std::string error;
  ASSERT_TRUE(text_.close(file, &error)) << error;
  EXPECT_EQ(read_bytes(path), "a,b\r\nc\r\n");
  // Only out.txt remains: the close leaves no helper file beside it.
  EXPECT_EQ(folder_.entry_count(), 1u);
}

TEST_F(TextFilesTest, AppendAddsToTheEnd) {
  std::string path = folder_ / "record_http.txt";
  // The first round has to create the file, the second to keep what the first wrote.
  for (const char* entry : {"one", "two"}) {
    rt::Handle file = text_.open_append(path);
    ASSERT_NE(file, rt::kNoHandle);
    EXPECT_TRUE(text_.write_line(file, entry));
    // Appended text is on disk at once, so a crash keeps it.
    EXPECT_EQ(read_bytes(path).substr(read_bytes(path).size() - 2), "\r\n");
    EXPECT_TRUE(text_.close(file));
  }
  EXPECT_EQ(read_bytes(path), "one\r\ntwo\r\n");
}

TEST_F(TextFilesTest, OpenFailuresAreReported) {
  write_bytes(folder_ / "file", "x");
  std::string error;
  EXPECT_EQ(text_.open_read(folder_ / "missing.txt", &error), rt::kNoHandle);
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  error.clear();
  // "file" is a regular file, so no path below it can be opened. That makes the failure certain
  // whatever the user's permissions.
  EXPECT_EQ(text_.open_write(folder_ / "file/out.txt", &error), rt::kNoHandle);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(text_.open_append(folder_ / "file/out.txt", &error), rt::kNoHandle);
  EXPECT_FALSE(error.empty());
  // A failed open leaves neither a counted handle nor a new entry in the folder.
  EXPECT_EQ(text_.count(), 0u);
  EXPECT_EQ(folder_.entry_count(), 1u);
}

// A link planted where a log goes is not followed (the file it names is
// not made), and a FIFO there is refused at once instead of blocking.
TEST_F(TextFilesTest, AppendFollowsNoLinkAndTakesOnlyARegularFile) {
  const std::string named = folder_ / "named.txt";
  const std::string link = folder_ / "error_log.txt";
  ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
  std::string error;
  EXPECT_EQ(text_.open_append(link, &error), rt::kNoHandle);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(named));

  const std::string fifo = folder_ / "record_http.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  error.clear();
  EXPECT_EQ(text_.open_append(fifo, &error), rt::kNoHandle);
  EXPECT_NE(error.find("record_http.txt"), std::string::npos) << error;
  EXPECT_EQ(text_.count(), 0u);
}

TEST_F(TextFilesTest, MisuseIsARuntimeError) {
  write_bytes(folder_ / "in.txt", "x");
  rt::Handle reading = text_.open_read(folder_ / "in.txt");
  rt::Handle writing = text_.open_write(folder_ / "out.txt");
  EXPECT_THROW(text_.write_string(reading, "x"), rt::RuntimeError);
  EXPECT_THROW(text_.read_line(writing), rt::RuntimeError);
  EXPECT_THROW(text_.eof(writing), rt::RuntimeError);
  text_.close(reading);
  text_.close(writing);
  // After close the handles are stale: using one, or closing it again, throws, while exists may
  // still be asked and answers false.
  EXPECT_THROW(text_.read_line(reading), rt::RuntimeError);
  EXPECT_THROW(text_.close(writing), rt::RuntimeError);
  EXPECT_FALSE(text_.exists(reading));
}

TEST(TextFilesLifetime, OpenFilesAreSavedWhenTheRuntimeEnds) {
  TempFolder folder;
  {
    // The inner scope ends the runtime with the file still open. The folder is declared outside
    // it, so the file can be read afterwards.
    rt::Runtime runtime;
    rt::Handle file = runtime.files().text().open_write(folder / "out.txt");
    runtime.files().text().write_line(file, "kept");
  }
  EXPECT_EQ(read_bytes(folder / "out.txt"), "kept\r\n");
}

}  // namespace
