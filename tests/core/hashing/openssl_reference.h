// OpenSSL as the reference the hashing tests compare against.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace hashing_test {

// Writes two lower-case digits per byte, high half first: 0x4f gives "4f". A small byte keeps its
// leading zero, so the text is always twice as long as the input.
inline std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

inline std::vector<std::uint8_t> openssl_sha256_bytes(std::string_view data) {
  // Room for the largest digest OpenSSL can produce; the resize below cuts it to the size
  // reported, 32 bytes for SHA-256.
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr);
  digest.resize(size);
  return digest;
}

inline std::string openssl_sha256(std::string_view data) {
  const auto digest = openssl_sha256_bytes(data);
  return hex(digest.data(), digest.size());
}

inline std::string openssl_hmac_sha256(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &size);
  return hex(out, size);
}

inline std::string openssl_base64(const std::vector<std::uint8_t>& bytes) {
  // Base64 turns each started group of 3 bytes into 4 characters, and `EVP_EncodeBlock` adds a
  // terminating zero that needs the extra place. For 4 bytes that is 4 * 2 + 1 = 9, of which 8 are
  // reported as written and kept.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// Random texts: bytes of any value, or well-formed UTF-8 of one- to
// four-byte characters.
inline std::string random_bytes(std::mt19937& gen, std::size_t size) {
  std::string out(size, '\0');
  // Masking the generator's output directly, without a standard distribution, gives the same bytes
  // for a seed with every standard library.
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// `characters` counts code points, not bytes: the result can be up to four times as long.
inline std::string random_utf8(std::mt19937& gen, std::size_t characters) {
  static constexpr const char* kPieces[] = {"a", "Z", "7", " ", "é", "ß", "€", "中", "😀", "𝄞", "\xd0\x96"};
  std::string out;
  for (std::size_t i = 0; i < characters; ++i) out += kPieces[gen() % std::size(kPieces)];
  return out;
}

}  // namespace hashing_test
