/*
 * Exercises a type that holds either a value or the reason for a failure, using two small
 * functions that can return both sides.
 */
#include "core/utils/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

core::Result<int> half(int n) {
  if (n % 2 != 0) return core::fail("odd: " + std::to_string(n));
  return n / 2;
}

core::Result<> check(bool good) {
  if (!good) return core::fail("not good");
  return {};
}

TEST(Result, CarriesTheValueOrTheReason) {
  const auto good = half(8);
  ASSERT_TRUE(good);
  EXPECT_EQ(good.value(), 4);
  // Unlike failure(), reason() may be called on a success.
  EXPECT_EQ(good.reason(), "");

  const auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.failure().reason, "odd: 3");
  EXPECT_EQ(bad.reason(), "odd: 3");
}

TEST(Result, WithoutAValue) {
  EXPECT_TRUE(check(true).ok());
  EXPECT_EQ(check(false).reason(), "not good");
}

TEST(Result, ReadingTheWrongSideThrows) {
  // The cast to void marks the result as dropped on purpose.
  EXPECT_THROW((void)half(3).value(), std::logic_error);
  EXPECT_THROW((void)half(2).failure(), std::logic_error);
}

TEST(Result, MovesOutValuesThatCannotBeCopied) {
  core::Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
  // Taking the value from an rvalue lets the pointer be moved, since it cannot be copied.
  std::unique_ptr<int> taken = std::move(made).value();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 7);
}

}  // namespace
