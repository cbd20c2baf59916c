#include "runtime/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace rt {

namespace {

void tell(std::string* error, const std::string& path, const std::string& cause) {
  if (error) *error = "Could not read \"" + path + "\": " + cause;
}

std::string not_regular(mode_t mode) { return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file"; }

std::string larger_than(std::int64_t max_bytes) {
  return "it is larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

RegularFile::~RegularFile() { close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      refusal_(other.refusal_),
      size_(other.size_),
      max_bytes_(other.max_bytes_),
      read_so_far_(other.read_so_far_),
      path_(std::move(other.path_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    refusal_ = other.refusal_;
    size_ = other.size_;
    max_bytes_ = other.max_bytes_;
    read_so_far_ = other.read_so_far_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void RegularFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

RegularFile RegularFile::open(const std::string& path, std::int64_t max_bytes, std::string* error) {
  RegularFile file;
  file.path_ = path;
  file.max_bytes_ = std::max<std::int64_t>(max_bytes, 0);
  file.refusal_ = FileRefusal::Unreadable;
  // A name that is plainly no regular file is not even opened: opening some
  // devices does something (a watchdog starts, a tape rewinds). The test
  // that counts is the one of the opened file below.
  struct stat named;
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    file.refusal_ = FileRefusal::NotRegular;
    tell(error, path, not_regular(named.st_mode));
    return file;
  }
  // Without O_NONBLOCK a FIFO holds the open until a writer comes; with it a
  // regular file reads as ever. O_NOCTTY: a terminal never becomes ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    tell(error, path, std::system_category().message(errno));
    return file;
  }
  file.fd_ = fd;
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    tell(error, path, std::system_category().message(errno));
    file.close();
    return file;
  }
  if (!S_ISREG(status.st_mode)) {
    file.refusal_ = FileRefusal::NotRegular;
    tell(error, path, not_regular(status.st_mode));
    file.close();
    return file;
  }
  if (status.st_size > file.max_bytes_) {
    file.refusal_ = FileRefusal::TooLarge;
    tell(error, path, larger_than(file.max_bytes_));
    file.close();
    return file;
  }
  file.refusal_ = FileRefusal::None;
  file.size_ = static_cast<std::int64_t>(status.st_size);
  return file;
}

std::ptrdiff_t RegularFile::read(char* into, std::size_t capacity, std::string* error) {
  if (fd_ < 0 || refusal_ != FileRefusal::None) {
    tell(error, path_, "it is not open");
    return -1;
  }
  // One byte past the limit tells a file that grew beyond it.
  const auto room = static_cast<std::uint64_t>(max_bytes_ - read_so_far_) + 1;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, room));
  while (true) {
    const ssize_t count = ::read(fd_, into, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      refusal_ = FileRefusal::Unreadable;
      tell(error, path_, std::system_category().message(errno));
      return -1;
    }
    read_so_far_ += count;
    if (read_so_far_ > max_bytes_) {
      refusal_ = FileRefusal::TooLarge;
      tell(error, path_, larger_than(max_bytes_));
      return -1;
    }
    return count;
  }
}

std::optional<std::string> RegularFile::read_all(std::string* error) {
  // A regular file is read straight into a text of its size; what its size
  // does not tell (files of /proc, a file that grows meanwhile) comes in
  // blocks after that, and a file that shrank is cut to what was read.
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(size_ - read_so_far_, 0)), '\0');
  std::size_t filled = 0;
  char block[65536];
  while (true) {
    const bool into_text = filled < bytes.size();
    const std::ptrdiff_t count = into_text ? read(bytes.data() + filled, bytes.size() - filled, error)
                                           : read(block, sizeof block, error);
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    if (!into_text) bytes.append(block, static_cast<std::size_t>(count));
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace rt
