/*
 * Replaces a whole file in one step, so that whoever opens the path finds the old bytes or the new
 * ones. The new bytes are synced before the rename, as a rename that reached the disk first could
 * leave a damaged file after a crash. A failed step makes the later ones be skipped, apart from
 * closing and removing the temporary file.
 */
#include "runtime/buffers/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace rt::buffer_detail {

namespace {

// a.txt gives ".", /a.txt gives "/", /d/a.txt gives "/d".
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so each turn goes on where the last one stopped.
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// A new file beside the target that no one else can be using.
int create_temporary(const std::string& path, std::string& temporary) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(entropy()));
    temporary = path + suffix;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty() || path.back() == '/') return false;
  std::string temporary;
  int fd = create_temporary(path, temporary);
  if (fd < 0) return false;

  // A replaced file keeps its permissions.
  struct stat old_file;
  bool ok = true;
  if (::stat(path.c_str(), &old_file) == 0) {
    if (!S_ISREG(old_file.st_mode)) ok = false;
    else (void)::fchmod(fd, old_file.st_mode & 07777);
  }
  ok = ok && write_all(fd, bytes) && ::fsync(fd) == 0;
  // The close stands first in this expression, so the descriptor goes back even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }

  // The rename itself reaches the disk only with its folder.
  int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace rt::buffer_detail
