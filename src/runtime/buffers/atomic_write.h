// Replacing a file without ever leaving it half-written; private to the
// buffer store until the files service offers the same.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rt::buffer_detail {

// Writes a temporary file in the target's folder, flushes it to disk and
// renames it over the target. On failure the temporary file is removed, any
// old file stays as it was, and the result is false.
bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace rt::buffer_detail
