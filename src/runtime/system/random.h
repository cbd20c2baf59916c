// Random numbers: a seeded generator whose sequence a seed repeats (shuffles,
// random picks), and a separate secure source for anything that must not be
// guessed (tokens, nonces), which never touches the seeded sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {
class Runtime;

class Random {
 public:
  // Starts from kDefaultSeed, so runs repeat unless randomised.
  static constexpr std::int64_t kDefaultSeed = 0;

  explicit Random(Runtime& runtime);

  // Restarts the sequence from the seed.
  void set_seed(std::int64_t seed);
  // The seed last set (by set_seed or randomise).
  std::int64_t seed() const { return seed_; }
  // Seeds from the operating system's entropy (the clock where none is
  // available); returns the new seed.
  std::int64_t randomise();

  // A real in [0, n) (in (n, 0] for a negative n).
  double random_real(double n);
  // A real between a and b, b itself excluded unless a == b.
  double random_range(double a, double b);
  // A whole number from 0 to n, both included (n may be negative).
  std::int64_t irandom(std::int64_t n);
  // A whole number between a and b, both included, in either order.
  std::int64_t irandom_range(std::int64_t a, std::int64_t b);

  // The raw sequence: 64 random bits, and an index in [0, bound) without
  // bias (0 when bound is 0).
  std::uint64_t next_u64();
  std::uint64_t index_below(std::uint64_t bound);

  // From the kernel's cryptographic source (getrandom). Throws RuntimeError
  // only when the system has no random source at all.
  std::vector<std::uint8_t> secure_bytes(std::size_t count);
  std::uint64_t secure_u64();

 private:
  double unit();  // [0, 1)

  [[maybe_unused]] Runtime& runtime_;
  std::int64_t seed_ = kDefaultSeed;
  std::uint64_t state_[4] = {};
};

}  // namespace rt
