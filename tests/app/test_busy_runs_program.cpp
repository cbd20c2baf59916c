// The built program under runs a viewer sized: five start-up buttons each
// repeating a million times. The app server answers while they run, and
// SIGTERM ends the program long before they would have ended.
#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "app/program_process.h"

namespace {

using ::testing::HasSubstr;

// Each button appends to the global "state" an S as it starts and an E as
// it ends, with a million passes between.
std::string five_busy_buttons() {
  std::string buttons;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) buttons += ",\n";
    buttons += R"({"button_id": "roll)" + std::to_string(i) +
               R"(", "persistent": false, "triggers": [{"trg": 10, "type": "DRUVO Startup"}], "command_list": [
     {"pos": 0, "cmd": 161, "ms": 0, "b0": "state", "b1": "+=", "b2": "\"S\""},
     {"pos": 1, "cmd": 9, "ms": 0, "v0": 1, "b0": "1000000"},
     {"pos": 2, "cmd": 15, "ms": 0, "b0": "i", "b1": "+=", "b2": "1"},
     {"pos": 3, "cmd": 161, "ms": 0, "b0": "state", "b1": "+=", "b2": "\"E\""}]})";
  }
  return R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)" + buttons +
         R"(]}], "crc_list": {}, "image_list": []})";
}

TEST(BusyRunsProgram, TheAppServerAnswersWhileTheRunsGoOnAndSigtermEndsItAtOnce) {
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  app_test::ProgramProcess program(five_busy_buttons());
  ASSERT_TRUE(program.started());
  const auto client = program.log_in("DRUVO Deck");
  ASSERT_TRUE(client) << program.output();

  // Answered while the runs go on: all five have started and not all have
  // ended.
  std::string state;
  for (int i = 0; i < 50 && std::count(state.begin(), state.end(), 'S') < 5; ++i) {
    client->send(R"({"rq":"GetVariable","id":)" + std::to_string(i) + R"(,"ButtonId":"global","Variable":"state"})");
    const auto reply = client->receive(2000);
    ASSERT_TRUE(reply) << program.output();
    const std::size_t at = reply->find(R"("Value": ")");
    state = at == std::string::npos ? std::string() : reply->substr(at + 10);
    app_test::ProgramProcess::pause();
  }
  EXPECT_EQ(std::count(state.begin(), state.end(), 'S'), 5) << state;
  EXPECT_LT(std::count(state.begin(), state.end(), 'E'), 5) << "the runs had all ended before the app was answered";

  const std::optional<int> status = program.end_with(SIGTERM, std::chrono::seconds(10));
  ASSERT_TRUE(status) << "still running 10 s after SIGTERM\n" << program.output();
  EXPECT_TRUE(WIFEXITED(*status)) << program.output();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.output();
  EXPECT_THAT(program.output(), HasSubstr("DRUVO Core has ended"));
}

}  // namespace
