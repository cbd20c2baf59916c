// What may wait to go out to the WebSocket server's clients: a client that
// reads nothing, or holds more than its share, is closed and told so, never
// left holding memory or losing messages one by one; clients that read get
// everything.
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/network_watcher.h"

using net_tests::NetworkTest;
using rt::NetworkEvent;

namespace {

// A WebSocket client on a plain socket that reads only when told, with a
// small receive buffer so that little of what is sent sits in the kernel.
class SlowReader {
 public:
  explicit SlowReader(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int small = 16 * 1024;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
  }
  ~SlowReader() { ::close(fd_); }
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  // Reads what has come, up to `most` bytes; false once the server closed.
  bool read(std::size_t most = SIZE_MAX) {
    char chunk[65536];
    while (most > 0) {
      const ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, most), 0);
      if (n == 0) return !(closed_ = true);
      if (n < 0) return true;
      received_.append(chunk, static_cast<std::size_t>(n));
      most -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool closed() const { return closed_; }
  bool handshake_answered() const { return received_.find("\r\n\r\n") != std::string::npos; }

  // The frames after the handshake reply: each binary payload, and the
  // close code when a close frame came (-1 when none).
  struct Frames {
    std::vector<std::string> messages;
    int close_code = -1;
    bool cut = false;  // bytes left that are no whole frame
  };
  Frames frames() const {
    Frames out;
    std::size_t at = received_.find("\r\n\r\n");
    if (at == std::string::npos) return out;
    at += 4;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(received_[i]); };
    while (at < received_.size()) {
      if (at + 2 > received_.size()) return out.cut = true, out;
      const int opcode = byte(at) & 0x0F;
      std::uint64_t length = byte(at + 1) & 0x7F;
      std::size_t header = 2;
      if (length >= 126) {
        const std::size_t digits = length == 126 ? 2 : 8;
        if (at + 2 + digits > received_.size()) return out.cut = true, out;
        length = 0;
        for (std::size_t i = 0; i < digits; ++i) length = length << 8 | byte(at + 2 + i);
        header += digits;
      }
      if (at + header + length > received_.size()) return out.cut = true, out;
      const std::string payload = received_.substr(at + header, length);
      if (opcode == 8) out.close_code = payload.size() >= 2 ? byte(at + header) << 8 | byte(at + header + 1) : 0;
      else out.messages.push_back(payload);
      at += header + length;
    }
    return out;
  }

 private:
  int fd_;
  bool closed_ = false;
  std::string received_;
};

class SendBudgetTest : public NetworkTest {
 protected:
  void SetUp() override {
    server_ = sockets().listen_websocket(0, 128, rt::ListenOn::Loopback);
    ASSERT_NE(server_, rt::kNoSocket);
  }
  // A client that has done its handshake and read the reply, and the
  // server's socket for it.
  std::pair<std::unique_ptr<SlowReader>, rt::SocketId> slow_client() {
    auto client = std::make_unique<SlowReader>(sockets().local_port(server_));
    const std::size_t before = watcher_->of_type(NetworkEvent::Accept).size();
    EXPECT_TRUE(frames_until_events(NetworkEvent::Accept, before + 1));
    EXPECT_TRUE(frames_until([&] {
      client->read();
      return client->handshake_answered();
    }));
    return {std::move(client), watcher_->of_type(NetworkEvent::Accept).back().socket};
  }
  bool reported_gone(rt::SocketId socket) { return watcher_->count(NetworkEvent::Disconnect, socket) == 1; }
  // A message of `size` bytes whose first bytes number it.
  static std::string message(int n, std::size_t size) {
    std::string text = std::to_string(n) + ":";
    text.resize(size, 'm');
    return text;
  }

  rt::SocketId server_ = rt::kNoSocket;
};

}  // namespace

TEST_F(SendBudgetTest, AClientOverItsLimitIsClosedAfterWholeMessages) {
  // Named, not bound: clang 14 captures no structured binding in a lambda.
  auto reader = slow_client();
  SlowReader* const client = reader.first.get();
  const rt::SocketId socket = reader.second;
  constexpr std::size_t kMessage = std::size_t{8} << 20;
  int sent = 0;
  int refused_at = -1;
  // Twelve asks for an 8 MiB value, the client reading none of the replies.
  for (int i = 0; i < 12; ++i) {
    if (send_text(socket, message(i, kMessage)) < 0) {
      refused_at = i;
      break;
    }
    ++sent;
    frame();
  }
  // The limit is 64 MiB; eight messages and their headers are a little more.
  EXPECT_EQ(refused_at, 7);
  ASSERT_TRUE(frames_until([&] { return reported_gone(socket); }));
  EXPECT_LT(send_text(socket, "more"), 0);

  // Reading now, it gets whole messages in order, then the close, and no
  // message is missing in between.
  ASSERT_TRUE(frames_until([&] { return !client->read() || client->frames().close_code != -1; }));
  const SlowReader::Frames frames = client->frames();
  EXPECT_EQ(frames.close_code, 1013);
  EXPECT_FALSE(frames.cut);
  ASSERT_FALSE(frames.messages.empty());
  EXPECT_LE(frames.messages.size(), static_cast<std::size_t>(sent));
  for (std::size_t i = 0; i < frames.messages.size(); ++i)
    EXPECT_TRUE(frames.messages[i] == message(static_cast<int>(i), kMessage)) << i;
}

TEST_F(SendBudgetTest, WhatWaitsHoldsNoMoreMemoryThanItsBytes) {
  const auto reader = slow_client();  // held open while the server sends
  const rt::SocketId socket = reader.second;
  constexpr std::size_t kMessage = std::size_t{8} << 20;
  const auto in_use = [] {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t before = in_use();
  for (int i = 0; i < 6; ++i) {
    ASSERT_GT(send_text(socket, message(i, kMessage)), 0);
    frame();
  }
  const std::size_t held = in_use() - before;
  // 48 MiB wait; each message's frame header once held room for the whole
  // message beside it.
  EXPECT_LT(held, 6 * kMessage * 5 / 4) << held;
  EXPECT_FALSE(reported_gone(socket));
}

TEST_F(SendBudgetTest, ClientsOverTheirShareOfTheServersBudgetAreClosedAndReadersKeepEverything) {
  // Eight clients that read nothing and one that reads all, sent the same
  // 1 MiB notices; none is held up long enough to count as stalled.
  sockets().set_send_stall_ms(600000);
  std::vector<std::pair<std::unique_ptr<SlowReader>, rt::SocketId>> clients;
  for (int i = 0; i < 9; ++i) clients.push_back(slow_client());
  SlowReader& reader = *clients.back().first;
  std::vector<rt::SocketId> to;
  for (const auto& [client, socket] : clients) to.push_back(socket);
  constexpr std::size_t kNotice = std::size_t{1} << 20;
  constexpr int kNotices = 48;
  for (int i = 0; i < kNotices; ++i) {
    const std::string text = message(i, kNotice);
    const rt::Handle buffer = buffer_of(text);
    sockets().send_to_each(to, buffer, static_cast<std::int64_t>(text.size()));
    runtime_.buffers().destroy(buffer);
    frames_until([&] {
      reader.read();
      return reader.frames().messages.size() == static_cast<std::size_t>(i + 1);
    });
  }
  // 48 MiB each would be 384 MiB: each was closed past its share, a ninth,
  // as soon as the budget was spent.
  frame();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(reported_gone(clients[i].second)) << i;
  EXPECT_FALSE(reported_gone(clients.back().second));
  const SlowReader::Frames frames = reader.frames();
  ASSERT_EQ(frames.messages.size(), static_cast<std::size_t>(kNotices));
  for (int i = 0; i < kNotices; ++i) EXPECT_TRUE(frames.messages[i] == message(i, kNotice)) << i;
  EXPECT_EQ(frames.close_code, -1);
}

TEST_F(SendBudgetTest, AClientThatTakesNothingForTheStallTimeIsCutOff) {
  // Long beside the slow one's pauses, however busy the machine.
  sockets().set_send_stall_ms(4000);
  auto stuck_reader = slow_client();
  auto slow_reader = slow_client();
  SlowReader* const stuck = stuck_reader.first.get();
  SlowReader* const slow = slow_reader.first.get();
  const rt::SocketId stuck_socket = stuck_reader.second, slow_socket = slow_reader.second;
  constexpr std::size_t kMessage = std::size_t{8} << 20;
  for (const rt::SocketId socket : {stuck_socket, slow_socket}) ASSERT_GT(send_text(socket, message(0, kMessage)), 0);
  // The slow one takes a little now and then; the stuck one nothing.
  ASSERT_TRUE(frames_until([&] {
    slow->read(64 * 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return reported_gone(stuck_socket);
  }));
  EXPECT_FALSE(reported_gone(slow_socket));
  ASSERT_TRUE(frames_until([&] {
    slow->read();
    return slow->frames().messages.size() == 1;
  }));
  EXPECT_TRUE(slow->frames().messages[0] == message(0, kMessage));
  EXPECT_FALSE(reported_gone(slow_socket));
  // Cut without a close frame, which could not have reached it.
  ASSERT_TRUE(frames_until([&] { return !stuck->read(); }));
  EXPECT_EQ(stuck->frames().close_code, -1);
}
