// Byte-level codecs and digests behind the buffer store; private to it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/regular_file.h"

namespace rt::buffer_detail {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Standard alphabet, length a multiple of four, "=" only as final padding;
// anything else gives nothing.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

std::string md5_hex(std::span<const std::uint8_t> bytes);
std::string sha1_hex(std::span<const std::uint8_t> bytes);
// The empty text when the file cannot be read, is no regular file or holds
// more than max_bytes; refusal (when given) tells which.
std::string md5_file_hex(const std::string& path, std::int64_t max_bytes, FileRefusal* refusal);
std::string sha1_file_hex(const std::string& path, std::int64_t max_bytes, FileRefusal* refusal);

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed, bool final_inversion);

}  // namespace rt::buffer_detail
