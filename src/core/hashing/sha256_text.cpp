#include "core/hashing/sha256_text.h"

#include "core/hashing/secret_keys.h"
#include "core/hashing/sha256_block.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace core {

namespace {

namespace detail = sha256_detail;

constexpr std::string_view kEmptyTextDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Bits per byte of text.
constexpr std::uint64_t kBitsPerByte = 8;

// The bytes that are hashed: the text, or the text and the key suffix under
// the key-suffix rule. `storage` holds the extended text when one is made.
std::string_view message_bytes(std::string_view text, bool reinit, std::string& storage) {
  if (!reinit) return text;
  // A text of 33 characters has 33 to 132 bytes; the byte test spares
  // counting the characters of long texts.
  if (text.size() < kSecretKeyLength || text.size() > 4 * kSecretKeyLength) return text;
  if (rt::text::length(text) != kSecretKeyLength) return text;
  storage.reserve(text.size() + kKeySuffixLength);
  storage.assign(text);
  storage += key_suffix();
  return storage;
}

std::vector<std::uint32_t> words_of(std::string_view bytes) {
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4, 0);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t whole = bytes.size() / 4;
  for (std::size_t k = 0; k < whole; ++k, p += 4)
    words[k] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  for (std::size_t i = whole * 4; i < bytes.size(); ++i, ++p)
    words[i / 4] |= std::uint32_t{*p} << (24 - 8 * (i % 4));
  return words;
}

}  // namespace

std::string sha256(std::string_view text, bool reinit) {
  if (text.empty()) return std::string(kEmptyTextDigest);
  std::string storage;
  const std::string_view bytes = message_bytes(text, reinit, storage);
  std::vector<std::uint32_t> words = words_of(bytes);
  return core_sha256(words, bytes.size() * kBitsPerByte);
}

std::vector<std::uint32_t> str2binb(std::string_view text, bool reinit) {
  std::string storage;
  return words_of(message_bytes(text, reinit, storage));
}

std::string core_sha256(std::vector<std::uint32_t>& words, std::uint64_t bit_length) {
  const std::size_t marker = bit_length / 32;
  if (marker >= words.size()) words.resize(marker + 1, 0);
  words[marker] |= std::uint32_t{0x80} << (24 - bit_length % 32);
  const std::size_t length_word = ((bit_length + 64) / 512) * 16 + 15;
  if (length_word >= words.size()) words.resize(length_word + 1, 0);
  // The high half only matters past 2^32 bits, far beyond any text we hash.
  words[length_word - 1] = static_cast<std::uint32_t>(bit_length >> 32);
  words[length_word] = static_cast<std::uint32_t>(bit_length);

  detail::HashState h = detail::kInitialHash;
  detail::compress_words(h, words.data(), words.size() / 16);
  return detail::to_hex(h);
}

std::int64_t safe_add(std::int64_t x, std::int64_t y) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y));
}

std::int64_t S(std::int64_t x, int n) {
  return static_cast<std::int32_t>(detail::rotr(static_cast<std::uint32_t>(x), n));
}

std::int64_t R(std::int64_t x, int n) { return static_cast<std::uint32_t>(x) >> n; }

std::int64_t Ch(std::int64_t x, std::int64_t y, std::int64_t z) { return (x & y) ^ (~x & z); }

std::int64_t Maj(std::int64_t x, std::int64_t y, std::int64_t z) { return (x & y) ^ (x & z) ^ (y & z); }

std::int64_t Sigma0256(std::int64_t x) { return S(x, 2) ^ S(x, 13) ^ S(x, 22); }
std::int64_t Sigma1256(std::int64_t x) { return S(x, 6) ^ S(x, 11) ^ S(x, 25); }
std::int64_t Gamma0256(std::int64_t x) { return S(x, 7) ^ S(x, 18) ^ R(x, 3); }
std::int64_t Gamma1256(std::int64_t x) { return S(x, 17) ^ S(x, 19) ^ R(x, 10); }

void make_mathbuffer(rt::BufferStore& buffers, rt::Handle& mathbuffer) {
  if (mathbuffer != rt::kNoHandle && buffers.exists(mathbuffer)) return;
  mathbuffer = buffers.create(64, rt::BufferKind::Fixed, 1);
}

}  // namespace core
