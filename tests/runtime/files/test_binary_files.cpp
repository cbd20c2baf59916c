/*
 * Checks byte-wise file access through handles: a file opened for writing is changed in memory and
 * reaches the disk when its handle is closed. For that reason the tests compare the disk before
 * and after close, and expect a failed save to be told by close and not by open or write_byte.
 * Misuse of a handle throws rt::RuntimeError.
 */
#include "runtime/files/binary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "runtime/files/files.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"

namespace {

using files_test::read_bytes;
using files_test::TempFolder;
using files_test::write_bytes;

class BinaryFilesTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_;
  // Refers into runtime_, so it has to be declared after it.
  rt::BinaryFiles& binary_ = runtime_.files().binary();
  TempFolder folder_;
};

TEST_F(BinaryFilesTest, ReadWriteSeek) {
  std::string path = folder_ / "data.bin";
  write_bytes(path, std::string("\x01\xff\x00", 3));

  rt::Handle file = binary_.open(path, rt::BinaryMode::ReadWrite);
  ASSERT_NE(file, rt::kNoHandle);
  EXPECT_EQ(binary_.size(file), 3);
  EXPECT_EQ(binary_.read_byte(file), 1);
  EXPECT_EQ(binary_.read_byte(file), 255);
  EXPECT_EQ(binary_.read_byte(file), 0);
  // Past the end the result is -1, which cannot be mistaken for the byte 0xff, read above as 255.
  EXPECT_EQ(binary_.read_byte(file), -1);
  binary_.seek(file, 1);
  // 0x141 is stored as 0x41.
  binary_.write_byte(file, 0x141);  // only the low byte counts
  binary_.seek(file, 5);
  binary_.write_byte(file, 7);  // the gap fills with zeros
  EXPECT_EQ(binary_.position(file), 6);
  EXPECT_EQ(binary_.size(file), 6);
  // The disk still holds the three old bytes: the writes show up after close.
  EXPECT_EQ(read_bytes(path), std::string("\x01\xff\x00", 3));
  ASSERT_TRUE(binary_.close(file));
  EXPECT_EQ(read_bytes(path), std::string("\x01\x41\x00\x00\x00\x07", 6));
  EXPECT_THROW(binary_.seek(file, 0), rt::RuntimeError);
}

TEST_F(BinaryFilesTest, Modes) {
  std::string path = folder_ / "data.bin";
  write_bytes(path, "abc");
  struct stat before;
  stat(path.c_str(), &before);

  rt::Handle reading = binary_.open(path, rt::BinaryMode::Read);
  EXPECT_THROW(binary_.write_byte(reading, 1), rt::RuntimeError);
  EXPECT_THROW(binary_.seek(reading, -1), rt::RuntimeError);
  EXPECT_TRUE(binary_.close(reading));
  rt::Handle untouched = binary_.open(path, rt::BinaryMode::ReadWrite);
  EXPECT_TRUE(binary_.close(untouched));
  struct stat after;
  stat(path.c_str(), &after);
  // A save would put a new file, with another inode, in place.
  EXPECT_EQ(after.st_ino, before.st_ino) << "nothing written, nothing saved";

  rt::Handle writing = binary_.open(path, rt::BinaryMode::Write);
  EXPECT_EQ(binary_.size(writing), 0);
  EXPECT_TRUE(binary_.close(writing));
  EXPECT_EQ(read_bytes(path), "");

  rt::Handle created = binary_.open(folder_ / "new.bin", rt::BinaryMode::ReadWrite);
  EXPECT_TRUE(binary_.close(created));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "new.bin"));

  std::string error;
  EXPECT_EQ(binary_.open(folder_ / "missing.bin", rt::BinaryMode::Read, &error), rt::kNoHandle);
  EXPECT_FALSE(error.empty());

  write_bytes(folder_ / "plain", "x");
  // The parent is a regular file, yet open gives a handle; the error comes when close tries to
  // save.
  rt::Handle doomed = binary_.open(folder_ / "plain/out.bin", rt::BinaryMode::Write);
  binary_.write_byte(doomed, 1);
  EXPECT_FALSE(binary_.close(doomed, &error));
  EXPECT_NE(error.find("out.bin"), std::string::npos);
}

}  // namespace
