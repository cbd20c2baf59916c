#include "runtime/files/ini.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/files/number_text.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

// What tells a file on disk from its earlier self: a save replaces the file
// (a new inode), an edit in place changes its time or size.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;

  static FileStamp of(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return FileStamp();
    return of(status);
  }
  static FileStamp of(const struct stat& status) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return stamp;
  }
  bool operator==(const FileStamp&) const = default;
};

struct Section {
  std::string name;
  // Keys that stood before any "[name]" line: they are written back the
  // same way, so a hand-made file keeps its shape.
  bool headerless = false;
  std::vector<std::pair<std::string, std::string>> entries;
  std::unordered_map<std::string, std::size_t> index;

  const std::string* find(std::string_view key) const {
    auto found = index.find(std::string(key));
    return found == index.end() ? nullptr : &entries[found->second].second;
  }

  // True when the value changed (or the key is new).
  bool set(std::string_view key, std::string_view value) {
    auto found = index.find(std::string(key));
    if (found != index.end()) {
      std::string& stored = entries[found->second].second;
      if (stored == value) return false;
      stored = value;
      return true;
    }
    index.emplace(std::string(key), entries.size());
    entries.emplace_back(std::string(key), std::string(value));
    return true;
  }

  bool remove(std::string_view key) {
    auto found = index.find(std::string(key));
    if (found == index.end()) return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found->second));
    index.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    return true;
  }
};

// A kept file's save that failed; its changes wait for the next try.
struct SaveFailure {
  std::uint64_t edits = 0;  // the file's edits when it failed
  std::int64_t at_us = 0;   // on the frame loop's clock
  std::string error;
};

struct IniFile {
  std::string path;  // empty for a file held only in memory
  bool owner_only = false;  // holds secrets: saved with mode 0600
  std::vector<Section> sections;
  std::unordered_map<std::string, std::size_t> index;
  bool changed = false;
  std::uint64_t edits = 0;  // changes made so far: a failed save is worth trying again after one
  bool kept = false;  // opened by open_kept: closing keeps it in memory
  // Taken by open_kept, kept or not: its closer does not look at the result
  // of the close, so a save that fails there is reported.
  bool taken_for_use = false;
  FileStamp stamp;    // of a kept file: how it stood on disk when read or saved
  std::optional<SaveFailure> failed;
  // Why an existing file could not be read; it must then not be replaced
  // by the little this handle knows of it.
  std::string unreadable;
  FileRefusal refusal = FileRefusal::None;

  const Section* find(std::string_view name) const {
    auto found = index.find(std::string(name));
    return found == index.end() ? nullptr : &sections[found->second];
  }

  void touch() {
    changed = true;
    ++edits;
  }

  Section& find_or_add(std::string_view name, bool headerless) {
    auto found = index.find(std::string(name));
    if (found != index.end()) return sections[found->second];
    index.emplace(std::string(name), sections.size());
    Section& section = sections.emplace_back();
    section.name = name;
    section.headerless = headerless;
    return section;
  }

  bool remove(std::string_view name) {
    auto found = index.find(std::string(name));
    if (found == index.end()) return false;
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(found->second));
    index.clear();
    for (std::size_t i = 0; i < sections.size(); ++i) index.emplace(sections[i].name, i);
    return true;
  }
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads whatever makes sense and skips the rest: a damaged or binary file
// gives what it can, never an error.
void parse(IniFile& file, std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Section* current = nullptr;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = trim(text.substr(0, end));
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1));
    }

    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.rfind(']');
      std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
      current = &file.find_or_add(trim(name), false);
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    if (!value.empty() && value.front() == '"') {
      // Nothing is escaped inside the quotes, so the value runs to the
      // last quote of the line and may hold quotes itself.
      std::size_t last = value.rfind('"');
      value = last == 0 ? value.substr(1) : value.substr(1, last - 1);
    }
    if (!current) current = &file.find_or_add("", true);
    current->set(key, value);
  }
}

std::string render(const IniFile& file) {
  std::string text;
  for (std::size_t i = 0; i < file.sections.size(); ++i) {
    const Section& section = file.sections[i];
    if (!(section.headerless && i == 0)) {
      text += '[';
      text += section.name;
      text += "]\r\n";
    }
    for (const auto& [key, value] : section.entries) {
      text += key;
      text += "=\"";
      text += value;
      text += "\"\r\n";
    }
  }
  // Reading strips one byte-order mark at the start; a first key that begins
  // with one must keep it, so it gets a mark of its own in front.
  if (text.starts_with(kByteOrderMark)) text.insert(0, kByteOrderMark);
  return text;
}


bool folder_exists(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  struct stat status;
  return slash != std::string::npos && stat(path.substr(0, slash + 1).c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode);
}

}  // namespace

// A kept file whose save failed is tried again after this long, unless it
// changes first: a full disk must not cost a write attempt every frame.
constexpr std::int64_t kRetryAfterUs = 1'000'000;

struct IniStore::Impl {
  std::map<Handle, std::unique_ptr<IniFile>> files;
  Handle next = 1;
  // The file open_kept keeps between uses, while no handle is out on it.
  std::unique_ptr<IniFile> kept;
  std::function<void(const std::string&)> report;
  // The files taken by open_kept whose save at their close failed and was
  // reported: not reported again until a save of the file goes through.
  std::set<std::string> unsaved_told;
  // The files that hold secrets, resolved.
  std::set<std::string> owner_only;

  void note_close_save(const IniFile& file, bool saved, const std::string& reason) {
    if (!file.taken_for_use || file.path.empty()) return;
    if (saved) {
      unsaved_told.erase(file.path);
    } else if (unsaved_told.insert(file.path).second && report) {
      report(reason);
    }
  }

  IniFile& get(Handle handle, const char* operation) const {
    auto found = files.find(handle);
    if (found == files.end()) {
      throw RuntimeError(std::string(operation) + ": INI file " + std::to_string(handle) +
                         " does not exist");
    }
    return *found->second;
  }

  Handle add(std::unique_ptr<IniFile> file) {
    Handle handle = next++;
    files.emplace(handle, std::move(file));
    return handle;
  }

  // written, when given, receives the stamp of the file as saved.
  static bool save(const IniFile& file, std::string* error, FileStamp* written = nullptr) {
    if (!file.changed || file.path.empty()) return true;
    if (!file.unreadable.empty()) {
      if (error) {
        *error = "Could not save \"" + file.path + "\": it could not be read when opened (" +
                 file.unreadable + "), so it was left as it was";
      }
      return false;
    }
    AtomicWriter writer;
    struct stat status;
    if (!writer.open(file.path, error, file.owner_only) || !writer.write(render(file), error) ||
        !writer.commit(error, &status))
      return false;
    if (written) *written = FileStamp::of(status);
    return true;
  }
};

IniStore::IniStore(rt::Runtime& runtime) : impl_(new Impl), runtime_(runtime) {}

IniStore::~IniStore() {
  // The last chance for a kept file whose save failed: tried at once, and
  // not reported, since whoever would hear of it may be gone already.
  impl_->report = nullptr;
  if (impl_->kept) impl_->kept->failed.reset();
  flush();
  for (auto& [handle, file] : impl_->files) Impl::save(*file, nullptr);
  delete impl_;
}

void IniStore::set_owner_only(std::string_view path) { impl_->owner_only.insert(runtime_.files().resolve(path)); }

Handle IniStore::open(std::string_view path, std::int64_t max_bytes) {
  flush();
  auto file = std::make_unique<IniFile>();
  file->path = runtime_.files().resolve(path);
  file->owner_only = impl_->owner_only.contains(file->path);
  std::string error;
  FileRefusal refusal = FileRefusal::None;
  std::optional<std::string> bytes = runtime_.files().read_file(file->path, &error, max_bytes, &refusal);
  if (bytes) {
    parse(*file, *bytes);
  } else {
    struct stat status;
    bool missing = stat(file->path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (!missing) {
      file->unreadable = error.empty() ? "unreadable" : error;
      file->refusal = refusal;
    }
  }
  return impl_->add(std::move(file));
}

FileRefusal IniStore::refusal(Handle ini) const { return impl_->get(ini, "ini refusal").refusal; }

Handle IniStore::open_kept(std::string_view path, std::int64_t max_bytes) {
  const std::string resolved = runtime_.files().resolve(path);
  std::unique_ptr<IniFile>& kept = impl_->kept;
  if (kept && kept->path == resolved) {
    if (FileStamp::of(resolved) == kept->stamp) return impl_->add(std::move(kept));
    // Written by someone else since: that write came after the kept
    // changes, and replaced them.
    kept.reset();
  }
  // A kept file that could not be saved stays kept until it is; this one
  // is then saved at its close, as a file that is not kept.
  if (!flush()) {
    const Handle handle = open(path, max_bytes);
    impl_->get(handle, "ini open_kept").taken_for_use = true;
    return handle;
  }
  kept.reset();
  // Stamped before reading: a change in between shows as a stale stamp and
  // costs one more read, never a missed change.
  const FileStamp stamp = FileStamp::of(resolved);
  const Handle handle = open(path, max_bytes);
  IniFile& file = impl_->get(handle, "ini open_kept");
  file.taken_for_use = true;
  // A file that can't be saved is not kept: its changes would be seen by
  // the next reader and then lost.
  if (!file.unreadable.empty() || (!stamp.exists && !folder_exists(resolved))) return handle;
  file.kept = true;
  file.stamp = stamp;
  return handle;
}

bool IniStore::flush(std::string* error) {
  std::unique_ptr<IniFile>& kept = impl_->kept;
  if (!kept || !kept->changed) return true;
  // A file written by someone else since holds what came last.
  if (FileStamp::of(kept->path) != kept->stamp) {
    kept.reset();
    return true;
  }
  IniFile& file = *kept;
  const std::int64_t now_us = runtime_.now_us();
  if (file.failed && file.failed->edits == file.edits && now_us - file.failed->at_us < kRetryAfterUs) {
    if (error) *error = file.failed->error;
    return false;
  }
  std::string reason;
  // Stamped as saved: a stamp taken after the save could be of a file put
  // there by someone else in between, whose change would then go unseen.
  FileStamp saved;
  if (!Impl::save(file, &reason, &saved)) {
    const bool first = !file.failed;
    file.failed = SaveFailure{file.edits, now_us, reason};
    if (first && impl_->report) impl_->report(reason);
    if (error) *error = std::move(reason);
    return false;
  }
  file.failed.reset();
  file.changed = false;
  file.stamp = saved;
  impl_->unsaved_told.erase(file.path);
  return true;
}

void IniStore::set_save_failure_report(std::function<void(const std::string& error)> report) {
  impl_->report = std::move(report);
}

void IniStore::flush_every_frame(InstanceSystem* instances) {
  if (frame_ && instances) frame_->remove_hook(frame_flush_);
  frame_ = instances;
  if (!frame_) return;
  frame_flush_ = frame_->add_hook(FramePoint::Present, [this] {
    flush();
    // A save that failed keeps its changes, and the hook awake to try again.
    if (!impl_->kept || !impl_->kept->changed) {
      frame_->set_hook_asleep(frame_flush_, true);
      frame_flush_asleep_ = true;
    }
  });
  frame_flush_asleep_ = false;
}

void IniStore::wake_frame_flush() {
  if (!frame_ || !frame_flush_asleep_) return;
  frame_->set_hook_asleep(frame_flush_, false);
  frame_flush_asleep_ = false;
}

Handle IniStore::open_from_string(std::string_view text) {
  auto file = std::make_unique<IniFile>();
  parse(*file, text);
  return impl_->add(std::move(file));
}

bool IniStore::close(Handle ini, std::string* error, std::string* text) {
  impl_->get(ini, "ini close");
  auto found = impl_->files.find(ini);
  std::unique_ptr<IniFile> file = std::move(found->second);
  impl_->files.erase(found);
  if (current_ == ini) current_ = kNoHandle;
  if (text) *text = render(*file);
  // Another kept file, opened meanwhile, gives way to this one once it is
  // saved; while it cannot be, this one is saved now instead.
  if (file->kept && flush(error)) {
    impl_->kept = std::move(file);
    if (impl_->kept->changed) wake_frame_flush();
    return true;
  }
  std::string reason;
  const bool saved = Impl::save(*file, &reason);
  impl_->note_close_save(*file, saved, reason);
  if (!saved && error) *error = std::move(reason);
  return saved;
}

bool IniStore::exists(Handle ini) const { return impl_->files.count(ini) != 0; }

std::size_t IniStore::count() const { return impl_->files.size(); }

std::string IniStore::read_string(Handle ini, std::string_view section, std::string_view key,
                                  std::string_view default_value) const {
  const Section* found = impl_->get(ini, "ini read_string").find(section);
  const std::string* value = found ? found->find(key) : nullptr;
  return value ? *value : std::string(default_value);
}

double IniStore::read_real(Handle ini, std::string_view section, std::string_view key,
                           double default_value) const {
  const Section* found = impl_->get(ini, "ini read_real").find(section);
  const std::string* value = found ? found->find(key) : nullptr;
  return value ? leading_number(*value) : default_value;
}

void IniStore::write_string(Handle ini, std::string_view section, std::string_view key,
                            std::string_view value) {
  IniFile& file = impl_->get(ini, "ini write_string");
  if (file.find_or_add(section, false).set(key, value)) file.touch();
}

void IniStore::write_real(Handle ini, std::string_view section, std::string_view key, double value) {
  IniFile& file = impl_->get(ini, "ini write_real");
  if (file.find_or_add(section, false).set(key, fixed_six(value))) file.touch();
}

bool IniStore::section_exists(Handle ini, std::string_view section) const {
  return impl_->get(ini, "ini section_exists").find(section) != nullptr;
}

bool IniStore::key_exists(Handle ini, std::string_view section, std::string_view key) const {
  const Section* found = impl_->get(ini, "ini key_exists").find(section);
  return found && found->find(key);
}

void IniStore::key_delete(Handle ini, std::string_view section, std::string_view key) {
  IniFile& file = impl_->get(ini, "ini key_delete");
  auto found = file.index.find(std::string(section));
  if (found != file.index.end() && file.sections[found->second].remove(key)) file.touch();
}

void IniStore::section_delete(Handle ini, std::string_view section) {
  IniFile& file = impl_->get(ini, "ini section_delete");
  if (file.remove(section)) file.touch();
}

std::vector<std::string> IniStore::sections(Handle ini) const {
  std::vector<std::string> names;
  for (const Section& section : impl_->get(ini, "ini sections").sections) names.push_back(section.name);
  return names;
}

std::vector<std::string> IniStore::keys(Handle ini, std::string_view section) const {
  std::vector<std::string> names;
  const Section* found = impl_->get(ini, "ini keys").find(section);
  if (found) {
    for (const auto& entry : found->entries) names.push_back(entry.first);
  }
  return names;
}

std::string IniStore::text(Handle ini) const { return render(impl_->get(ini, "ini text")); }

bool IniStore::ini_open(std::string_view path, std::string* error) {
  bool saved = true;
  if (current_ != kNoHandle) saved = close(current_, error);
  current_ = open(path);
  return saved;
}

bool IniStore::ini_open_from_string(std::string_view text, std::string* error) {
  bool saved = true;
  if (current_ != kNoHandle) saved = close(current_, error);
  current_ = open_from_string(text);
  return saved;
}

std::string IniStore::ini_close(std::string* error) {
  std::string text;
  close(current(), error, &text);
  return text;
}

Handle IniStore::current() const {
  if (current_ == kNoHandle) throw RuntimeError("no INI file is open");
  return current_;
}

}  // namespace rt
