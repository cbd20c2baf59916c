// Text files by handle, opened for reading, writing or appending.
//
// A file opened for writing is written to a temporary file and renamed over
// the old one when it is closed, so the old content survives until the new
// one is complete. Appending (traffic logs) writes straight to the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Files;

class TextFiles {
 public:
  explicit TextFiles(Files& files);
  // Open files are closed as close() would (written files are saved).
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Each gives a new handle, or kNoHandle with error set when the file
  // cannot be opened.
  Handle open_read(std::string_view path, std::string* error = nullptr);
  Handle open_write(std::string_view path, std::string* error = nullptr);
  // The program's own logs take appends: a link in the file's place is not
  // followed, and anything but a regular file (a FIFO would block the
  // write) is refused.
  Handle open_append(std::string_view path, std::string* error = nullptr);

  // Reading. A line ends at CR LF, LF or CR; read_line answers the rest of
  // the current line and moves past its end.
  std::string read_line(Handle file);
  // The number at the reading position (spaces and tabs skipped first),
  // moving past it; 0, moving nowhere, when no number stands there.
  double read_real(Handle file);
  bool eof(Handle file) const;

  // Writing and appending. write_line adds CR LF after the text.
  bool write_string(Handle file, std::string_view text, std::string* error = nullptr);
  bool write_line(Handle file, std::string_view text, std::string* error = nullptr);

  // Frees the handle; a written file is saved now, and a failed save
  // leaves the old file as it was and tells why.
  bool close(Handle file, std::string* error = nullptr);

  bool exists(Handle file) const;
  std::size_t count() const;  // open files, for leak checks in tests

 private:
  struct Impl;
  Impl* impl_;
  Files& files_;
};

}  // namespace rt
