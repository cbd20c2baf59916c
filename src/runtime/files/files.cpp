/*
 * Turns the program's paths into Linux paths and works on files and folders with direct system
 * calls. An operation on a single file first writes out the INI file kept in memory, so that the
 * disk holds its newest values, then resolves its path against the program folder. Copies pass
 * block by block through an AtomicWriter, and the target is replaced only by the commit at the
 * end. Failures come back as a false or empty result, with the reason in an optional error string.
 * A folder search collects all its names at once, and find_next hands them out from that stored
 * list.
 */
#include "runtime/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "runtime/files/atomic_write.h"
#include "runtime/files/binary_files.h"
#include "runtime/files/ini.h"
#include "runtime/files/regular_file.h"
#include "runtime/files/text_files.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Takes the error number as a value, so a caller can pass a saved errno or one of its own choice:
// "delete", "/a/b" and EISDIR give: Could not delete "/a/b": Is a directory.
std::string failure(std::string_view what, const std::string& path, int error_number) {
  return "Could not " + std::string(what) + " \"" + path + "\": " +
         std::system_category().message(error_number);
}

std::string executable_directory() {
  std::error_code error;
  // On Linux this link names the running binary, whatever the working directory is; /opt/app/run
  // gives "/opt/app/". The working directory serves only when the link cannot be read.
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error).string() + "/";
  std::string folder = executable.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A folder part and a name part; the folder keeps its trailing '/'.
std::pair<std::string, std::string> split_folder(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Makes every missing folder of the path with `mode` (which the umask may
// narrow); 0, or the errno of the folder that could not be made.
int make_folders(const std::string& native, mode_t mode) {
  std::filesystem::path so_far;
  // Normalising first drops "." and "name/.." parts, so "a/../b" makes only b. A trailing '/'
  // leaves an empty last part, skipped below.
  for (const std::filesystem::path& part : std::filesystem::path(native).lexically_normal()) {
    if (part.empty()) continue;
    so_far /= part;
    // EEXIST is also the answer for a plain file of that name. In the middle of the path the next
    // mkdir then fails; at its end directory_create notices.
    if (::mkdir(so_far.c_str(), mode) == 0 || errno == EEXIST) continue;
    // Saved before stat, which may overwrite errno.
    const int code = errno;
    struct stat status;
    // A folder there already, whatever mkdir says of it (no right to make one there).
    if (stat(so_far.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return code;
  }
  return 0;
}

// The rest of the opened file into the writer, one block in memory at a
// time. Not committed: the caller does. refusal (when given) tells a
// failure at the source.
bool copy_blocks(RegularFile& file, AtomicWriter& writer, std::string* error, FileRefusal* refusal) {
  char block[65536];
  while (true) {
    const std::ptrdiff_t count = file.read(block, sizeof block, error);
    if (count < 0) {
      // Set for a failed read but not for a failed write: keep_damaged tells the two apart by it.
      if (refusal) *refusal = file.refusal();
      return false;  // the writer throws its temporary file away
    }
    if (count == 0) return true;
    if (!writer.write(std::string_view(block, static_cast<std::size_t>(count)), error)) return false;
  }
}

}  // namespace

std::string native_path(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  // Tested after the slashes are turned, so "C:\dir" and "C:/dir" both become "/dir". "C:dir" has
  // no slash after the colon and stays a relative name.
  bool drive = native.size() >= 3 && native[1] == ':' && native[2] == '/' &&
               ((native[0] >= 'A' && native[0] <= 'Z') || (native[0] >= 'a' && native[0] <= 'z'));
  if (drive) native.erase(0, 2);
  return native;
}

// Members are initialised in the order the class declares them, so the program folder is set
// before text_ and binary_ receive this object; its resolved form follows in the body.
Files::Files(Runtime& runtime)
    : runtime_(runtime),
      program_directory_(executable_directory()),
      text_(std::make_unique<TextFiles>(*this)),
      binary_(std::make_unique<BinaryFiles>(*this)) {
  resolve_program_directory();
}

// Defined here because the header only declares TextFiles and BinaryFiles, and unique_ptr needs
// the complete types to delete them.
Files::~Files() = default;

void Files::set_program_directory(std::string_view folder) {
  std::string native = native_path(folder);
  if (native.empty()) native = ".";
  std::error_code error;
  // Made absolute once, so a later change of working directory does not move the program folder.
  // From /srv, "data/../home" becomes "/srv/home/".
  std::filesystem::path absolute = std::filesystem::absolute(native, error);
  program_directory_ = error ? native : absolute.lexically_normal().string();
  if (program_directory_.empty() || program_directory_.back() != '/') program_directory_ += '/';
  resolve_program_directory();
}

void Files::resolve_program_directory() {
  std::error_code error;
  // The weak form accepts a folder whose last parts do not exist yet: links are followed in the
  // part that does.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(program_directory_, error);
  resolved_program_directory_ = error ? program_directory_ : resolved.string();
  if (resolved_program_directory_.empty() || resolved_program_directory_.back() != '/')
    resolved_program_directory_ += '/';
}

// An INI file kept in memory may be the very file this operation reads,
// copies or replaces.
void Files::save_kept_ini() const { runtime_.ini().flush(); }

std::string Files::resolve(std::string_view path) const {
  std::string native = native_path(path);
  // An absolute path comes back unchanged, so a path already resolved can be passed to the other
  // methods again.
  if (!native.empty() && native.front() == '/') return native;
  return program_directory_ + native;
}

bool Files::file_exists(std::string_view path) const {
  save_kept_ini();
  struct stat status;
  return stat(resolve(path).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::int64_t Files::file_size(std::string_view path) const {
  save_kept_ini();
  struct stat status;
  if (stat(resolve(path).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool Files::file_delete(std::string_view path, std::string* error) {
  save_kept_ini();
  std::string native = resolve(path);
  struct stat status;
  // lstat looks at a link itself, so a link to a folder is not refused here: unlink removes the
  // link and leaves the folder.
  if (lstat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    set_error(error, failure("delete", native, EISDIR));
    return false;
  }
  if (unlink(native.c_str()) != 0) {
    set_error(error, failure("delete", native, errno));
    return false;
  }
  return true;
}

std::optional<std::string> Files::keep_damaged(std::string_view path, bool secrets, std::string* error) {
  const std::string base = std::string(path) + ".damaged";
  std::string name = base;
  struct stat status;
  // lstat also counts a dangling link as a taken name. The names tried are the base and then -2 to
  // -100, 100 in all; n reaches 101 only when every one is taken.
  for (int n = 2; lstat(resolve(name).c_str(), &status) == 0; ++n) {
    if (n > 100) {
      set_error(error, "\"" + base + "\" and 99 names after it are taken");
      return std::nullopt;
    }
    name = base + "-" + std::to_string(n);
  }
  // A block at a time: a damaged file may be as large as the disk allows,
  // and start-up must not hold it.
  save_kept_ini();
  // Opened without the error string: a file that cannot be opened is no failure yet, since the
  // rename below may still keep it.
  RegularFile file = RegularFile::open(resolve(path));
  if (file.is_open()) {
    AtomicWriter writer;
    if (!writer.open(resolve(name), error, secrets)) return std::nullopt;
    FileRefusal refusal = FileRefusal::None;
    if (copy_blocks(file, writer, error, &refusal) && writer.commit(error)) return name;
    if (refusal == FileRefusal::None) return std::nullopt;  // the copy could not be written
    // The message of the failed read must not remain if the rename succeeds.
    if (error) error->clear();  // the file could not be read after all: it is moved instead
  }
  if (!file_rename(path, name, error)) return std::nullopt;
  // The writer gave a copy its mode, but a moved file brings its old one along, so it is narrowed
  // here.
  if (secrets) (void)::chmod(resolve(name).c_str(), S_IRUSR | S_IWUSR);
  return name;
}

bool Files::file_rename(std::string_view from, std::string_view to, std::string* error) {
  save_kept_ini();
  std::string source = resolve(from);
  std::string target = resolve(to);
  struct stat status;
  if (lstat(source.c_str(), &status) != 0) {
    set_error(error, failure("rename", source, errno));
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    set_error(error, failure("rename", source, EISDIR));
    return false;
  }
  // renameat2 with RENAME_NOREPLACE would close the gap between this test
  // and the rename, but not every file system supports it.
  if (lstat(target.c_str(), &status) == 0) {
    set_error(error, "Could not rename \"" + source + "\": \"" + target + "\" already exists");
    return false;
  }
  // Fails with EXDEV when the two names lie on different file systems; nothing is copied instead.
  if (rename(source.c_str(), target.c_str()) != 0) {
    set_error(error, failure("rename", source, errno));
    return false;
  }
  return true;
}

bool Files::file_copy(std::string_view from, std::string_view to, std::string* error, std::int64_t max_bytes,
                      FileRefusal* refusal) {
  save_kept_ini();
  // Cleared first, so a false result with None left here means that the target, not the source,
  // failed.
  if (refusal) *refusal = FileRefusal::None;
  std::string source = resolve(from);
  std::string target = resolve(to);
  RegularFile file = RegularFile::open(source, max_bytes, error);
  if (!file.is_open()) {
    if (refusal) *refusal = file.refusal();
    return false;
  }
  AtomicWriter writer;
  if (!writer.open(target, error)) return false;
  return copy_blocks(file, writer, error, refusal) && writer.commit(error);
}

std::optional<std::string> Files::read_file(std::string_view path, std::string* error, std::int64_t max_bytes,
                                            FileRefusal* refusal) const {
  save_kept_ini();
  RegularFile file = RegularFile::open(resolve(path), max_bytes, error);
  std::optional<std::string> bytes;
  if (file.is_open()) bytes = file.read_all(error);
  // Covers both a failed open and a failed read, since bytes is empty after either.
  if (refusal) *refusal = bytes ? FileRefusal::None : file.refusal();
  return bytes;
}

std::optional<std::string> Files::read_start(std::string_view path, std::size_t bytes, std::string* error) const {
  save_kept_ini();
  RegularFile file = RegularFile::open(resolve(path), kMaxReadBytes, error);
  if (!file.is_open()) return std::nullopt;
  std::string start(bytes, '\0');
  std::size_t got = 0;
  // One read may return less than asked, so it repeats until the buffer is full or the file ends;
  // a 100-byte file asked for 65536 bytes is then cut to 100.
  while (got < bytes) {
    const std::ptrdiff_t count = file.read(start.data() + got, bytes - got, error);
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  start.resize(got);
  return start;
}

bool Files::write_file(std::string_view path, std::string_view bytes, std::string* error) {
  // Flushing first lets this write come last. If the kept INI file is the one replaced, its stamp
  // no longer matches and IniStore reads it anew at the next open_kept.
  save_kept_ini();
  return atomic_write(resolve(path), bytes, error);
}

bool Files::write_private_file(std::string_view path, std::string_view bytes, std::string* error) {
  save_kept_ini();
  return atomic_write(resolve(path), bytes, error, true);
}

bool Files::directory_exists(std::string_view path) const {
  struct stat status;
  return stat(resolve(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Files::directory_create(std::string_view path, std::string* error) {
  std::string native = resolve(path);
  // The program folder's own folders are closed to other users.
  const std::string folder = native.empty() || native.back() == '/' ? native : native + "/";
  // Both forms are tried because a caller may name the folder through a link or with links
  // followed. The closing '/' lets the program folder match itself, yet keeps "/srv/apple/" from
  // matching "/srv/app/".
  const bool own = folder.starts_with(program_directory_) || folder.starts_with(resolved_program_directory_);
  if (const int code = make_folders(native, own ? kOwnFolderMode : kNewFolderMode)) {
    set_error(error, failure("create the folder", native, code));
    return false;
  }
  // create_directories is silent about an existing file in the way.
  if (!directory_exists(native)) {
    set_error(error, failure("create the folder", native, EEXIST));
    return false;
  }
  return true;
}

std::optional<unsigned> Files::folder_open_to_others(std::string_view path) const {
  struct stat status;
  // 022 are the write bits of group and others: 0775 leaves 020 and is reported, 0755 leaves 0 and
  // is not.
  if (stat(resolve(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & 022) == 0)
    return std::nullopt;
  // Drops the file type bits but keeps the sticky, setuid and setgid bits, so 01777 comes back
  // whole.
  return static_cast<unsigned>(status.st_mode & 07777);
}

bool Files::directory_delete(std::string_view path, std::string* error) {
  std::string native = resolve(path);
  if (rmdir(native.c_str()) != 0) {
    set_error(error, failure("delete the folder", native, errno));
    return false;
  }
  return true;
}

std::vector<std::string> Files::search(const std::string& folder, std::string_view pattern,
                                       int attributes) const {
  std::vector<std::string> names;
  if (pattern.empty()) return names;
  // "*.*" means every name on the program's home platform, dotted or not.
  std::string wildcard = pattern == "*.*" ? std::string("*") : std::string(pattern);
  std::string where = folder.empty() ? std::string(".") : folder;
  DIR* directory = opendir(where.c_str());
  // A folder that cannot be opened looks the same to the caller as one without matches.
  if (!directory) return names;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Done by hand because fnmatch without FNM_PERIOD lets '*' match a leading dot. Even the
    // pattern ".*" finds nothing unless the hidden bit is set.
    if (name.front() == '.' && !(attributes & kFileAttributeHidden)) continue;
    if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat status;
    std::string full = (folder.empty() || folder.back() == '/') ? folder + name : folder + "/" + name;
    // stat follows links, so a link to a folder counts as a folder, while a dangling link is
    // listed like a file.
    bool is_directory = stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (is_directory && !(attributes & kFileAttributeDirectory)) continue;
    names.push_back(std::move(name));
  }
  closedir(directory);
  // readdir gives no fixed order. The sort compares bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Files::list_directory(std::string_view folder, std::string_view pattern,
                                               bool include_directories) const {
  // Leaves found_ alone, so it can be called in the middle of a find_first search.
  return search(resolve(folder), pattern, include_directories ? kFileAttributeDirectory : 0);
}

std::string Files::find_first(std::string_view mask, int attributes) {
  // Only the part after the last '/' acts as a pattern; wildcards in the folder part are taken
  // literally.
  auto [folder, pattern] = split_folder(resolve(mask));
  // Replaces any search still under way. The list is fixed from here on, so a name handed out
  // later may belong to a file deleted meanwhile.
  found_ = search(folder, pattern, attributes);
  found_next_ = 0;
  return find_next();
}

std::string Files::find_next() {
  // Keeps answering "" once the list is used up, and after find_close.
  if (found_next_ >= found_.size()) return "";
  return found_[found_next_++];
}

void Files::find_close() {
  found_.clear();
  found_next_ = 0;
}

}  // namespace rt
