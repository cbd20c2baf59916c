// The linear search against the plain one (std::string_view::find, which
// compares afresh at each place): the same occurrences in every kind of
// series of calls, over texts of few letters, where occurrences overlap and
// partial ones abound, with bytes that begin, continue or break UTF-8, and
// over the texts the plain search takes the product of the lengths for.
#include "runtime/text/text_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using rt::text::Occurrences;
constexpr std::size_t npos = std::string_view::npos;

std::size_t plain_find(std::string_view text, std::string_view sought, std::size_t from) {
  return from > text.size() ? npos : text.find(sought, from);
}

// A text of `length` bytes drawn from the first `letters` of a small set.
std::string drawn(std::mt19937_64& random, std::size_t length, std::size_t letters) {
  static constexpr unsigned char kBytes[] = {'a', 'b', 0xC3, 0xA9, 'A', 0x00, 0xFF, 0x80};
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(kBytes[random() % letters]);
  return text;
}

// What a caller does after an occurrence: the next byte (overlapping), past
// it (not overlapping), or further on.
enum class Step { NextByte, PastIt, FurtherOn };

void expect_series(const std::string& text, const std::string& sought, Step step, std::mt19937_64& random) {
  Occurrences occurrences(text, sought);
  std::size_t from = 0;
  for (;;) {
    const std::size_t found = occurrences.next(from);
    ASSERT_EQ(found, plain_find(text, sought, from)) << "'" << sought << "' in '" << text << "' from " << from;
    if (found == npos) return;
    from = step == Step::NextByte ? found + 1
           : step == Step::PastIt ? found + sought.size()
                                  : found + 1 + random() % (sought.size() + 3);
  }
}

TEST(TextSearch, FindsWhatThePlainSearchFindsInEverySeries) {
  std::mt19937_64 random(107);
  for (int round = 0; round < 40'000; ++round) {
    const std::size_t letters = 1 + random() % 8;
    const std::string text = drawn(random, random() % 120, letters);
    std::string sought = drawn(random, 1 + random() % 12, letters);
    // Half the time a piece of the text, now and then with one byte changed.
    if (!text.empty() && random() % 2 == 0) {
      const std::size_t at = random() % text.size();
      sought = text.substr(at, 1 + random() % (text.size() - at));
      if (random() % 3 == 0) sought[random() % sought.size()] = static_cast<char>('a' + random() % 2);
    }
    for (const Step step : {Step::NextByte, Step::PastIt, Step::FurtherOn}) expect_series(text, sought, step, random);
    // Any order of starts, going back too.
    Occurrences occurrences(text, sought);
    for (int call = 0; call < 6; ++call) {
      const std::size_t from = random() % (text.size() + 3);
      ASSERT_EQ(occurrences.next(from), plain_find(text, sought, from)) << "'" << sought << "' in '" << text << "' from " << from;
    }
  }
}

TEST(TextSearch, TextsThatRepeatThemselvesGiveThePlainAnswers) {
  std::mt19937_64 random(7);
  const std::string as(20'000, 'a');
  std::string abs;
  while (abs.size() < 20'000) abs += "ab";
  const struct {
    const std::string& text;
    std::string sought;
  } cases[] = {
      {as, std::string(400, 'a') + "b"},  // a near miss at every place
      {as, "b" + std::string(400, 'a')},
      {as, std::string(200, 'a') + "b" + std::string(200, 'a')},
      {as, std::string(401, 'a')},  // an occurrence at every place
      {as, std::string(20'000, 'a')},
      {as, std::string(20'001, 'a')},
      {abs, abs.substr(0, 401)},
      {abs, abs.substr(1, 400) + "a"},
      {abs, abs.substr(0, 400) + "b"},
  };
  for (const auto& c : cases)
    for (const Step step : {Step::NextByte, Step::PastIt, Step::FurtherOn}) expect_series(c.text, c.sought, step, random);
}

TEST(TextSearch, AnEmptyTextSoughtOccursNowhereAndAStartPastTheEndFindsNothing) {
  Occurrences empty("abc", "");
  EXPECT_EQ(empty.next(0), npos);
  EXPECT_EQ(rt::text::first_occurrence("abc", ""), npos);
  EXPECT_EQ(rt::text::first_occurrence("", "a"), npos);
  EXPECT_EQ(rt::text::first_occurrence("abc", "c", 2), 2u);
  EXPECT_EQ(rt::text::first_occurrence("abc", "c", 3), npos);
  EXPECT_EQ(rt::text::first_occurrence("abc", "c", 40), npos);
  EXPECT_EQ(rt::text::first_occurrence("abc", "abcd"), npos);
}

}  // namespace
