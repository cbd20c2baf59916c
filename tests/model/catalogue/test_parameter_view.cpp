/*
 * Checks the table that ties parameter kinds to names and numbers, and the view that reads a
 * definition's parameters out of a map. The view is run first over the whole catalogue, compared
 * row by row with the static table, and then over a hand-made definition with odd amounts and
 * missing keys. The last test fixes the spelling of the keys through which definitions are written
 * and read.
 */
#include "model/catalogue/parameter_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/core_state.h"
#include "model/catalogue/command_list.h"
#include "model/catalogue/command_table.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using model::ParameterKind;
using model::ParameterView;
using rt::Value;

// ---- The kinds ---------------------------------------------------------------

TEST(ParameterKinds, EveryKindTheCatalogueUsesHasAName) {
  for (const model::ParameterDef& p : model::command_parameters())
    EXPECT_FALSE(model::parameter_kind_name(p.kind).empty()) << p.command << "/" << p.number;
}

TEST(ParameterKinds, EachNameIsOneKindAndEachNumberReadsBack) {
  std::set<std::string_view> names;
  for (const model::ParameterKindName& row : model::kParameterKindNames) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(model::parameter_kind_of(model::parameter_kind_number(row.kind)), row.kind) << row.name;
  }
  EXPECT_EQ(names.size(), 29u);  // 0 to 30 without 3 and 12
}

TEST(ParameterKinds, ANumberThatNamesNoKindReadsAsNone) {
  // 4.5 must not be cut to 4, and 256 + 4 would become 4 if narrowed to 8 bits. NaN and infinity
  // have no integer value, so they must be turned away before a conversion.
  for (const double number : {3.0, 12.0, 31.0, -1.0, 4.5, 255.0, 256.0 + 4, std::nan(""),
                              std::numeric_limits<double>::infinity()})
    EXPECT_EQ(model::parameter_kind_of(number), std::nullopt) << number;
}

// ---- The view ----------------------------------------------------------------

class ParameterViewTest : public ::testing::Test {
 protected:
  ~ParameterViewTest() override {
    if (list_ != rt::kNoHandle) runtime_.lists().destroy(list_);
    // The exists() check matters because one test destroys its definition itself.
    if (definition_ != rt::kNoHandle && runtime_.maps().exists(definition_)) runtime_.maps().destroy(definition_);
  }
  rt::MapStore& maps() { return runtime_.maps(); }

  rt::Runtime runtime_;
  core::CoreState core_;
  rt::Handle list_ = rt::kNoHandle;
  rt::Handle definition_ = rt::kNoHandle;
};

TEST_F(ParameterViewTest, ReadsEveryCatalogueEntryAsTheTableHoldsIt) {
  list_ = model::scr_command_list(runtime_, core_);
  // Runs on across commands instead of restarting, so the table must be grouped by ascending
  // command id with parameters in view order. The final comparison shows that no row was left
  // over.
  std::size_t seen = 0;
  for (int id = 0; id < model::kCommandTypeCount; ++id) {
    const ParameterView view(maps(), runtime_.lists().get(list_, id).handle());
    for (int i = 0; i < view.count(); ++i, ++seen) {
      const model::ParameterDef& row = model::command_parameters()[seen];
      ASSERT_EQ(row.command, id);
      EXPECT_EQ(view.kind(i), row.kind) << id << "/" << i;
      EXPECT_EQ(view.slot(i), Value(std::string(row.slot))) << id << "/" << i;
      EXPECT_EQ(view.has_default(i), row.fallback.kind != model::DefaultKind::None) << id << "/" << i;
    }
  }
  EXPECT_EQ(seen, model::command_parameters().size());
}

TEST_F(ParameterViewTest, ADefinitionFromThePageIsReadWithinItsOwnKeys) {
  definition_ = maps().create();
  maps().set(definition_, model::parameter_keys::kind(0), 15);
  maps().set(definition_, model::parameter_keys::slot(0), "b0");
  maps().set(definition_, model::parameter_keys::fallback(0), "red");
  maps().set(definition_, model::parameter_keys::kind(1), "2");  // a text names no kind
  maps().set(definition_, model::parameter_keys::slot(1), "v0");
  // A fraction is cut (2.5 gives 2), a huge amount is capped at the number of keys, and negative,
  // NaN, text or undefined amounts count as 0.
  const struct {
    Value amount;
    int count;
  } cases[] = {
      {Value(2.0), 2},  {Value(1.0), 1},   {Value(2.5), 2},      {Value(1e12), 6},  // 6 keys with "amount"
      {Value(-3.0), 0}, {Value(std::nan("")), 0}, {Value("2"), 0}, {Value(), 0},
  };
  for (const auto& c : cases) {
    maps().set(definition_, model::parameter_keys::amount, c.amount);
    EXPECT_EQ(ParameterView(maps(), definition_).count(), c.count) << c.amount.to_text();
  }
  // The last case left the amount undefined, so count() is 0 here, yet reads by index still work:
  // they look at the keys and not at the count. Index 7 has no key and gives no kind.
  const ParameterView view(maps(), definition_);
  EXPECT_EQ(view.kind(0), ParameterKind::ValueLine);
  EXPECT_EQ(view.kind(1), std::nullopt);
  EXPECT_EQ(view.kind(7), std::nullopt);
  EXPECT_TRUE(view.has_default(0));
  EXPECT_EQ(view.default_value(0), Value("red"));
  EXPECT_FALSE(view.has_default(1));
  EXPECT_TRUE(view.slot(2).is_undefined());

  maps().destroy(definition_);
  EXPECT_EQ(ParameterView(maps(), definition_).count(), 0) << "an entry that is gone has no parameters";
}

TEST(ParameterKeys, AreTheStemAndTheNumber) {
  EXPECT_EQ(model::parameter_keys::kind(0), "ud0");
  EXPECT_EQ(model::parameter_keys::label(12), "ud_n12");
  EXPECT_EQ(model::parameter_keys::slot(3), "ud_t3");
  // The number is added in plain decimal without padding, so 0 gives one digit and 80 gives two.
  EXPECT_EQ(model::parameter_keys::fallback(80), "ud_d80");
  EXPECT_EQ(model::parameter_keys::width(1), "ud_m1");
  EXPECT_EQ(model::parameter_keys::options(2), "ud_o2");
}

}  // namespace
