/*
 * Captures what core::DevLog writes to standard error and compares it with the form "object |
 * Event number | value | value". Test objects run in the runtime's frame or through a user event
 * and log from inside their handlers, so the prefix shows which object and event the runtime holds
 * as current at that moment. Further tests cover the escaping of values, the mapping from event
 * names to kind and number, and the environment variable that marks development. GoogleTest allows
 * one capture of standard error at a time, so one logged() call has to end before the next begins.
 */
#include "core/utils/dev_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace {

// An object whose handlers log what the test hands them.
class LoggingObject : public rt::Instance {
 public:
  LoggingObject(std::string name, std::function<void()> body) : name_(std::move(name)), body_(std::move(body)) {}
  std::string object_name() const override { return name_; }
  // Begin step and step share the body, so one run_frame() runs it twice, first as Step 1 and then
  // as Step 0.
  void on_begin_step() override { body_(); }
  void on_step() override { body_(); }
  // The number is ignored here, so a log line can only get it from the runtime.
  void on_user_event(int) override { body_(); }

 private:
  std::string name_;
  std::function<void()> body_;
};

class DevLog : public ::testing::Test {
 protected:
  template <class... V>
  std::string logged(const V&... values) {
    ::testing::internal::CaptureStderr();
    log_.log(values...);
    return ::testing::internal::GetCapturedStderr();
  }

  rt::Runtime runtime_;
  // Declared after runtime_ and therefore destroyed before it, so the pointer it holds does not
  // outlive the runtime.
  core::DevLog log_{true, &runtime_};
};

TEST_F(DevLog, WritesNothingOutsideDevelopment) {
  log_.set_enabled(false);
  EXPECT_EQ(logged("text", 3, true), "");
  EXPECT_EQ(logged(), "");
  // A log built without arguments is disabled and has no runtime; logging through it must simply
  // do nothing.
  const core::DevLog silent;
  ::testing::internal::CaptureStderr();
  silent.log("made without arguments");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DevLog, OutsideAnyHandlerTheObjectIsADash) {
  EXPECT_EQ(logged("x"), "- | Other 0 | x\n");
  // Without a runtime there is nobody to ask for the current handler, and the prefix is the same
  // as outside any handler.
  log_.set_runtime(nullptr);
  EXPECT_EQ(logged("y"), "- | Other 0 | y\n");
}

TEST_F(DevLog, NamesTheRunningHandlerAndJoinsTheValues) {
  std::vector<std::string> lines;
  auto& object = runtime_.instances().create<LoggingObject>("obj_main", [&] {
    lines.push_back(logged("Attempting to trigger a button from a disabled deck."));
    lines.push_back(logged());
    lines.push_back(logged("a", 2.5, true));
    lines.push_back(logged(std::size_t{4}, std::string("s"), rt::Value()));
  });
  runtime_.instances().run_frame();
  // The body adds four lines per run, so indexes 0 to 3 all come from begin step. The assertion
  // stops the test before a missing line could be indexed.
  ASSERT_GE(lines.size(), 4u);  // begin step comes first
  EXPECT_EQ(lines[0], "obj_main | Step 1 | Attempting to trigger a button from a disabled deck.\n");
  // With no values the line ends after the prefix, without a dangling separator.
  EXPECT_EQ(lines[1], "obj_main | Step 1\n");
  // Values are written as in the program's texts: 2.5 with two decimals, true as 1.
  EXPECT_EQ(lines[2], "obj_main | Step 1 | a | 2.50 | 1\n");
  EXPECT_EQ(lines[3], "obj_main | Step 1 | 4 | s | undefined\n");
  object.destroy();
}

// A text's line breaks stay inside its line, written as "\n"; a long one
// comes out whole.
TEST_F(DevLog, KeepsEachCallOnOneLineAndLongLinesWhole) {
  const std::string long_text(5000, 'x');
  std::vector<std::string> lines;
  runtime_.instances().create<LoggingObject>("obj_active_button", [&] {
    lines.push_back(logged("one\ntwo"));
    lines.push_back(logged(long_text));
  });
  runtime_.instances().run_frame();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "obj_active_button | Step 0 | one\\ntwo\n");
  EXPECT_EQ(lines[3], "obj_active_button | Step 0 | " + long_text + "\n");
}

// Outside text (a client's name, a button id, a header) can neither end the
// line, nor fake a part of it, nor turn it round in a viewer; any other
// UTF-8 is written as it is, other bytes as escapes.
TEST_F(DevLog, EscapesWhatCouldForgeALineOrAPartOfIt) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"Mallory\n- | Other 62 | FORGED", "Mallory\\n- \\| Other 62 \\| FORGED"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"del\x7F", "del\\x7F"},
      {"next\xC2\x85line", "next\\u0085line"},
      {"csi\xC2\x9B", "csi\\u009B"},
      {"line\xE2\x80\xA8sep", "line\\u2028sep"},
      {"para\xE2\x80\xA9", "para\\u2029"},
      {"\xE2\x80\xAE" "flipped", "\\u202Eflipped"},
      {"\xE2\x81\xA6isolate\xE2\x81\xA9", "\\u2066isolate\\u2069"},
      {"\u200Eltr\u200F\u061C", "\\u200Eltr\\u200F\\u061C"},
      {"zero\u200Bwidth\uFEFF", "zero\\u200Bwidth\\uFEFF"},
      {"hidden\U000E0068\U000E0069", "hidden\\U000E0068\\U000E0069"},
      // Kept: other UTF-8 (a family, a Persian word with its non-joiner
      // among it) and the neighbours of the characters above.
      {"Gr\xC3\xBC\xC3\x9F \xE2\x80\xA7 \xE2\x80\xAF \xC2\xA0",
       "Gr\xC3\xBC\xC3\x9F \xE2\x80\xA7 \xE2\x80\xAF \xC2\xA0"},
      {"\U0001F468\u200D\U0001F469 \u0645\u06CC\u200C\u062E", "\U0001F468\u200D\U0001F469 \u0645\u06CC\u200C\u062E"},
      {"plain \"quoted\" text", "plain \"quoted\" text"},
      // Bytes that are no UTF-8 at all, cut ones included, as bytes.
      {"\xFF\xFE bytes \xE2\x80", "\\xFF\\xFE bytes \\xE2\\x80"},
      {"\xC2", "\\xC2"},
  };
  // The written form serves as the failure label, since the raw text may hold control characters.
  for (const auto& c : cases) EXPECT_EQ(logged(c.text), "- | Other 0 | " + c.written + "\n") << c.written;
  // Every value of a call, numbers and the rest alike.
  EXPECT_EQ(logged(std::string("a|b"), 2, std::string("c\nd")), "- | Other 0 | a\\|b | 2 | c\\nd\n");
}

TEST_F(DevLog, NestedHandlersRestoreTheOuterOne) {
  std::vector<std::string> lines;
  auto& inner = runtime_.instances().create<LoggingObject>("obj_alert", [&] { lines.push_back(logged("x")); });
  auto& outer = runtime_.instances().create<LoggingObject>("obj_main", [&] {
    // The inner handler runs to its end inside the outer one, before "y" is logged.
    runtime_.instances().user_event(inner, 0);
    lines.push_back(logged("y"));
  });
  // Starts from an empty list, so the two lines counted below come from the one user event that
  // follows.
  lines.clear();
  runtime_.instances().user_event(outer, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "obj_alert | Other 10 | x\n");
  // User event n is logged as Other 10 + n, so event 2 gives 12. If the runtime did not put the
  // outer handler back, "y" would be logged as obj_alert | Other 10.
  EXPECT_EQ(lines[1], "obj_main | Other 12 | y\n");
}

TEST(DevLogKinds, RuntimeEventNamesMapToKindAndNumber) {
  // Steps differ by number only (0, 1 and 2 for step, begin and end), alarms keep their own number
  // and user events are shifted by 10, so 15 becomes 25. A name that is not recognised, the empty
  // one and "alarm x" included, falls back to Other 0.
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
  // The variable belongs to the whole process, so its value is kept and put back at the end. The
  // checks between are EXPECT, not ASSERT, so a failing one does not skip the restoring.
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
