#include "core/utils/dev_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"

namespace {

class DevLog : public ::testing::Test {
 protected:
  DevLog() { core_.running_from_ide = true; }

  template <class... V>
  std::string logged(const V&... values) {
    ::testing::internal::CaptureStderr();
    core::log(values...);
    return ::testing::internal::GetCapturedStderr();
  }

  core::CoreState core_;
  core::CoreStateScope scope_{core_};
};

TEST_F(DevLog, WritesNothingOutsideDevelopment) {
  core_.running_from_ide = false;
  EXPECT_EQ(logged("text", 3, true), "");
  EXPECT_EQ(logged(), "");
}

TEST_F(DevLog, NamesTheRunningHandlerAndJoinsTheValues) {
  core::RunningHandlerScope handler("obj_main", "begin step");
  EXPECT_EQ(logged("Attempting to trigger a button from a disabled deck."),
            "obj_main | Step 1 | Attempting to trigger a button from a disabled deck.\n");
  EXPECT_EQ(logged(), "obj_main | Step 1\n");
  EXPECT_EQ(logged("a", 2.5, true), "obj_main | Step 1 | a | 2.50 | 1\n");
  EXPECT_EQ(logged(std::size_t{4}, std::string("s"), rt::Value()), "obj_main | Step 1 | 4 | s | undefined\n");
}

TEST_F(DevLog, KeepsLineBreaksAndLongLinesWhole) {
  core::RunningHandlerScope handler("obj_active_button", "step");
  EXPECT_EQ(logged("one\ntwo"), "obj_active_button | Step 0 | one\ntwo\n");
  const std::string long_text(5000, 'x');
  EXPECT_EQ(logged(long_text), "obj_active_button | Step 0 | " + long_text + "\n");
}

TEST_F(DevLog, NestedHandlersRestoreTheOuterOne) {
  core::RunningHandlerScope outer("obj_main", "async http");
  {
    core::RunningHandlerScope inner("obj_alert", "user event 0");
    EXPECT_EQ(logged("x"), "obj_alert | Other 10 | x\n");
  }
  EXPECT_EQ(logged("y"), "obj_main | Other 62 | y\n");
}

TEST(DevLogKinds, RuntimeEventNamesMapToKindAndNumber) {
  const struct {
    const char* event;
    const char* name;
    int number;
  } cases[] = {
      {"create", "Create", 0},        {"destroy", "Destroy", 0},     {"step", "Step", 0},
      {"begin step", "Step", 1},      {"end step", "Step", 2},       {"alarm 0", "Alarm", 0},
      {"alarm 11", "Alarm", 11},      {"draw", "Draw", 0},           {"user event 15", "Other", 25},
      {"async http", "Other", 62},    {"async dialog", "Other", 63}, {"async network", "Other", 68},
      {"async system", "Other", 75},  {"game end", "Other", 3},      {"socket poll", "Other", 0},
      {"alarm x", "Other", 0},        {"", "Other", 0},
  };
  for (const auto& c : cases) {
    core::HandlerKind kind = core::handler_kind(c.event);
    EXPECT_EQ(kind.name, c.name) << c.event;
    EXPECT_EQ(kind.number, c.number) << c.event;
  }
  EXPECT_EQ(core::log_prefix("obj_main", "alarm 3"), "obj_main | Alarm 3");
}

TEST(DevLogDetection, DevelopmentIsTheEnvironmentVariableSetToOne) {
  const std::string saved = platform::env_get("DRUVO_DEV");
  platform::env_set("DRUVO_DEV", "1");
  EXPECT_TRUE(core::detect_running_from_ide());
  platform::env_set("DRUVO_DEV", "0");
  EXPECT_FALSE(core::detect_running_from_ide());
  platform::env_set("DRUVO_DEV", "");
  EXPECT_FALSE(core::detect_running_from_ide());
  platform::env_set("DRUVO_DEV", saved);
}

}  // namespace
