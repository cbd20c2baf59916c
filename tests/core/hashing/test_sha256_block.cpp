// Both ways of computing SHA-256 blocks give OpenSSL's digests.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/hashing/openssl_reference.h"
#include "core/hashing/sha256_block.h"

namespace {

namespace detail = core::sha256_detail;

// Pads a message as the standard does and runs one engine over it.
std::string digest_with(detail::Engine engine, const std::string& message, bool as_words) {
  std::vector<std::uint8_t> padded(message.begin(), message.end());
  padded.push_back(0x80);
  while (padded.size() % 64 != 56) padded.push_back(0);
  const std::uint64_t bits = std::uint64_t{message.size()} * 8;
  for (int k = 0; k < 8; ++k) padded.push_back(static_cast<std::uint8_t>(bits >> (56 - 8 * k)));

  detail::HashState h = detail::kInitialHash;
  if (as_words) {
    std::vector<std::uint32_t> words(padded.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = (std::uint32_t{padded[4 * i]} << 24) | (std::uint32_t{padded[4 * i + 1]} << 16) |
                 (std::uint32_t{padded[4 * i + 2]} << 8) | padded[4 * i + 3];
    detail::compress_words(h, words.data(), words.size() / 16, engine);
  } else {
    detail::compress_bytes(h, padded.data(), padded.size() / 64, engine);
  }
  return detail::to_hex(h);
}

TEST(Sha256Block, EveryEngineAndInputFormEqualsOpenSsl) {
  std::vector<detail::Engine> engines = {detail::Engine::Portable};
  if (detail::instructions_available()) engines.push_back(detail::Engine::Instructions);
  std::mt19937 gen(99);
  for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 119u, 120u, 200u, 1000u, 4099u}) {
    const std::string message = hashing_test::random_bytes(gen, size);
    const std::string expected = hashing_test::openssl_sha256(message);
    for (detail::Engine engine : engines) {
      EXPECT_EQ(digest_with(engine, message, false), expected) << size;
      EXPECT_EQ(digest_with(engine, message, true), expected) << size;
    }
  }
}

}  // namespace
