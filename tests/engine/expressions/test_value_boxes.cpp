// Value boxes: the one reader of parameter texts as values.
#include <gtest/gtest.h>

#include "core/utils/alerts.h"
#include "engine/expressions/value_boxes.h"
#include "runtime/runtime.h"

namespace {

struct NoAlerts : core::Alerts {
  void scr_alert(std::string_view) override {}
};

TEST(ValueBoxes, AValueThatIsNoTextReadsUndefined) {
  rt::Runtime runtime;
  NoAlerts alerts;
  const engine::EvalScope scope{runtime, alerts};
  EXPECT_TRUE(engine::scr_parse_parameters(scope, rt::Value(5.0)).is_undefined());
}

}  // namespace
