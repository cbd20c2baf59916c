/*
 * Sorts lists and arrays of texts by their letters and then by their number, and compares the
 * outcome with plain vectors of strings. The fixture turns such vectors into runtime values, runs
 * one of the two sorts and reads the result back. The list sort returns a new list and the array
 * sort works in place, so each has its own helper. Lists live in the fixture's runtime and travel
 * as handles, which are numbers inside values.
 */
#include "core/utils/natural_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/runtime.h"

namespace {

class NaturalSort : public ::testing::Test {
 protected:
  rt::Value make_list(const std::vector<std::string>& entries) {
    rt::Handle list = runtime_.lists().create();
    for (const std::string& e : entries) runtime_.lists().add(list, rt::Value(e));
    return rt::Value(static_cast<double>(list));
  }
  std::vector<std::string> entries(const rt::Value& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < runtime_.lists().size(list.handle()); ++i)
      out.push_back(runtime_.lists().get(list.handle(), static_cast<std::ptrdiff_t>(i)).string());
    return out;
  }
  // An empty `in` cannot go through here: the sort hands an empty list back itself, so the handles
  // would be equal and one list would be destroyed twice.
  std::vector<std::string> sorted(const std::vector<std::string>& in, bool type_first, bool skip_first) {
    rt::Value list = make_list(in);
    rt::Value result = core::scr_true_alphaorder(runtime_.lists(), list, rt::Value(type_first), rt::Value(skip_first));
    EXPECT_NE(result.handle(), list.handle());
    EXPECT_EQ(entries(list), in) << "the given list is left as it was";
    // Read before the list that holds the entries is destroyed.
    std::vector<std::string> out = entries(result);
    runtime_.lists().destroy(result.handle());
    runtime_.lists().destroy(list.handle());
    return out;
  }
  // The position each entry takes decides; equal entries keep their order.
  static std::vector<std::string> sort_array(const std::vector<std::string>& in) {
    rt::Array values;
    for (const std::string& e : in) values.emplace_back(e);
    rt::Value array = rt::Value::array(std::move(values));
    rt::Value result = core::array_sort_custom(array);
    EXPECT_EQ(result.array_ref(), array.array_ref()) << "sorted in place";
    std::vector<std::string> out;
    for (const rt::Value& v : *array.array_ref()) out.push_back(v.string());
    return out;
  }

  // GoogleTest makes a new fixture for each test, so lists of one test do not count in another.
  rt::Runtime runtime_;
};

TEST_F(NaturalSort, LettersDecideThenTheNumberOfAllDigits) {
  EXPECT_EQ(sorted({"Scene 10", "Scene 2", "Scene", "Camera"}, false, false),
            (std::vector<std::string>{"Camera", "Scene", "Scene 2", "Scene 10"}));
  EXPECT_EQ(sort_array({"b", "a10", "a9", "A1"}), (std::vector<std::string>{"A1", "a9", "a10", "b"}));
}

// "a1b2" and "a12b" both have the letters "ab" and the digits 12. "item0" stays ahead of "item",
// so a missing number counts like 0 and not as less.
TEST_F(NaturalSort, CaseDigitsPositionAndPunctuationMakeEqualEntries) {
  // Equal entries keep their order here, so each pair comes out as given.
  for (const auto& pair : std::vector<std::vector<std::string>>{
           {"a1b2", "a12b"}, {"a12b", "a1b2"}, {"Apple", "apple"}, {"apple", "Apple"},
           {"Mic/Aux", "Mic Aux"}, {"Mic Aux", "Mic/Aux"}, {"item", "Item"}, {"item0", "item"}}) {
    EXPECT_EQ(sort_array(pair), pair);
  }
}

TEST_F(NaturalSort, TypeFirstSortsOnTheFirstCharacterBeforeTheRest) {
  // "1" comes before "9", although 10 is the greater number.
  EXPECT_EQ(sorted({"9", "10"}, true, false), (std::vector<std::string>{"10", "9"}));
  EXPECT_EQ(sorted({"b10", "b2", "aZ", "0flag"}, true, false),
            (std::vector<std::string>{"0flag", "aZ", "b2", "b10"}));
}

TEST_F(NaturalSort, SkippingTheFirstCharacter) {
  // Without "a" and "b" no letters are left to differ, so 9 comes before 10.
  EXPECT_EQ(sorted({"a10", "b9"}, false, true), (std::vector<std::string>{"b9", "a10"}));
  EXPECT_EQ(sorted({"bapple", "0apple"}, false, true), (std::vector<std::string>{"bapple", "0apple"}));
  EXPECT_EQ(sorted({"0apple", "bapple"}, false, true), (std::vector<std::string>{"0apple", "bapple"}));
}

TEST_F(NaturalSort, CharactersPastTheFiveHundredAndFirstMakeNoDifference) {
  // 501 characters, so the letter added below is the 502nd. It goes unread when the first
  // character is skipped, but still decides when it is not.
  const std::string head = "b" + std::string(500, 'x');
  EXPECT_EQ(sorted({head + "b", head + "a"}, false, true), (std::vector<std::string>{head + "b", head + "a"}));
  EXPECT_EQ(sorted({head + "b", head + "a"}, false, false), (std::vector<std::string>{head + "a", head + "b"}));
}

TEST_F(NaturalSort, LeavesOutTheConnectionFlagOfTheVariableViewer) {
  EXPECT_EQ(sorted({"0zentrovaxil_connected", "bname", "0zentrovaxil_connected", "zentrovaxil_connected"}, true,
                   false),
            (std::vector<std::string>{"bname", "zentrovaxil_connected"}));
  // sorted() expects a handle other than the given one, so this is a new, empty list.
  EXPECT_TRUE(sorted({"0zentrovaxil_connected"}, false, false).empty());
}

TEST_F(NaturalSort, UndefinedOrEmptyListsComeBackAsTheyAre) {
  EXPECT_TRUE(core::scr_true_alphaorder(runtime_.lists(), rt::Value()).is_undefined());
  rt::Value empty = make_list({});
  EXPECT_EQ(core::scr_true_alphaorder(runtime_.lists(), empty).handle(), empty.handle());
  // Just the list made above: neither call created another.
  EXPECT_EQ(runtime_.lists().count(), 1u);
}

TEST_F(NaturalSort, AnUnknownListHandleIsARuntimeError) {
  EXPECT_THROW(core::scr_true_alphaorder(runtime_.lists(), rt::Value(12345.0)), rt::RuntimeError);
}

}  // namespace
