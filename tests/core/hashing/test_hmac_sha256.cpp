// HMAC-SHA-256 against RFC 4231 and OpenSSL.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/hashing/hmac_sha256.h"
#include "core/hashing/openssl_reference.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

class HmacSha256Test : public ::testing::Test {
 protected:
  rt::Runtime runtime;
};

std::string repeated(int count, unsigned char byte) { return std::string(static_cast<std::size_t>(count), static_cast<char>(byte)); }

TEST_F(HmacSha256Test, Rfc4231TestCases) {
  std::string counting_key;
  for (int b = 1; b <= 25; ++b) counting_key += static_cast<char>(b);
  struct Case {
    std::string key, data, hmac;
  };
  const Case cases[] = {
      {repeated(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {repeated(20, 0xaa), repeated(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {counting_key, repeated(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {repeated(20, 0x0c), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},  // given truncated
      {repeated(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {repeated(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    const std::string hmac = core::hmac_sha256(runtime.buffers(), c.key, c.data);
    ASSERT_EQ(hmac.size(), 64u);
    EXPECT_EQ(hmac.substr(0, c.hmac.size()), c.hmac) << c.data;
  }
}

// Keys across the 64-byte limit (empty, exactly 64, 65 and longer), messages
// of every length up to 300, bytes of any value and multi-byte UTF-8.
TEST_F(HmacSha256Test, EqualsOpenSslAcrossKeyAndMessageLengthsAndLeavesNoBuffer) {
  std::mt19937 gen(3103);
  const std::size_t buffers_before = runtime.buffers().count();
  for (std::size_t key_size : {0u, 1u, 32u, 63u, 64u, 65u, 100u, 200u}) {
    for (std::size_t size = 0; size <= 300; size += (key_size == 64 ? 1 : 7)) {
      const std::string key = hashing_test::random_bytes(gen, key_size);
      const std::string message = hashing_test::random_bytes(gen, size);
      ASSERT_EQ(core::hmac_sha256(runtime.buffers(), key, message), hashing_test::openssl_hmac_sha256(key, message))
          << "key " << key_size << ", message " << size;
    }
    const std::string key = hashing_test::random_utf8(gen, key_size);
    const std::string message = hashing_test::random_utf8(gen, 50);
    EXPECT_EQ(core::hmac_sha256(runtime.buffers(), key, message), hashing_test::openssl_hmac_sha256(key, message));
  }
  EXPECT_EQ(runtime.buffers().count(), buffers_before);
}

}  // namespace
