#include "runtime/files/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>
#include <system_error>
#include <vector>

namespace rt {

namespace {

std::string failure(const std::string& path, int error_number) {
  return "Could not save \"" + path + "\": " + std::system_category().message(error_number);
}

void set_save_error(std::string* error, std::string message) {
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

class SystemSync final : public SyncCalls {
 public:
  bool sync_file(int fd) override { return fsync(fd) == 0; }
  void sync_folder(const std::string& folder) override {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    ::close(fd);
  }
};

constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomPart = 6;  // as mkostemp's XXXXXX

constexpr std::string_view kTemporaryMarker = ".druvo-tmp.";
constexpr std::size_t kLongestNamePart = 64;

constexpr std::size_t kLongestKeptExtension = 16;

// ".<name>.druvo-tmp." with at most 64 bytes of the name, so the temporary
// name fits whatever name the target has; a longer name keeps its
// extension, by which a sweep of one kind of file finds it. Without the
// marker a user's ".crash.ini.backup" would pass for a temporary of
// crash.ini.
std::string temporary_prefix(const std::string& name) {
  std::string kept = name.substr(0, kLongestNamePart);
  const std::size_t dot = name.rfind('.');
  if (name.size() > kLongestNamePart && dot != std::string::npos && dot > 0 &&
      name.size() - dot <= kLongestKeptExtension)
    kept = name.substr(0, kLongestNamePart - (name.size() - dot)) + name.substr(dot);
  return "." + kept + std::string(kTemporaryMarker);
}

// Exactly the random part a save gives its temporary name.
bool is_random_part(std::string_view part) {
  return part.size() == kRandomPart && part.find_first_not_of(kNameLetters) == std::string_view::npos;
}

// A temporary name of a file whose name starts the same: the prefix
// followed by the random part.
bool is_temporary_of(std::string_view name, std::string_view prefix) {
  return name.starts_with(prefix) && is_random_part(name.substr(prefix.size()));
}

// A temporary name of any file: ".", 1 to 64 bytes of its name, the marker
// and the random part.
bool is_any_temporary(std::string_view name) {
  const std::size_t fixed = 1 + kTemporaryMarker.size() + kRandomPart;
  if (name.size() <= fixed || name.size() > fixed + kLongestNamePart || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - kRandomPart - kTemporaryMarker.size());
  return tail.starts_with(kTemporaryMarker) && is_random_part(tail.substr(kTemporaryMarker.size()));
}

// Removes the regular files of the folder whose names the test accepts.
int remove_temporaries(const std::string& folder, const std::function<bool(std::string_view)>& ours) {
  DIR* listing = opendir(folder.c_str());
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!ours(name)) continue;
    const std::string path = (folder == "/" ? "" : folder) + "/" + std::string(name);
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(listing);
  return removed;
}

// Named temporary files that a killed save of the same target left behind.
void remove_stale_temporaries(const std::string& folder, const std::string& prefix) {
  remove_temporaries(folder, [&prefix](std::string_view name) { return is_temporary_of(name, prefix); });
}

// The folder of a path and the name in it.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string random_part() {
  unsigned char bytes[kRandomPart];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy source: the clock still makes a collision unlikely, and a
    // taken name is retried.
    auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(now >>= 5);
  }
  std::string part;
  for (unsigned char b : bytes) part += kNameLetters[b % kNameLetters.size()];
  return part;
}

}  // namespace

SyncCalls& SyncCalls::system() {
  static SystemSync calls;
  return calls;
}

int remove_interrupted_saves(const std::string& folder) {
  const std::string listed = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  return remove_temporaries(listed.empty() ? "." : listed, is_any_temporary);
}

int remove_interrupted_saves_ending(const std::string& folder, std::string_view extension) {
  const std::string listed = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  return remove_temporaries(listed.empty() ? "." : listed, [extension](std::string_view entry) {
    if (!is_any_temporary(entry)) return false;
    const std::string_view name = entry.substr(1, entry.size() - 1 - kTemporaryMarker.size() - kRandomPart);
    if (name.size() < extension.size()) return false;
    const std::string_view end = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < end.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(end[i])) != std::tolower(static_cast<unsigned char>(extension[i])))
        return false;
    return true;
  });
}

int remove_interrupted_saves_of(const std::string& path) {
  if (path.empty() || path.back() == '/') return 0;
  const auto [folder, name] = split_path(resolve_link(path));
  const std::string prefix = temporary_prefix(name);
  return remove_temporaries(folder, [&prefix](std::string_view entry) { return is_temporary_of(entry, prefix); });
}

bool atomic_write(const std::string& path, std::string_view bytes, std::string* error, bool owner_only) {
  AtomicWriter writer;
  return writer.open(path, error, owner_only) && writer.write(bytes, error) && writer.commit(error);
}

AtomicWriter::~AtomicWriter() { abort(); }

bool AtomicWriter::open(const std::string& path, std::string* error, bool owner_only) {
  abort();
  shown_ = path;
  if (path.empty() || path.back() == '/') {
    set_save_error(error, "Could not save \"" + path + "\": no file name");
    return false;
  }
  target_ = resolve_link(path);

  struct stat target_status;
  bool target_exists = stat(target_.c_str(), &target_status) == 0;
  if (!target_exists && errno != ENOENT) {
    set_save_error(error, failure(shown_, errno));
    return false;
  }
  if (target_exists && S_ISDIR(target_status.st_mode)) {
    set_save_error(error, failure(shown_, EISDIR));
    return false;
  }

  std::string name;
  std::tie(folder_, name) = split_path(target_);
  const std::string prefix = temporary_prefix(name);
  remove_stale_temporaries(folder_, prefix);
  stem_ = (folder_ == "/" ? "" : folder_) + "/" + prefix;

  // A replaced file keeps its permissions; a new one gets the usual ones,
  // but never writable by others whatever the umask: the program's files
  // are its decks, and a deck is a program.
  mode_t mode = target_exists ? (target_status.st_mode & 07777) : kNewFileMode;
  if (!target_exists) mode &= ~process_umask();
  if (owner_only) mode = 0600;

  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  unnamed_ = fd_ >= 0;
  if (!unnamed_) {
    // No unnamed files here (an older kernel, some network file systems).
    temporary_ = stem_ + std::string(kRandomPart, 'X');
    std::vector<char> pattern(temporary_.begin(), temporary_.end());
    pattern.push_back('\0');
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
      set_save_error(error, failure(shown_, errno));
      temporary_.clear();
      return false;
    }
    temporary_ = pattern.data();
  }
  (void)fchmod(fd_, mode);
  return true;
}

bool AtomicWriter::write(std::string_view bytes, std::string* error) {
  if (fd_ < 0) {
    set_save_error(error, "Could not save \"" + shown_ + "\": the file is not open");
    return false;
  }
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      set_save_error(error, failure(shown_, errno));
      abort();
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Gives the unnamed file a temporary name beside the target. rename()
// cannot take a file without a name, and linkat() cannot replace one.
bool AtomicWriter::link_unnamed(std::string* error) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem_ + random_part();
    int linked = linkat(AT_FDCWD, own.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, linking the descriptor itself needs more privilege.
    if (linked != 0 && errno == ENOENT) linked = linkat(fd_, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      temporary_ = std::move(candidate);
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  set_save_error(error, failure(shown_, errno));
  abort();
  return false;
}

bool AtomicWriter::commit(std::string* error, struct ::stat* written) {
  if (fd_ < 0) {
    set_save_error(error, "Could not save \"" + shown_ + "\": the file is not open");
    return false;
  }
  if (!sync_->sync_file(fd_)) {
    set_save_error(error, failure(shown_, errno));
    abort();
    return false;
  }
  // Naming, closing and renaming the file leave its size and time alone.
  if (written && fstat(fd_, written) != 0) {
    set_save_error(error, failure(shown_, errno));
    abort();
    return false;
  }
  if (unnamed_ && !link_unnamed(error)) return false;
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    set_save_error(error, failure(shown_, errno));
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    set_save_error(error, failure(shown_, errno));
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  sync_->sync_folder(folder_);
  return true;
}

void AtomicWriter::abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  unnamed_ = false;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace rt
