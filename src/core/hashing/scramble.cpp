#include "core/hashing/scramble.h"

#include <cstdint>
#include <vector>

#include "core/hashing/secret_keys.h"
#include "core/hashing/sha256_text.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace core {

namespace {

// Deletes a buffer of this call however the call ends.
class ScratchBuffer {
 public:
  ScratchBuffer(rt::BufferStore& buffers, rt::Handle handle) : buffers_(buffers), handle_(handle) {}
  ~ScratchBuffer() {
    if (handle_ != rt::kNoHandle && buffers_.exists(handle_)) buffers_.destroy(handle_);
  }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  rt::Handle handle() const { return handle_; }

 private:
  rt::BufferStore& buffers_;
  rt::Handle handle_;
};

int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The first `n` bytes of the digest chain: sha256 of the key (with the key
// suffix: reinit), then digests of the previous digest's 64-digit text.
// With fast_encrypt a new digest is taken only after blocks 0, 7, 14 and
// so on; the chain always ends with a whole digest past byte n - 1.
std::vector<std::uint8_t> keystream(const std::string& key, std::size_t n, bool fast) {
  std::vector<std::uint8_t> stream;
  stream.reserve((n / 32 + 1) * 32);
  std::string digest = sha256(key, /*reinit=*/true);
  for (std::size_t block = 0;; ++block) {
    for (std::size_t i = 0; i < 64; i += 2)
      stream.push_back(static_cast<std::uint8_t>(hex_digit(digest[i]) * 16 + hex_digit(digest[i + 1])));
    if (stream.size() > n) break;
    if (block % 7 == 0 || !fast) digest = sha256(digest);
  }
  stream.resize(n);
  return stream;
}

std::string scramble(rt::BufferStore& buffers, std::string_view text, const std::string& key, bool fast) {
  ScratchBuffer buffer(buffers, buffers.create(128, rt::BufferKind::Grow, 1));
  std::vector<std::uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);  // the terminator is scrambled too
  const std::vector<std::uint8_t> stream = keystream(key, payload.size(), fast);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= stream[i];
  buffers.write_bytes(buffer.handle(), payload);
  return buffers.base64_encode(buffer.handle(), 0, static_cast<std::int64_t>(payload.size()));
}

std::string unscramble(rt::BufferStore& buffers, std::string_view text, const std::string& key, bool fast) {
  // Text that is not padded Base64 decodes to no bytes, so to the empty text.
  ScratchBuffer buffer(buffers, buffers.base64_decode(text));
  if (buffer.handle() == rt::kNoHandle) return {};
  const auto bytes = buffers.bytes(buffer.handle());
  const std::vector<std::uint8_t> stream = keystream(key, bytes.size(), fast);
  std::string clear;
  clear.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i] ^ stream[i]);
    if (c == 0) break;
    clear.push_back(static_cast<char>(c));
  }
  return clear;
}

std::string hide(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble_flag,
                 const std::string& key, bool fast) {
  if (text.empty()) return {};
  return scramble_flag.truthy() ? scramble(buffers, text, key, fast) : unscramble(buffers, text, key, fast);
}

}  // namespace

std::string scr_hide_password(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble,
                              bool fast_encrypt) {
  return hide(buffers, text, scramble, password_key(), fast_encrypt);
}

std::string scr_hide_update(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble,
                            bool fast_encrypt) {
  return hide(buffers, text, scramble, update_key(), fast_encrypt);
}

}  // namespace core
