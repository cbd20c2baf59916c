// SHA-256 of a byte range of one of the runtime's byte buffers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "runtime/value.h"

namespace rt {
class BufferStore;
}

namespace core {

struct CoreState;

// The digest of `size` bytes from `offset` of `buffer`, as 64 lowercase
// hexadecimal digits (`as_text` true) or an array of the eight digest words
// h0..h7 (0..4294967295). A missing (undefined) argument takes its default:
// offset 0, size the rest of the buffer from offset, in_place false,
// as_text true.
//
// With in_place the caller's buffer is consumed: it no longer exists after
// the call. Otherwise it is only read.
//
// A buffer that does not exist, or a range past its end (or a negative
// offset or size), raises rt::RuntimeError carrying the localized text
// (CommandsAlerts bufferNotExists / readOutsideBuffer, from `core`'s
// tables); the caller's buffer
// is then untouched. With size left out, an unknown buffer already fails
// with the runtime's own error while its size is read.
rt::Value buffer_sha256(CoreState& core, rt::BufferStore& buffers, const rt::Value& buffer,
                        const rt::Value& offset = rt::Value(), const rt::Value& size = rt::Value(),
                        const rt::Value& in_place = rt::Value(), const rt::Value& as_text = rt::Value());

// The eight digest words of raw bytes, as buffer_sha256 computes them.
std::array<std::uint32_t, 8> sha256_words(std::span<const std::uint8_t> bytes);

}  // namespace core
