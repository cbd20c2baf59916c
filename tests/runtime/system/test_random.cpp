/*
 * Checks the seeded generator a runtime owns, and the secure source beside it, by drawing numbers
 * and comparing sequences. Tests set a seed, draw, set the same seed again and expect the same
 * numbers, so the order of seeding and drawing matters. Each test gets a fresh fixture, hence a
 * fresh runtime still at its default seed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace {

class RandomTest : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  // Refers into the runtime above, so it must be declared after it.
  rt::Random& random = runtime.random();

  std::vector<std::uint64_t> draws(int n) {
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(random.next_u64());
    return out;
  }
};

TEST_F(RandomTest, ASeedRestartsTheSequence) {
  EXPECT_EQ(random.seed(), rt::Random::kDefaultSeed);
  std::vector<std::uint64_t> from_start = draws(5);

  random.set_seed(rt::Random::kDefaultSeed);
  EXPECT_EQ(draws(5), from_start);

  random.set_seed(42);
  EXPECT_EQ(random.seed(), 42);
  std::vector<std::uint64_t> with_42 = draws(5);
  EXPECT_NE(with_42, from_start);
  random.set_seed(42);
  EXPECT_EQ(draws(5), with_42);

  random.set_seed(-7);  // any 64-bit number seeds
  EXPECT_EQ(random.seed(), -7);
}

TEST_F(RandomTest, TwoRuntimesStartAlike) {
  rt::Runtime other;
  // A braced list is evaluated left to right, so the three draws compare in order.
  EXPECT_EQ(draws(3), (std::vector<std::uint64_t>{other.random().next_u64(), other.random().next_u64(),
                                                   other.random().next_u64()}));
}

TEST_F(RandomTest, RandomiseChoosesAReportedSeed) {
  std::int64_t seed = random.randomise();
  EXPECT_EQ(random.seed(), seed);
  EXPECT_GE(seed, 0);
  EXPECT_LE(seed, 0xffffffffLL);
  std::vector<std::uint64_t> after = draws(3);
  random.set_seed(seed);
  EXPECT_EQ(draws(3), after);
}

TEST_F(RandomTest, RangesHoldTheirBounds) {
  random.set_seed(1);
  std::set<std::int64_t> seen_dice, seen_negative;
  for (int i = 0; i < 2000; ++i) {
    double r = random.random_real(10);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 10.0);
    // The bounds may come reversed: the first, 5, can be drawn and the second, -5, cannot.
    double between = random.random_range(5, -5);
    EXPECT_GT(between, -5.0);
    EXPECT_LE(between, 5.0);
    std::int64_t die = random.irandom_range(1, 6);
    EXPECT_GE(die, 1);
    EXPECT_LE(die, 6);
    seen_dice.insert(die);
    seen_negative.insert(random.irandom(-2));
    EXPECT_LT(random.index_below(3), 3u);
  }
  EXPECT_EQ(seen_dice.size(), 6u);  // both ends are reachable
  // A negative bound counts up to zero, both ends included.
  EXPECT_EQ(seen_negative, (std::set<std::int64_t>{-2, -1, 0}));
  EXPECT_EQ(random.random_range(3, 3), 3.0);
  EXPECT_EQ(random.irandom(0), 0);
  // Zero comes back even though an empty list has no index 0, so callers must check for emptiness
  // themselves.
  EXPECT_EQ(random.index_below(0), 0u);
  // The span holds 2^64 values, a count that wraps to 0 in 64 bits.
  std::int64_t any = random.irandom_range(INT64_MIN, INT64_MAX);  // the whole range does not overflow
  (void)any;
}

TEST_F(RandomTest, SecureSourceLeavesTheSeededSequenceAlone) {
  random.set_seed(9);
  std::uint64_t expected = random.next_u64();
  random.set_seed(9);
  std::vector<std::uint8_t> bytes = random.secure_bytes(64);
  std::uint64_t a = random.secure_u64(), b = random.secure_u64();
  // Had the secure draws used the seeded state, this would be a later number than the first after
  // seed 9.
  EXPECT_EQ(random.next_u64(), expected);
  EXPECT_EQ(random.seed(), 9);

  EXPECT_EQ(bytes.size(), 64u);
  EXPECT_NE(bytes, std::vector<std::uint8_t>(64, 0));
  EXPECT_NE(a, b);
  EXPECT_TRUE(random.secure_bytes(0).empty());
}

}  // namespace
