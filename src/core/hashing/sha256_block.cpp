#include "core/hashing/sha256_block.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define DRUVO_SHA_INSTRUCTIONS 1
#endif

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

#if DRUVO_SHA_INSTRUCTIONS

// The same computation with the SHA extensions. The instructions keep the
// state as the halves ABEF and CDGH and take four schedule words at a time.
// `SwapBytes` loads raw message bytes; without it the input is host-order
// words already.
template <bool SwapBytes>
__attribute__((target("sha,sse4.1,ssse3"))) void compress_instructions(HashState& state, const void* data,
                                                                       std::size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  const auto* block = static_cast<const std::uint8_t*>(data);
  for (std::size_t n = 0; n < count; ++n, block += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      __m128i words;
      if (i < 4) {
        words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        if constexpr (SwapBytes) words = _mm_shuffle_epi8(words, byte_swap);
      } else {
        // W[t-16] + s0(W[t-15]) + W[t-7], then + s1(W[t-2]).
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]),
                                              _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
        words = _mm_sha256msg2_epu32(partial, w[(i + 3) & 3]);
      }
      w[i & 3] = words;
      __m128i message = _mm_add_epi32(
          words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants.data() + 4 * i)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

bool cpu_has_sha_instructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}

#endif

}  // namespace

bool instructions_available() {
#if DRUVO_SHA_INSTRUCTIONS
  // The processor does not change while we run.
  static const bool available = cpu_has_sha_instructions();
  return available;
#else
  return false;
#endif
}

Engine best_engine() { return instructions_available() ? Engine::Instructions : Engine::Portable; }

void compress_words(HashState& h, const std::uint32_t* words, std::size_t count, Engine engine) {
#if DRUVO_SHA_INSTRUCTIONS
  if (engine == Engine::Instructions && instructions_available()) return compress_instructions<false>(h, words, count);
#endif
  for (std::size_t i = 0; i < count; ++i) compress_block(h, words + 16 * i);
}

void compress_bytes(HashState& h, const std::uint8_t* bytes, std::size_t count, Engine engine) {
#if DRUVO_SHA_INSTRUCTIONS
  if (engine == Engine::Instructions && instructions_available()) return compress_instructions<true>(h, bytes, count);
#endif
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
