/*
 * Keeps byte buffers behind numeric handles, with typed and raw access, fills, digests, base64 and
 * file transfer. A typed write turns its value into little-endian bytes with encode, settles the
 * place from position and alignment, asks make_room and lets put store them; a read goes back
 * through get or text_at and decode. The three kinds differ in what happens past the end: refused,
 * grown or wrapped. Calls that take a range (the source of a copy, fills, digests, a partial save)
 * cut it to the data with clip, whatever the kind.
 */
#include "runtime/buffers/buffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "runtime/buffers/digests.h"
#include "runtime/files/atomic_write.h"

namespace rt {

namespace {

constexpr std::size_t kMaxBytes = static_cast<std::size_t>(BufferStore::kMaxSize);

// One buffer's bytes and its cursor. `used` is the end of the furthest byte written and stays
// within data.size(): put and fill raise it, resize cuts it. `position` is where the next
// sequential read or write starts, before alignment; in a grow buffer it may lie past the data, up
// to max_size.
struct Buffer {
  std::vector<std::uint8_t> data;  // its size is the buffer's size
  BufferKind kind = BufferKind::Fixed;
  std::size_t alignment = 1;
  std::size_t position = 0;
  std::size_t used = 0;
  std::size_t max_size = kMaxBytes;  // growth and resizing stop here
};

// A caller's largest size, held to what any buffer may have.
std::size_t max_bytes(std::int64_t max_size) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(max_size, 0, BufferStore::kMaxSize));
}

// An enum made from a number can hold a value outside its list; the switches on the kind count on
// create having refused those.
bool known_kind(BufferKind kind) {
  return kind == BufferKind::Fixed || kind == BufferKind::Grow || kind == BufferKind::Wrap;
}

bool known_type(BufferType type) {
  auto n = static_cast<unsigned>(type);
  return n >= 1 && n <= 13;
}

bool is_text(BufferType type) { return type == BufferType::String || type == BufferType::Text; }

// ---- Places and ranges ----

// Offsets from callers are clamped to this before any sum; buffers are far
// smaller, so a clamped offset still lies beyond any buffer.
constexpr std::int64_t kFar = std::int64_t{1} << 40;

struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
};

// The part of [offset, offset + size) inside a buffer of buffer_size bytes.
Range clip(std::size_t buffer_size, std::int64_t offset, std::int64_t size) {
  // With both clamped the sum below stays far from overflow, while a size of 2 * kFar still
  // reaches past any buffer from the lowest offset.
  offset = std::clamp(offset, -kFar, kFar);
  size = std::clamp<std::int64_t>(size, 0, 2 * kFar);
  auto n = static_cast<std::int64_t>(buffer_size);
  std::int64_t begin = std::clamp<std::int64_t>(offset, 0, n);
  // A range that starts before the buffer loses its front and is not moved: offset -2 with size 5
  // in 10 bytes gives [0, 3). One that starts past the end gives the empty [10, 10).
  std::int64_t end = std::clamp<std::int64_t>(offset + size, begin, n);
  return {static_cast<std::size_t>(begin), static_cast<std::size_t>(end)};
}

std::size_t wrap_place(std::size_t size, std::int64_t offset) {
  if (size == 0) return 0;
  auto n = static_cast<std::int64_t>(size);
  // C++ gives the remainder the sign of the offset, so a negative one is lifted by a lap: in 8
  // bytes, -3 lands at 5 and -8 at 0.
  std::int64_t m = offset % n;
  return static_cast<std::size_t>(m < 0 ? m + n : m);
}

// Where a caller's offset lands; false when it lies before a buffer that
// does not wrap.
bool place_of(const Buffer& b, std::int64_t offset, std::size_t& at) {
  if (b.kind == BufferKind::Wrap) {
    at = wrap_place(b.data.size(), offset);
    return true;
  }
  if (offset < 0) return false;
  at = static_cast<std::size_t>(std::min(offset, kFar));
  return true;
}

// Where a typed read or write at `at` happens.
std::size_t aligned(const Buffer& b, std::size_t at) {
  // Rounds up to a multiple of the alignment: with 4, place 5 gives (5 + 3) / 4 * 4 = 8. In a wrap
  // buffer of 8 bytes that then becomes 0.
  if (b.alignment > 1) at = (at + b.alignment - 1) / b.alignment * b.alignment;
  if (b.kind == BufferKind::Wrap) at = b.data.empty() ? 0 : at % b.data.size();
  return at;
}

std::size_t advanced(const Buffer& b, std::size_t at, std::size_t n) {
  if (b.kind == BufferKind::Wrap) return b.data.empty() ? 0 : (at + n) % b.data.size();
  return at + n;
}

// ---- Raw byte access ----

// Makes room for n bytes at `at`: refused past the end of a fixed buffer (and
// beyond the buffer's largest size), grows a grow buffer, always fits a wrap
// buffer.
bool make_room(Buffer& b, std::size_t at, std::size_t n) {
  if (n == 0) return true;
  switch (b.kind) {
    case BufferKind::Fixed:
      // The order matters: with `at` past the end the unsigned subtraction would turn into a huge
      // number and let the write through.
      return at <= b.data.size() && n <= b.data.size() - at;
    case BufferKind::Grow:
      if (at > b.max_size || n > b.max_size - at) return false;
      // New bytes are zero, so a write at 10 into a buffer of 4 leaves zeros at 4 to 9. The
      // storage may move, and pointers into it end here.
      if (at + n > b.data.size()) b.data.resize(at + n);
      return true;
    case BufferKind::Wrap:
      return !b.data.empty();
  }
  return false;
}

// Stores bytes at `at`, wrapping in a wrap buffer; make_room came first.
void put(Buffer& b, std::size_t at, const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return;
  if (b.kind != BufferKind::Wrap) {
    std::memcpy(b.data.data() + at, bytes, n);
    b.used = std::max(b.used, at + n);
    return;
  }
  std::size_t size = b.data.size();
  at %= size;
  // For example 6 bytes at place 1 of a 4-byte buffer: the last 4 of them start at (1 + 6 - 4) % 4
  // = 3, where writing them all in order would have put them.
  if (n >= size) {
    // Laps overwrite themselves: only the last `size` bytes stay.
    at = (at + n - size) % size;
    bytes += n - size;
    n = size;
  }
  // At most two pieces are left: 5 bytes at place 6 of 8 go as 2 at the end and 3 at the front,
  // and `used` becomes 8 since the end was reached.
  std::size_t first = std::min(n, size - at);
  std::memcpy(b.data.data() + at, bytes, first);
  std::memcpy(b.data.data(), bytes + first, n - first);
  b.used = at + n >= size ? size : std::max(b.used, at + n);
}

// All or nothing in a fixed or grow buffer: a read that would pass the end copies no byte. A wrap
// buffer starts over as often as n needs.
bool get(const Buffer& b, std::size_t at, std::uint8_t* out, std::size_t n) {
  if (n == 0) return true;
  std::size_t size = b.data.size();
  if (b.kind != BufferKind::Wrap) {
    if (at > size || n > size - at) return false;
    std::memcpy(out, b.data.data() + at, n);
    return true;
  }
  if (size == 0) return false;
  for (std::size_t i = 0; i < n; ++i) out[i] = b.data[(at + i) % size];
  return true;
}

// The bytes from `at` up to the next zero byte or the end; `next` is the
// place after that zero. Nothing when `at` lies at or past the end.
bool text_at(const Buffer& b, std::size_t at, std::string& text, std::size_t& next) {
  std::size_t size = b.data.size();
  if (b.kind != BufferKind::Wrap) {
    if (at >= size) return false;
    const auto* start = b.data.data() + at;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(start, 0, size - at));
    std::size_t length = zero ? static_cast<std::size_t>(zero - start) : size - at;
    text.assign(reinterpret_cast<const char*>(start), length);
    next = zero ? at + length + 1 : size;
    return true;
  }
  if (size == 0) return false;
  at %= size;
  text.clear();
  // One lap at most, or a buffer without a zero byte would keep this loop running forever.
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t byte = b.data[(at + i) % size];
    if (byte == 0) {
      next = (at + i + 1) % size;
      return true;
    }
    text += static_cast<char>(byte);
  }
  next = at;  // one full lap without a zero
  return true;
}

// ---- Values as bytes ----

std::uint16_t float_to_half(float value) {
  // Takes the float's bits apart: 1 of sign, 8 of exponent, 23 of mantissa. A half has 1, 5 and
  // 10, so a normal number drops 13 mantissa bits, and these decide the rounding, with ties going
  // to the even result.
  std::uint32_t x;
  std::memcpy(&x, &value, 4);
  std::uint32_t sign = (x >> 16) & 0x8000u;
  std::uint32_t exponent = (x >> 23) & 0xFFu;
  std::uint32_t mantissa = x & 0x7FFFFFu;
  if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
  // From a bias of 127 to one of 15: the exponent of 1.0 goes from 127 to 15. From 31 on the value
  // becomes infinity.
  int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 0x1F) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (e <= 0) {
    // Below 2^-25 a value is nearer to zero than to 2^-24, the smallest half above it.
    if (e < -10) return static_cast<std::uint16_t>(sign);
    // A subnormal half has no implied leading bit, so the float's is written out and shifted
    // along: 2^-15 gives e = 0, a shift of 14 and 0x800000 >> 14 = 0x200, which is 512 * 2^-24.
    mantissa |= 0x800000u;
    unsigned shift = static_cast<unsigned>(14 - e);
    std::uint32_t half = mantissa >> shift;
    std::uint32_t rest = mantissa & ((1u << shift) - 1);
    std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = sign | (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
  // 65520 shows the carry: its mantissa bits 0x3FF are odd and the rest is just halfway (0x1000),
  // so 0x7BFF steps to 0x7C00, infinity.
  std::uint32_t rest = mantissa & 0x1FFFu;
  // Rounding may carry into the exponent, up to infinity, as it should.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;
  return static_cast<std::uint16_t>(half);
}

float half_to_float(std::uint16_t half) {
  bool negative = half & 0x8000u;
  unsigned exponent = (half >> 10) & 0x1Fu;
  unsigned mantissa = half & 0x3FFu;
  float magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 0x1F) {
    magnitude = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  } else {
    // The 0x400 puts the implied bit back, which makes the mantissa an integer of 11 bits, hence
    // 25 and not 15: 0x3C00 is 1024 * 2^(15 - 25) = 1.
    magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
  }
  return negative ? -magnitude : magnitude;
}

// A value's integer bits, truncated toward zero and wrapped to 64 bits, so a
// narrower store keeps the low bytes as a C cast would.
std::uint64_t integer_bits(const Value& value) {
  if (value.is_int64()) return static_cast<std::uint64_t>(value.int64_value());
  double d = std::trunc(value.real());
  // The ranges are sorted out before the casts, because casting a double that does not fit the
  // integer type is undefined in C++. Numbers beyond the 64 bits stop at the nearest end. -300
  // stored in one byte becomes 0xD4, which reads back as -44 when signed.
  if (!std::isfinite(d)) return 0;
  if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  if (d >= 9223372036854775808.0) return static_cast<std::uint64_t>(d);
  if (d < -9223372036854775808.0) return std::uint64_t{1} << 63;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
}

// Lowest byte first whatever the machine's own order, so a saved buffer reads the same everywhere:
// 0x1234 in two bytes is 34 12.
void store_le(std::uint64_t bits, std::size_t width, std::uint8_t* out) {
  for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint64_t load_le(const std::uint8_t* in, std::size_t width) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < width; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  return bits;
}

// The bytes a value takes as a type: `head`, then a zero byte when
// `terminated`. Texts point into the value (or into `text`), so it lives as
// long as the value.
struct Encoded {
  std::uint8_t number[8] = {};
  std::string text;
  // May point at `number` or `text` of this same object, so a copied Encoded would still refer to
  // the first one; callers make one and have it filled in place.
  std::span<const std::uint8_t> head;
  bool terminated = false;
  std::size_t size() const { return head.size() + (terminated ? 1 : 0); }
};

void encode(BufferType type, const Value& value, Encoded& out) {
  if (is_text(type)) {
    const std::string* text = &value.string();
    if (!value.is_string()) {
      out.text = value.to_text();
      text = &out.text;
    }
    out.head = {reinterpret_cast<const std::uint8_t*>(text->data()), text->size()};
    // Only String carries its zero: "hi" takes 3 bytes as String and 2 as Text.
    out.terminated = type == BufferType::String;
    return;
  }
  std::size_t width = buffer_type_size(type);
  std::uint64_t bits;
  switch (type) {
    case BufferType::F16:
      bits = float_to_half(static_cast<float>(value.real()));
      break;
    case BufferType::F32: {
      float f = static_cast<float>(value.real());
      std::uint32_t b32;
      std::memcpy(&b32, &f, 4);
      bits = b32;
      break;
    }
    case BufferType::F64: {
      double d = value.real();
      std::memcpy(&bits, &d, 8);
      break;
    }
    case BufferType::Bool:
      bits = value.truthy() ? 1 : 0;
      break;
    default:
      bits = integer_bits(value);
      break;
  }
  store_le(bits, width, out.number);
  out.head = {out.number, width};
}

Value decode(BufferType type, const std::uint8_t* in) {
  std::uint64_t bits = load_le(in, buffer_type_size(type));
  switch (type) {
    case BufferType::U8:
      return Value(static_cast<unsigned>(static_cast<std::uint8_t>(bits)));
    case BufferType::S8:
      // The cast to the signed type of the same width brings the sign back: byte 0xFF is -1 here
      // and 255 as U8.
      return Value(static_cast<int>(static_cast<std::int8_t>(bits)));
    case BufferType::U16:
      return Value(static_cast<unsigned>(static_cast<std::uint16_t>(bits)));
    case BufferType::S16:
      return Value(static_cast<int>(static_cast<std::int16_t>(bits)));
    case BufferType::U32:
      return Value(static_cast<unsigned>(static_cast<std::uint32_t>(bits)));
    case BufferType::S32:
      return Value(static_cast<int>(static_cast<std::int32_t>(bits)));
    case BufferType::F16:
      return Value(static_cast<double>(half_to_float(static_cast<std::uint16_t>(bits))));
    case BufferType::F32: {
      auto b32 = static_cast<std::uint32_t>(bits);
      float f;
      std::memcpy(&f, &b32, 4);
      return Value(static_cast<double>(f));
    }
    case BufferType::F64: {
      double d;
      std::memcpy(&d, &bits, 8);
      return Value(d);
    }
    case BufferType::Bool:
      return Value(bits != 0 ? 1 : 0);
    case BufferType::U64:
      return Value::int64(static_cast<std::int64_t>(bits));
    default:
      return Value();
  }
}

// What a read gives where there is nothing to read.
Value nothing_read(BufferType type) {
  // An empty text or a zero, which by its value alone looks like a stored one; after read(), a
  // position that has not moved tells them apart.
  if (is_text(type)) return Value(std::string());
  const std::uint8_t zeros[8] = {};
  return decode(type, zeros);
}

std::span<const std::uint8_t> view(const Buffer& b, Range range) {
  return std::span<const std::uint8_t>(b.data).subspan(range.begin, range.size());
}

bool save_bytes(const std::string& path, const Buffer& b, Range range) {
  auto bytes = view(b, range);
  return atomic_write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool write_encoded(Buffer& b, std::size_t at, const Encoded& value) {
  // Room for the text and its zero is asked for at once, so a refused write leaves no part of
  // itself behind.
  if (!make_room(b, at, value.size())) return false;
  put(b, at, value.head.data(), value.head.size());
  if (value.terminated) {
    const std::uint8_t zero = 0;
    put(b, at + value.head.size(), &zero, 1);
  }
  return true;
}

}  // namespace

std::size_t buffer_type_size(BufferType type) {
  switch (type) {
    case BufferType::U8:
    case BufferType::S8:
    case BufferType::Bool:
      return 1;
    case BufferType::U16:
    case BufferType::S16:
    case BufferType::F16:
      return 2;
    case BufferType::U32:
    case BufferType::S32:
    case BufferType::F32:
      return 4;
    case BufferType::F64:
    case BufferType::U64:
      return 8;
    default:
      return 0;
  }
}

// The buffers and the handles given out for them. A reference from get() stays good while other
// buffers are added, since unordered_map does not move its elements; copy holds two of them at a
// time.
struct BufferStore::Impl {
  std::unordered_map<Handle, Buffer> buffers;
  Handle next_handle = 1;

  Buffer& get(Handle handle) {
    auto it = buffers.find(handle);
    // Methods that take a handle come through here first, except exists(), so an unknown one
    // throws before an argument is judged or a byte changes.
    if (it == buffers.end()) throw RuntimeError("byte buffer " + std::to_string(handle) + " does not exist");
    return it->second;
  }
  const Buffer& get(Handle handle) const { return const_cast<Impl*>(this)->get(handle); }

  Handle add(Buffer buffer) {
    Handle handle = next_handle++;
    buffers.emplace(handle, std::move(buffer));
    return handle;
  }

  // A grow buffer holding bytes that count as written.
  Handle add_filled(std::vector<std::uint8_t> bytes, std::size_t max_size) {
    Buffer buffer;
    buffer.kind = BufferKind::Grow;
    buffer.max_size = max_size;
    buffer.used = bytes.size();
    buffer.data = std::move(bytes);
    return add(std::move(buffer));
  }
};

BufferStore::BufferStore(Runtime& runtime) : impl_(std::make_unique<Impl>()), runtime_(runtime) {}

BufferStore::~BufferStore() = default;

Handle BufferStore::create(std::int64_t size, BufferKind kind, int alignment, std::int64_t max_size) {
  const std::size_t largest = max_bytes(max_size);
  // A size above the caller's limit fails instead of being cut to it. The bytes of a new buffer
  // are zero and do not count as used.
  if (size < 0 || static_cast<std::uint64_t>(size) > largest || !known_kind(kind)) return kNoHandle;
  Buffer buffer;
  buffer.max_size = largest;
  buffer.data.resize(static_cast<std::size_t>(size));
  buffer.kind = kind;
  buffer.alignment = static_cast<std::size_t>(std::max(alignment, 1));
  return impl_->add(std::move(buffer));
}

void BufferStore::destroy(Handle buffer) {
  // Called for its throw: erase alone would pass over an unknown handle in silence.
  impl_->get(buffer);
  impl_->buffers.erase(buffer);
}

bool BufferStore::exists(Handle buffer) const { return impl_->buffers.count(buffer) != 0; }

std::size_t BufferStore::count() const { return impl_->buffers.size(); }

BufferKind BufferStore::kind(Handle buffer) const { return impl_->get(buffer).kind; }

int BufferStore::alignment(Handle buffer) const { return static_cast<int>(impl_->get(buffer).alignment); }

std::size_t BufferStore::size(Handle buffer) const { return impl_->get(buffer).data.size(); }

std::size_t BufferStore::max_size(Handle buffer) const { return impl_->get(buffer).max_size; }

std::size_t BufferStore::used_size(Handle buffer) const { return impl_->get(buffer).used; }

bool BufferStore::resize(Handle buffer, std::int64_t new_size) {
  Buffer& b = impl_->get(buffer);
  if (new_size < 0 || static_cast<std::uint64_t>(new_size) > b.max_size) return false;
  auto n = static_cast<std::size_t>(new_size);
  b.data.resize(n);
  b.used = std::min(b.used, n);
  // A grow buffer may keep a position past its data, since a later write there makes the room.
  if (b.kind != BufferKind::Grow) b.position = std::min(b.position, n);
  return true;
}

std::size_t BufferStore::tell(Handle buffer) const { return impl_->get(buffer).position; }

void BufferStore::seek(Handle buffer, BufferSeek base, std::int64_t offset) {
  Buffer& b = impl_->get(buffer);
  auto size = static_cast<std::int64_t>(b.data.size());
  std::int64_t origin = 0;
  if (base == BufferSeek::Relative) origin = static_cast<std::int64_t>(b.position);
  if (base == BufferSeek::End) origin = size;
  // Clamped so that adding the origin cannot overflow. An End offset counts from the size, so -4
  // in a buffer of 10 goes to 6.
  std::int64_t target = origin + std::clamp(offset, -kFar, kFar);
  switch (b.kind) {
    case BufferKind::Fixed:
      b.position = static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, size));
      break;
    case BufferKind::Grow:
      // Up to the largest size and not the present one; seeking alone adds no bytes.
      b.position = static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(b.max_size)));
      break;
    case BufferKind::Wrap:
      b.position = wrap_place(b.data.size(), target);
      break;
  }
}

bool BufferStore::write(Handle buffer, BufferType type, const Value& value) {
  Buffer& b = impl_->get(buffer);
  if (!known_type(type)) return false;
  Encoded encoded;
  encode(type, value, encoded);
  // Bytes skipped by alignment keep what they held. The position moves only once the value is
  // stored, so a refused write can be tried again from the same place.
  std::size_t at = aligned(b, b.position);
  if (!write_encoded(b, at, encoded)) return false;
  b.position = advanced(b, at, encoded.size());
  return true;
}

Value BufferStore::read(Handle buffer, BufferType type) {
  Buffer& b = impl_->get(buffer);
  if (!known_type(type)) return Value();
  std::size_t at = aligned(b, b.position);
  if (is_text(type)) {
    std::string text;
    std::size_t next = 0;
    if (!text_at(b, at, text, next)) return nothing_read(type);
    b.position = next;
    return Value(std::move(text));
  }
  std::uint8_t raw[8];
  std::size_t width = buffer_type_size(type);
  if (!get(b, at, raw, width)) return nothing_read(type);
  b.position = advanced(b, at, width);
  return decode(type, raw);
}

// Uses the offset as it is, without the buffer's alignment, and leaves the position alone; peek
// does the same.
bool BufferStore::poke(Handle buffer, std::int64_t offset, BufferType type, const Value& value) {
  Buffer& b = impl_->get(buffer);
  std::size_t at = 0;
  if (!known_type(type) || !place_of(b, offset, at)) return false;
  Encoded encoded;
  encode(type, value, encoded);
  return write_encoded(b, at, encoded);
}

Value BufferStore::peek(Handle buffer, std::int64_t offset, BufferType type) const {
  const Buffer& b = impl_->get(buffer);
  if (!known_type(type)) return Value();
  std::size_t at = 0;
  if (!place_of(b, offset, at)) return nothing_read(type);
  if (is_text(type)) {
    std::string text;
    std::size_t next = 0;
    if (!text_at(b, at, text, next)) return nothing_read(type);
    return Value(std::move(text));
  }
  std::uint8_t raw[8];
  if (!get(b, at, raw, buffer_type_size(type))) return nothing_read(type);
  return decode(type, raw);
}

bool BufferStore::write_bytes(Handle buffer, std::span<const std::uint8_t> bytes) {
  Buffer& b = impl_->get(buffer);
  std::size_t at = b.position;
  // A position equal to the size, which resize can leave behind, wraps to 0 before use. Raw bytes
  // ignore the alignment.
  if (b.kind == BufferKind::Wrap) at = b.data.empty() ? 0 : at % b.data.size();
  if (!make_room(b, at, bytes.size())) return false;
  put(b, at, bytes.data(), bytes.size());
  b.position = advanced(b, at, bytes.size());
  return true;
}

// A view of the buffer's own storage: growing, resizing or destroying the buffer can leave it
// dangling.
std::span<const std::uint8_t> BufferStore::bytes(Handle buffer) const { return impl_->get(buffer).data; }

bool BufferStore::copy(Handle source, std::int64_t source_offset, std::int64_t size, Handle destination,
                       std::int64_t destination_offset) {
  const Buffer& from = impl_->get(source);
  Buffer& to = impl_->get(destination);
  // The source is cut to its data and does not wrap, even in a wrap buffer; only the destination
  // does. Neither position moves.
  Range range = clip(from.data.size(), source_offset, size);
  std::size_t at = 0;
  if (!place_of(to, destination_offset, at)) return false;
  // Taken out first: the buffers may be one, and the destination may move.
  std::vector<std::uint8_t> bytes(from.data.begin() + static_cast<std::ptrdiff_t>(range.begin),
                                  from.data.begin() + static_cast<std::ptrdiff_t>(range.end));
  if (!make_room(to, at, bytes.size())) return false;
  put(to, at, bytes.data(), bytes.size());
  return true;
}

void BufferStore::fill(Handle buffer, std::int64_t offset, BufferType type, const Value& value,
                       std::int64_t size) {
  Buffer& b = impl_->get(buffer);
  if (!known_type(type)) return;
  Range range = clip(b.data.size(), offset, size);
  Encoded encoded;
  encode(type, value, encoded);
  std::vector<std::uint8_t> unit(encoded.head.begin(), encoded.head.end());
  if (encoded.terminated) unit.push_back(0);
  // An empty Text has no bytes, and the loop below would never move on with it.
  if (unit.empty()) return;
  std::size_t at = range.begin;
  for (;;) {
    // Each copy starts on the buffer's alignment and must fit whole. With alignment 4, single
    // bytes over [1, 10) land at 4 and 8; the next place, 12, lies past the end, which is tested
    // before the subtraction so that it cannot wrap.
    if (b.alignment > 1) at = (at + b.alignment - 1) / b.alignment * b.alignment;
    if (at > range.end || range.end - at < unit.size()) break;
    std::memcpy(b.data.data() + at, unit.data(), unit.size());
    at += unit.size();
    b.used = std::max(b.used, at);
  }
}

std::string BufferStore::base64_encode(Handle buffer, std::int64_t offset, std::int64_t size) const {
  const Buffer& b = impl_->get(buffer);
  Range range = clip(b.data.size(), offset, size);
  return buffer_detail::base64_encode(view(b, range));
}

Handle BufferStore::base64_decode(std::string_view text, std::int64_t max_size) {
  const std::size_t largest = max_bytes(max_size);
  // Every four characters give at most three bytes: a text far too long is
  // refused before anything is decoded.
  if (text.size() / 4 > largest / 3 + 1) return kNoHandle;
  auto bytes = buffer_detail::base64_decode(text);
  // The test above is an estimate, so the true length is checked too: with a limit of 10, 19
  // characters pass it (4 against 4) though they may hold more than 10 bytes.
  if (!bytes || bytes->size() > largest) return kNoHandle;
  return impl_->add_filled(std::move(*bytes), largest);
}

std::string BufferStore::md5(Handle buffer, std::int64_t offset, std::int64_t size) const {
  const Buffer& b = impl_->get(buffer);
  Range range = clip(b.data.size(), offset, size);
  return buffer_detail::md5_hex(view(b, range));
}

std::string BufferStore::sha1(Handle buffer, std::int64_t offset, std::int64_t size) const {
  const Buffer& b = impl_->get(buffer);
  Range range = clip(b.data.size(), offset, size);
  return buffer_detail::sha1_hex(view(b, range));
}

std::uint32_t BufferStore::crc32(Handle buffer, std::int64_t offset, std::int64_t size, std::uint32_t seed,
                                 bool final_inversion) const {
  const Buffer& b = impl_->get(buffer);
  Range range = clip(b.data.size(), offset, size);
  return buffer_detail::crc32(view(b, range), seed, final_inversion);
}

std::uint32_t BufferStore::crc32_bytes(std::string_view bytes, std::uint32_t seed, bool final_inversion) {
  return buffer_detail::crc32({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, seed,
                              final_inversion);
}

std::string BufferStore::base64_bytes(std::string_view bytes) {
  return buffer_detail::base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string BufferStore::sha1_bytes(std::string_view bytes) {
  return buffer_detail::sha1_hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string BufferStore::md5_text(std::string_view text) const {
  return buffer_detail::md5_hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string BufferStore::sha1_text(std::string_view text) const { return sha1_bytes(text); }

std::string BufferStore::md5_file(const std::string& path, std::int64_t max_bytes, FileRefusal* refusal) const {
  return buffer_detail::md5_file_hex(path, max_bytes, refusal);
}

std::string BufferStore::sha1_file(const std::string& path, std::int64_t max_bytes, FileRefusal* refusal) const {
  return buffer_detail::sha1_file_hex(path, max_bytes, refusal);
}

Handle BufferStore::load(const std::string& path, std::int64_t max_size, FileRefusal* refusal) {
  const std::size_t largest = max_bytes(max_size);
  RegularFile file = RegularFile::open(path, static_cast<std::int64_t>(largest));
  std::vector<std::uint8_t> bytes;
  bool ok = file.is_open();
  if (ok) {
    bytes.resize(static_cast<std::size_t>(file.size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A read may give fewer bytes than asked, so it goes on until the vector is full. 0 means
      // the end came early and still counts as success; a negative result fails the load.
      const std::ptrdiff_t got = file.read(reinterpret_cast<char*>(bytes.data() + done), bytes.size() - done);
      if (got < 0) ok = false;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);  // the file may have shrunk meanwhile
  }
  if (refusal) *refusal = file.refusal();
  if (!ok) return kNoHandle;
  // The new buffer starts at position 0, ready to be read, and `largest` stays its limit for
  // growing.
  return impl_->add_filled(std::move(bytes), largest);
}

bool BufferStore::save(Handle buffer, const std::string& path) const {
  const Buffer& b = impl_->get(buffer);
  // Leaves out the tail that was never written: a buffer of 100 bytes with 10 used saves 10.
  return save_bytes(path, b, {0, b.used});
}

bool BufferStore::save(Handle buffer, const std::string& path, std::int64_t offset, std::int64_t size) const {
  const Buffer& b = impl_->get(buffer);
  // Here the range is held to the whole data, so bytes beyond `used` can be saved too.
  return save_bytes(path, b, clip(b.data.size(), offset, size));
}

}  // namespace rt
