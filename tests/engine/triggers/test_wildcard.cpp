// Wildcard comparison of trigger texts with the patterns users write:
// anchoring, escapes, letter case, empty captures, the single pass, and the
// wildcard map a run receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/triggers/wildcard.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  std::string pattern;
  bool case_sensitive;
  bool allow_empty;
  bool fits;
  std::vector<std::string> captures;
};

std::vector<Case> cases() {
  return {
      {"empty pattern fits the empty text", "", "", false, false, true, {}},
      {"empty pattern fits nothing else", "a", "", false, false, false, {}},
      {"one star takes the whole text", "hello there", "*", false, false, true, {"hello there"}},
      {"one star never fits the empty text", "", "*", false, false, false, {}},
      {"not even with empty captures", "", "*", false, true, false, {}},
      {"no star: the whole text, case ignored", "Hello", "hELLO", false, false, true, {}},
      {"no star: case kept when asked", "Hello", "hello", true, false, false, {}},
      {"no star: no partial fit", "Hello you", "hello", false, false, false, {}},
      {"captures keep the text's case", "!SO BobRoss", "!so *", false, false, true, {"BobRoss"}},
      {"case-sensitive literal", "!SO Bob", "!so *", true, false, false, {}},
      {"escaped star is literal", "a*b", "a\\*b", false, false, true, {}},
      {"escaped star does not fit other text", "axb", "a\\*b", false, false, false, {}},
      {"doubled backslash is one backslash", "a\\b", "a\\\\b", false, false, true, {}},
      {"escaped backslash before a star", "a\\xyz", "a\\\\*", false, false, true, {"xyz"}},
      {"trailing backslash is dropped", "ab", "ab\\", false, false, true, {}},
      {"adjacent literals refuse an empty capture", "ab", "a*b", false, false, false, {}},
      {"adjacent literals give an empty capture when allowed", "ab", "a*b", false, true, true, {""}},
      {"first piece anchored at the start", "xab", "a*", false, false, false, {}},
      {"literal last piece anchored at the end", "abx", "*b", false, false, false, {}},
      {"last piece at its first occurrence only", "abb", "*b", false, false, false, {}},
      {"two stars then a literal never fit", "ab", "**b", false, false, false, {}},
      {"two stars then a literal, empty allowed", "ab", "**b", false, true, false, {}},
      {"two stars at the end: the second is empty", "abc", "a**", false, false, false, {}},
      {"two stars at the end, empty allowed", "abc", "a**", false, true, true, {"bc", ""}},
      {"star at the end takes the rest", "go now", "go*", false, false, true, {" now"}},
      {"middle pieces at their first occurrence", "a-b-c", "*-*", false, false, true, {"a", "b-c"}},
      {"several captures in order", "a1b22c", "a*b*c", false, false, true, {"1", "22"}},
      // A false start that overlaps the piece: the search falls back within
      // what it matched instead of starting over after it.
      {"piece found after a false start of its own prefix", "0001 go", "*001 *", false, false, true, {"0", "go"}},
      {"last piece found after a false start", "xaaab", "x*aab", false, false, true, {"a"}},
      {"middle piece missing", "a1x2c", "a*b*c", false, false, false, {}},
      {"non-ASCII letters ignore case", "ÄBÇ Öl", "äbç *", false, false, true, {"Öl"}},
      {"non-ASCII capture lengths", "ßü→x", "*→*", false, false, true, {"ßü", "x"}},
      {"ill-formed bytes are characters of their own", "\xff\xfe", "\xff*", false, false, true, {"\xfe"}},
      {"different ill-formed bytes differ", "\xff", "\xfe", false, false, false, {}},
  };
}

TEST(WildcardCompare, FitsAndCapturesByTheTable) {
  engine::WildcardComparer comparer;
  engine::WildcardFit fit;
  for (const Case& c : cases()) {
    const engine::WildcardText text(c.text);
    comparer.compare(text, c.pattern, c.case_sensitive, c.allow_empty, fit);
    EXPECT_EQ(fit.success, c.fits) << c.name;
    if (!c.fits) {
      EXPECT_TRUE(fit.captures.empty()) << c.name;
      continue;
    }
    std::vector<std::string> captured(fit.captures.begin(), fit.captures.end());
    EXPECT_EQ(captured, c.captures) << c.name;
  }
}

TEST(WildcardCompare, OneTextServesManyPatternsInBothCases) {
  engine::WildcardComparer comparer;
  engine::WildcardFit fit;
  const engine::WildcardText text("Play Song");
  comparer.compare(text, "play *", false, false, fit);
  EXPECT_TRUE(fit.success);
  comparer.compare(text, "play *", true, false, fit);
  EXPECT_FALSE(fit.success);
  comparer.compare(text, "Play *", true, false, fit);
  ASSERT_TRUE(fit.success);
  EXPECT_EQ(fit.captures.at(0), "Song");
}

TEST(WildcardCompare, PathologicalPatternsStayLinear) {
  // Quadratic search would take minutes here; a single linear pass is instant.
  const std::string text(200000, 'a');
  engine::WildcardComparer comparer;
  engine::WildcardFit fit;
  const engine::WildcardText prepared(text);
  comparer.compare(prepared, "*" + std::string(50000, 'a') + "b*", false, true, fit);
  EXPECT_FALSE(fit.success);
  std::string stars;
  for (int i = 0; i < 50000; ++i) stars += "*a";
  comparer.compare(prepared, stars + "*", false, true, fit);
  EXPECT_TRUE(fit.success);
  EXPECT_EQ(fit.captures.size(), 50001u);
  EXPECT_EQ(fit.captures.back().size(), 150000u);
  // Captures never overlap: however many stars, together they hold at most the text.
  std::size_t captured = 0;
  for (std::string_view capture : fit.captures) captured += capture.size();
  EXPECT_EQ(captured, text.size() - 50000);
  comparer.compare(prepared, std::string(100000, '\\'), false, false, fit);
  EXPECT_FALSE(fit.success);
}

TEST(WildcardMap, SuccessHoldsMessageCountAndNumberKeyedCaptures) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle map = engine::scr_message_compare(runtime, "!Hug Alice Bob", "!hug * *");
  EXPECT_EQ(maps.find(map, "success"), rt::Value(true));
  EXPECT_EQ(maps.find(map, "message").string(), "!Hug Alice Bob");
  EXPECT_EQ(maps.find(map, "wildcardcount").real(), 2);
  EXPECT_EQ(maps.find(map, 0.0).string(), "Alice");
  EXPECT_EQ(maps.find(map, 1.0).string(), "Bob");
  EXPECT_FALSE(maps.has(map, "0"));
  EXPECT_EQ(maps.size(map), 5u);
  maps.destroy(map);
}

TEST(WildcardMap, WithoutStarsCountIsZeroAndFailureHoldsOnlySuccess) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle plain = engine::scr_message_compare(runtime, "Hi", "hi");
  EXPECT_EQ(maps.find(plain, "wildcardcount").real(), 0);
  EXPECT_EQ(maps.find(plain, "message").string(), "Hi");
  const rt::Handle failed = engine::scr_message_compare(runtime, "Hi", "ho*");
  EXPECT_EQ(maps.size(failed), 1u);
  EXPECT_EQ(maps.find(failed, "success"), rt::Value(false));
  maps.destroy(plain);
  maps.destroy(failed);
  EXPECT_EQ(maps.count(), 0u);
}

}  // namespace
