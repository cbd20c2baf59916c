/*
 * Name checks that look only at the bytes of a name, never at the disk, and Base64 conversions
 * that each borrow a temporary buffer from the caller's store and destroy it before returning.
 */
#include "model/decks/deck_share_checks.h"

#include <cstdint>
#include <string>
#include <span>

#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace model {

bool is_safe_unique_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                    c == '-';
    if (!ok) return false;
  }
  return true;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is given because the set ends in a zero byte, which a plain literal would lose.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool is_image_file_name(std::string_view name) {
  // Stricter than the plain check: "a..png" passes there but is refused here.
  if (name.size() > 255 || !is_plain_file_name(name) || name.find("..") != std::string_view::npos) return false;
  // Without the cast, UTF-8 bytes would be negative where char is signed and count as control
  // characters.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':') return false;
  return true;
}

std::string base64_of(rt::BufferStore& buffers, std::string_view bytes) {
  const rt::Handle buffer = buffers.create(0, rt::BufferKind::Grow);
  buffers.write_bytes(buffer, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::string text = buffers.base64_encode(buffer, 0, static_cast<std::int64_t>(bytes.size()));
  buffers.destroy(buffer);
  return text;
}

std::optional<std::string> bytes_of_base64(rt::BufferStore& buffers, std::string_view text) {
  const rt::Handle buffer = buffers.base64_decode(text);
  if (buffer == rt::kNoHandle) return std::nullopt;
  const std::span<const std::uint8_t> bytes = buffers.bytes(buffer);
  // Copied out before the destroy, since the span only views the buffer.
  std::string out(reinterpret_cast<const char*>(bytes.data()), buffers.used_size(buffer));
  buffers.destroy(buffer);
  return out;
}

}  // namespace model
