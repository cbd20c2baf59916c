#include "core/hashing/sha256_block.h"

namespace core::sha256_detail {

namespace {

inline std::uint32_t load_big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// One block, FIPS 180-4 section 6.2.2. The schedule is kept as a ring of
// sixteen words so it stays in registers.
inline void compress_block(HashState& state, const std::uint32_t* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = block[t];
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int t = 0; t < 64; ++t) {
    std::uint32_t wt;
    if (t < 16) {
      wt = w[t];
    } else {
      wt = small_sigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + small_sigma0(w[(t - 15) & 15]) + w[t & 15];
      w[t & 15] = wt;
    }
    const std::uint32_t t1 = h + big_sigma1(e) + ch(e, f, g) + kRoundConstants[t] + wt;
    const std::uint32_t t2 = big_sigma0(a) + maj(a, b, c);
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

void compress_words(HashState& h, const std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) compress_block(h, words + 16 * i);
}

void compress_bytes(HashState& h, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t block[16];
    for (int t = 0; t < 16; ++t) block[t] = load_big_endian(bytes + 64 * i + 4 * t);
    compress_block(h, block);
  }
}

std::string to_hex(const HashState& h) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(64, '0');
  for (int k = 0; k < 8; ++k)
    for (int d = 0; d < 8; ++d) out[8 * k + d] = kDigits[(h[k] >> (28 - 4 * d)) & 0xF];
  return out;
}

}  // namespace core::sha256_detail
