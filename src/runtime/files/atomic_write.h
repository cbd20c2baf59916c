// Saving a file so that a crash, a full disk or an unwritable folder never
// leaves it half-written: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target.
//
// The temporary file has no name (O_TMPFILE) where the file system allows,
// so a killed save leaves nothing behind; it is given a name only for the
// rename. Named temporary files of the target (".<name>.druvo-tmp.XXXXXX")
// that an earlier, interrupted save left are removed when the file is next
// saved, or by remove_interrupted_saves. The marker keeps the user's own
// files beside the target (a ".<name>.backup") out of that clean-up;
// temporaries left under the old marker-less names are left alone for the
// same reason.
#pragma once

#include <string>
#include <string_view>

struct stat;

namespace rt {

// The calls that make a save durable, apart so that a test can watch when
// they happen.
class SyncCalls {
 public:
  virtual ~SyncCalls() = default;
  // Flushes a written file's data; false (errno set) when it failed.
  virtual bool sync_file(int fd) = 0;
  // Flushes a folder's entries, after the rename; failure is not reported,
  // since some file systems refuse it and the rename has happened anyway.
  virtual void sync_folder(const std::string& folder) = 0;

  // fsync(2).
  static SyncCalls& system();
};

// Removes the temporary files that saves killed midway left in the folder,
// whichever file they were saving: regular files whose names are exactly
// of the pattern above. No other file is touched. How many went.
int remove_interrupted_saves(const std::string& folder);
// The same for the saves of the file at path alone.
int remove_interrupted_saves_of(const std::string& path);
// The same for the saves of every file of the folder whose name ends with
// extension (letter case ignored), whatever the rest of its name.
int remove_interrupted_saves_ending(const std::string& folder, std::string_view extension);

// What a file the program makes may be at most, before the umask: never
// writable by group or others.
inline constexpr unsigned kNewFileMode = 0644;
// The same for a folder outside the program folder; its own are 0700.
inline constexpr unsigned kNewFolderMode = 0755;
inline constexpr unsigned kOwnFolderMode = 0700;

// Replaces the file at path with bytes. On failure the old file is
// untouched, no temporary file is left behind, and error (when given)
// receives a message naming the file and the cause.
// owner_only: the file is readable and writable by its owner alone (mode
// 0600), a replaced one included; for files that hold secrets.
bool atomic_write(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                  bool owner_only = false);

// The same, for content that arrives in pieces (a copied file, a text file
// written line by line). Nothing reaches the target until commit();
// destroying a writer that was not committed throws its temporary file away.
class AtomicWriter {
 public:
  explicit AtomicWriter(SyncCalls& sync = SyncCalls::system()) : sync_(&sync) {}
  ~AtomicWriter();
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Creates the temporary file beside path.
  bool open(const std::string& path, std::string* error = nullptr, bool owner_only = false);
  bool write(std::string_view bytes, std::string* error = nullptr);
  // Flushes the temporary file, renames it over the target and flushes the
  // folder. The writer is closed afterwards, whatever the outcome.
  // written, when given, receives the status of the file as this writer
  // left it, taken before the rename: a stat of the target afterwards could
  // already see a file that someone else put there.
  bool commit(std::string* error = nullptr, struct ::stat* written = nullptr);
  // Throws the temporary file away; the target stays as it was.
  void abort();
  bool is_open() const { return fd_ >= 0; }
  const std::string& target() const { return target_; }

 private:
  bool link_unnamed(std::string* error);

  SyncCalls* sync_;
  int fd_ = -1;
  bool unnamed_ = false;   // fd_ has no name in the folder yet
  std::string folder_;     // where the target lives
  std::string stem_;       // the temporary name but its random part
  std::string target_;     // the file to replace (a symbolic link resolved)
  std::string temporary_;  // the named temporary file beside it, if any
  std::string shown_;      // the path as the caller named it, for messages
};

}  // namespace rt
