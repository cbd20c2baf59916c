#include "runtime/files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace rt {

namespace {

std::string failure(const std::string& path, int error_number) {
  return "Could not save \"" + path + "\": " + std::system_category().message(error_number);
}

void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// The file a save really replaces: a symbolic link is followed so that the
// link itself survives the rename.
std::string resolve_link(const std::string& path) {
  struct stat link_status;
  if (lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

// Read without changing it: umask() can only be read by setting it, which
// would race with threads that create files meanwhile.
mode_t process_umask() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  char text[4096];
  ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) return 022;
  text[length] = '\0';
  const char* line = strstr(text, "Umask:");
  if (!line) return 022;
  return static_cast<mode_t>(strtol(line + 6, nullptr, 8)) & 0777;
}

void sync_folder(const std::string& folder) {
  // The rename has already happened; a folder that cannot be flushed (some
  // file systems refuse) does not make the save a failure.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

}  // namespace

bool atomic_write(const std::string& path, std::string_view bytes, std::string* error) {
  AtomicWriter writer;
  return writer.open(path, error) && writer.write(bytes, error) && writer.commit(error);
}

AtomicWriter::~AtomicWriter() { abort(); }

bool AtomicWriter::open(const std::string& path, std::string* error) {
  abort();
  shown_ = path;
  if (path.empty() || path.back() == '/') {
    set_error(error, "Could not save \"" + path + "\": no file name");
    return false;
  }
  target_ = resolve_link(path);

  struct stat target_status;
  bool target_exists = stat(target_.c_str(), &target_status) == 0;
  if (target_exists && S_ISDIR(target_status.st_mode)) {
    set_error(error, failure(shown_, EISDIR));
    return false;
  }

  std::string::size_type slash = target_.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
  std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // Keep the temporary name short enough for any name the target may have.
  temporary_ = (folder == "/" ? "" : folder) + "/." + name.substr(0, 64) + ".XXXXXX";
  std::vector<char> pattern(temporary_.begin(), temporary_.end());
  pattern.push_back('\0');
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    set_error(error, failure(shown_, errno));
    temporary_.clear();
    return false;
  }
  temporary_ = pattern.data();
  // A replaced file keeps its permissions; a new one gets the usual ones.
  mode_t mode = target_exists ? (target_status.st_mode & 07777) : 0666;
  if (!target_exists) mode &= ~process_umask();
  (void)fchmod(fd_, mode);
  return true;
}

bool AtomicWriter::write(std::string_view bytes, std::string* error) {
  if (fd_ < 0) {
    set_error(error, "Could not save \"" + shown_ + "\": the file is not open");
    return false;
  }
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      set_error(error, failure(shown_, errno));
      abort();
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool AtomicWriter::commit(std::string* error) {
  if (fd_ < 0) {
    set_error(error, "Could not save \"" + shown_ + "\": the file is not open");
    return false;
  }
  if (fsync(fd_) != 0) {
    set_error(error, failure(shown_, errno));
    abort();
    return false;
  }
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    set_error(error, failure(shown_, errno));
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    set_error(error, failure(shown_, errno));
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  std::string::size_type slash = target_.rfind('/');
  sync_folder(slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash)));
  return true;
}

void AtomicWriter::abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace rt
