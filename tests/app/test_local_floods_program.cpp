// The built program on a desktop session's 1,024 descriptors while its app
// server's port is flooded from this machine, from many loopback addresses:
// the streamer's own app (Node's ws, as a real companion app) logs in again
// and again, each time within moments, and never waits behind the flood.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/local_flood.h"
#include "app/node_apps.h"
#include "app/program_process.h"
#include "app/ws_test_client.h"
#include "support/loopback_crowd.h"

namespace {

using ::testing::HasSubstr;
using app_test::FloodKind;
using app_test::FloodPlan;

constexpr uid_t kFloodingOtherUser = 65534;
const std::vector<std::string> kFloodedSessionLimit = {"/usr/bin/prlimit", "--nofile=1024", "--"};
constexpr std::size_t kFloodedSessionDescriptors = 1024;
constexpr std::string_view kNoDecksToFlood = R"({"default": [], "crc_list": {}, "image_list": []})";

// Runs of each flood, and the log-ins of the streamer's app in each run.
constexpr int kFloodRuns = 5;
constexpr int kLogInsPerFlood = 4;
// The most a log-in may take: far more than one takes on a loaded machine
// (some 10 ms here while the floods run), and less than one that waits the
// first-byte time (2 s) of those ahead of it, and then another.
constexpr int kMostLogInUnderFloodMs = 2500;

struct LocalFloodCase {
  const char* name;
  std::vector<FloodPlan> floods;
  bool other_user;
};

// The descriptors the floods hold at once, with room for the test's own.
rlim_t descriptors_for(const std::vector<FloodPlan>& floods) {
  rlim_t most = 256;
  for (const FloodPlan& plan : floods)
    most += static_cast<rlim_t>(plan.per_second) * static_cast<rlim_t>(plan.hold.count() + 500) / 1000;
  return most;
}

// Each run: a fresh program, the floods going for a moment, then the app
// logs in kLogInsPerFlood times, leaving after each, half a second apart.
void streamers_app_logs_in_through(const LocalFloodCase& c) {
  SCOPED_TRACE(c.name);
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  if (const std::string missing = app_test::NodeApps::missing(); !missing.empty()) {
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  if (c.other_user && !app_test::can_own_sockets_as(kFloodingOtherUser))
    GTEST_SKIP() << "making a socket of another user needs root here";
  const rlim_t wanted = descriptors_for(c.floods);
  if (const rlim_t limit = test_support::raise_descriptor_limit(wanted); limit < wanted)
    GTEST_SKIP() << "the floods hold " << wanted << " descriptors; this process may open " << limit
                 << " (ulimit -n " << wanted << " or more)";
  const std::regex round_line(R"(round (\d+) established (\d+) closed \d+ in (\d+) ms)");
  for (int run = 0; run < kFloodRuns; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    app_test::ProgramProcess program(kNoDecksToFlood, {"DRUVO_DEV=1"}, kFloodedSessionLimit);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.connect()) << program.output();
    std::vector<std::unique_ptr<app_test::LocalFlood>> floods;
    for (FloodPlan plan : c.floods) {
      plan.port = program.port();
      floods.push_back(std::make_unique<app_test::LocalFlood>(plan));
    }
    // The floods fill what they can first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    app_test::NodeApps app(
        {std::to_string(program.port()), "1", "1", "", std::to_string(kLogInsPerFlood), "0", "drop", "500"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!app.ended() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::size_t made = 0;
    for (auto& flood : floods) {
      flood->stop();
      made += flood->made();
    }
    const std::string& said = app.output();
    int rounds = 0;
    for (auto line = std::sregex_iterator(said.begin(), said.end(), round_line); line != std::sregex_iterator();
         ++line, ++rounds) {
      EXPECT_EQ((*line)[2], "1") << said;
      EXPECT_LE(std::stoi((*line)[3]), kMostLogInUnderFloodMs) << "log-in " << (*line)[1] << "\n" << said;
    }
    EXPECT_EQ(rounds, kLogInsPerFlood) << said;
    EXPECT_EQ(app.exit_code(), 0) << said;
    // The floods were more than the program may hold.
    EXPECT_GT(made, kFloodedSessionDescriptors);
  }
}

FloodPlan flood_of(FloodKind kind, std::optional<uid_t> owner, int first, int threads, int per_second, int hold_ms) {
  return {.kind = kind,
          .owner = owner,
          .first = first,
          .threads = threads,
          .per_second = per_second,
          .hold = std::chrono::milliseconds(hold_ms)};
}

// Another user of the machine floods three ways at once, 1,500 connections
// a second each: whole requests whose answer is never read, connections
// that send nothing, and ones that send a single byte.
TEST(LocalFloodsProgram, TheStreamersAppLogsInAtOnceWhileAnotherUserFloodsThreeWays) {
  streamers_app_logs_in_through({"another user's three floods",
                                 {flood_of(FloodKind::WholeRequest, kFloodingOtherUser, 10, 1, 1500, 2000),
                                  flood_of(FloodKind::Silent, kFloodingOtherUser, 20, 1, 1500, 2000),
                                  flood_of(FloodKind::OneByte, kFloodingOtherUser, 30, 1, 1500, 2000)},
                                 true});
}

// A buggy program of the streamer's own finishes its handshakes and then
// says nothing, 400 a second from many addresses, each kept longer than a
// client given a while to start has for it.
TEST(LocalFloodsProgram, TheStreamersAppLogsInAtOnceWhileABuggyProgramOfTheirOwnHoldsSilentClients) {
  streamers_app_logs_in_through(
      {"the user's own silent clients", {flood_of(FloodKind::WholeRequest, std::nullopt, 40, 2, 400, 8000)}, false});
}

}  // namespace
