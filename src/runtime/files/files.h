// Files and folders as the program sees them: paths written with '/' or
// '\' and relative to the program folder, single-file operations, the
// wildcard search of a folder, and the text and binary files by handle.
//
// Every path goes straight to the system calls; nothing here runs a shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/regular_file.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
class TextFiles;
class BinaryFiles;

// Enough of a stored file's beginning to tell most damage from.
inline constexpr std::size_t kFileStartBytes = 65536;

// Attribute bits of a folder search, as the program passes them. On Linux
// only two mean anything: folders, and hidden names (those starting with
// '.'); plain files are always found.
constexpr int kFileAttributeReadOnly = 1;
constexpr int kFileAttributeHidden = 2;
constexpr int kFileAttributeSystem = 4;
constexpr int kFileAttributeVolumeId = 8;
constexpr int kFileAttributeDirectory = 16;
constexpr int kFileAttributeArchive = 32;

// A path as the program writes it, in Linux form: every '\' becomes '/',
// and a drive prefix ("C:/") is dropped so that the rest is absolute.
std::string native_path(std::string_view path);

class Files {
 public:
  explicit Files(Runtime& runtime);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // The folder the program keeps its state in, ending with '/'. By default
  // the folder of the running executable; start-up sets it from --home.
  const std::string& program_directory() const { return program_directory_; }
  void set_program_directory(std::string_view folder);
  // The program folder with its links followed, ending with '/': the form
  // that tells whether a path with its links followed lies inside it.
  const std::string& resolved_program_directory() const { return resolved_program_directory_; }
  // A path in Linux form; a relative one counts from the program folder.
  std::string resolve(std::string_view path) const;

  // A regular file (or a link to one) exists there; folders are not files.
  bool file_exists(std::string_view path) const;
  // Size in bytes, -1 when there is no such file.
  std::int64_t file_size(std::string_view path) const;
  bool file_delete(std::string_view path, std::string* error = nullptr);
  // Refuses to replace an existing file at the new name.
  bool file_rename(std::string_view from, std::string_view to, std::string* error = nullptr);
  // Creates or replaces the copy, atomically. The source must be a regular
  // file of at most max_bytes; refusal (when given) tells why a copy failed
  // at its source.
  bool file_copy(std::string_view from, std::string_view to, std::string* error = nullptr,
                 std::int64_t max_bytes = kMaxReadBytes, FileRefusal* refusal = nullptr);
  // The whole file as bytes; nullopt when it cannot be read, is no regular
  // file (see RegularFile) or holds more than max_bytes, refusal (when
  // given) telling which.
  std::optional<std::string> read_file(std::string_view path, std::string* error = nullptr,
                                       std::int64_t max_bytes = kMaxReadBytes, FileRefusal* refusal = nullptr) const;
  // At most the first `bytes` of the file, refused as read_file refuses it:
  // for a reader that can often tell from them that the rest is no use.
  std::optional<std::string> read_start(std::string_view path, std::size_t bytes, std::string* error = nullptr) const;
  // Creates or replaces the file, atomically.
  bool write_file(std::string_view path, std::string_view bytes, std::string* error = nullptr);
  // The same for a file that holds secrets: mode 0600, whatever it had.
  bool write_private_file(std::string_view path, std::string_view bytes, std::string* error = nullptr);
  // Keeps a file the program could not make sense of before a save writes
  // over it: a copy beside it as <path>.damaged (.damaged-2, -3, ... when
  // that is taken), mode 0600 when it holds secrets. One that cannot be
  // read is moved there instead. The name it is kept under, as `path` is
  // written; nullopt, with error set, when it could not be kept.
  std::optional<std::string> keep_damaged(std::string_view path, bool secrets, std::string* error = nullptr);

  bool directory_exists(std::string_view path) const;
  // Creates the folder and any missing parents; an existing folder is fine
  // and keeps its mode. A new folder is never writable by others: in the
  // program folder it is its owner's alone (0700).
  bool directory_create(std::string_view path, std::string* error = nullptr);
  // The mode of the folder there when group or others may write in it;
  // nullopt when they may not or there is no folder.
  std::optional<unsigned> folder_open_to_others(std::string_view path) const;
  // Removes an empty folder only: a folder with content is refused.
  bool directory_delete(std::string_view path, std::string* error = nullptr);

  // Names (without the folder) in folder matching the wildcard pattern
  // ('*', '?', '[...]'; letter case ignored, "*.*" matches every name),
  // sorted; folders included on request, hidden names left out.
  std::vector<std::string> list_directory(std::string_view folder, std::string_view pattern = "*",
                                          bool include_directories = false) const;

  // The folder search, one at a time: find_first takes a mask such as
  // "C:/dir/*.png" and attribute bits and answers the first matching name,
  // find_next the following ones; both answer "" when no name is left.
  std::string find_first(std::string_view mask, int attributes = 0);
  std::string find_next();
  void find_close();

  TextFiles& text() { return *text_; }
  BinaryFiles& binary() { return *binary_; }

 private:
  std::vector<std::string> search(const std::string& folder, std::string_view pattern,
                                  int attributes) const;

  void save_kept_ini() const;
  void resolve_program_directory();

  Runtime& runtime_;
  std::string program_directory_;
  std::string resolved_program_directory_;
  std::vector<std::string> found_;
  std::size_t found_next_ = 0;
  std::unique_ptr<TextFiles> text_;
  std::unique_ptr<BinaryFiles> binary_;
};

}  // namespace rt
