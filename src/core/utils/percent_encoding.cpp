#include "core/utils/percent_encoding.h"

#include <cstring>

namespace core {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The delimiters and sub-delimiters of a URL, and "%" of its escapes.
bool url_character(unsigned char c) {
  return unreserved(c) || (c != '\0' && std::strchr(":/?#[]@!$&'()*+,;=%", c) != nullptr);
}

template <typename Keep>
std::string encode(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

std::string percent_encode(std::string_view text) { return encode(text, unreserved); }

std::string percent_encode_unsafe(std::string_view text) { return encode(text, url_character); }

}  // namespace core
