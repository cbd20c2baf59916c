#include "core/hashing/buffer_sha256.h"

#include <cstring>

#include "core/hashing/sha256_block.h"
#include "core/texts/texts.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace core {

namespace detail = sha256_detail;

namespace {

// An offset or size as a whole number, cut toward zero. Values that no
// buffer could reach are held to a range whose sums cannot overflow, and
// not-a-number reads as 0.
std::int64_t whole_number(const rt::Value& value) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  const double v = value.real();
  if (!(v == v)) return 0;
  if (v > kLimit) return static_cast<std::int64_t>(kLimit);
  if (v < -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::array<std::uint32_t, 8> sha256_words(std::span<const std::uint8_t> bytes) {
  detail::HashState h = detail::kInitialHash;
  const std::size_t whole = bytes.size() / 64;
  detail::compress_bytes(h, bytes.data(), whole);

  // The last bytes, the marker and the 64-bit length fill one or two blocks.
  std::uint8_t tail[128] = {};
  const std::size_t rest = bytes.size() - whole * 64;
  if (rest > 0) std::memcpy(tail, bytes.data() + whole * 64, rest);
  tail[rest] = 0x80;
  const std::size_t tail_size = rest + 9 > 64 ? 128 : 64;
  const std::uint64_t bit_length = std::uint64_t{bytes.size()} * 8;
  for (int k = 0; k < 8; ++k) tail[tail_size - 8 + k] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * k));
  detail::compress_bytes(h, tail, tail_size / 64);
  return h;
}

rt::Value buffer_sha256(CoreState& core, rt::BufferStore& buffers, const rt::Value& buffer, const rt::Value& offset,
                        const rt::Value& size, const rt::Value& in_place, const rt::Value& as_text) {
  const rt::Handle handle = buffer.handle();
  const std::int64_t from = offset.is_undefined() ? 0 : whole_number(offset);
  const std::int64_t count = size.is_undefined()
                                 ? static_cast<std::int64_t>(buffers.size(handle)) - from
                                 : whole_number(size);
  const bool consume = !in_place.is_undefined() && in_place.truthy();
  const bool text = as_text.is_undefined() || as_text.truthy();

  if (!buffers.exists(handle))
    throw rt::RuntimeError(src_lan_message(core, "CommandsAlerts", "bufferNotExists", buffer.to_text()));
  const auto buffer_size = static_cast<std::int64_t>(buffers.size(handle));
  // A negative offset or size would read before the range; it is refused
  // like a range past the end.
  if (from + count > buffer_size || from < 0 || count < 0)
    throw rt::RuntimeError(src_lan_message(core, "CommandsAlerts", "readOutsideBuffer",
                                           static_cast<double>(from + count), static_cast<double>(buffer_size)));

  const auto words = sha256_words(buffers.bytes(handle).subspan(from, count));
  // In place, the buffer was the work buffer and is gone afterwards.
  if (consume) buffers.destroy(handle);

  if (text) return rt::Value(detail::to_hex(words));
  rt::Array digest;
  digest.reserve(8);
  for (std::uint32_t word : words) digest.emplace_back(static_cast<double>(word));
  return rt::Value::array(std::move(digest));
}

}  // namespace core
