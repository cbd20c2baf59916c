// Byte buffers by handle: fixed, growing and wrap-around buffers with one
// read and write position, typed little-endian values, digests, Base64 and
// whole-file load and save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/files/regular_file.h"
#include "runtime/value.h"

namespace rt {

class Runtime;

// What a buffer does at its end.
enum class BufferKind : std::uint8_t {
  Fixed = 0,  // a write that does not fit is refused without effect
  Grow = 1,   // a write past the end enlarges the buffer
  Wrap = 2,   // positions past the end continue at the start
};

// Value types of reads and writes, numbered as the program's option lists
// number them. Multi-byte values are little-endian.
enum class BufferType : std::uint8_t {
  U8 = 1,
  S8 = 2,
  U16 = 3,
  S16 = 4,
  U32 = 5,
  S32 = 6,
  F16 = 7,
  F32 = 8,
  F64 = 9,
  Bool = 10,    // one byte, 1 or 0; reads give a number
  String = 11,  // the text's UTF-8 bytes and a zero byte
  U64 = 12,     // reads give a 64-bit integer value
  Text = 13,    // the text's UTF-8 bytes without terminator
};

enum class BufferSeek : std::uint8_t { Start = 0, Relative = 1, End = 2 };

// Width of a fixed-width type in bytes; 0 for String and Text.
std::size_t buffer_type_size(BufferType type);

class BufferStore {
 public:
  // Largest size any buffer may have; creating, resizing, growing or loading
  // beyond it is refused. A buffer may be given a smaller largest size of
  // its own, which its growth then keeps to as well.
  static constexpr std::int64_t kMaxSize = std::int64_t{1} << 30;
  // The checksum register of the program's deck checksums: started at all
  // ones and returned without the final inversion.
  static constexpr std::uint32_t kCrcSeed = 0xFFFFFFFFu;

  explicit BufferStore(Runtime& runtime);
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;

  // A zero-filled buffer at position 0. kNoHandle when the size is negative
  // or above max_size (itself held to 0..kMaxSize). An alignment below 1
  // counts as 1.
  Handle create(std::int64_t size, BufferKind kind, int alignment = 1, std::int64_t max_size = kMaxSize);
  void destroy(Handle buffer);
  bool exists(Handle buffer) const;
  std::size_t count() const;

  BufferKind kind(Handle buffer) const;
  int alignment(Handle buffer) const;
  std::size_t size(Handle buffer) const;
  // The largest size the buffer may reach.
  std::size_t max_size(Handle buffer) const;
  // Bytes written so far: the end of the furthest write (a loaded or decoded
  // buffer counts as written whole), cut back by a shrinking resize.
  std::size_t used_size(Handle buffer) const;
  // Keeps the content up to the smaller size; new bytes are zero. False
  // (nothing changed) for a negative size or one above max_size().
  bool resize(Handle buffer, std::int64_t new_size);

  std::size_t tell(Handle buffer) const;
  // Fixed buffers keep the position within 0..size, wrap buffers take it
  // modulo the size, grow buffers may stand past the end (a write grows them
  // to it), up to max_size(). End counts from the size: End with -4 is four
  // bytes before it.
  void seek(Handle buffer, BufferSeek base, std::int64_t offset);

  // At the position, first rounded up to a multiple of the alignment; the
  // position moves past the value. Numbers are truncated to the type's width;
  // texts take a value's text form. False when a fixed buffer has no room
  // (nothing is written and the position stays).
  bool write(Handle buffer, BufferType type, const Value& value);
  // A number (U64 as a 64-bit integer) or, for String and Text, the bytes up
  // to the next zero byte or the end, the position moving past that zero.
  // Past the end: 0 or the empty text, and the position stays.
  Value read(Handle buffer, BufferType type);
  // At a byte offset, without alignment; the position does not move. A grow
  // buffer grows for a poke past its end; a wrap buffer wraps the offset.
  bool poke(Handle buffer, std::int64_t offset, BufferType type, const Value& value);
  Value peek(Handle buffer, std::int64_t offset, BufferType type) const;

  // Raw bytes at the position, without alignment; as write().
  bool write_bytes(Handle buffer, std::span<const std::uint8_t> bytes);
  // The whole content (size() bytes); valid until the buffer next changes.
  std::span<const std::uint8_t> bytes(Handle buffer) const;

  // Copies a range of the source (cut at its end) to an offset of the
  // destination, which grows or wraps by its kind; a fixed destination
  // without room refuses. Buffers may be the same; positions do not move.
  bool copy(Handle source, std::int64_t source_offset, std::int64_t size, Handle destination,
            std::int64_t destination_offset);
  // Repeats the value over a range cut at the end of the buffer, each value
  // aligned as a write would be; a value that does not fit whole is left out.
  void fill(Handle buffer, std::int64_t offset, BufferType type, const Value& value, std::int64_t size);

  // Ranges below are cut at the ends of the buffer; they never move the
  // position.
  // Standard Base64 (RFC 4648, with padding, no line breaks).
  std::string base64_encode(Handle buffer, std::int64_t offset, std::int64_t size) const;
  // A new grow buffer (alignment 1) holding the decoded bytes, written whole,
  // at position 0, that may grow up to max_size. kNoHandle for a text that
  // is not padded standard Base64 or decodes to more than max_size bytes.
  Handle base64_decode(std::string_view text, std::int64_t max_size = kMaxSize);
  // Lowercase hexadecimal digests: 32 digits for MD5, 40 for SHA-1.
  std::string md5(Handle buffer, std::int64_t offset, std::int64_t size) const;
  std::string sha1(Handle buffer, std::int64_t offset, std::int64_t size) const;
  // The CRC-32 register (reflected polynomial 0xEDB88320) after the range.
  // By default the register starts at all ones and is returned without the
  // final inversion; pass final_inversion for the standard CRC-32.
  std::uint32_t crc32(Handle buffer, std::int64_t offset, std::int64_t size, std::uint32_t seed = kCrcSeed,
                      bool final_inversion = false) const;
  // The same register over bytes held elsewhere; a text in pieces gives the
  // register of the whole when each piece is seeded with the one before.
  static std::uint32_t crc32_bytes(std::string_view bytes, std::uint32_t seed = kCrcSeed,
                                   bool final_inversion = false);
  // Base64 and SHA-1 of bytes held elsewhere.
  static std::string base64_bytes(std::string_view bytes);
  static std::string sha1_bytes(std::string_view bytes);

  // Digests of a text's UTF-8 bytes.
  std::string md5_text(std::string_view text) const;
  std::string sha1_text(std::string_view text) const;
  // Digests of a file's bytes; the empty text when it cannot be read, is no
  // regular file (a device or a FIFO would never end) or holds more than
  // max_bytes, refusal (when given) telling which.
  std::string md5_file(const std::string& path, std::int64_t max_bytes = kMaxReadBytes,
                       FileRefusal* refusal = nullptr) const;
  std::string sha1_file(const std::string& path, std::int64_t max_bytes = kMaxReadBytes,
                        FileRefusal* refusal = nullptr) const;

  // The whole file in a new grow buffer (alignment 1), written whole, at
  // position 0, that may grow up to max_size. kNoHandle when it cannot be
  // read, is no regular file or is larger than max_size, refusal (when
  // given) telling which; nothing larger is ever read in.
  Handle load(const std::string& path, std::int64_t max_size = kMaxSize, FileRefusal* refusal = nullptr);
  // Writes the used bytes, or a range, replacing the file through a temporary
  // file in the same folder, so a failure leaves any old file as it was.
  bool save(Handle buffer, const std::string& path) const;
  bool save(Handle buffer, const std::string& path, std::int64_t offset, std::int64_t size) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  [[maybe_unused]] Runtime& runtime_;
};

}  // namespace rt
