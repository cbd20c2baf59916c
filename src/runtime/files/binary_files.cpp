/*
 * Keeps each open binary file as a string in memory, found by its handle in a map. Opening fills
 * the string from disk or leaves it empty; reads, writes and seeks then work on that string alone,
 * through one position shared by reading and writing. Closing a file, or destroying the owner,
 * passes the whole content to atomic_write if the file is marked changed. Apart from exists,
 * operations on an unknown handle throw RuntimeError.
 */
#include "runtime/files/binary_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>

#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"

namespace rt {

namespace {

// Files are held in memory; a write far past the end is a mistake, not a
// request for gigabytes of zeros.
constexpr std::size_t kLargestFile = std::size_t{1} << 31;

struct BinaryFile {
  BinaryMode mode = BinaryMode::Read;
  std::string path;
  std::string bytes;
  // May lie past the end of bytes after a seek: a read there gives -1, a write fills the gap.
  std::size_t position = 0;
  bool changed = false;  // a save is due at close
};

}  // namespace

struct BinaryFiles::Impl {
  std::map<Handle, std::unique_ptr<BinaryFile>> files;
  // Only goes up, so a closed handle is not handed to the next file opened.
  Handle next = 1;

  BinaryFile& get(Handle handle, const char* operation) const {
    auto found = files.find(handle);
    if (found == files.end()) {
      throw RuntimeError(std::string(operation) + ": binary file " + std::to_string(handle) +
                         " does not exist");
    }
    return *found->second;
  }

  // True without touching the disk when there is nothing to save.
  static bool finish(const BinaryFile& file, std::string* error) {
    if (file.mode == BinaryMode::Read || !file.changed) return true;
    return atomic_write(file.path, file.bytes, error);
  }
};

BinaryFiles::BinaryFiles(Files& files) : impl_(new Impl), files_(files) {}

BinaryFiles::~BinaryFiles() {
  for (auto& [handle, file] : impl_->files) Impl::finish(*file, nullptr);
  delete impl_;
}

Handle BinaryFiles::open(std::string_view path, BinaryMode mode, std::string* error) {
  auto file = std::make_unique<BinaryFile>();
  file->mode = mode;
  file->path = files_.resolve(path);
  if (mode == BinaryMode::Write) {
    file->changed = true;  // even an empty file is created
  } else {
    struct stat status;
    // Only ENOENT counts as missing; after another stat failure the read below decides, so an
    // unreachable file is not taken for a new, empty one.
    bool missing = stat(file->path.c_str(), &status) != 0 && errno == ENOENT;
    if (missing && mode == BinaryMode::ReadWrite) {
      file->changed = true;
    } else {
      std::optional<std::string> bytes = files_.read_file(file->path, error);
      if (!bytes) return kNoHandle;
      file->bytes = std::move(*bytes);
    }
  }
  Handle handle = impl_->next++;
  impl_->files.emplace(handle, std::move(file));
  return handle;
}

int BinaryFiles::read_byte(Handle handle) {
  BinaryFile& file = impl_->get(handle, "read_byte");
  if (file.position >= file.bytes.size()) return -1;
  // Through unsigned char, so that byte 0xFF comes back as 255 and not as the -1 that means the
  // end.
  return static_cast<unsigned char>(file.bytes[file.position++]);
}

void BinaryFiles::write_byte(Handle handle, int byte) {
  BinaryFile& file = impl_->get(handle, "write_byte");
  if (file.mode == BinaryMode::Read) {
    throw RuntimeError("write_byte: binary file " + std::to_string(handle) + " is open for reading");
  }
  if (file.position >= kLargestFile) {
    throw RuntimeError("write_byte: position " + std::to_string(file.position) +
                       " is beyond the largest binary file");
  }
  // With 3 bytes and position 5 the string grows to 6: bytes 3 and 4 stay zero, byte 5 is written
  // and the position becomes 6.
  if (file.position >= file.bytes.size()) file.bytes.resize(file.position + 1, '\0');
  file.bytes[file.position++] = static_cast<char>(byte & 0xFF);
  file.changed = true;
}

void BinaryFiles::seek(Handle handle, std::int64_t position) {
  BinaryFile& file = impl_->get(handle, "seek");
  if (position < 0) {
    throw RuntimeError("seek: position " + std::to_string(position) + " is before the start of binary file " +
                       std::to_string(handle));
  }
  // No upper limit here; write_byte checks it before growing the string.
  file.position = static_cast<std::size_t>(position);
}

std::int64_t BinaryFiles::position(Handle handle) const {
  return static_cast<std::int64_t>(impl_->get(handle, "position").position);
}

std::int64_t BinaryFiles::size(Handle handle) const {
  return static_cast<std::int64_t>(impl_->get(handle, "size").bytes.size());
}

void BinaryFiles::rewrite(Handle handle) {
  BinaryFile& file = impl_->get(handle, "rewrite");
  if (file.mode == BinaryMode::Read) {
    throw RuntimeError("rewrite: binary file " + std::to_string(handle) + " is open for reading");
  }
  file.bytes.clear();
  file.position = 0;
  file.changed = true;
}

bool BinaryFiles::close(Handle handle, std::string* error) {
  // Throws for an unknown handle, so the find below always succeeds.
  impl_->get(handle, "close");
  auto found = impl_->files.find(handle);
  // Taken out of the map first: the handle is gone even when the save fails.
  std::unique_ptr<BinaryFile> file = std::move(found->second);
  impl_->files.erase(found);
  return Impl::finish(*file, error);
}

bool BinaryFiles::exists(Handle handle) const { return impl_->files.count(handle) != 0; }

std::size_t BinaryFiles::count() const { return impl_->files.size(); }

}  // namespace rt
