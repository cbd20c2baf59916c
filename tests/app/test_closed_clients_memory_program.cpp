// What the app server keeps of clients' large messages, over real loopback
// sockets: once they are delivered (and the clients gone, or not) the
// program holds no more memory than before they came, by the allocator's
// own count and by what is resident.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ws_pumped_client.h"
#include "support/held_port.h"
#include "support/program_harness.h"
#include "support/sanitizer.h"

namespace {

using test_support::kUnderAddressSanitizer;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kClients = 30;

// What the program's allocator has handed out and not had back.
std::size_t allocated() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::size_t resident() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  long pages = 0, held = 0;
  if (file) {
    if (std::fscanf(file, "%ld %ld", &pages, &held) != 2) held = 0;
    std::fclose(file);
  }
  return static_cast<std::size_t>(held) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

struct MemoryProgram {
  MemoryProgram() {
    test_support::HeldPort free;
    port = free.port();
    free.release();
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n");
    started = harness.start();
  }
  // Steps frames, with real time for the loopback between them, until
  // done() holds or a deadline far beyond a loaded machine's pace.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      harness.step_frames(1);
      ::usleep(1000);
    }
    return true;
  }
  // Clients from addresses of their own, each sending its messages once
  // (`log_in`: as an app of its own name first).
  std::vector<std::unique_ptr<app_test::PumpedWsClient>> send_from_many(const std::string& message, bool log_in) {
    std::vector<std::unique_ptr<app_test::PumpedWsClient>> clients;
    for (int i = 0; i < kClients; ++i) {
      std::vector<std::string> messages;
      if (log_in) messages.push_back(R"({"rq":"Authentication","Name":"App )" + std::to_string(i) + R"(","id":1})");
      messages.push_back(message);
      clients.push_back(std::make_unique<app_test::PumpedWsClient>(port, "127.0.1." + std::to_string(i + 1), messages));
    }
    EXPECT_TRUE(frames_until([&] {
      bool all = true;
      for (auto& client : clients) all = client->pump() && all;
      return all;
    }));
    for (auto& client : clients) EXPECT_TRUE(client->accepted());
    return clients;
  }
  // Whether the program's memory comes back to within `slack` of what it
  // was (the allocator's count, and what is resident).
  // Fails with how far the memory stayed above where it was.
  ::testing::AssertionResult back_to(std::size_t allocated_before, std::size_t resident_before, std::size_t slack) {
    if (frames_until([&] { return allocated() <= allocated_before + slack && resident() <= resident_before + 2 * slack; }))
      return ::testing::AssertionSuccess();
    const auto more_mib = [](std::size_t now, std::size_t before) {
      return (static_cast<long>(now) - static_cast<long>(before)) / static_cast<long>(kMiB);
    };
    return ::testing::AssertionFailure() << more_mib(allocated(), allocated_before) << " MiB more allocated, "
                                         << more_mib(resident(), resident_before) << " MiB more resident";
  }
  test_support::ProgramHarness harness;
  int port = 0;
  bool started = false;
};

// A request of a logged-in app, 4 MiB long.
std::string large_request() { return R"({"rq":"GetVersion","id":2,"pad":")" + std::string(4 * kMiB, 'a') + "\"}"; }

TEST(ClosedClientsMemoryProgram, ClientsThatSentLargeMessagesAndClosedLeaveNoMemoryBehind) {
  // Its allocator keeps what is freed a while, to catch late uses.
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator holds freed memory back";
  MemoryProgram program;
  ASSERT_TRUE(program.started);
  program.harness.step_frames(5);
  const std::string message = large_request();
  const std::size_t allocated_before = allocated();
  const std::size_t resident_before = resident();
  for (int batch = 0; batch < 4; ++batch) {
    auto clients = program.send_from_many(message, false);
    // Half end with a close frame, half just go.
    for (std::size_t i = 0; i < clients.size(); i += 2) clients[i]->say_goodbye();
    EXPECT_TRUE(program.frames_until([&] {
      bool all = true;
      for (auto& client : clients) all = client->pump() && all;
      return all;
    }));
    program.harness.step_frames(10);
    clients.clear();
    EXPECT_TRUE(program.back_to(allocated_before, resident_before, 4 * kMiB)) << "batch " << batch;
  }
}

// An app that sent one large message and stays keeps no room for another
// as large: 128 such clients would otherwise hold 16 MiB each.
TEST(ClosedClientsMemoryProgram, ClientsThatStayKeepNoRoomOfTheirLargeMessages) {
  // Its allocator keeps what is freed a while, to catch late uses.
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator holds freed memory back";
  MemoryProgram program;
  ASSERT_TRUE(program.started);
  program.harness.step_frames(5);
  const std::string message = large_request();
  const std::size_t allocated_before = allocated();
  const std::size_t resident_before = resident();
  auto clients = program.send_from_many(message, true);
  // Both answered: the large request was read and handled.
  const auto answered = [&] {
    for (auto& client : clients) {
      client->pump();
      if (!client->heard(R"("id": 2)")) return false;
    }
    return true;
  };
  ASSERT_TRUE(program.frames_until(answered));
  EXPECT_TRUE(program.back_to(allocated_before, resident_before, 4 * kMiB));
  // Still there: the memory did not come back by their going.
  for (auto& client : clients) {
    client->pump();
    EXPECT_FALSE(client->closed());
  }
}

}  // namespace
