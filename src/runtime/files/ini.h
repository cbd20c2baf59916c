// INI files by handle.
//
// Opening reads the whole file into sections of keys (a missing file reads
// as empty, a damaged one as much of it as makes sense); closing writes the
// whole file back, atomically, only when something changed. The written
// form: a line "[name]" per section, then a line key="value" per key, every
// line ending in CR LF, nothing escaped inside the quotes. Section and key
// names are compared exactly, letter case included.
//
// Several files may be open at once. One of them may be kept in memory
// between uses (open_kept): its changes reach the disk at flush(). The
// program's own habit, one file at a time, is the "current" file of ini_open / ini_close and the ini_* calls.
// Two handles on the same file do not see each other's changes, and the
// last one closed decides what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/regular_file.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
class InstanceSystem;

class IniStore {
 public:
  explicit IniStore(rt::Runtime& runtime);
  // Open files are closed as close() would, saving their changes.
  ~IniStore();
  IniStore(const IniStore&) = delete;
  IniStore& operator=(const IniStore&) = delete;

  // A new handle on the file (a relative path counts from the program
  // folder). A file that exists but cannot be read opens empty and is never
  // overwritten: close reports it instead. So does a file that is no
  // regular file or holds more than max_bytes (see RegularFile).
  Handle open(std::string_view path, std::int64_t max_bytes = kMaxReadBytes);
  // The file (a relative path counts from the program folder) holds
  // secrets: every save of it from a handle opened after this call is
  // readable and writable by its owner alone (mode 0600), a looser mode it
  // had narrowed.
  void set_owner_only(std::string_view path);
  // A new handle on INI text held in memory; closing it writes nothing.
  Handle open_from_string(std::string_view text);
  // The commands' habit: open a file, change one value, close it, over and
  // over. open_kept gives a handle on the file kept from the last such use
  // when it is the same path and unchanged on disk since; otherwise it
  // saves the kept file and reads this one afresh. Closing that handle keeps
  // the file, changes and all, in memory. A file written by anyone else
  // meanwhile holds what came last: the kept changes give way to it. A file
  // that could not be saved (no folder, unreadable) is not kept.
  Handle open_kept(std::string_view path, std::int64_t max_bytes = kMaxReadBytes);
  // Why the file of the handle opened empty although it exists; None when
  // it was read or is missing.
  FileRefusal refusal(Handle ini) const;
  // Saves the kept file's changes. The runtime calls it at the end of every
  // frame, and before any other file operation (Files) or INI file opens,
  // so whatever reads or replaces the file next sees them. False, with
  // error set, when the save failed (a full disk); the changes stay kept
  // and are saved again once the file changes further or a second has
  // passed on the frame loop's clock, not at every call meanwhile. While
  // they wait, other files taken by open_kept are saved at their close.
  bool flush(std::string* error = nullptr);
  // Told once when the kept file cannot be saved, or a file taken by
  // open_kept cannot be saved at its close (whose caller does not look at
  // the result), with the reason (naming the file); not again while its
  // retries fail, but anew after a save of it went through. Never told while
  // the store is being destroyed.
  void set_save_failure_report(std::function<void(const std::string& error)> report);
  // Saves the kept file at the end of every frame of these instances (null:
  // no longer), calling on the frame only while it holds unsaved changes.
  void flush_every_frame(InstanceSystem* instances);

  // Frees the handle, saving the file when something changed. False, with
  // error set, when the save failed (the old file is then left untouched).
  // text, when given, receives the text form of the file.
  bool close(Handle ini, std::string* error = nullptr, std::string* text = nullptr);
  bool exists(Handle ini) const;
  std::size_t count() const;  // open files, for leak checks in tests

  // A missing section or key reads as the default.
  std::string read_string(Handle ini, std::string_view section, std::string_view key,
                          std::string_view default_value) const;
  // The value's leading number, 0 when it does not begin with one.
  double read_real(Handle ini, std::string_view section, std::string_view key,
                   double default_value) const;
  // New sections and keys go to the end; an existing key keeps its place.
  void write_string(Handle ini, std::string_view section, std::string_view key,
                    std::string_view value);
  // Written in fixed notation with six decimals.
  void write_real(Handle ini, std::string_view section, std::string_view key, double value);
  bool section_exists(Handle ini, std::string_view section) const;
  bool key_exists(Handle ini, std::string_view section, std::string_view key) const;
  // An emptied section stays (as an empty section) until deleted itself.
  void key_delete(Handle ini, std::string_view section, std::string_view key);
  void section_delete(Handle ini, std::string_view section);
  // Names in file order.
  std::vector<std::string> sections(Handle ini) const;
  std::vector<std::string> keys(Handle ini, std::string_view section) const;
  // The text form of the file as it would be written now.
  std::string text(Handle ini) const;

  // One file at a time. Opening closes (and saves) the current file first;
  // false, with error set, when that save failed.
  bool ini_open(std::string_view path, std::string* error = nullptr);
  bool ini_open_from_string(std::string_view text, std::string* error = nullptr);
  // Closes the current file, saving it when it changed, and answers its
  // text form; error receives why a save failed.
  std::string ini_close(std::string* error = nullptr);
  bool ini_is_open() const { return current_ != kNoHandle; }
  // The current file's handle; reading or writing with none open is a
  // RuntimeError.
  Handle current() const;

  std::string ini_read_string(std::string_view section, std::string_view key,
                              std::string_view default_value) const {
    return read_string(current(), section, key, default_value);
  }
  double ini_read_real(std::string_view section, std::string_view key, double default_value) const {
    return read_real(current(), section, key, default_value);
  }
  void ini_write_string(std::string_view section, std::string_view key, std::string_view value) {
    write_string(current(), section, key, value);
  }
  void ini_write_real(std::string_view section, std::string_view key, double value) {
    write_real(current(), section, key, value);
  }
  bool ini_section_exists(std::string_view section) const { return section_exists(current(), section); }
  bool ini_key_exists(std::string_view section, std::string_view key) const {
    return key_exists(current(), section, key);
  }
  void ini_key_delete(std::string_view section, std::string_view key) { key_delete(current(), section, key); }
  void ini_section_delete(std::string_view section) { section_delete(current(), section); }

 private:
  struct Impl;
  // The frame's flush sleeps while the kept file holds nothing unsaved.
  void wake_frame_flush();
  Impl* impl_;
  rt::Runtime& runtime_;
  Handle current_ = kNoHandle;
  InstanceSystem* frame_ = nullptr;
  std::uint64_t frame_flush_ = 0;  // the hook's id
  bool frame_flush_asleep_ = false;
};

}  // namespace rt
