#include "core/hashing/scramble.h"

#include <cstdint>
#include <vector>

#include "core/core_state.h"
#include "core/hashing/secret_keys.h"
#include "core/hashing/sha256_text.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace core {

namespace {

// Keeps `reinit` set for the span of one scramble or unscramble, so that the
// key's digest takes the key suffix, and clears it however the call ends.
class ReinitSpan {
 public:
  ReinitSpan() : state_(state()) { state_.reinit = true; }
  ~ReinitSpan() { state_.reinit = false; }
  ReinitSpan(const ReinitSpan&) = delete;
  ReinitSpan& operator=(const ReinitSpan&) = delete;

 private:
  CoreState& state_;
};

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
// suffix, reinit being set), then digests of the previous digest's 64-digit
// text. With fast_encrypt a new digest is taken only after blocks 0, 7,
// 14 and so on; the chain always ends with a whole digest past byte n - 1.
std::vector<std::uint8_t> keystream(const std::string& key, std::size_t n) {
  const bool fast = state().fast_encrypt;
  std::vector<std::uint8_t> stream;
  stream.reserve((n / 32 + 1) * 32);
  std::string digest = sha256(key);
  for (std::size_t block = 0;; ++block) {
    for (std::size_t i = 0; i < 64; i += 2)
      stream.push_back(static_cast<std::uint8_t>(hex_digit(digest[i]) * 16 + hex_digit(digest[i + 1])));
    if (stream.size() > n) break;
    if (block % 7 == 0 || !fast) digest = sha256(digest);
  }
  stream.resize(n);
  return stream;
}

std::string scramble(rt::BufferStore& buffers, std::string_view text, const std::string& key) {
  ScratchBuffer buffer(buffers, buffers.create(128, rt::BufferKind::Grow, 1));
  std::vector<std::uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);  // the terminator is scrambled too
  {
    ReinitSpan reinit;
    const std::vector<std::uint8_t> stream = keystream(key, payload.size());
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= stream[i];
  }
  buffers.write_bytes(buffer.handle(), payload);
  return buffers.base64_encode(buffer.handle(), 0, static_cast<std::int64_t>(payload.size()));
}

std::string unscramble(rt::BufferStore& buffers, std::string_view text, const std::string& key) {
  ReinitSpan reinit;
  // Text that is not padded Base64 decodes to no bytes, so to the empty text.
  ScratchBuffer buffer(buffers, buffers.base64_decode(text));
  if (buffer.handle() == rt::kNoHandle) return {};
  const auto bytes = buffers.bytes(buffer.handle());
  const std::vector<std::uint8_t> stream = keystream(key, bytes.size());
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
                 const std::string& key) {
  if (text.empty()) return {};
  return scramble_flag.truthy() ? scramble(buffers, text, key) : unscramble(buffers, text, key);
}

}  // namespace

std::string scr_hide_password(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble) {
  return hide(buffers, text, scramble, password_key());
}

std::string scr_hide_update(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble) {
  return hide(buffers, text, scramble, update_key());
}

}  // namespace core
