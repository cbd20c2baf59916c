#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace {

using rt::Value;

TEST(Value, TextFormFollowsTheProgramsNumberRules) {
  struct Case {
    Value value;
    const char* text;
  } cases[] = {
      {Value(12), "12"},
      {Value(-3.0), "-3"},
      {Value(2.5), "2.50"},
      {Value(0.126), "0.13"},
      // Decimals round the number the double holds, halves to even.
      {Value(0.125), "0.12"},
      {Value(0.375), "0.38"},
      {Value(2.675), "2.67"},
      {Value(-0.001), "-0.00"},
      {Value(-1.5), "-1.50"},
      {Value(1e300), "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.00"},
      {Value(-0.0), "0"},
      {Value(-9223372036854775808.0), "-9223372036854775808"},
      {Value(9223372036854775808.0), "9223372036854775808.00"},
      {Value(1e20), "100000000000000000000.00"},
      {Value(std::numeric_limits<double>::infinity()), "inf"},
      {Value(-std::numeric_limits<double>::infinity()), "-inf"},
      {Value(std::nan("")), "NaN"},
      {Value(true), "1"},
      {Value(false), "0"},
      {Value("text"), "text"},
      {Value::int64(9007199254740993LL), "9007199254740993"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.to_text(), c.text);
}

TEST(Value, TruthIsAboveOneHalf) {
  EXPECT_TRUE(Value(1).truthy());
  EXPECT_TRUE(Value(0.51).truthy());
  EXPECT_FALSE(Value(0.5).truthy());
  EXPECT_FALSE(Value(-1).truthy());
  EXPECT_TRUE(Value(true).truthy());
  EXPECT_FALSE(Value().truthy());
  EXPECT_FALSE(Value::null().truthy());
  EXPECT_FALSE(Value("1").truthy());
}

TEST(Value, NullIsDistinctFromUndefinedZeroAndFalse) {
  Value null = Value::null();
  EXPECT_FALSE(null == Value());
  EXPECT_FALSE(null == Value(0));
  EXPECT_FALSE(null == Value(false));
  EXPECT_TRUE(null == Value::null());
}

TEST(Value, ArraysAndStructsAreSharedByReference) {
  Value a = Value::array({1, 2});
  Value b = a;
  b.array_ref()->push_back(3);
  EXPECT_EQ(a.array_ref()->size(), 3u);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == Value::array({1, 2, 3}));

  Value s = Value::structure();
  s.struct_ref()->set("x", 1);
  Value t = s;
  t.struct_ref()->set("x", 2);
  EXPECT_EQ(s.struct_ref()->get("x").real(), 2);
}

// Copies of a text share one heap part: each must live on after the
// others go, and assignment must survive its source living inside the
// value being replaced.
TEST(Value, CopiesAndAssignmentsKeepEveryTextAlive) {
  const std::string long_text(100, 'x');
  Value a(long_text);
  {
    Value b = a;
    Value c;
    c = b;
    const Value& same = c;  // through a reference, as real self-assignment comes
    c = same;               // self-assignment keeps the text
    EXPECT_EQ(c.string(), long_text);
  }
  EXPECT_EQ(a.string(), long_text);

  Value moved = std::move(a);
  EXPECT_EQ(moved.string(), long_text);
  EXPECT_TRUE(a.is_string());  // NOLINT(bugprone-use-after-move): a moved-from text reads empty
  EXPECT_EQ(a.string(), "");

  EXPECT_TRUE(Value("") == Value(std::string()));
  EXPECT_TRUE(Value("abc") == Value(std::string_view("abc")));
  EXPECT_FALSE(Value("abc") == Value("abd"));

  Value holder = Value::array({Value(long_text), 2});
  holder = (*holder.array_ref())[0];  // the source dies with the array it lives in
  EXPECT_EQ(holder.string(), long_text);
  Value other_holder = Value::array({Value(long_text)});
  other_holder = std::move((*other_holder.array_ref())[0]);
  EXPECT_EQ(other_holder.string(), long_text);
}

// Freed texts lend their storage to new ones: a new text never shows the
// content or the hash of one freed before it.
TEST(Value, NewTextsShowNothingOfFreedOnes) {
  const std::string long_text(300, 'L');
  for (int round = 0; round < 3; ++round) {
    std::vector<Value> made;
    for (int i = 0; i < 600; ++i) {
      made.emplace_back(i % 3 == 0 ? long_text + std::to_string(i) : "t" + std::to_string(i));
      made.back().text_hash();
    }
    made.clear();
    for (int i = 0; i < 600; ++i) {
      const std::string text = i % 2 == 0 ? "new" + std::to_string(i) : long_text + "new" + std::to_string(i);
      const Value from_view{std::string_view(text)};
      const Value from_string{std::string(text)};
      ASSERT_EQ(from_view.string(), text);
      ASSERT_EQ(from_string.string(), text);
      ASSERT_EQ(from_view.text_hash(), rt::text_hash(text));
      ASSERT_EQ(from_string.text_hash(), rt::text_hash(text));
      made.push_back(from_view);
    }
  }
}

TEST(Value, StructKeepsOrderAndIndexAcrossRemoval) {
  rt::Struct s;
  s.set("a", 1);
  s.set("b", 2);
  s.set("c", 3);
  s.set("a", 4);
  ASSERT_TRUE(s.remove("b"));
  EXPECT_FALSE(s.remove("b"));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.members()[0].first, "a");
  EXPECT_EQ(s.members()[1].first, "c");
  EXPECT_EQ(s.get("c").real(), 3);
  EXPECT_EQ(s.get("a").real(), 4);
  EXPECT_TRUE(s.get("b").is_undefined());
}

// Small structs are searched, large ones indexed: a struct that grows past
// the point, shrinks below it and grows again answers as a plain list of
// members in order would at every step.
TEST(Value, StructAnswersAsItsMembersInOrderAtEverySize) {
  rt::Struct s;
  std::vector<std::pair<std::string, double>> model;
  const auto agrees = [&](const std::string& step) {
    ASSERT_EQ(s.size(), model.size()) << step;
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(s.members()[i].first, model[i].first) << step;
      ASSERT_TRUE(s.has(model[i].first)) << step;
      ASSERT_EQ(s.get(model[i].first).real(), model[i].second) << step;
    }
    ASSERT_FALSE(s.has("absent")) << step;
    ASSERT_TRUE(s.get("absent").is_undefined()) << step;
  };
  const auto set = [&](const std::string& name, double v) {
    s.set(name, v);
    const auto it = std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == name; });
    if (it == model.end()) model.emplace_back(name, v);
    else it->second = v;
  };
  const auto remove = [&](const std::string& name) {
    const auto it = std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == name; });
    EXPECT_EQ(s.remove(name), it != model.end()) << name;
    if (it != model.end()) model.erase(it);
  };
  for (int i = 0; i < 40; ++i) {
    set("member " + std::to_string(i), i);
    set("member " + std::to_string(i / 2), 100 + i);
    agrees("growing to " + std::to_string(i));
  }
  for (int i = 0; i < 40; i += 3) {
    remove("member " + std::to_string(i));
    agrees("removing " + std::to_string(i));
  }
  remove("member 0");
  // A name that views the member's own text.
  EXPECT_TRUE(s.remove(s.members()[0].first));
  model.erase(model.begin());
  EXPECT_TRUE(s.remove(s.members().back().first));
  model.pop_back();
  agrees("removed by its own text");
  for (int i = 0; i < 30; ++i) {
    set("again " + std::to_string(i), -i);
    agrees("growing again to " + std::to_string(i));
  }
  // Names are whole texts: a prefix or an empty name is another member.
  set("", 7);
  set("again", 8);
  agrees("prefix and empty");
  rt::Struct copy = s;
  copy.set("only in the copy", 1);
  EXPECT_FALSE(s.has("only in the copy"));
  EXPECT_EQ(copy.get("again 3").real(), -3);
}

// Structs let go are kept for the next ones: a new struct never shows what
// an old one held, and one still held through its reference is never
// handed out again.
TEST(Value, ANewStructIsEmptyWhateverStructsWentBefore) {
  rt::StructRef held;
  Value kept_array;
  for (int i = 0; i < 600; ++i) {
    const Value v = Value::structure();
    ASSERT_EQ(v.struct_ref()->size(), 0u) << i;
    v.struct_ref()->set("a", i);
    v.struct_ref()->set("nested", Value::structure());
    v.struct_ref()->get("nested").struct_ref()->set("b", -i);
    if (i % 7 == 0) v.struct_ref()->set("list", Value::array({Value::structure(), "text " + std::to_string(i)}));
    if (i == 300) held = v.struct_ref();
    if (i == 301) kept_array = v.struct_ref()->get("list");
  }
  EXPECT_EQ(held->size(), 2u);
  EXPECT_EQ(held->get("a").real(), 300);
  EXPECT_EQ(held->get("nested").struct_ref()->get("b").real(), -300);
  ASSERT_TRUE(kept_array.is_array());
  EXPECT_EQ((*kept_array.array_ref())[1], Value("text 301"));
  EXPECT_EQ((*kept_array.array_ref())[0].struct_ref()->size(), 0u);
}

TEST(Value, HandleOfNonNumbersIsNone) {
  EXPECT_EQ(Value(5).handle(), 5);
  EXPECT_EQ(Value("5").handle(), rt::kNoHandle);
  EXPECT_EQ(Value(-1).handle(), rt::kNoHandle);
  EXPECT_EQ(Value(std::nan("")).handle(), rt::kNoHandle);
  // Numbers out of any handle's range, and the other kinds of number.
  EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).handle(), rt::kNoHandle);
  EXPECT_EQ(Value(-std::numeric_limits<double>::infinity()).handle(), rt::kNoHandle);
  EXPECT_EQ(Value(1e16).handle(), rt::kNoHandle);
  EXPECT_EQ(Value(9.0e15).handle(), 9'000'000'000'000'000);
  EXPECT_EQ(Value(-0.0).handle(), 0);
  EXPECT_EQ(Value(3.7).handle(), 3);
  EXPECT_EQ(Value(true).handle(), 1);
  EXPECT_EQ(Value::int64(42).handle(), 42);
}

}  // namespace
