// The built program on the descriptors a desktop session gives it (a soft
// and hard limit of 1,024, `prlimit --nofile=1024`), while another user's
// program floods its app server (no password is set) with whole WebSocket
// handshakes from many loopback addresses and never reads what comes back:
// the program's own work goes on. Another user's sockets are made as uid
// 65534 (setfsuid), which needs root.
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/local_flood.h"
#include "app/program_process.h"
#include "app/ws_test_client.h"
#include "net/websocket/ws_client_frames.h"
#include "support/captured_stderr.h"
#include "support/loopback_crowd.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using FloodClock = std::chrono::steady_clock;

constexpr uid_t kFloodingUser = 65534;

// The deck's one button saves the global "note" into saves.ini.
constexpr std::string_view kSavingDeck =
    R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)"
    R"({"button_id": "save", "persistent": false, "command_list": [)"
    R"({"pos": 0, "cmd": 126, "ms": 0, "b0": "saves", "b1": "s", "b2": "k", "b3": "/$global.note$/"}]}]}],)"
    R"( "crc_list": {}, "image_list": []})";

// A desktop session's limit, soft and hard alike: raising the soft one to
// the hard one gains the program nothing here.
const std::vector<std::string> kSessionLimit = {"/usr/bin/prlimit", "--nofile=1024", "--"};
constexpr std::size_t kSessionDescriptors = 1024;

std::size_t open_descriptors(pid_t pid) {
  std::error_code ec;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++count;
  return count;
}

std::string text_of_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The most descriptors the process held at any of the looks, every 50 ms.
class DescriptorWatch {
 public:
  explicit DescriptorWatch(pid_t pid)
      : thread_([this, pid] {
          while (!stopping_) {
            most_ = std::max<std::size_t>(most_, open_descriptors(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~DescriptorWatch() {
    stopping_ = true;
    thread_.join();
  }
  DescriptorWatch(const DescriptorWatch&) = delete;
  DescriptorWatch& operator=(const DescriptorWatch&) = delete;
  std::size_t most() const { return most_; }

 private:
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> most_{0};
  std::thread thread_;
};

// Another user's sockets this process holds at once: each for 2 s, 2,000
// a second.
constexpr rlim_t kFloodHeld = 4000;

// This process holds the flood's sockets: its soft limit is raised as far as
// it may be (past the hard one as a privileged process), and put back when
// the test ends.
class RoomForTheFlood {
 public:
  RoomForTheFlood() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    // Besides the flood, what is open now and the test's own clients.
    wanted_ = static_cast<rlim_t>(open_descriptors(::getpid())) + kFloodHeld + 32;
    limit_ = test_support::raise_descriptor_limit(wanted_);
  }
  ~RoomForTheFlood() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  RoomForTheFlood(const RoomForTheFlood&) = delete;
  RoomForTheFlood& operator=(const RoomForTheFlood&) = delete;

  // Empty when there is room; else what the test needs that it lacks.
  std::string shortfall() const {
    if (limit_ >= wanted_) return {};
    return "the flood of this test needs " + std::to_string(wanted_) + " open files in the test process, and " +
           std::to_string(limit_) + " is its limit (the hard one, which only a privileged process may raise): " +
           "run it with ulimit -n " + std::to_string(wanted_) + " or more";
  }

 private:
  rlimit before_{};
  rlim_t wanted_ = 0;
  rlim_t limit_ = 0;
};

// 12 s of another user's handshakes, 2,000 a second from some 30,000
// loopback addresses (were each answered and then given a second to close,
// the table would fill twice over): the program stays well below its
// limit throughout, every save of the user's own app lands, and each of the
// app's log-ins gets in within 2 s, timed from its connect.
TEST(DescriptorTableProgram, AnotherUsersFloodOfHandshakesLeavesTheProgramItsDescriptors) {
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  if (!app_test::can_own_sockets_as(kFloodingUser)) GTEST_SKIP() << "making a socket of another user needs root here";
  const RoomForTheFlood room;
  if (const std::string missing = room.shortfall(); !missing.empty()) {
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  app_test::ProgramProcess program(kSavingDeck, {"DRUVO_DEV=1"}, kSessionLimit);
  ASSERT_TRUE(program.started());
  auto own = program.log_in("DRUVO Deck");
  ASSERT_TRUE(own) << program.output();
  const std::filesystem::path saves = program.home() / "saves.ini";

  std::vector<std::string> slow_log_ins, lost_saves;
  std::size_t flood_made = 0;
  std::size_t most_descriptors = 0;
  {
    const DescriptorWatch watch(program.pid());
    // Another user's program, from some 30,000 addresses; each socket is
    // kept for two seconds, longer than any answer could take.
    app_test::LocalFlood flood({.port = program.port(),
                                .kind = app_test::FloodKind::WholeRequest,
                                .owner = kFloodingUser,
                                .first = 10,
                                .threads = 2,
                                .per_second = 2000,
                                .hold = std::chrono::milliseconds(2000)});
    const auto end = FloodClock::now() + std::chrono::seconds(12);
    for (int round = 0; FloodClock::now() < end; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      // A log-in of the user's own app, timed from its connect.
      const auto started = FloodClock::now();
      auto app = std::make_unique<app_test::WsTestClient>(program.port(), app_test::ProgramProcess::pause);
      bool in = false;
      if (app->open()) {
        app->send(R"({"rq":"Authentication","Name":"Own App )" + std::to_string(round) + R"("})");
        const auto reply = app->receive(400);
        in = reply && reply->find("Connection established!") != std::string::npos;
      }
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(FloodClock::now() - started);
      if (!in || took > std::chrono::seconds(2))
        slow_log_ins.push_back("log-in " + std::to_string(round) + (in ? " took " : " failed after ") +
                               std::to_string(took.count()) + " ms");
      // A press of the save button by the app that stays.
      const std::string note = "save " + std::to_string(round);
      own->send(R"({"rq":"SetVariable","ButtonId":"global","Variable":"note","Value":")" + note + R"("})");
      own->send(R"({"rq":"TriggerButton","ButtonId":"save"})");
      const auto deadline = FloodClock::now() + std::chrono::seconds(10);
      while (text_of_file(saves).find(note) == std::string::npos && FloodClock::now() < deadline) {
        (void)own->receive(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (text_of_file(saves).find(note) == std::string::npos) lost_saves.push_back(note);
    }
    flood.stop();
    flood_made = flood.made();
    most_descriptors = watch.most();
  }
  // The flood was many times the program's descriptors.
  EXPECT_GT(flood_made, 4 * kSessionDescriptors);
  EXPECT_LE(most_descriptors, kSessionDescriptors / 4);
  EXPECT_THAT(lost_saves, ::testing::IsEmpty()) << "saves.ini: " << text_of_file(saves);
  EXPECT_THAT(slow_log_ins, ::testing::IsEmpty());
  const std::string output = program.output();
  EXPECT_THAT(output, HasSubstr("no other user of this computer may connect"));
  EXPECT_THAT(output, Not(HasSubstr("Too many open files")));
  EXPECT_THAT(output, Not(HasSubstr("the system did not say whose program it is")));
}

constexpr std::string_view kAppsWait = "DRUVO Core takes no new app connections for now: ";
constexpr std::string_view kAppsTaken = "DRUVO Core takes app connections again: ";

std::size_t times_in(std::string_view text, std::string_view part) {
  std::size_t times = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++times;
  return times;
}

// Started as a session may start it, with 950 descriptors left open to it
// under a hard limit of 1,024: no more than the reserve is free, so its
// servers take nobody. It says so once, on stderr and the developer log,
// with the limit and what to do, and the app waits.
TEST(DescriptorTableProgram, StartedWithAlmostEveryDescriptorTakenItSaysSoAndWhatToDo) {
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  std::vector<std::string> inheriting = kSessionLimit;
  inheriting.insert(inheriting.end(), {"/bin/bash", "-c",
                                       R"(for ((fd = 3; fd < 953; fd++)); do eval "exec $fd</dev/null"; done; exec "$@")",
                                       "inheriting"});
  app_test::ProgramProcess program(kSavingDeck, {"DRUVO_DEV=1"}, inheriting);
  ASSERT_TRUE(program.started());
  const auto deadline = FloodClock::now() + std::chrono::seconds(30);
  while (program.output().find(kAppsWait) == std::string::npos && FloodClock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  app_test::WsTestClient app(program.port(), app_test::ProgramProcess::pause);
  EXPECT_FALSE(app.open());
  const std::string output = program.output();
  EXPECT_EQ(times_in(output, "druvo: " + std::string(kAppsWait)), 1u) << output;
  EXPECT_EQ(times_in(output, " | " + std::string(kAppsWait)), 1u) << output;
  EXPECT_THAT(output, ::testing::ContainsRegex("now: 9[0-9][0-9] of the 1024 files it may have open are in use, "
                                               "and the last 64 are kept for its own work"));
  EXPECT_THAT(output, HasSubstr("Start it with a higher limit of open files (ulimit -n; only the administrator "
                                "can raise the hard limit, 1024), or from a program that leaves it fewer files open."));
  EXPECT_THAT(output, Not(HasSubstr(kAppsTaken)));
}

// In the running program the table fills (its soft limit lowered): the
// app server's newcomers wait, and the user is told so in a toast and on
// stderr, once; with room again they are told that apps are taken again,
// and an app gets in.
TEST(DescriptorTableProgram, TheUserIsToldWhenAppsWaitForDescriptorsAndWhenTheyAreTakenAgain) {
  test_support::ProgramHarness harness;
  const int port = test_support::app_server_on_a_free_port(harness);
  ASSERT_TRUE(harness.start());
  // The servers look at the table again on a timer of their own.
  const auto step = [&harness] {
    harness.step_frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const auto told = [&harness](std::string_view text) {
    return std::count_if(harness.alerts().begin(), harness.alerts().end(),
                         [text](const std::string& alert) { return alert.starts_with(text); });
  };
  test_support::CapturedStderr stderr_text;
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  rlimit lowered = before;
  lowered.rlim_cur = open_descriptors(::getpid()) + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  {
    // One more is taken at most before the servers look.
    const app_test::WsTestClient first(port, step);
    const app_test::WsTestClient second(port, step);
    EXPECT_FALSE(second.open());
  }
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(told(kAppsWait), 1);
  for (int i = 0; i < 3000 && told(kAppsTaken) == 0; ++i) step();
  EXPECT_EQ(told(kAppsTaken), 1);
  app_test::WsTestClient app(port, step);
  ASSERT_TRUE(app.open());
  app.send(R"({"rq":"Authentication","Name":"DRUVO Deck"})");
  const auto reply = app.receive();
  ASSERT_TRUE(reply);
  EXPECT_THAT(*reply, HasSubstr("Connection established!"));
  const std::string said = stderr_text.said();
  EXPECT_EQ(times_in(said, "druvo: " + std::string(kAppsWait)), 1u) << said;
  EXPECT_EQ(times_in(said, "druvo: " + std::string(kAppsTaken)), 1u) << said;
}

// A session whose hard limit is higher than its soft one: the program takes
// what the hard one allows, as servers do.
TEST(DescriptorTableProgram, TheProgramRaisesItsDescriptorLimitToTheHardOne) {
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  app_test::ProgramProcess program(kSavingDeck, {}, {"/usr/bin/prlimit", "--nofile=1024:4096", "--"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.log_in("DRUVO Deck")) << program.output();
  const std::string limits = text_of_file("/proc/" + std::to_string(program.pid()) + "/limits");
  EXPECT_THAT(limits, ::testing::ContainsRegex("Max open files +4096 +4096")) << limits;
}

// What the program starts (a command line, a program, the desktop's opener of
// addresses, zenity for a question) gets the soft limit the program was
// given, not the one it raised for itself: a child that waits with select()
// or closes every descriptor up to its limit would be slowed or broken. Each
// reads its own limits from /proc.
TEST(DescriptorTableProgram, WhatItStartsGetsTheSoftLimitTheProgramWasGiven) {
  if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "druvo-children-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  struct Removed {
    fs::path path;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removed{folder};
  // Stand-ins for the desktop's programs, first on the program's PATH; zenity
  // answers Cancel.
  fs::create_directories(folder / "programs");
  const auto stand_in = [&](const fs::path& path, const std::string& name, int exit_code) {
    std::ofstream(path) << "#!/bin/sh\ngrep 'Max open files' /proc/$$/limits > '" << (folder / name).string()
                        << ".txt'\nexit " << exit_code << "\n";
    fs::permissions(path, fs::perms::owner_all);
  };
  stand_in(folder / "programs/zenity", "zenity", 1);
  stand_in(folder / "programs/xdg-open", "xdg-open", 0);
  stand_in(folder / "started.sh", "execute-program", 0);
  const std::string deck =
      R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)"
      R"({"button_id": "start", "persistent": false, "triggers": [{"trg": 10, "type": "DRUVO Startup"}], "command_list": [)"
      R"({"pos": 0, "cmd": 135, "ms": 0, "b0": "ulimit -Sn > command-line.txt"},)"
      R"({"pos": 1, "cmd": 134, "ms": 0, "b0": ")" + (folder / "started.sh").string() + R"("},)"
      R"({"pos": 2, "cmd": 136, "ms": 0, "b0": "https://example.com/"},)"
      R"({"pos": 3, "cmd": 214, "ms": 0, "b0": "Name?", "b1": "", "b2": "name"}]}]}],)"
      R"( "crc_list": {}, "image_list": []})";
  const char* path = std::getenv("PATH");
  // A display for zenity to be chosen; the program's own window stays off the screen.
  app_test::ProgramProcess program(deck,
                                   {"PATH=" + (folder / "programs").string() + ":" + (path ? path : "/usr/bin:/bin"),
                                    "DISPLAY=:2147", "SDL_VIDEODRIVER=offscreen"},
                                   {"/usr/bin/prlimit", "--nofile=1024:4096", "--"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.log_in("DRUVO Deck")) << program.output();
  EXPECT_THAT(text_of_file("/proc/" + std::to_string(program.pid()) + "/limits"),
              ::testing::ContainsRegex("Max open files +4096 +4096"));

  const fs::path command_line = program.home() / "command-line.txt";
  const std::vector<fs::path> limits = {folder / "execute-program.txt", folder / "xdg-open.txt", folder / "zenity.txt"};
  const auto written = [](const fs::path& file) {
    std::error_code ignored;
    return fs::exists(file, ignored) && fs::file_size(file, ignored) > 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline &&
         !(written(command_line) && std::all_of(limits.begin(), limits.end(), written)))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(text_of_file(command_line), "1024\n") << program.output();
  for (const fs::path& file : limits)
    EXPECT_THAT(text_of_file(file), ::testing::ContainsRegex("Max open files +1024 +4096")) << file << "\n"
                                                                                               << program.output();
}

}  // namespace
