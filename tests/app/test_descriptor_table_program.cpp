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

#include <atomic>
#include <chrono>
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

// This process may hold the flood's sockets: as root it may raise its own
// limit. Put back when the test ends.
class RoomForTheFlood {
 public:
  RoomForTheFlood() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    const rlimit wide{65536, 65536};
    if (before_.rlim_cur < wide.rlim_cur) ::setrlimit(RLIMIT_NOFILE, &wide);
  }
  ~RoomForTheFlood() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  RoomForTheFlood(const RoomForTheFlood&) = delete;
  RoomForTheFlood& operator=(const RoomForTheFlood&) = delete;

 private:
  rlimit before_{};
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

}  // namespace
