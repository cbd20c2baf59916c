// The seeded generator is xoshiro256** (Blackman and Vigna), its state
// filled from the seed by splitmix64.
#include "runtime/system/random.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/value.h"

namespace rt {

namespace {

// Advances x by a fixed odd step and mixes a copy of it. The mixing is one-to-one, so the four
// successive calls in set_seed give four different words. At most one of them can be zero, which
// matters because next_u64 would return 0 forever from an all-zero state.
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// k must lie in 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Fills the buffer from getrandom, or /dev/urandom on kernels without it.
bool fill_secure(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // getrandom may hand over fewer bytes than asked, so each pass asks for the rest, past what is
    // already there.
    ssize_t got = getrandom(out + done, count - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == count) return true;
  std::FILE* urandom = std::fopen("/dev/urandom", "rb");
  if (!urandom) return false;
  // Bytes getrandom already gave are kept; the device fills the remainder.
  done += std::fread(out + done, 1, count - done, urandom);
  std::fclose(urandom);
  return done == count;
}

}  // namespace

Random::Random(Runtime& runtime) : runtime_(runtime) { set_seed(kDefaultSeed); }

void Random::set_seed(std::int64_t seed) {
  seed_ = seed;
  auto x = static_cast<std::uint64_t>(seed);
  for (std::uint64_t& word : state_) word = splitmix64(x);
}

std::int64_t Random::randomise() {
  std::uint64_t entropy = 0;
  std::uint8_t bytes[8];
  if (fill_secure(bytes, sizeof bytes)) {
    std::memcpy(&entropy, bytes, sizeof entropy);
  } else {
    entropy = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
              static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
  // Seeds are shown to users and stored as numbers: keep them to 32 bits.
  set_seed(static_cast<std::int64_t>(entropy & 0xffffffffULL));
  return seed_;
}

std::uint64_t Random::next_u64() {
  // The result comes from state_[1] as it stands before the step below changes it.
  std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  // These two lines read state_[2] and state_[3] as just updated, so the order of the four XORs is
  // part of the generator: swapping them changes the sequence of every seed.
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

std::uint64_t Random::index_below(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-and-reject: unbiased, rarely more than one draw.
  unsigned __int128 product = static_cast<unsigned __int128>(next_u64()) * bound;
  auto low = static_cast<std::uint64_t>(product);
  // The threshold is below bound, so a low half of bound or more is accepted without the costly
  // division.
  if (low < bound) {
    // This is 2^64 mod bound in 64-bit arithmetic. For bound 3 it is 1, so a low half of 0 is
    // drawn again and each index keeps the same number of draws.
    std::uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(next_u64()) * bound;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53.
double Random::unit() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }

double Random::random_real(double n) { return random_range(0.0, n); }

double Random::random_range(double a, double b) {
  // Equal ends return without a draw, leaving the sequence where it was; irandom_range does draw
  // in that case.
  if (a == b) return a;
  double result = a + (b - a) * unit();
  // Rounding can land on b itself; b stays excluded.
  if ((a < b && result >= b) || (a > b && result <= b)) result = std::nextafter(b, a);
  return result;
}

std::int64_t Random::irandom(std::int64_t n) { return irandom_range(0, n); }

std::int64_t Random::irandom_range(std::int64_t a, std::int64_t b) {
  std::int64_t low = std::min(a, b), high = std::max(a, b);
  // Unsigned arithmetic: the span of the full 64-bit range still fits.
  std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  // For -3 and 2 the span is 5 and index_below(6) gives 0 to 5. At the full range span + 1 would
  // wrap to 0, for which index_below returns 0, so the raw draw is used.
  std::uint64_t offset = span == UINT64_MAX ? next_u64() : index_below(span + 1);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset);
}

std::vector<std::uint8_t> Random::secure_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (count > 0 && !fill_secure(bytes.data(), count))
    throw RuntimeError("no secure random source is available");
  return bytes;
}

std::uint64_t Random::secure_u64() {
  std::vector<std::uint8_t> bytes = secure_bytes(sizeof(std::uint64_t));
  std::uint64_t value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

}  // namespace rt
