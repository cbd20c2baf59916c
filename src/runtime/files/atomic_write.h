// Saving a file so that a crash, a full disk or an unwritable folder never
// leaves it half-written: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Replaces the file at path with bytes. On failure the old file is
// untouched, no temporary file is left behind, and error (when given)
// receives a message naming the file and the cause.
bool atomic_write(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The same, for content that arrives in pieces (a copied file, a text file
// written line by line). Nothing reaches the target until commit();
// destroying a writer that was not committed throws its temporary file away.
class AtomicWriter {
 public:
  AtomicWriter() = default;
  ~AtomicWriter();
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Creates the temporary file beside path.
  bool open(const std::string& path, std::string* error = nullptr);
  bool write(std::string_view bytes, std::string* error = nullptr);
  // Flushes the temporary file, renames it over the target and flushes the
  // folder. The writer is closed afterwards, whatever the outcome.
  bool commit(std::string* error = nullptr);
  // Throws the temporary file away; the target stays as it was.
  void abort();
  bool is_open() const { return fd_ >= 0; }
  const std::string& target() const { return target_; }

 private:
  int fd_ = -1;
  std::string target_;     // the file to replace (a symbolic link resolved)
  std::string temporary_;  // the temporary file beside it
  std::string shown_;      // the path as the caller named it, for messages
};

}  // namespace rt
