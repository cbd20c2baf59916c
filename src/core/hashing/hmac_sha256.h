// HMAC-SHA-256 (RFC 2104) of a text message under a text key.
#pragma once

#include <string>
#include <string_view>

namespace rt {
class BufferStore;
}

namespace core {

// The HMAC of the message's UTF-8 bytes under the key's UTF-8 bytes, as 64
// lowercase hexadecimal digits. A key longer than 64 bytes is replaced by
// its digest first.
std::string hmac_sha256(rt::BufferStore& buffers, std::string_view key, std::string_view message);

}  // namespace core
