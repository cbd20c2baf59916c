// What a deck or a backup that comes from outside must satisfy before a
// name in it becomes a file name, and the Base64 both of them carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt {
class BufferStore;
}

namespace model {

// A deck's unique_id may name its thumbnail file only when it is 1 to 64
// characters of 0-9, A-Z, a-z, '_' and '-'.
bool is_safe_unique_id(std::string_view id);

// A name that stays inside its folder: not empty, no '/' or '\', not "." or
// "..", no zero byte.
bool is_plain_file_name(std::string_view name);

// A name a deck's image may have in image/: a plain file name that holds no
// "..", no drive or stream colon and no control character, at most 255
// bytes. Its extension says nothing: the bytes tell whether it is a picture.
bool is_image_file_name(std::string_view name);

// Standard Base64 (RFC 4648, padded) of bytes, and back; nothing for a text
// that is not complete padded Base64.
std::string base64_of(rt::BufferStore& buffers, std::string_view bytes);
std::optional<std::string> bytes_of_base64(rt::BufferStore& buffers, std::string_view text);

}  // namespace model
