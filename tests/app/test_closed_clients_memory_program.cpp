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

#include "net/websocket/ws_client_frames.h"
#include "support/held_port.h"
#include "support/plain_socket.h"
#include "support/program_harness.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kClients = 30;

// A client that writes as the socket takes it, so that the program, which
// runs on this thread, reads between the writes; its message goes once the
// handshake is answered, as a real app's does.
class BulkClient {
 public:
  BulkClient(int port, const std::string& from, std::span<const std::string> messages) : socket_(port, from.c_str()) {
    const net::WsHandshake handshake =
        net::ws_handshake("127.0.0.1", port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    out_ = handshake.request;
    for (const std::string& message : messages) {
      const auto frame = net::ws_client_frame(
          std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()), {9, 8, 7, 6});
      message_.append(frame.begin(), frame.end());
    }
  }
  // Reads what came and writes what the socket takes; true once all is
  // written.
  bool pump() {
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::recv(socket_.fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      reply_.append(buffer, static_cast<std::size_t>(n));
      if (!message_.empty() && reply_.find("\r\n\r\n") != std::string::npos) {
        out_ += message_;
        std::string().swap(message_);
      }
    }
    if (n == 0) closed_ = true;
    while (sent_ < out_.size()) {
      n = ::send(socket_.fd(), out_.data() + sent_, out_.size() - sent_, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent_ += static_cast<std::size_t>(n);
    }
    // What was written is the test's memory, not the program's.
    std::string().swap(out_);
    sent_ = 0;
    return message_.empty();
  }
  // A close frame, as an app that ends properly sends.
  void say_goodbye() {
    const auto frame = net::ws_client_frame({}, {1, 2, 3, 4}, net::kWsCloseFrame);
    out_.append(frame.begin(), frame.end());
  }
  bool accepted() const { return reply_.starts_with("HTTP/1.1 101"); }
  bool heard(std::string_view text) const { return reply_.find(text) != std::string::npos; }
  bool closed() const { return closed_; }

 private:
  test_support::PlainSocket socket_;
  std::string out_;
  std::string message_;
  std::size_t sent_ = 0;
  std::string reply_;
  bool closed_ = false;
};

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
  // Clients from addresses of their own, each sending `message` once.
  std::vector<std::unique_ptr<BulkClient>> send_from_many(std::span<const std::string> messages) {
    std::vector<std::unique_ptr<BulkClient>> clients;
    for (int i = 0; i < kClients; ++i)
      clients.push_back(std::make_unique<BulkClient>(port, "127.0.1." + std::to_string(i + 1), messages));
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
  bool back_to(std::size_t allocated_before, std::size_t resident_before, std::size_t slack) {
    return frames_until([&] {
      return allocated() <= allocated_before + slack && resident() <= resident_before + 2 * slack;
    });
  }
  test_support::ProgramHarness harness;
  int port = 0;
  bool started = false;
};

// A request of a logged-in app, 4 MiB long.
std::string large_request() { return R"({"rq":"GetVersion","id":2,"pad":")" + std::string(4 * kMiB, 'a') + "\"}"; }

TEST(ClosedClientsMemoryProgram, ClientsThatSentLargeMessagesAndClosedLeaveNoMemoryBehind) {
  MemoryProgram program;
  ASSERT_TRUE(program.started);
  program.harness.step_frames(5);
  const std::string messages[] = {large_request()};
  const std::size_t allocated_before = allocated();
  const std::size_t resident_before = resident();
  for (int batch = 0; batch < 4; ++batch) {
    auto clients = program.send_from_many(messages);
    // Half end with a close frame, half just go.
    for (std::size_t i = 0; i < clients.size(); i += 2) clients[i]->say_goodbye();
    EXPECT_TRUE(program.frames_until([&] {
      bool all = true;
      for (auto& client : clients) all = client->pump() && all;
      return all;
    }));
    program.harness.step_frames(10);
    clients.clear();
    EXPECT_TRUE(program.back_to(allocated_before, resident_before, 4 * kMiB))
        << "batch " << batch << ": " << (allocated() - allocated_before) / kMiB << " MiB more allocated, "
        << (static_cast<long>(resident()) - static_cast<long>(resident_before)) / static_cast<long>(kMiB)
        << " MiB more resident";
  }
}

// An app that sent one large message and stays keeps no room for another
// as large: 128 such clients would otherwise hold 16 MiB each.
TEST(ClosedClientsMemoryProgram, ClientsThatStayKeepNoRoomOfTheirLargeMessages) {
  MemoryProgram program;
  ASSERT_TRUE(program.started);
  program.harness.step_frames(5);
  const std::string messages[] = {R"({"rq":"Authentication","Name":"App","id":1})", large_request()};
  const std::size_t allocated_before = allocated();
  const std::size_t resident_before = resident();
  auto clients = program.send_from_many(messages);
  // Both answered: the large request was read and handled.
  const auto answered = [&] {
    for (auto& client : clients) {
      client->pump();
      if (!client->heard(R"("id":2)")) return false;
    }
    return true;
  };
  ASSERT_TRUE(program.frames_until(answered));
  EXPECT_TRUE(program.back_to(allocated_before, resident_before, 4 * kMiB))
      << (allocated() - allocated_before) / kMiB << " MiB more allocated, "
      << (static_cast<long>(resident()) - static_cast<long>(resident_before)) / static_cast<long>(kMiB)
      << " MiB more resident";
  // Still there: the memory did not come back by their going.
  for (auto& client : clients) {
    client->pump();
    EXPECT_FALSE(client->closed());
  }
}

}  // namespace
