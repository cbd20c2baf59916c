// A file opened for reading only when it is a plain file of a bounded size.
//
// A path may name a device (/dev/zero reads for ever), a FIFO (opening it
// waits for a writer), a socket or a folder. A name that plainly is one of
// these is not opened at all; otherwise the path is opened without blocking
// and the opened file itself is tested, so a name swapped for something
// else meanwhile cannot get past: whoever reads reads the descriptor that
// was tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rt {

// Why a file was not read or copied.
enum class FileRefusal : unsigned char {
  None,
  Unreadable,  // missing, not permitted, or the read failed
  NotRegular,  // a device, a FIFO, a socket or a folder
  TooLarge,    // more bytes than the caller takes
};

// The largest file read whole when the caller names no smaller limit: the
// largest buffer the runtime holds.
inline constexpr std::int64_t kMaxReadBytes = std::int64_t{1} << 30;

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens the path (in Linux form, as given) and keeps it open only when it
  // is a regular file of at most max_bytes. On refusal error (when given)
  // names the file and the cause.
  static RegularFile open(const std::string& path, std::int64_t max_bytes = kMaxReadBytes,
                          std::string* error = nullptr);

  bool is_open() const { return fd_ >= 0; }
  FileRefusal refusal() const { return refusal_; }
  // The size the opened file told; files of /proc tell 0 and have more.
  std::int64_t size() const { return size_; }

  // Up to `capacity` bytes at the reading position: the count, 0 at the
  // end, -1 when the read failed (error set). Never more than max_bytes in
  // all: a file that grows past them fails as TooLarge.
  std::ptrdiff_t read(char* into, std::size_t capacity, std::string* error = nullptr);
  // The rest of the file, whole; nothing when a read fails or the file
  // grows past max_bytes.
  std::optional<std::string> read_all(std::string* error = nullptr);

 private:
  void close();

  int fd_ = -1;
  FileRefusal refusal_ = FileRefusal::None;
  std::int64_t size_ = 0;
  std::int64_t max_bytes_ = 0;
  std::int64_t read_so_far_ = 0;
  std::string path_;
};

}  // namespace rt
