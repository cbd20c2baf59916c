// Binary files by handle, read and written a byte at a time.
//
// The file is held in memory while open; a file opened for writing is saved
// at close through a temporary file renamed over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Files;

enum class BinaryMode : unsigned char {
  Read = 0,       // an existing file, read only
  Write = 1,      // a new, empty file (replacing any old one at close)
  ReadWrite = 2,  // an existing file, or an empty one when there is none
};

class BinaryFiles {
 public:
  explicit BinaryFiles(Files& files);
  // Open files are closed as close() would (written files are saved).
  ~BinaryFiles();
  BinaryFiles(const BinaryFiles&) = delete;
  BinaryFiles& operator=(const BinaryFiles&) = delete;

  // A new handle, or kNoHandle with error set when the file cannot be read.
  Handle open(std::string_view path, BinaryMode mode, std::string* error = nullptr);

  // The byte at the position (0..255), moving past it; -1 at the end.
  int read_byte(Handle file);
  // Writes the low 8 bits of byte at the position, moving past it; writing
  // beyond the end fills the gap with zeros.
  void write_byte(Handle file, int byte);
  // Moves the position (0 or more; past the end is allowed for writing).
  void seek(Handle file, std::int64_t position);
  std::int64_t position(Handle file) const;
  std::int64_t size(Handle file) const;
  // Empties the file; the position goes back to 0.
  void rewrite(Handle file);

  // Frees the handle; a file opened for writing is saved now (only when it
  // changed, or was new), and a failed save leaves the old file as it was.
  bool close(Handle file, std::string* error = nullptr);

  bool exists(Handle file) const;
  std::size_t count() const;  // open files, for leak checks in tests

 private:
  struct Impl;
  Impl* impl_;
  Files& files_;
};

}  // namespace rt
