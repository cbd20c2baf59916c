// SHA-256 of texts against OpenSSL, the key-suffix rule and the round
// functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "core/hashing/secret_keys.h"
#include "core/hashing/sha256_text.h"
#include "core/hashing/openssl_reference.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

using hashing_test::openssl_sha256;

class Sha256TextTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("DRUVO_KEY_SUFFIX"); }
  void TearDown() override { ::unsetenv("DRUVO_KEY_SUFFIX"); }

  rt::Runtime runtime;
};

TEST_F(Sha256TextTest, KnownDigests) {
  EXPECT_EQ(core::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(core::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(core::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Every length across the one-, two- and three-block boundaries (55/56,
// 119/120), random bytes of every value and random multi-byte UTF-8.
TEST_F(Sha256TextTest, EqualsOpenSslForEveryLengthAndRandomTexts) {
  std::mt19937 gen(20261216);
  for (std::size_t size = 0; size <= 300; ++size) {
    const std::string bytes = hashing_test::random_bytes(gen, size);
    ASSERT_EQ(core::sha256(bytes), openssl_sha256(bytes)) << "bytes, length " << size;
    const std::string ascii(size, static_cast<char>('a' + size % 26));
    ASSERT_EQ(core::sha256(ascii), openssl_sha256(ascii)) << "ascii, length " << size;
    const std::string utf8 = hashing_test::random_utf8(gen, size);
    ASSERT_EQ(core::sha256(utf8), openssl_sha256(utf8)) << "utf-8, characters " << size;
  }
  const std::string large = hashing_test::random_bytes(gen, (1 << 20) + 13);
  EXPECT_EQ(core::sha256(large), openssl_sha256(large));
}

TEST_F(Sha256TextTest, CharactersOutsideAsciiAreHashedAsTheirUtf8Bytes) {
  EXPECT_EQ(core::sha256("é"), openssl_sha256("\xc3\xa9"));
  EXPECT_EQ(core::sha256("😀"), openssl_sha256("\xf0\x9f\x98\x80"));
}

TEST_F(Sha256TextTest, KeySuffixRuleAppliesToThirtyThreeCharactersWhileReinitIsSet) {
  const std::string suffix = core::key_suffix();
  ASSERT_EQ(suffix.size(), 3u);
  const std::string t33(33, 'k');
  std::string multibyte33;  // 33 characters, 66 bytes
  for (int i = 0; i < 33; ++i) multibyte33 += "é";

  EXPECT_EQ(core::sha256(t33), openssl_sha256(t33));
  EXPECT_EQ(core::sha256(multibyte33), openssl_sha256(multibyte33));

  const bool reinit = true;
  EXPECT_EQ(core::sha256(t33, reinit), openssl_sha256(t33 + suffix));
  EXPECT_EQ(core::sha256(multibyte33, reinit), openssl_sha256(multibyte33 + suffix));
  for (std::size_t size : {32u, 34u, 64u}) {
    const std::string t(size, 'k');
    EXPECT_EQ(core::sha256(t, reinit), openssl_sha256(t)) << size;
  }
  // 33 bytes but 32 characters: characters count, not bytes.
  const std::string bytes33 = std::string(31, 'k') + "é";
  EXPECT_EQ(core::sha256(bytes33, reinit), openssl_sha256(bytes33));
  EXPECT_EQ(core::sha256("", reinit), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(Sha256TextTest, KeySuffixComesFromTheEnvironmentWhenWellFormed) {
  const std::string t33(33, 'q');
  const std::string with_default = core::sha256(t33, true);
  ::setenv("DRUVO_KEY_SUFFIX", "x1Y", 1);
  EXPECT_EQ(core::sha256(t33, true), openssl_sha256(t33 + "x1Y"));
  EXPECT_NE(core::sha256(t33, true), with_default);
  // Not three one-byte characters: the built-in suffix stays.
  for (const char* bad : {"ab", "abcd", "é1"}) {
    ::setenv("DRUVO_KEY_SUFFIX", bad, 1);
    EXPECT_EQ(core::sha256(t33, true), with_default) << bad;
  }
}

TEST_F(Sha256TextTest, WordBuilderPacksBytesBigEndian) {
  EXPECT_EQ(core::str2binb("abcde"), (std::vector<std::uint32_t>{0x61626364, 0x65000000}));
  EXPECT_EQ(core::str2binb("é"), (std::vector<std::uint32_t>{0xC3A90000}));
  const std::string suffix = core::key_suffix();
  const auto words = core::str2binb(std::string(33, 'a'), true);
  ASSERT_EQ(words.size(), 9u);  // 36 bytes
  EXPECT_EQ(words[8], (0x61u << 24) | (std::uint32_t(std::uint8_t(suffix[0])) << 16) |
                          (std::uint32_t(std::uint8_t(suffix[1])) << 8) | std::uint8_t(suffix[2]));
}

TEST_F(Sha256TextTest, BlockComputationPadsTheWordArray) {
  // Four bytes: the marker bit takes a word of its own past the end.
  std::vector<std::uint32_t> words = core::str2binb("abcd");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(core::core_sha256(words, 32), openssl_sha256("abcd"));
  ASSERT_EQ(words.size(), 16u);
  EXPECT_EQ(words[1], 0x80000000u);
  EXPECT_EQ(words[15], 32u);

  std::vector<std::uint32_t> two_blocks = core::str2binb(std::string(56, 'x'));
  core::core_sha256(two_blocks, 56 * 8);
  EXPECT_EQ(two_blocks.size(), 32u);
}

TEST_F(Sha256TextTest, RoundFunctionsPresentTheirResultsAsDocumented) {
  EXPECT_EQ(core::safe_add(0xFFFFFFFFll, 1), 0);
  EXPECT_EQ(core::safe_add(0x7FFFFFFF, 1), -2147483648ll);
  EXPECT_EQ(core::safe_add(-1, -1), -2);
  EXPECT_EQ(core::S(1, 1), -2147483648ll);  // signed
  EXPECT_EQ(core::S(0x12345678, 8), 0x78123456);
  EXPECT_EQ(core::R(-1, 4), 0x0FFFFFFFll);  // unsigned
  EXPECT_EQ(core::R(0x80000000ll, 31), 1);

  std::mt19937 gen(7);
  auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t x = gen(), y = gen(), z = gen();
    auto low = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
    ASSERT_EQ(low(core::Ch(x, y, z)), (x & y) ^ (~x & z));
    ASSERT_EQ(low(core::Maj(x, y, z)), (x & y) ^ (x & z) ^ (y & z));
    ASSERT_EQ(low(core::Sigma0256(x)), rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22));
    ASSERT_EQ(low(core::Sigma1256(x)), rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25));
    ASSERT_EQ(low(core::Gamma0256(x)), rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3));
    ASSERT_EQ(low(core::Gamma1256(x)), rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10));
    ASSERT_EQ(core::safe_add(x, y), static_cast<std::int32_t>(x + y));
  }
}

TEST_F(Sha256TextTest, MathbufferIsMadeOnceAsFixedSixtyFourBytes) {
  rt::Handle mathbuffer = rt::kNoHandle;
  core::make_mathbuffer(runtime.buffers(), mathbuffer);
  const rt::Handle made = mathbuffer;
  ASSERT_TRUE(runtime.buffers().exists(made));
  EXPECT_EQ(runtime.buffers().size(made), 64u);
  EXPECT_EQ(runtime.buffers().kind(made), rt::BufferKind::Fixed);
  core::make_mathbuffer(runtime.buffers(), mathbuffer);
  EXPECT_EQ(mathbuffer, made);
}

}  // namespace
