// The built program under runs a viewer sized: five start-up buttons each
// repeating a million times. The app server answers while they run, and
// SIGTERM ends the program long before they would have ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/ws_test_client.h"
#include "support/held_port.h"
#include "support/spawned_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string busy_executable() {
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
  return fs::exists(path) ? path.string() : std::string();
}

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

class BusyRunsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (busy_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
    std::string pattern = (fs::temp_directory_path() / "druvo-busy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    fs::create_directories(home_ / "json");
    std::ofstream(home_ / "json/decks_data.json") << five_busy_buttons();
    test_support::HeldPort free;
    port_ = free.port();
    free.release();
    std::ofstream(home_ / "settings.ini") << "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\""
                                          << port_ << ".000000\"\r\n";
    program_ = test_support::spawn_without_display({busy_executable(), "--home", home_.string()},
                                                   (home_.parent_path() / (home_.filename().string() + ".out")).string());
    ASSERT_NE(program_, 0);
  }
  void TearDown() override {
    if (program_ > 0) {
      ::kill(program_, SIGKILL);
      ::waitpid(program_, nullptr, 0);
    }
    std::error_code ignored;
    if (!home_.empty()) {
      fs::remove(home_.parent_path() / (home_.filename().string() + ".out"), ignored);
      fs::remove_all(home_, ignored);
    }
  }
  std::string output() const {
    std::ifstream in(home_.parent_path() / (home_.filename().string() + ".out"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path home_;
  int port_ = 0;
  pid_t program_ = 0;
};

TEST_F(BusyRunsProgram, TheAppServerAnswersWhileTheRunsGoOnAndSigtermEndsItAtOnce) {
  // The program runs on its own; a "frame" of the client is a short sleep.
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  // Until the program listens: the client's handshake then has its frames.
  std::unique_ptr<app_test::WsTestClient> client;
  const auto connect_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < connect_deadline) {
    client = std::make_unique<app_test::WsTestClient>(port_, pause);
    if (client->open()) break;
    pause();
  }
  ASSERT_TRUE(client && client->open()) << output();
  client->send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  const auto established = client->receive(2000);
  ASSERT_TRUE(established) << output();
  ASSERT_THAT(*established, HasSubstr("Connection established!"));

  // Answered while the runs go on: all five have started and not all have
  // ended.
  std::string state;
  for (int i = 0; i < 50 && std::count(state.begin(), state.end(), 'S') < 5; ++i) {
    client->send(R"({"rq":"GetVariable","id":)" + std::to_string(i) + R"(,"ButtonId":"global","Variable":"state"})");
    const auto reply = client->receive(2000);
    ASSERT_TRUE(reply) << output();
    const std::size_t at = reply->find(R"("Value": ")");
    state = at == std::string::npos ? std::string() : reply->substr(at + 10);
    pause();
  }
  EXPECT_EQ(std::count(state.begin(), state.end(), 'S'), 5) << state;
  EXPECT_LT(std::count(state.begin(), state.end(), 'E'), 5) << "the runs had all ended before the app was answered";

  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(program_, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(program_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - sent < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ended, program_) << "still running 10 s after SIGTERM\n" << output();
  program_ = 0;
  EXPECT_TRUE(WIFEXITED(status)) << output();
  EXPECT_EQ(WEXITSTATUS(status), 0) << output();
  EXPECT_THAT(output(), HasSubstr("DRUVO Core has ended"));
}

}  // namespace
