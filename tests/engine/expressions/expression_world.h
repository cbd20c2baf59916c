// A run's variables for reading parameters: the run's map with "global" and
// "local", the global map, one persistent button, and alerts recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace expressions_test {

struct RecordedAlerts : core::Alerts {
  std::vector<std::string> texts;
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
};

struct World {
  rt::Runtime runtime;
  core::CoreState core;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  RecordedAlerts alerts;
  // The variables the runs own are the user's; persistent_local, which
  // holds a button's variables by id, is the program's.
  rt::Handle global_variable = maps.create(rt::Owner::User);
  rt::Handle local_variable = maps.create(rt::Owner::User);
  rt::Handle persistent_local = maps.create();
  engine::EvalScope scope{runtime, alerts, core, local_variable, persistent_local};

  World() {
    core.kv_lan_default = core::src_lan_default();
    maps.set(local_variable, "global", static_cast<double>(global_variable));
    maps.set(local_variable, "local", static_cast<double>(local_variable));
  }

  // A list of numbers owned by `map` under `key`.
  rt::Handle add_list(rt::Handle map, std::string_view key, std::vector<double> numbers) {
    const rt::Handle list = lists.create();
    for (double n : numbers) lists.add(list, n);
    maps.set_list(map, key, list);
    return list;
  }
  rt::Handle add_map(rt::Handle map, std::string_view key) {
    const rt::Handle child = maps.create();
    maps.set_map(map, key, child);
    return child;
  }
  // A persistent button's variable map, as the button index makes it.
  rt::Handle add_persistent_button(std::string_view id) {
    const rt::Handle variables = maps.create(rt::Owner::User);
    maps.set_map(persistent_local, id, variables);
    maps.set(variables, "global", static_cast<double>(global_variable));
    maps.set(variables, "local", static_cast<double>(variables));
    return variables;
  }
};

// Same kind and same content; reals within a rounding error.
inline void expect_same(const rt::Value& expected, const rt::Value& actual, std::string_view what) {
  SCOPED_TRACE(std::string(what));
  ASSERT_EQ(static_cast<int>(expected.kind()), static_cast<int>(actual.kind()))
      << "expected " << expected.to_text() << ", got " << actual.to_text();
  if (expected.is_real() && !std::isnan(expected.real()) && !std::isinf(expected.real())) {
    EXPECT_NEAR(expected.real(), actual.real(), 1e-9);
  } else {
    EXPECT_EQ(expected.to_text(), actual.to_text());
  }
}

// One value box read in a fresh world: its value and the alerts it showed.
struct BoxCase {
  std::string box;
  rt::Value expected;
  std::vector<std::string> alerts = {};
};

template <class TheWorld>
void check_boxes(const std::vector<BoxCase>& cases) {
  for (const BoxCase& c : cases) {
    TheWorld world;
    expect_same(c.expected, engine::scr_parse_parameters(world.scope, c.box), c.box);
    EXPECT_EQ(c.alerts, world.alerts.texts) << c.box;
  }
}

}  // namespace expressions_test
