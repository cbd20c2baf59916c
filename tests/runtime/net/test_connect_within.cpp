// The connect with a time-out under the socket service: a time-out that
// comes due together with a finished connect leaves the connection as the
// connect left it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/net_hub.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A connect with a time-out to a listener on loopback, started at once; the
// I/O runs only when the test polls it, as the frame's socket point does.
struct LoopbackConnect {
  explicit LoopbackConnect(int timeout_ms) {
    rt::net_detail::connect_within(std::make_shared<int>(0), socket, "127.0.0.1", acceptor.local_endpoint().port(),
                                   timeout_ms, [this](std::string error) { result = std::move(error); });
  }
  // Whether a connection waits in the listener's queue (its handshake is done).
  bool connection_waits() {
    pollfd listening{acceptor.native_handle(), POLLIN, 0};
    return ::poll(&listening, 1, 0) == 1;
  }

  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  tcp::socket socket{io};
  std::optional<std::string> result;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

TEST(ConnectWithin, ATimeOutDueWithAFinishedConnectLeavesTheConnectionOpen) {
  // The connect must be under way before the time-out: on a machine too busy
  // for that, the round is tried again with more time.
  for (int timeout_ms = 200; timeout_ms <= 200 * 64; timeout_ms *= 2) {
    SCOPED_TRACE("time-out " + std::to_string(timeout_ms) + " ms");
    LoopbackConnect connect(timeout_ms);
    // Only the resolver's answer runs, which starts the connect.
    while (connect.io.poll_one() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (connect.result) continue;  // the time-out came first
    // Loopback finishes the handshake in the kernel at once; the program has
    // not seen it yet. Then the time-out's moment passes too.
    while (!connect.connection_waits()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_until(connect.started + std::chrono::milliseconds(timeout_ms + 20));

    // One pass finds both: the connect is handled first, then the time-out.
    connect.io.poll();
    ASSERT_TRUE(connect.result.has_value());
    EXPECT_EQ(*connect.result, "");
    EXPECT_TRUE(connect.socket.is_open());
    // The connection works both ways.
    tcp::socket accepted = connect.acceptor.accept();
    asio::write(connect.socket, asio::buffer(std::string("ping")));
    char received[4] = {};
    asio::read(accepted, asio::buffer(received));
    EXPECT_EQ(std::string(received, 4), "ping");
    return;
  }
  FAIL() << "the connect never got under way before its time-out";
}

// The sockets are looked at only now and then (once a frame). When the
// loop is held up past the deadline, a connect that got through meanwhile
// has succeeded: the time-out that comes due with it does not end it.
TEST(ConnectWithin, AConnectThatGotThroughWhileNobodyLookedSucceeds) {
  for (int timeout_ms = 100; timeout_ms <= 100 * 64; timeout_ms *= 2) {
    SCOPED_TRACE("time-out " + std::to_string(timeout_ms) + " ms");
    LoopbackConnect connect(timeout_ms);
    // Held up: nothing is looked at until the time-out is past.
    std::this_thread::sleep_until(connect.started + std::chrono::milliseconds(timeout_ms * 2));
    // The connect starts only when the resolver's answer is read: on loopback
    // it gets through at once.
    for (int i = 0; i < 100 && !connect.result; ++i) connect.io.poll();
    ASSERT_TRUE(connect.result.has_value());
    // A resolver slower than the deadline is a real time-out: more time.
    if (*connect.result == "timed out" && !connect.connection_waits()) continue;
    EXPECT_EQ(*connect.result, "");
    EXPECT_TRUE(connect.socket.is_open());
    return;
  }
  FAIL() << "the resolver never answered within the time-out";
}

// A connect that cannot finish in time reports the time-out and leaves no
// connection behind.
TEST(ConnectWithin, AConnectThatDoesNotFinishInTimeTimesOut) {
  asio::io_context io;
  // A listener whose queue is full makes the next handshake wait.
  tcp::acceptor acceptor(io);
  acceptor.open(tcp::v4());
  acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  acceptor.listen(0);
  std::vector<std::unique_ptr<tcp::socket>> filling;
  for (int i = 0; i < 4; ++i) {
    filling.push_back(std::make_unique<tcp::socket>(io, tcp::v4()));
    const int fd = filling.back()->native_handle();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(acceptor.local_endpoint().port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  tcp::socket socket(io);
  std::optional<std::string> result;
  rt::net_detail::connect_within(std::make_shared<int>(0), socket, "127.0.0.1", acceptor.local_endpoint().port(), 50,
                                 [&result](std::string error) { result = std::move(error); });
  while (!result) io.run_one_for(std::chrono::seconds(1));
  EXPECT_EQ(*result, "timed out");
  EXPECT_FALSE(socket.is_open());
}

}  // namespace
