// The built program at its own pace, without a password, and companion apps
// in a hurry: each connects, writes its handshake, a moment later its
// log-in and a press of a button, and either closes at once, waiting for no
// answer, or stays. Another user's app (its socket made under that user,
// which needs root) never gets its press run; the user's own does.
#include <sys/fsuid.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/program_process.h"
#include "net/websocket/ws_client_frames.h"
#include "support/plain_socket.h"

namespace {

using ::testing::HasSubstr;

// Nobody on this machine but the user runs as uid 65534 (nobody).
constexpr uid_t kOtherUser = 65534;

// The deck's one button: it sets the global "pressed" to "yes" (each run
// of it is logged).
constexpr std::string_view kDecks =
    R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)"
    R"({"button_id": "press_me", "persistent": false, "command_list": [)"
    R"({"pos": 0, "cmd": 161, "ms": 0, "b0": "pressed", "b1": "=", "b2": "\"yes\""}]}]}], "crc_list": {}, "image_list": []})";

// An app in a hurry, on a thread of its own. Its socket is made under
// `owner`'s file-system user (the thread's alone), so the system names that
// user as its owner.
class HurriedApp {
 public:
  // `waits`: for the handshake's answer before it sends, as a WebSocket
  // client must; else it sends a moment after its request.
  HurriedApp(int port, std::optional<uid_t> owner, bool stays, bool waits = false) {
    std::thread([&] {
      const int was = owner ? ::setfsuid(*owner) : -1;
      fd_ = test_support::tcp_socket_from(nullptr);
      if (owner) ::setfsuid(static_cast<uid_t>(was));
    }).join();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    write(net::ws_handshake("127.0.0.1", port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).request);
    if (waits)
      wait_for_answer();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // In one write: a second one would wait for the first's acknowledgement
    // and be lost in the close.
    write(app_test::WsTestClient::frames_of(
        {R"({"rq":"Authentication","Name":"Hurried"})", R"({"rq":"TriggerButton","ButtonId":"press_me"})"}));
    if (!stays) close();
  }
  ~HurriedApp() { close(); }
  HurriedApp(const HurriedApp&) = delete;
  HurriedApp& operator=(const HurriedApp&) = delete;

  bool connected() const { return connected_; }
  // Whether the program ends the connection of one that stayed, within a
  // good while.
  bool closed_by_program() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char bytes[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
      if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  void write(std::string_view bytes) const { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void wait_for_answer() const {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char bytes[4096];
    while (answer.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n > 0)
        answer.append(bytes, static_cast<std::size_t>(n));
      else if (n == 0)
        return;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  bool connected_ = false;
};

class HurriedAppsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (app_test::ProgramProcess::executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
    program_ = std::make_unique<app_test::ProgramProcess>(kDecks, std::vector<std::string>{"DRUVO_DEV=1"});
    ASSERT_TRUE(program_->started());
    port_ = program_->port();
    // The user's own app, which asks the program what ran.
    own_ = program_->log_in("DRUVO Deck");
    ASSERT_TRUE(own_) << output();
  }
  void TearDown() override {
    own_.reset();
    program_.reset();
  }

  std::string output() const { return program_->output(); }
  // The global "pressed" as the program answers it now.
  std::string pressed() {
    own_->send(R"({"rq":"GetVariable","id":1,"ButtonId":"global","Variable":"pressed"})");
    const auto reply = own_->receive(2000);
    return reply ? *reply : "no reply";
  }
  // Each run of the button is logged as it starts.
  std::size_t runs() const {
    const std::string log = output();
    std::size_t count = 0;
    for (std::size_t at = log.find(kRunStarts); at != std::string::npos; at = log.find(kRunStarts, at + 1)) ++count;
    return count;
  }
  static constexpr std::string_view kRunStarts = "Created a button with no variable persistency.";

  std::unique_ptr<app_test::ProgramProcess> program_;
  int port_ = 0;
  std::unique_ptr<app_test::WsTestClient> own_;
};

TEST_F(HurriedAppsProgram, AnotherUsersAppThatLeavesAtOnceRunsNothing) {
  if (!app_test::can_own_sockets_as(kOtherUser))
    GTEST_SKIP() << "making a socket of another user needs root here";
  for (int attempt = 0; attempt < 6; ++attempt) {
    HurriedApp other(port_, kOtherUser, false);
    ASSERT_TRUE(other.connected());
    // Apart, as apps that come one after another.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  {
    HurriedApp other(port_, kOtherUser, true);
    ASSERT_TRUE(other.connected());
    EXPECT_TRUE(other.closed_by_program());
  }
  EXPECT_THAT(output(), HasSubstr("App client refused: without a password no other user of this computer may connect"));

  // The user's own, as hurried as a WebSocket client may be (it waits for
  // the handshake's answer, then closes right after its press), is let in:
  // once its press has run, whatever the others sent long before has been
  // handled too, and was no run.
  HurriedApp mine(port_, std::nullopt, false, true);
  ASSERT_TRUE(mine.connected());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pressed().find(R"("Value": "yes")") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_THAT(pressed(), HasSubstr(R"("Value": "yes")")) << output();
  EXPECT_EQ(runs(), 1u) << "another user's press ran\n" << output();
}

}  // namespace
