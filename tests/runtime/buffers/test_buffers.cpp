/*
 * Checks the byte buffers of a runtime: typed writes and reads, the fixed, growing and wrapping
 * kinds, seeking, copying, encodings, digests and files. A test creates a buffer through the
 * store, gets back a handle, and passes that handle to every later call, so the store holds all
 * the state. A write or read moves the buffer's position, while peek, poke, fill, copy and the
 * digests take offsets and leave it alone. Refusals show as false, a zero value, an empty text or
 * no handle, whereas a handle without a live buffer throws. The file tests work in a temporary
 * folder and also check that a failed save leaves the old file whole.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using rt::BufferKind;
using rt::BufferSeek;
using rt::BufferType;
using rt::Handle;
using rt::Value;
using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture object for each test, so each one starts with a fresh runtime.
// Tests that expect a first handle of 1 or a count of 0 rely on this.
class Buffers : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  // Bound from the runtime, so it must stay declared below it: members are initialised in
  // declaration order.
  rt::BufferStore& buffers = runtime.buffers();

  // Copies the buffer's full size, not just its used part. A new buffer of size 3 gives three zero
  // bytes.
  Bytes content(Handle buffer) {
    auto view = buffers.bytes(buffer);
    return Bytes(view.begin(), view.end());
  }

  // Makes a buffer exactly as long as the text. It is written as Text, without a terminator; a
  // String would need one byte more and a fixed buffer would refuse it. The position ends up
  // behind the text, so "abcdef" leaves it at 6.
  Handle holding(const std::string& text, BufferKind kind = BufferKind::Fixed) {
    Handle buffer = buffers.create(static_cast<std::int64_t>(text.size()), kind);
    buffers.write(buffer, BufferType::Text, Value(text));
    return buffer;
  }
};

// A folder of its own, removed afterwards.
class BufferFiles : public Buffers {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string, and the
    // folder name is taken from it after the call.
    std::string pattern = (fs::temp_directory_path() / "druvo-buffers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    // One test takes the write permission from the folder. If it stops before giving it back, the
    // files inside could not be removed without this step.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }

  // The stream is a temporary that closes at the end of the statement, so the bytes have reached
  // the file when the function returns.
  static void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A file that cannot be opened reads as an empty text, the same as an empty file.
  static std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts the direct entries of the folder, so a leftover temporary file beside the expected one
  // shows as 2.
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

  fs::path folder;
};

// Each row gives a value, what reading returns and the exact bytes, lowest byte first. Integers
// keep their low bits: 300 is 0x12C and leaves 0x2C, or 44; 200 as S8 reads as 200 - 256 = -56. A
// half float reaches 65504 at most, so 70000 becomes infinity, and 2^-24 is its smallest step,
// stored as 1. A U64 comes back as a signed 64-bit value, so all bits set read as -1.
TEST_F(Buffers, EveryTypeRoundTripsLittleEndian) {
  struct Case {
    BufferType type;
    Value written;
    Value read_back;
    Bytes bytes;
  } cases[] = {
      {BufferType::U8, Value(200), Value(200), {200}},
      {BufferType::U8, Value(300), Value(44), {44}},  // truncated to the low byte
      {BufferType::U8, Value(-1), Value(255), {255}},
      {BufferType::U8, Value(7.9), Value(7), {7}},
      {BufferType::S8, Value(-5), Value(-5), {0xFB}},
      {BufferType::S8, Value(200), Value(-56), {200}},
      {BufferType::U16, Value(258), Value(258), {2, 1}},
      {BufferType::S16, Value(-2), Value(-2), {0xFE, 0xFF}},
      {BufferType::U32, Value(4000000000.0), Value(4000000000.0), {0x00, 0x28, 0x6B, 0xEE}},
      {BufferType::S32, Value(-123456), Value(-123456), {0xC0, 0x1D, 0xFE, 0xFF}},
      {BufferType::F16, Value(1.5), Value(1.5), {0x00, 0x3E}},
      {BufferType::F16, Value(-0.25), Value(-0.25), {0x00, 0xB4}},
      {BufferType::F16, Value(65504), Value(65504), {0xFF, 0x7B}},
      {BufferType::F16, Value(std::ldexp(1.0, -24)), Value(std::ldexp(1.0, -24)), {0x01, 0x00}},
      {BufferType::F16, Value(70000), Value(std::numeric_limits<double>::infinity()), {0x00, 0x7C}},
      {BufferType::F32, Value(0.1), Value(static_cast<double>(0.1f)), {0xCD, 0xCC, 0xCC, 0x3D}},
      {BufferType::F64, Value(0.1), Value(0.1), {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
      {BufferType::Bool, Value(true), Value(1), {1}},
      {BufferType::Bool, Value(0), Value(0), {0}},
      {BufferType::U64, Value::int64(0x0102030405060708), Value::int64(0x0102030405060708), {8, 7, 6, 5, 4, 3, 2, 1}},
      {BufferType::U64, Value(-1), Value::int64(-1), Bytes(8, 0xFF)},
      {BufferType::String, Value("h\xC3\xA9!"), Value("h\xC3\xA9!"), {'h', 0xC3, 0xA9, '!', 0}},
      {BufferType::String, Value(12), Value("12"), {'1', '2', 0}},
      {BufferType::Text, Value("abc"), Value("abc"), {'a', 'b', 'c'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SCOPED_TRACE(c.written.to_text());
    // Starting from size 0, the buffer grows to just what the write needs, so its content is the
    // encoded value and nothing else.
    Handle buffer = buffers.create(0, BufferKind::Grow);
    ASSERT_TRUE(buffers.write(buffer, c.type, c.written));
    EXPECT_EQ(content(buffer), c.bytes);
    EXPECT_EQ(buffers.tell(buffer), c.bytes.size());
    // The position is already at the end here, so a right answer shows that peek goes by its
    // offset alone.
    EXPECT_EQ(buffers.peek(buffer, 0, c.type), c.read_back);
    buffers.seek(buffer, BufferSeek::Start, 0);
    EXPECT_EQ(buffers.read(buffer, c.type), c.read_back);
    EXPECT_EQ(buffers.tell(buffer), c.bytes.size());
    buffers.destroy(buffer);
  }
}

TEST_F(Buffers, WidthsOfTheTypes) {
  EXPECT_EQ(rt::buffer_type_size(BufferType::U8), 1u);
  EXPECT_EQ(rt::buffer_type_size(BufferType::F16), 2u);
  EXPECT_EQ(rt::buffer_type_size(BufferType::S32), 4u);
  EXPECT_EQ(rt::buffer_type_size(BufferType::U64), 8u);
  // A String has no fixed width, its length depends on the value, and 0 stands for that.
  EXPECT_EQ(rt::buffer_type_size(BufferType::String), 0u);
}

// With an alignment of 4, the first byte goes to 0 and leaves the position at 1. The second rounds
// 1 up to 4 and ends at 5, the U16 goes to 8 and ends at 10, and the text goes to 12, which makes
// 15 bytes. The rounding happens before an access, not after it, so tell can give an unaligned
// position.
TEST_F(Buffers, TypedAccessRoundsThePositionUpToTheAlignment) {
  Handle buffer = buffers.create(0, BufferKind::Grow, 4);
  buffers.write(buffer, BufferType::U8, Value(1));
  EXPECT_EQ(buffers.tell(buffer), 1u);
  buffers.write(buffer, BufferType::U8, Value(2));
  EXPECT_EQ(buffers.tell(buffer), 5u);
  buffers.write(buffer, BufferType::U16, Value(0x0403));
  buffers.write(buffer, BufferType::String, Value("ab"));
  EXPECT_EQ(content(buffer), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 4, 0, 0, 'a', 'b', 0}));

  // Reading rounds the position in the same way, so the same sequence of types finds the same
  // values.
  buffers.seek(buffer, BufferSeek::Start, 0);
  EXPECT_EQ(buffers.read(buffer, BufferType::U8), Value(1));
  EXPECT_EQ(buffers.read(buffer, BufferType::U8), Value(2));
  EXPECT_EQ(buffers.read(buffer, BufferType::U16), Value(0x0403));
  EXPECT_EQ(buffers.read(buffer, BufferType::String), Value("ab"));

  // Peek and poke address bytes exactly.
  EXPECT_TRUE(buffers.poke(buffer, 1, BufferType::U8, Value(9)));
  // Offset 1 is not a multiple of 4, yet the poked value is found there and not at 4.
  EXPECT_EQ(buffers.peek(buffer, 1, BufferType::U8), Value(9));
  EXPECT_EQ(buffers.alignment(buffer), 4);
  // An alignment of 0 is raised to 1, which means no rounding.
  EXPECT_EQ(buffers.alignment(buffers.create(1, BufferKind::Fixed, 0)), 1);
}

TEST_F(Buffers, FixedBufferRefusesWhatDoesNotFitWithoutEffect) {
  Handle buffer = buffers.create(4, BufferKind::Fixed);
  EXPECT_TRUE(buffers.write(buffer, BufferType::U16, Value(0x0201)));
  // At position 2 a U32 would end at 6, past the size of 4.
  EXPECT_FALSE(buffers.write(buffer, BufferType::U32, Value(-1)));
  // Two characters would fit, but the terminator makes it three bytes. Nothing is written, not
  // even the part that fits; the Text below needs two bytes and is accepted.
  EXPECT_FALSE(buffers.write(buffer, BufferType::String, Value("ab")));
  EXPECT_EQ(buffers.tell(buffer), 2u);
  EXPECT_EQ(content(buffer), (Bytes{1, 2, 0, 0}));
  EXPECT_TRUE(buffers.write(buffer, BufferType::Text, Value("ab")));
  EXPECT_FALSE(buffers.write(buffer, BufferType::U8, Value(1)));
  EXPECT_EQ(buffers.tell(buffer), 4u);

  // The first of the two bytes would fit at 3. The content check below shows that it is not
  // written either.
  EXPECT_FALSE(buffers.poke(buffer, 3, BufferType::U16, Value(0xFFFF)));
  EXPECT_FALSE(buffers.poke(buffer, -1, BufferType::U8, Value(1)));
  EXPECT_EQ(content(buffer), (Bytes{1, 2, 'a', 'b'}));
  EXPECT_EQ(buffers.size(buffer), 4u);

  // Reads past the end give nothing and leave the position.
  buffers.seek(buffer, BufferSeek::Start, 2);
  // Two bytes are left and four are asked for. The result is the zero of the type asked for: 0, a
  // 64-bit 0, 0.0 or an empty text.
  EXPECT_EQ(buffers.read(buffer, BufferType::U32), Value(0));
  EXPECT_EQ(buffers.tell(buffer), 2u);
  EXPECT_EQ(buffers.read(buffer, BufferType::U64), Value::int64(0));
  EXPECT_EQ(buffers.peek(buffer, 4, BufferType::U8), Value(0));
  EXPECT_EQ(buffers.peek(buffer, -1, BufferType::U8), Value(0));
  // A huge offset must be refused by comparison with the size, before any byte is addressed.
  EXPECT_EQ(buffers.peek(buffer, 1LL << 50, BufferType::F64), Value(0.0));
  EXPECT_EQ(buffers.peek(buffer, 4, BufferType::String), Value(""));
}

// The size follows the end of the write: a U32 at 0 takes it from 2 to 4.
TEST_F(Buffers, GrowBufferGrowsOnWrite) {
  Handle buffer = buffers.create(2, BufferKind::Grow);
  EXPECT_TRUE(buffers.write(buffer, BufferType::U32, Value(0x04030201)));
  EXPECT_EQ(buffers.size(buffer), 4u);
  // A growing buffer lets the position go past its size without growing. The write at 8 then makes
  // the size 9 and fills bytes 4 to 7 with zeros.
  buffers.seek(buffer, BufferSeek::Start, 8);
  EXPECT_EQ(buffers.tell(buffer), 8u);
  EXPECT_TRUE(buffers.write(buffer, BufferType::U8, Value(9)));
  EXPECT_EQ(content(buffer), (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 9}));
  EXPECT_TRUE(buffers.poke(buffer, 10, BufferType::U8, Value(7)));
  EXPECT_EQ(buffers.size(buffer), 11u);
  // The poke at 10 grew the buffer to 11, but the position is still where the write at 8 left it.
  EXPECT_EQ(buffers.tell(buffer), 9u);
  EXPECT_EQ(buffers.used_size(buffer), 11u);
}

// The used size is a high-water mark. "abc" and its zero take it to 4, a later write at the start
// does not lower it, and a two-byte poke at 20 takes it to 22. Shrinking the buffer cuts it to the
// new size.
TEST_F(Buffers, UsedSizeIsTheEndOfTheFurthestWrite) {
  Handle buffer = buffers.create(128, BufferKind::Grow);
  EXPECT_EQ(buffers.used_size(buffer), 0u);
  buffers.write(buffer, BufferType::String, Value("abc"));
  EXPECT_EQ(buffers.size(buffer), 128u);
  EXPECT_EQ(buffers.used_size(buffer), 4u);
  buffers.seek(buffer, BufferSeek::Start, 0);
  buffers.write(buffer, BufferType::U8, Value(1));
  EXPECT_EQ(buffers.used_size(buffer), 4u);
  buffers.poke(buffer, 20, BufferType::U16, Value(1));
  EXPECT_EQ(buffers.used_size(buffer), 22u);
  ASSERT_TRUE(buffers.resize(buffer, 10));
  EXPECT_EQ(buffers.used_size(buffer), 10u);
}

TEST_F(Buffers, WrapBufferContinuesAtTheStart) {
  Handle buffer = buffers.create(5, BufferKind::Wrap);
  buffers.write(buffer, BufferType::U32, Value(0x04030201));
  // The first write filled 0 to 3. This one puts 5 at offset 4 and goes on at the start with 6, 7
  // and 8, so the position ends at 3.
  buffers.write(buffer, BufferType::U32, Value(0x08070605));
  EXPECT_EQ(content(buffer), (Bytes{6, 7, 8, 4, 5}));
  EXPECT_EQ(buffers.tell(buffer), 3u);
  // Reads 4, 5, 6, 7 from offsets 3, 4, 0 and 1, and the position moves to (3 + 4) mod 5 = 2.
  EXPECT_EQ(buffers.read(buffer, BufferType::U32), Value(0x07060504));
  EXPECT_EQ(buffers.tell(buffer), 2u);

  // Positions and offsets are taken modulo the size, negative ones too: 7 becomes 2, then 2 - 3 =
  // -1 becomes 4. Likewise a poke at 6 lands on 1, and a peek at -1 sees the last byte.
  buffers.seek(buffer, BufferSeek::Start, 7);
  EXPECT_EQ(buffers.tell(buffer), 2u);
  buffers.seek(buffer, BufferSeek::Relative, -3);
  EXPECT_EQ(buffers.tell(buffer), 4u);
  EXPECT_TRUE(buffers.poke(buffer, 6, BufferType::U8, Value(60)));
  EXPECT_EQ(buffers.peek(buffer, 1, BufferType::U8), Value(60));
  EXPECT_EQ(buffers.peek(buffer, -1, BufferType::U8), Value(5));

  // A text that runs over the end is read back across it.
  buffers.seek(buffer, BufferSeek::Start, 3);
  // Puts x and y at 3 and 4, z at 0 and the terminator at 1, hence the position 2. The used size
  // stays at 5, the whole buffer, because every byte was reached earlier.
  buffers.write(buffer, BufferType::String, Value("xyz"));
  EXPECT_EQ(buffers.peek(buffer, 3, BufferType::String), Value("xyz"));
  EXPECT_EQ(buffers.tell(buffer), 2u);
  EXPECT_EQ(buffers.used_size(buffer), 5u);
}

TEST_F(Buffers, WrapBufferKeepsTheLastLapOfALongWrite) {
  // 31 x 16 little-endian 32-bit values into 983 bytes: 1984 bytes wrap twice.
  Handle buffer = buffers.create(983, BufferKind::Wrap);
  // Keeps all bytes in the order written, as if the buffer had no end, to compare the wrapped
  // result with.
  Bytes sequence;
  for (int i = 0; i < 31 * 16; ++i) {
    unsigned value = static_cast<unsigned>(i * 131) & 0xFFFF;
    buffers.write(buffer, BufferType::U32, Value(value));
    for (int k = 0; k < 4; ++k) sequence.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  }
  // 1984 = 2 x 983 + 18, so the third lap has overwritten the first 18 bytes.
  EXPECT_EQ(buffers.tell(buffer), 18u);
  Bytes bytes = content(buffer);
  for (std::size_t offset = 0; offset < 983; ++offset) {
    // Offsets below 18 hold the third lap, which starts at byte 1966 of the sequence; the rest
    // still hold the second, which starts at 983.
    std::size_t index = offset < 18 ? 1966 + offset : 983 + offset;
    ASSERT_EQ(bytes[offset], sequence[index]) << offset;
  }
}

TEST_F(Buffers, PeekAndPokeLeaveThePosition) {
  Handle buffer = buffers.create(8, BufferKind::Fixed);
  buffers.write(buffer, BufferType::U16, Value(258));
  ASSERT_EQ(buffers.tell(buffer), 2u);
  // 258 is 0x0102, stored as 2 then 1, so offset 1 holds 1.
  EXPECT_EQ(buffers.peek(buffer, 1, BufferType::U8), Value(1));
  EXPECT_TRUE(buffers.poke(buffer, 4, BufferType::String, Value("hi")));
  EXPECT_EQ(buffers.peek(buffer, 4, BufferType::String), Value("hi"));
  EXPECT_EQ(buffers.tell(buffer), 2u);
}

// The buffer holds "abc", a zero, then "abcde" without one, nine bytes in all. On reading, Text
// and String behave alike: both stop at a zero and step over it, or run to the end. They differ on
// writing, where String adds the zero.
TEST_F(Buffers, TextsEndAtTheirTerminatorOrTheEnd) {
  Handle buffer = buffers.create(0, BufferKind::Grow);
  buffers.write(buffer, BufferType::String, Value("abc"));
  EXPECT_EQ(buffers.tell(buffer), 4u);
  buffers.write(buffer, BufferType::Text, Value("abc"));
  EXPECT_EQ(buffers.tell(buffer), 7u);
  buffers.write(buffer, BufferType::Text, Value("de"));

  buffers.seek(buffer, BufferSeek::Start, 0);
  EXPECT_EQ(buffers.read(buffer, BufferType::Text), Value("abc"));
  EXPECT_EQ(buffers.tell(buffer), 4u);  // past the zero
  EXPECT_EQ(buffers.read(buffer, BufferType::String), Value("abcde"));
  EXPECT_EQ(buffers.tell(buffer), 9u);  // no zero: up to the end
  // At the end there is nothing left to read: the text is empty and the position stays.
  EXPECT_EQ(buffers.read(buffer, BufferType::String), Value(""));
  EXPECT_EQ(buffers.tell(buffer), 9u);
  EXPECT_EQ(buffers.peek(buffer, 1, BufferType::String), Value("bc"));

  // An empty text with a terminator is one zero byte.
  Handle empty = buffers.create(0, BufferKind::Grow);
  buffers.write(empty, BufferType::String, Value(""));
  EXPECT_EQ(content(empty), Bytes{0});
  // An empty Text is no bytes at all, so the position stays at 1.
  buffers.write(empty, BufferType::Text, Value(""));
  EXPECT_EQ(buffers.tell(empty), 1u);
}

// In a fixed buffer the position is held between 0 and the size: End + 5 stops at 10, and 10 - 100
// stops at 0.
TEST_F(Buffers, SeekCountsFromStartPositionOrEnd) {
  Handle buffer = buffers.create(10, BufferKind::Fixed);
  buffers.seek(buffer, BufferSeek::Start, 4);
  buffers.seek(buffer, BufferSeek::Relative, 3);
  EXPECT_EQ(buffers.tell(buffer), 7u);
  buffers.seek(buffer, BufferSeek::End, -2);
  EXPECT_EQ(buffers.tell(buffer), 8u);
  buffers.seek(buffer, BufferSeek::End, 5);
  EXPECT_EQ(buffers.tell(buffer), 10u);
  buffers.seek(buffer, BufferSeek::Relative, -100);
  EXPECT_EQ(buffers.tell(buffer), 0u);
  // Adding to or multiplying such an offset could overflow; the result must still be the end of
  // the buffer.
  buffers.seek(buffer, BufferSeek::Start, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(buffers.tell(buffer), 10u);
}

TEST_F(Buffers, ResizeKeepsContentAndZeroesNewBytes) {
  Handle buffer = buffers.create(4, BufferKind::Fixed);
  buffers.write(buffer, BufferType::U32, Value(0x04030201));
  ASSERT_TRUE(buffers.resize(buffer, 2));
  // The position was 4 and is pulled back to the new end.
  EXPECT_EQ(buffers.tell(buffer), 2u);
  ASSERT_TRUE(buffers.resize(buffer, 5));
  // The cut-off bytes 3 and 4 do not return when the buffer grows again; the new room is zeroed.
  EXPECT_EQ(content(buffer), (Bytes{1, 2, 0, 0, 0}));
  EXPECT_FALSE(buffers.resize(buffer, -1));
  EXPECT_FALSE(buffers.resize(buffer, rt::BufferStore::kMaxSize + 1));
  // A refused resize leaves the size as it was.
  EXPECT_EQ(buffers.size(buffer), 5u);
}

TEST_F(Buffers, CopyMovesARangeBetweenBuffers) {
  Handle source = holding("abcdef");
  Handle grow = buffers.create(2, BufferKind::Grow);
  // Only "ef" is left from offset 4 on. Written at 1, it grows the target from 2 to 3 bytes.
  EXPECT_TRUE(buffers.copy(source, 4, 100, grow, 1));  // cut at the source's end
  EXPECT_EQ(content(grow), (Bytes{0, 'e', 'f'}));

  Handle fixed = buffers.create(3, BufferKind::Fixed);
  // Four bytes do not fit into three, and the copy is refused whole instead of being cut at the
  // target's end.
  EXPECT_FALSE(buffers.copy(source, 0, 4, fixed, 0));
  EXPECT_EQ(content(fixed), Bytes(3, 0));

  Handle wrap = buffers.create(4, BufferKind::Wrap);
  EXPECT_TRUE(buffers.copy(source, 0, 3, wrap, 2));
  // "a" and "b" go to 2 and 3, and "c" wraps to 0.
  EXPECT_EQ(content(wrap), (Bytes{'c', 0, 'a', 'b'}));

  // Within one buffer, overlapping.
  EXPECT_TRUE(buffers.copy(source, 0, 4, source, 2));
  // The result is as if the source range had been read before anything was written. Copying byte
  // by byte from the front would give "ababab", because it would read bytes it had just
  // overwritten.
  EXPECT_EQ(content(source), (Bytes{'a', 'b', 'a', 'b', 'c', 'd'}));
  EXPECT_EQ(buffers.tell(source), 6u);
}

TEST_F(Buffers, FillRepeatsWholeValuesOverARange) {
  Handle buffer = buffers.create(9, BufferKind::Fixed);
  // The range covers offsets 1 to 7. Three U16 values fill 1 to 6; a fourth would end past the
  // range, so byte 7 stays 0 although the buffer itself has room.
  buffers.fill(buffer, 1, BufferType::U16, Value(0x0201), 7);
  EXPECT_EQ(content(buffer), (Bytes{0, 1, 2, 1, 2, 1, 2, 0, 0}));
  EXPECT_EQ(buffers.tell(buffer), 0u);

  Handle aligned = buffers.create(8, BufferKind::Fixed, 4);
  // The length of 100 is cut to the 8 bytes there are. Each value starts at a multiple of 4, and
  // the gaps between them are left untouched.
  buffers.fill(aligned, 0, BufferType::U8, Value(255), 100);
  EXPECT_EQ(content(aligned), (Bytes{255, 0, 0, 0, 255, 0, 0, 0}));
}

// The rows cover all three paddings. The last one gives the digits 62 and 63, which tell the
// standard alphabet with + and / from the URL variant.
TEST_F(Buffers, Base64KnownVectors) {
  struct Case {
    const char* bytes;
    const char* base64;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base64);
    Handle buffer = holding(c.bytes);
    EXPECT_EQ(buffers.base64_encode(buffer, 0, static_cast<std::int64_t>(buffers.size(buffer))), c.base64);
    Handle decoded = buffers.base64_decode(c.base64);
    // Holds for the empty text as well: it decodes to a buffer of size 0, which is not a failure.
    ASSERT_NE(decoded, rt::kNoHandle);
    EXPECT_EQ(content(decoded), content(buffer));
    EXPECT_EQ(buffers.used_size(decoded), buffers.size(buffer));
    EXPECT_EQ(buffers.tell(decoded), 0u);
    EXPECT_EQ(buffers.kind(decoded), BufferKind::Grow);
  }
}

TEST_F(Buffers, Base64OfARangeIsCutAtTheEnd) {
  Handle buffer = buffers.create(3, BufferKind::Fixed);
  for (int v : {1, 2, 3}) buffers.write(buffer, BufferType::U8, Value(v));
  EXPECT_EQ(buffers.base64_encode(buffer, 0, 3), "AQID");
  // Offset 1 leaves the bytes 2 and 3 whatever length is asked for; a start past the end, as
  // below, gives an empty text.
  EXPECT_EQ(buffers.base64_encode(buffer, 1, 100), "AgM=");
  EXPECT_EQ(buffers.base64_encode(buffer, 5, 2), "");
  EXPECT_EQ(buffers.tell(buffer), 3u);
}

// Decoding is strict: it refuses missing, misplaced or excess padding, foreign characters, spaces,
// line ends and two encoded texts in a row.
TEST_F(Buffers, Base64ThatDoesNotDecodeMakesNoBuffer) {
  for (const char* text : {"Zg=", "Zm9", "Zm9v!A==", "Z===", "=Zg=", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zg=A"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(buffers.base64_decode(text), rt::kNoHandle);
  }
  // A refused text must not leave a half-made buffer in the store.
  EXPECT_EQ(buffers.count(), 0u);
}

TEST_F(Buffers, DigestsOfRangesAndTexts) {
  Handle empty = buffers.create(0, BufferKind::Fixed);
  EXPECT_EQ(buffers.md5(empty, 0, 0), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(buffers.sha1(empty, 0, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

  Handle buffer = holding("xxabcyy");
  buffers.seek(buffer, BufferSeek::Start, 3);
  // The range picks "abc" out of the middle, so the digest must equal that of the text alone, and
  // the position at 3 plays no part.
  EXPECT_EQ(buffers.md5(buffer, 2, 3), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(buffers.sha1(buffer, 2, 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(buffers.sha1(holding("abc"), 0, 100), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(buffers.tell(buffer), 3u);

  EXPECT_EQ(buffers.md5_text("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(buffers.sha1_text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A text counts with all the bytes of its characters.
  EXPECT_EQ(buffers.sha1_text("\xC3\xA9"), buffers.sha1(holding("\xC3\xA9"), 0, 2));
}

TEST_F(Buffers, Crc32RegisterWithoutFinalInversion) {
  Handle buffer = holding("123456789");
  // Without the last argument the raw register comes back, here the bitwise complement of the
  // usual CRC-32 0xCBF43926. The raw form is what can be passed on as the seed for the next piece.
  EXPECT_EQ(buffers.crc32(buffer, 0, 9), 0x340BC6D9u);
  EXPECT_EQ(buffers.crc32(buffer, 0, 9, rt::BufferStore::kCrcSeed, true), 0xCBF43926u);
  // The register carries on from a seed.
  EXPECT_EQ(buffers.crc32(buffer, 4, 100, buffers.crc32(buffer, 0, 4)), 0x340BC6D9u);
  // A range without bytes gives back the seed it started from.
  EXPECT_EQ(buffers.crc32(buffer, 9, 1), rt::BufferStore::kCrcSeed);
}

// Eight bytes are summed at a time: every length and every split point
// around those blocks must give the bit-by-bit register.
TEST_F(Buffers, Crc32OfLongerTextsAtEveryLengthAndSplit) {
  // These 43 bytes make five blocks of eight and a tail of three.
  const std::string text = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(rt::BufferStore::crc32_bytes(text, rt::BufferStore::kCrcSeed, true), 0x414FA339u);
  // The plain form of the same sum, lowest bit first and without the final inversion, as the
  // reference for the faster one.
  auto bit_by_bit = [](std::string_view bytes) {
    std::uint32_t crc = rt::BufferStore::kCrcSeed;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
  };
  const std::string_view all(text);
  for (std::size_t length = 0; length <= all.size(); ++length) {
    const std::string_view part = all.substr(0, length);
    ASSERT_EQ(rt::BufferStore::crc32_bytes(part), bit_by_bit(part)) << length;
    // Feeding the register of the first piece into the second must equal one pass, also when
    // either piece is empty.
    for (std::size_t split = 0; split <= length; ++split)
      ASSERT_EQ(rt::BufferStore::crc32_bytes(part.substr(split), rt::BufferStore::crc32_bytes(part.substr(0, split))),
                bit_by_bit(part))
          << length << " split at " << split;
  }
}

TEST_F(BufferFiles, DigestsOfAFile) {
  write_file(folder / "abc.txt", "abc");
  EXPECT_EQ(buffers.md5_file((folder / "abc.txt").string()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(buffers.sha1_file((folder / "abc.txt").string()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(buffers.sha1_file((folder / "missing").string()), "");
  // A folder has no content to digest, so it gives an empty text like a missing file.
  EXPECT_EQ(buffers.md5_file(folder.string()), "");
}

TEST_F(BufferFiles, SaveWritesTheUsedBytesAndLoadReadsThemBack) {
  Handle buffer = buffers.create(128, BufferKind::Grow);
  buffers.write(buffer, BufferType::String, Value("deck"));
  buffers.write(buffer, BufferType::U32, Value(0xDEADBEEF));
  std::string path = (folder / "save.bin").string();
  ASSERT_TRUE(buffers.save(buffer, path));
  // Five bytes for "deck" and its zero plus four for the number; the other 119 of the 128 bytes
  // are not saved.
  EXPECT_EQ(fs::file_size(path), 9u);

  Handle loaded = buffers.load(path);
  ASSERT_NE(loaded, rt::kNoHandle);
  EXPECT_EQ(buffers.size(loaded), 9u);
  EXPECT_EQ(buffers.used_size(loaded), 9u);
  EXPECT_EQ(buffers.tell(loaded), 0u);
  EXPECT_EQ(buffers.read(loaded, BufferType::String), Value("deck"));
  EXPECT_EQ(buffers.read(loaded, BufferType::U32), Value(0xDEADBEEFu));

  // Saves two bytes from offset 1. They replace the whole file and are not written into the old
  // nine bytes.
  ASSERT_TRUE(buffers.save(buffer, path, 1, 2));
  EXPECT_EQ(read_file(path), "ec");
  EXPECT_EQ(entries(), 1u);  // no temporary file stays behind

  write_file(folder / "empty", "");
  Handle empty = buffers.load((folder / "empty").string());
  // An empty file is a valid load with size 0, unlike a missing one, which gives no handle.
  ASSERT_NE(empty, rt::kNoHandle);
  EXPECT_EQ(buffers.size(empty), 0u);
}

TEST_F(BufferFiles, LoadOfWhatIsNoFileMakesNoBuffer) {
  EXPECT_EQ(buffers.load((folder / "missing.bin").string()), rt::kNoHandle);
  EXPECT_EQ(buffers.load(folder.string()), rt::kNoHandle);
  EXPECT_EQ(buffers.count(), 0u);
}

TEST_F(BufferFiles, FailedSaveLeavesTheOldFile) {
  Handle buffer = holding("new content");
  EXPECT_FALSE(buffers.save(buffer, (folder / "no-such-folder" / "file.bin").string()));
  EXPECT_FALSE(buffers.save(buffer, folder.string()));  // a folder is not replaced
  EXPECT_FALSE(buffers.save(buffer, ""));

  fs::path path = folder / "keep.bin";
  write_file(path, "old content");
  ::chmod(folder.c_str(), 0555);
  // The save runs in a child because root cannot take back giving up its user id, and the later
  // steps need the first user's rights.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The group goes first, since the right to change it is lost with the user id. _exit ends the
  // child without running the fixture's teardown or the test report a second time. Its codes: 0
  // for a refused save, 1 for one that went through, 2 if the user could not be changed.
  if (child == 0) {
    // Root writes anywhere; drop to an ordinary user to meet the refusal.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(buffers.save(buffer, path.string()) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), 0700);
  // The exit code has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), "old content");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(BufferFiles, SaveCutShortByTheDiskLeavesTheOldFile) {
  fs::path path = folder / "keep.bin";
  write_file(path, "old content");
  Handle buffer = buffers.create(64 * 1024, BufferKind::Fixed);
  buffers.fill(buffer, 0, BufferType::U8, Value(7), 64 * 1024);

  // A file size limit stands in for a full disk.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default this signal ends the process when the limit is hit. Ignored, it lets the write fail
  // with an error that save can report.
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  // Lowers just the soft limit. The hard one stays, so an ordinary user can raise the soft limit
  // again.
  limited.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The result is kept and checked after the limit is lifted, since the limit holds for the whole
  // process, the test's own output included.
  bool saved = buffers.save(buffer, path.string());
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(read_file(path), "old content");
  EXPECT_EQ(entries(), 1u);
}

// The replaced file was readable and writable by its owner alone, and the new content must not
// become readable to others.
TEST_F(BufferFiles, SaveKeepsThePermissionsOfTheReplacedFile) {
  fs::path path = folder / "private.bin";
  write_file(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(buffers.save(holding("new"), path.string()));
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Handles count upwards, so an old handle cannot come to mean a newer buffer. The count covers
// live buffers: 1 here, not 2.
TEST_F(Buffers, HandlesStartAtOneAndAreNeverReused) {
  Handle first = buffers.create(1, BufferKind::Fixed);
  EXPECT_EQ(first, 1);
  buffers.destroy(first);
  EXPECT_FALSE(buffers.exists(first));
  Handle second = buffers.create(1, BufferKind::Fixed);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(buffers.count(), 1u);
}

TEST_F(Buffers, UnknownOrFreedHandleIsARuntimeError) {
  Handle freed = buffers.create(4, BufferKind::Fixed);
  buffers.destroy(freed);
  for (Handle handle : {freed, Handle{0}, rt::kNoHandle, Handle{99}}) {
    SCOPED_TRACE(handle);
    EXPECT_FALSE(buffers.exists(handle));
    EXPECT_THROW(buffers.destroy(handle), rt::RuntimeError);
    EXPECT_THROW(buffers.size(handle), rt::RuntimeError);
    EXPECT_THROW(buffers.write(handle, BufferType::U8, Value(1)), rt::RuntimeError);
    EXPECT_THROW(buffers.read(handle, BufferType::U8), rt::RuntimeError);
    EXPECT_THROW(buffers.peek(handle, 0, BufferType::U8), rt::RuntimeError);
    EXPECT_THROW(buffers.base64_encode(handle, 0, 1), rt::RuntimeError);
    // The path could not be written either, but the bad handle is reported by an exception, not by
    // the false of a failed save.
    EXPECT_THROW(buffers.save(handle, "/nonexistent/x"), rt::RuntimeError);
  }
  Handle live = buffers.create(4, BufferKind::Fixed);
  // Both handles of a copy are checked, whichever of the two is the freed one.
  EXPECT_THROW(buffers.copy(live, 0, 1, freed, 0), rt::RuntimeError);
  EXPECT_THROW(buffers.copy(freed, 0, 1, live, 0), rt::RuntimeError);
}

// Impossible arguments give no handle instead of an exception, and nothing is added to the store.
TEST_F(Buffers, CreationRefusesImpossibleBuffers) {
  EXPECT_EQ(buffers.create(-1, BufferKind::Grow), rt::kNoHandle);
  EXPECT_EQ(buffers.create(rt::BufferStore::kMaxSize + 1, BufferKind::Fixed), rt::kNoHandle);
  EXPECT_EQ(buffers.create(4, static_cast<BufferKind>(7)), rt::kNoHandle);
  EXPECT_EQ(buffers.count(), 0u);

  Handle buffer = buffers.create(3, BufferKind::Fixed);
  EXPECT_EQ(content(buffer), Bytes(3, 0));
}

TEST_F(Buffers, AnUnknownTypeWritesAndReadsNothing) {
  Handle buffer = buffers.create(0, BufferKind::Grow);
  EXPECT_FALSE(buffers.write(buffer, static_cast<BufferType>(0), Value(1)));
  EXPECT_EQ(buffers.size(buffer), 0u);
  // An unknown type has no zero of its own, so the result is undefined, unlike a known type read
  // past the end.
  EXPECT_TRUE(buffers.read(buffer, static_cast<BufferType>(0)).is_undefined());
  EXPECT_FALSE(buffers.poke(buffer, 0, static_cast<BufferType>(14), Value(1)));
}

TEST_F(Buffers, GrowthStopsAtTheLargestSize) {
  Handle buffer = buffers.create(0, BufferKind::Grow);
  buffers.seek(buffer, BufferSeek::Start, rt::BufferStore::kMaxSize);
  EXPECT_FALSE(buffers.write(buffer, BufferType::U8, Value(1)));
  // Here offset plus width would overflow a 64-bit integer, so the check must not depend on that
  // sum.
  EXPECT_FALSE(buffers.poke(buffer, std::numeric_limits<std::int64_t>::max(), BufferType::U8, Value(1)));
  EXPECT_EQ(buffers.size(buffer), 0u);
}

TEST_F(Buffers, ABufferOfASmallerLargestSizeKeepsToIt) {
  // The fourth argument is the buffer's own largest size, and an initial size above it makes no
  // buffer.
  EXPECT_EQ(buffers.create(17, BufferKind::Grow, 1, 16), rt::kNoHandle);
  Handle buffer = buffers.create(4, BufferKind::Grow, 1, 16);
  EXPECT_EQ(buffers.max_size(buffer), 16u);
  EXPECT_FALSE(buffers.resize(buffer, 17));
  EXPECT_TRUE(buffers.resize(buffer, 16));
  EXPECT_TRUE(buffers.resize(buffer, 4));

  // The position is held to the largest size, not to the current size of 4, and at 16 there is no
  // room for even one byte.
  buffers.seek(buffer, BufferSeek::Start, 100);
  EXPECT_EQ(buffers.tell(buffer), 16u);
  EXPECT_FALSE(buffers.write(buffer, BufferType::U8, Value(1)));
  // Two bytes at 15 would end at 17; at 14 they end at exactly 16, which is allowed and grows the
  // buffer to its limit.
  EXPECT_FALSE(buffers.poke(buffer, 15, BufferType::U16, Value(1)));
  EXPECT_TRUE(buffers.poke(buffer, 14, BufferType::U16, Value(1)));
  EXPECT_EQ(buffers.size(buffer), 16u);

  // Past the largest size any buffer may have, the size is held to it.
  EXPECT_EQ(buffers.max_size(buffers.create(0, BufferKind::Grow, 1, rt::BufferStore::kMaxSize * 4)),
            static_cast<std::size_t>(rt::BufferStore::kMaxSize));
}

TEST_F(Buffers, Base64DecodeKeepsToTheLargestSizeGiven) {
  EXPECT_EQ(buffers.base64_decode("AQIDBA==", 3), rt::kNoHandle);  // four bytes
  Handle exact = buffers.base64_decode("AQIDBA==", 4);
  ASSERT_NE(exact, rt::kNoHandle);
  EXPECT_EQ(buffers.max_size(exact), 4u);
  // The given limit stays with the decoded buffer: it holds four bytes already, and a fifth is
  // refused although the kind is Grow.
  buffers.seek(exact, BufferSeek::End, 0);
  EXPECT_FALSE(buffers.write(exact, BufferType::U8, Value(1)));
  // A long text is refused whatever it holds.
  EXPECT_EQ(buffers.base64_decode(std::string(4000, 'A'), 1000), rt::kNoHandle);
  // Four characters stand for three bytes: 1332 make 999 and fit into 1000, while the 4000 above
  // would make 3000.
  EXPECT_NE(buffers.base64_decode(std::string(1332, 'A'), 1000), rt::kNoHandle);  // 999 bytes
}

// A file of five bytes is refused whole at a limit of 4, not cut. At 5 it loads, and the limit
// then also stops later growth.
TEST_F(BufferFiles, LoadKeepsToTheLargestSizeGiven) {
  write_file(folder / "five.bin", "12345");
  EXPECT_EQ(buffers.load((folder / "five.bin").string(), 4), rt::kNoHandle);
  Handle loaded = buffers.load((folder / "five.bin").string(), 5);
  ASSERT_NE(loaded, rt::kNoHandle);
  EXPECT_EQ(buffers.max_size(loaded), 5u);
  EXPECT_FALSE(buffers.poke(loaded, 5, BufferType::U8, Value(1)));
}

}  // namespace
