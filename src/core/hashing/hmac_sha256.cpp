#include "core/hashing/hmac_sha256.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/hashing/buffer_sha256.h"
#include "core/hashing/sha256_block.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace core {

namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::uint8_t kInnerPad = 0x36;
constexpr std::uint8_t kOuterPad = 0x5C;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string hmac_sha256(rt::BufferStore& buffers, std::string_view key, std::string_view message) {
  const rt::Handle inner = buffers.create(static_cast<std::int64_t>(kBlockSize + message.size()), rt::BufferKind::Fixed);
  const rt::Handle outer = buffers.create(static_cast<std::int64_t>(kBlockSize + 32), rt::BufferKind::Fixed);

  // The effective key, zero-extended to a block: the pads of the missing
  // bytes are the pad values themselves.
  std::vector<std::uint8_t> block_key(kBlockSize, 0);
  if (key.size() <= kBlockSize) {
    std::copy(key.begin(), key.end(), block_key.begin());
  } else {
    const auto words = sha256_words(bytes_of(key));
    for (std::size_t k = 0; k < 8; ++k)
      for (std::size_t b = 0; b < 4; ++b) block_key[4 * k + b] = static_cast<std::uint8_t>(words[k] >> (24 - 8 * b));
  }
  std::vector<std::uint8_t> inner_pad(kBlockSize), outer_pad(kBlockSize);
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    inner_pad[i] = block_key[i] ^ kInnerPad;
    outer_pad[i] = block_key[i] ^ kOuterPad;
  }
  buffers.write_bytes(inner, inner_pad);
  buffers.write_bytes(inner, bytes_of(message));
  buffers.write_bytes(outer, outer_pad);

  // Each buffer is hashed as far as it was written, then let go.
  const auto written = [&buffers](rt::Handle buffer) { return buffers.bytes(buffer).first(buffers.tell(buffer)); };
  const auto inner_words = sha256_words(written(inner));
  buffers.destroy(inner);
  std::uint8_t inner_bytes[32];
  for (std::size_t k = 0; k < 8; ++k)
    for (std::size_t b = 0; b < 4; ++b) inner_bytes[4 * k + b] = static_cast<std::uint8_t>(inner_words[k] >> (24 - 8 * b));
  buffers.write_bytes(outer, inner_bytes);
  const auto words = sha256_words(written(outer));
  buffers.destroy(outer);
  return sha256_detail::to_hex(words);
}

}  // namespace core
