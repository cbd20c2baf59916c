/*
 * Runs reinitialize on JSON texts against an entry "B1" of kept variables and looks at the maps
 * and lists it leaves behind. A null return means the text was taken and its members merged in;
 * any other return is the reason for a refusal, and the entry must then stand as it was. The first
 * test compares values, the other two follow ownership: what is freed on replacement, and what is
 * spared because a waiting run still holds it. The handles are fetched before the call, since
 * afterwards the variables may point at new containers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "ui/windows/deck_editor/deck_world.h"
#include "ui/windows/initial_variables/reinitialize.h"

namespace {

using namespace deck_test;
using namespace ui::initial_variables;

// Owns the two outer maps that KeptVariables only refers to by handle, so each test starts with no
// entries and gives both maps back at its end.
struct KeptWorld : DeckWorld {
  KeptWorld() {
    kept.persistent_local = maps().create();
    kept.global_variable = maps().create();
  }
  ~KeptWorld() {
    maps().destroy(kept.persistent_local);
    maps().destroy(kept.global_variable);
  }
  // The kept variables of "B1" from a JSON object, with "global" and "local".
  rt::Handle keep(const std::string& json) {
    // The decoded map itself becomes the entry, so the handle returned here stays the one to look
    // members up in after a merge.
    const rt::Handle vars = rt::json::decode(runtime(), json);
    maps().set(vars, "global", static_cast<double>(kept.global_variable));
    // "local" holds the map's own handle as a plain number. Both reserved members are therefore
    // links that a merge has to leave alone, which is why a text naming one is refused.
    maps().set(vars, "local", static_cast<double>(vars));
    maps().set_map(kept.persistent_local, "B1", vars);
    return vars;
  }
  std::string kept_json() { return rt::json::encode_map(runtime(), maps().find(kept.persistent_local, "B1").handle()); }
  KeptVariables kept;
};

TEST(Reinitialize, MergesIntoTheKeptVariables) {
  const struct {
    const char* name;
    const char* kept;  // null: no entry yet
    const char* text;
    const char* refusal;
    std::vector<std::pair<std::string, std::string>> expect;  // member -> its JSON
  } cases[] = {
      {"new entry", nullptr, "{\"a\":1}", nullptr, {{"a", "1.0"}}},
      {"empty object makes an entry", nullptr, "{\n\n}", nullptr, {}},
      {"nested replaced, others kept",
       "{\"l\":[1,2],\"n\":5}",
       "{\"l\":[3],\"m\":{\"x\":{\"y\":[1]}},\"s\":\"t\"}",
       nullptr,
       {{"l", "[ 3.0 ]"}, {"n", "5.0"}, {"s", "\"t\""}}},
      {"empty object changes nothing", "{\"n\":5}", "{}", nullptr, {{"n", "5.0"}}},
      {"reserved refused", "{\"n\":5}", "{\"global\":1}", "notGlobalLocal", {{"n", "5.0"}}},
      {"array refused", "{\"n\":5}", "[1]", "invalidFormat", {{"n", "5.0"}}},
      {"broken refused", "{\"n\":5}", "{\"a\":", "invalidFormat", {{"n", "5.0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeptWorld w;
    if (c.kept) w.keep(c.kept);
    // The last argument lists the containers that runs still hold; empty means that whatever is
    // replaced may be freed.
    const char* refused = reinitialize(w.runtime(), w.kept, "B1", c.text, {});
    if (c.refusal)
      EXPECT_STREQ(refused, c.refusal);
    else
      EXPECT_EQ(refused, nullptr);
    if (!c.kept && c.refusal) continue;
    ASSERT_TRUE(w.maps().is_map(w.kept.persistent_local, "B1"));
    const rt::Handle vars = w.maps().find(w.kept.persistent_local, "B1").handle();
    EXPECT_EQ(w.maps().find(vars, "global").real(), static_cast<double>(w.kept.global_variable));
    EXPECT_EQ(w.maps().find(vars, "local").real(), static_cast<double>(vars));
    for (const auto& [member, json] : c.expect) {
      const rt::Value value = w.maps().find(vars, member);
      // A list member is stored as its handle, so encoding it as a plain value would give the
      // handle's number instead of the elements.
      if (w.maps().is_list(vars, member))
        EXPECT_EQ(rt::json::encode_list(w.runtime(), value.handle()), json) << member;
      else
        EXPECT_EQ(rt::json::encode_value(value), json) << member;
    }
  }
}

TEST(Reinitialize, ANestedObjectBecomesOwnedByTheVariables) {
  KeptWorld w;
  const rt::Handle vars = w.keep("{\"n\":5}");
  // Counted after keep, so the entry's own map is already in the number and only what reinitialize
  // leaves behind can change it.
  const std::size_t before = w.maps().count();
  EXPECT_EQ(reinitialize(w.runtime(), w.kept, "B1", "{\"m\":{\"x\":1}}", {}), nullptr);
  ASSERT_TRUE(w.maps().is_map(vars, "m"));
  EXPECT_EQ(w.maps().count(), before + 1);  // the nested map, the decoded root freed
  // Replacing it again frees the old one.
  EXPECT_EQ(reinitialize(w.runtime(), w.kept, "B1", "{\"m\":{\"x\":2}}", {}), nullptr);
  EXPECT_EQ(w.maps().count(), before + 1);
}

TEST(Reinitialize, NeverFreesAContainerARunStillHolds) {
  KeptWorld w;
  const rt::Handle vars = w.keep("{\"l\":[1,[2]],\"m\":{\"inner\":{\"k\":1}}}");
  const rt::Handle list = w.maps().find(vars, "l").handle();
  const rt::Handle old_m = w.maps().find(vars, "m").handle();
  const rt::Handle inner = w.maps().find(old_m, "inner").handle();
  // A run waits on the whole list, another on a map inside "m".
  const std::vector<rt::Handle> held{list, inner};
  EXPECT_EQ(reinitialize(w.runtime(), w.kept, "B1", "{\"l\":[9],\"m\":{}}", held), nullptr);
  EXPECT_TRUE(w.runtime().lists().exists(list));
  // The old "m" is not in the held list itself; it survives because the held "inner" lies inside
  // it.
  EXPECT_TRUE(w.maps().exists(old_m));
  EXPECT_TRUE(w.maps().exists(inner));
  // Being held delays only the freeing: the variables have a new list at once.
  EXPECT_NE(w.maps().find(vars, "l").handle(), list);
  // Not held: freed as it is replaced.
  const rt::Handle replaced = w.maps().find(vars, "l").handle();
  EXPECT_EQ(reinitialize(w.runtime(), w.kept, "B1", "{\"l\":[8]}", {}), nullptr);
  EXPECT_FALSE(w.runtime().lists().exists(replaced));
  // The runs' containers are let go, not lost to them.
  w.runtime().lists().destroy(list);
  w.maps().destroy(old_m);
}

}  // namespace
