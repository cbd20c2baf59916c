/*
 * Keeps text files open by handle, each in one mode from open to close. A file opened for reading
 * is loaded whole, and reads then only move a position through that text. Written text goes to an
 * AtomicWriter that is committed when the handle closes or the store is destroyed, while appended
 * text goes straight to a descriptor. An unknown handle or the wrong mode throws RuntimeError;
 * failed file operations are told by the return value and error.
 */
#include "runtime/files/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <system_error>

#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/files/number_text.h"

namespace rt {

namespace {

enum class TextMode : unsigned char { Read, Write, Append };

const char* mode_name(TextMode mode) {
  switch (mode) {
    case TextMode::Read: return "reading";
    case TextMode::Write: return "writing";
    case TextMode::Append: return "appending";
  }
  return "";
}

struct TextFile {
  TextMode mode = TextMode::Read;
  std::string path;
  std::string content;  // read: the whole file
  // Stays between 0 and content.size(); the substr calls of the reading methods rely on that, as
  // they throw beyond the end.
  std::size_t position = 0;
  AtomicWriter writer;  // write
  // A plain descriptor that the destructor of TextFile does not close: finish does it, or
  // open_append when it refuses the file.
  int append_fd = -1;   // append
};

void set_text_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

struct TextFiles::Impl {
  std::map<Handle, std::unique_ptr<TextFile>> files;
  // Only counts up, so a handle kept after close throws instead of reaching a file opened later.
  Handle next = 1;

  Handle add(std::unique_ptr<TextFile> file) {
    Handle handle = next++;
    files.emplace(handle, std::move(file));
    return handle;
  }

  TextFile& get(Handle handle, const char* operation) const {
    auto found = files.find(handle);
    if (found == files.end()) {
      throw RuntimeError(std::string(operation) + ": text file " + std::to_string(handle) +
                         " does not exist");
    }
    return *found->second;
  }

  // Write stands here for both writing modes: write_string asks for Write and also gets an Append
  // file, while read_line on that file throws "is open for appending".
  TextFile& get(Handle handle, const char* operation, TextMode mode) const {
    TextFile& file = get(handle, operation);
    bool fits = mode == TextMode::Read ? file.mode == TextMode::Read : file.mode != TextMode::Read;
    if (!fits) {
      throw RuntimeError(std::string(operation) + ": text file " + std::to_string(handle) +
                         " is open for " + mode_name(file.mode));
    }
    return file;
  }

  // Ends the file's use but leaves the map alone; close takes the entry out before calling this.
  static bool finish(TextFile& file, std::string* error) {
    switch (file.mode) {
      case TextMode::Read:
        return true;
      case TextMode::Write:
        return file.writer.commit(error);
      case TextMode::Append:
        // Some file systems report a failed write only at close, so its result counts as part of
        // saving.
        if (::close(file.append_fd) != 0) {
          set_text_error(error, "Could not save \"" + file.path + "\": " +
                               std::system_category().message(errno));
          return false;
        }
        return true;
    }
    return true;
  }
};

TextFiles::TextFiles(Files& files) : impl_(new Impl), files_(files) {}

TextFiles::~TextFiles() {
  // Handles still open are saved here, with nobody left to receive an error.
  for (auto& [handle, file] : impl_->files) Impl::finish(*file, nullptr);
  delete impl_;
}

Handle TextFiles::open_read(std::string_view path, std::string* error) {
  auto file = std::make_unique<TextFile>();
  file->mode = TextMode::Read;
  file->path = files_.resolve(path);
  std::optional<std::string> content = files_.read_file(file->path, error);
  if (!content) return kNoHandle;
  file->content = std::move(*content);
  return impl_->add(std::move(file));
}

Handle TextFiles::open_write(std::string_view path, std::string* error) {
  auto file = std::make_unique<TextFile>();
  file->mode = TextMode::Write;
  file->path = files_.resolve(path);
  if (!file->writer.open(file->path, error)) return kNoHandle;
  return impl_->add(std::move(file));
}

Handle TextFiles::open_append(std::string_view path, std::string* error) {
  auto file = std::make_unique<TextFile>();
  file->mode = TextMode::Append;
  file->path = files_.resolve(path);
  // O_APPEND puts each write at the file's current end, even when others write to it too.
  // O_NOFOLLOW refuses a path whose last part is a symbolic link, and O_NONBLOCK keeps a FIFO
  // without a reader from holding up the open.
  file->append_fd =
      ::open(file->path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kNewFileMode);
  if (file->append_fd < 0) {
    set_text_error(error, "Could not open \"" + file->path + "\": " +
                         std::system_category().message(errno));
    return kNoHandle;
  }
  struct stat status;
  // Tests the opened descriptor rather than the path, so a name swapped in between makes no
  // difference.
  if (::fstat(file->append_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file->append_fd);
    set_text_error(error, "Could not open \"" + file->path + "\": it is not a regular file");
    return kNoHandle;
  }
  return impl_->add(std::move(file));
}

std::string TextFiles::read_line(Handle handle) {
  TextFile& file = impl_->get(handle, "read_line", TextMode::Read);
  const std::string& text = file.content;
  std::size_t start = file.position;
  // Searches for either character, so lines may end in CR LF, a lone LF or a lone CR. At the end
  // of the text the result is empty, just as for an empty line; eof tells them apart.
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string::npos) end = text.size();
  std::size_t next = end;
  // CR LF counts as one line end: in "ab\r\ncd" end is 2 and the position becomes 4, so the next
  // call returns "cd".
  if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
  file.position = next;
  return text.substr(start, end - start);
}

double TextFiles::read_real(Handle handle) {
  TextFile& file = impl_->get(handle, "read_real", TextMode::Read);
  std::size_t consumed = 0;
  // Only spaces and tabs are skipped before the number. At a line end the result is 0 and the
  // position stays, until read_line moves past the break.
  double value = leading_number(std::string_view(file.content).substr(file.position), &consumed);
  file.position += consumed;
  return value;
}

bool TextFiles::eof(Handle handle) const {
  const TextFile& file = impl_->get(handle, "eof", TextMode::Read);
  // A line end that closes the text starts no further line: after "a\r\n" is read once, this is
  // true.
  return file.position >= file.content.size();
}

bool TextFiles::write_string(Handle handle, std::string_view text, std::string* error) {
  TextFile& file = impl_->get(handle, "write_string", TextMode::Write);
  if (file.mode == TextMode::Write) {
    // open_write hands out a handle only with an open writer, so a closed one here means an
    // earlier write failed.
    if (file.writer.is_open()) return file.writer.write(text, error);
    set_text_error(error, "Could not save \"" + file.path + "\": an earlier write failed");
    return false;
  }
  // A write may take only part of the text, so the loop goes on with the rest. After a failure,
  // the part already appended stays in the file.
  while (!text.empty()) {
    ssize_t written = ::write(file.append_fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      set_text_error(error, "Could not save \"" + file.path + "\": " +
                           std::system_category().message(errno));
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool TextFiles::write_line(Handle handle, std::string_view text, std::string* error) {
  // Text and line end are joined first so that both go through a single write_string call.
  std::string line(text);
  line += "\r\n";
  return write_string(handle, line, error);
}

bool TextFiles::close(Handle handle, std::string* error) {
  // Called only for its exception on an unknown handle, which makes the find below certain to
  // succeed.
  impl_->get(handle, "close");
  auto found = impl_->files.find(handle);
  std::unique_ptr<TextFile> file = std::move(found->second);
  // The handle is gone before saving is tried, so it is freed even when close returns false, and
  // closing it again throws.
  impl_->files.erase(found);
  if (file->mode == TextMode::Write && !file->writer.is_open()) {
    set_text_error(error, "Could not save \"" + file->path + "\": an earlier write failed");
    return false;
  }
  return Impl::finish(*file, error);
}

bool TextFiles::exists(Handle handle) const { return impl_->files.count(handle) != 0; }

std::size_t TextFiles::count() const { return impl_->files.size(); }

}  // namespace rt
