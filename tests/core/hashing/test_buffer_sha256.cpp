// SHA-256 of buffer ranges against OpenSSL: defaults, both result forms,
// in-place consumption and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "core/core_state.h"
#include "core/hashing/buffer_sha256.h"
#include "core/hashing/openssl_reference.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

using hashing_test::openssl_sha256;

class BufferSha256Test : public ::testing::Test {
 protected:
  // The buffer is created with exactly the size of the content, so its end is the end of the data.
  // That is what the range checks below rely on.
  rt::Handle buffer_of(const std::string& bytes, rt::BufferKind kind = rt::BufferKind::Fixed) {
    const rt::Handle h = buffers.create(static_cast<std::int64_t>(bytes.size()), kind);
    buffers.write_bytes(h, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return h;
  }

  std::string content(rt::Handle h) {
    const auto bytes = buffers.bytes(h);
    return std::string(bytes.begin(), bytes.end());
  }

  // The array form printed as the text form is.
  static std::string words_as_text(const rt::Value& words) {
    // Each of the array's words stands for 32 bits and is padded to eight digits; without the
    // padding a word such as 0xabcd would shorten the text and no longer match. The ninth
    // character of `digits` holds the terminating zero. A double represents every 32-bit value
    // exactly, so nothing is lost on the way.
    std::string out;
    for (const rt::Value& word : *words.array_ref()) {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(word.real()));
      out += digits;
    }
    return out;
  }

  // Has to be declared before `buffers`, which is bound to this runtime's store when the fixture
  // is built.
  rt::Runtime runtime;
  core::CoreState cs;
  rt::BufferStore& buffers = runtime.buffers();
};

// Running through each length from 0 to 300 meets every case of SHA-256 padding, including the
// lengths at which the padding needs one more 64-byte block.
TEST_F(BufferSha256Test, EqualsOpenSslForEveryLengthInBothFormsAndLeavesTheBufferAlone) {
  std::mt19937 gen(3102);
  for (std::size_t size = 0; size <= 300; ++size) {
    const std::string bytes = hashing_test::random_bytes(gen, size);
    const rt::Handle h = buffer_of(bytes);
    const std::size_t position = buffers.tell(h);
    const std::string expected = openssl_sha256(bytes);

    ASSERT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h)).string(), expected) << size;
    // The two empty values leave offset and size at their defaults, so only the result's form
    // differs from the call above.
    const rt::Value words = core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), rt::Value(), rt::Value(), false, false);
    ASSERT_TRUE(words.is_array());
    ASSERT_EQ(words.array_ref()->size(), 8u);
    ASSERT_EQ(words_as_text(words), expected) << size;

    EXPECT_EQ(content(h), bytes);
    EXPECT_EQ(buffers.tell(h), position);
    buffers.destroy(h);
  }
  const std::string large = hashing_test::random_bytes(gen, (1 << 20) + 5);
  const rt::Handle h = buffer_of(large);
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h)).string(), openssl_sha256(large));
}

// A size of 0 is a real, empty range and gives the digest of no data; only a size left out means
// up to the end.
TEST_F(BufferSha256Test, RangeDefaultsAndRangesInTheMiddle) {
  const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
  const rt::Handle h = buffer_of(bytes);
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), 10).string(), openssl_sha256(bytes.substr(10)));
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), 5, 7).string(), openssl_sha256(bytes.substr(5, 7)));
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), 5, 0).string(), openssl_sha256(""));
  // A range that ends at the buffer's end is accepted.
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), 30, 6).string(), openssl_sha256(bytes.substr(30)));

  // In place, the middle range alone counts too, and the buffer is consumed.
  for (bool as_text : {true, false}) {
    // A new buffer for each form, because the call in place destroys the one it is given.
    const rt::Handle own = buffer_of(bytes, rt::BufferKind::Grow);
    const rt::Value digest = core::buffer_sha256(cs, runtime.buffers(), rt::Value(own), 5, 7, true, as_text);
    EXPECT_EQ(as_text ? digest.string() : words_as_text(digest), openssl_sha256(bytes.substr(5, 7)));
    EXPECT_FALSE(buffers.exists(own));
  }
}

TEST_F(BufferSha256Test, InPlaceConsumesTheBufferForEveryLength) {
  std::mt19937 gen(7);
  // Padding adds at least 9 bytes. 55 + 9 = 64 still fits one block and 56 needs a second; 119 + 9
  // = 128 fills two and 120 needs a third.
  for (std::size_t size : {0u, 55u, 56u, 64u, 119u, 120u, 1000u}) {
    const std::string bytes = hashing_test::random_bytes(gen, size);
    const rt::Handle h = buffer_of(bytes);
    EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), 0, static_cast<double>(size), true).string(), openssl_sha256(bytes));
    EXPECT_FALSE(buffers.exists(h));
  }
}

TEST_F(BufferSha256Test, ArgumentChecksRaiseTheLocalizedTexts) {
  const rt::Handle h = buffer_of("0123456789");
  struct Case {
    rt::Value buffer, offset, size;
    const char* message;
  };
  // The sum alone doesn't decide. With offset 11 and no size, the size becomes 10 - 11 = -1 and
  // the sum 10, yet the call is refused; offset -1 and size -1 are refused with sums inside the
  // buffer too. For the size 1e300 the message shows 9007199254740992 instead of the value passed.
  const Case cases[] = {
      {rt::Value(999), 0, 4, "Buffer 999 doesn't exist."},
      {rt::Value(h), 0, 11, "Attempting to read outside buffer (offset + size = 11, buffer size = 10)"},
      {rt::Value(h), 8, 3, "Attempting to read outside buffer (offset + size = 11, buffer size = 10)"},
      {rt::Value(h), 11, rt::Value(), "Attempting to read outside buffer (offset + size = 10, buffer size = 10)"},
      {rt::Value(h), -1, 4, "Attempting to read outside buffer (offset + size = 3, buffer size = 10)"},
      {rt::Value(h), 2, -1, "Attempting to read outside buffer (offset + size = 1, buffer size = 10)"},
      {rt::Value(h), 0, 1e300, "Attempting to read outside buffer (offset + size = 9007199254740992, buffer size = 10)"},
  };
  for (const Case& c : cases) {
    // Both modes share the one buffer `h`, so a refused call in place that had already consumed or
    // changed it would be noticed right here or in a later case.
    for (bool in_place : {false, true}) {
      try {
        core::buffer_sha256(cs, runtime.buffers(), c.buffer, c.offset, c.size, in_place);
        // Reached only when nothing was thrown; it records the failure and lets the remaining
        // cases run.
        ADD_FAILURE() << "no error for " << c.message;
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      // A refused call leaves the caller's buffer as it was.
      ASSERT_TRUE(buffers.exists(h));
      EXPECT_EQ(content(h), "0123456789");
      EXPECT_EQ(buffers.size(h), 10u);
    }
  }
  // Not-a-number reads as 0.
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h), std::nan("")).string(), openssl_sha256("0123456789"));
  // With size left out the size is asked first: the runtime's own error.
  EXPECT_THROW(core::buffer_sha256(cs, runtime.buffers(), rt::Value(999)), rt::RuntimeError);
}

TEST_F(BufferSha256Test, RepeatedCallsGiveTheSameDigest) {
  const rt::Handle h = buffer_of(std::string(200, 'x'));
  const rt::Value first = core::buffer_sha256(cs, runtime.buffers(), rt::Value(h));
  // Hashes other data in between, so that anything carried over from one call to the next would
  // change the second digest.
  core::buffer_sha256(cs, runtime.buffers(), rt::Value(buffer_of("other")));
  EXPECT_EQ(core::buffer_sha256(cs, runtime.buffers(), rt::Value(h)).string(), first.string());
}

}  // namespace
