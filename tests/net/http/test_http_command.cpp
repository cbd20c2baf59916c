// The HTTP Request and Send UDP Packet commands through button runs, with a
// loopback HTTP peer and a loopback UDP receiver.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "http_world.h"
#include "peers/loopback_peers.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/http/http.h"

namespace http_tests {
namespace {

using test_peers::PeerReply;
using test_peers::PeerRequest;

PeerReply answer(const PeerRequest& request) {
  if (request.target == "/empty") return {204, {}, "", 0};
  if (request.target == "/slow") return {200, {}, "late", 400};
  if (request.target.rfind("/echo", 0) == 0) {
    std::string seen = request.method + " " + request.target + " " + request.body;
    if (auto found = request.headers.find("x-custom"); found != request.headers.end()) seen += " " + found->second;
    return {200, {{"X-Test", "yes"}}, seen, 0};
  }
  return {404, {}, "missing", 0};
}

// An HTTP Request command record.
std::string http_command(const std::string& url, const std::string& save, const std::string& method = "GET",
                         const std::string& headers = "", const std::string& body = "") {
  return R"({"cmd": 169, "ms": 0, "b0": ")" + url + R"(", "b1": ")" + method + R"(", "b2": ")" + headers +
         R"(", "b3": ")" + body + R"(", "b4": ")" + save + R"("})";
}

// Keeps the run going until the reply is stored.
std::string wait_for(const std::string& name) {
  return R"({"cmd": 153, "ms": 0, "b0": ")" + name + R"(", "b1": "0"})";
}

// Set Local Variable: name = value box.
std::string set_variable(const std::string& name, const std::string& value) {
  return R"({"cmd": 15, "ms": 0, "b0": ")" + name + R"(", "b1": "=", "b2": ")" + value + R"("})";
}

class HttpCommandTest : public HttpWorld {
 protected:
  rt::Value variable(rt::Handle variables, const std::string& path) {
    rt::MapStore& maps = runtime.maps();
    rt::Value at(static_cast<double>(variables));
    std::size_t from = 0;
    while (from <= path.size()) {
      const std::size_t dot = path.find('.', from);
      const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
      if (!maps.exists(at.handle())) return {};
      at = maps.find(at.handle(), key);
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    return at;
  }

  // The peer has had `count` requests and every reply has been handled.
  bool answered(std::size_t count) { return peer.requests().size() == count && demands_settled(); }

  test_peers::HttpPeer peer{answer};
};

TEST_F(HttpCommandTest, TheReplyLandsInTheRunsVariableWithoutItsId) {
  add_button("b", "[" + http_command(peer.url("/echo"), "response", "POST", "", "hi") + "," + wait_for("response") + "]",
             false);
  const rt::InstanceId id = press("b");
  rt::Handle variables = rt::kNoHandle;
  ASSERT_TRUE(frames_until([&] {
    const auto* run = runtime.instances().find<engine::ObjActiveButton>(id);
    if (run) variables = run->state.local_variable;
    return run && runtime.maps().has(variables, "response");
  }));
  EXPECT_EQ(variable(variables, "response.result").to_text(), "POST /echo hi");
  EXPECT_EQ(variable(variables, "response.http_status").real(), 200);
  EXPECT_EQ(variable(variables, "response.status").real(), 0);
  EXPECT_EQ(variable(variables, "response.url").to_text(), peer.url("/echo"));
  EXPECT_EQ(variable(variables, "response.response_headers.X-Test").to_text(), "yes");
  EXPECT_FALSE(runtime.maps().has(variable(variables, "response").handle(), "id"));
  EXPECT_TRUE(runtime.maps().is_map(variables, "response"));
  EXPECT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(HttpCommandTest, HeadersComeFromTheNamedObjectAndNoneFromAnEmptyName) {
  world.add_button("b", std::string(R"({"persistent": true, "command_list": [)") +
                            R"({"cmd": 169, "ms": 0, "b0": ")" + peer.url("/echo/with") +
                            R"(", "b1": "GET", "b2": "hdr", "b3": "", "b4": "with"},)" +
                            http_command(peer.url("/echo/without"), "without") + "]}");
  // The header object: a map in the button's kept variables (the user's).
  const rt::Handle variables = runtime.maps().create(rt::Owner::User);
  const rt::Handle headers = runtime.maps().create();
  runtime.maps().set(headers, "X-Custom", "abc");
  runtime.maps().set_map(variables, "hdr", headers);
  runtime.maps().set_map(world.decks.persistent_local, "b", variables);
  press("b");
  ASSERT_TRUE(frames_until([&] { return answered(2); }));
  EXPECT_EQ(variable(variables, "with.result").to_text(), "GET /echo/with  abc");
  EXPECT_EQ(variable(variables, "without.result").to_text(), "GET /echo/without ");
}

TEST_F(HttpCommandTest, InsertedTextsInTheQueryAreOneValueEach) {
  world.add_button("b", R"({"persistent": true, "command_list": [)" + set_variable("q", R"(\"a&b=c d#e\")") + "," +
                            http_command(peer.url("/echo?q=/$q$/&n=1"), "r") + "]}");
  press("b");
  ASSERT_TRUE(frames_until([&] { return answered(1); }));
  EXPECT_EQ(peer.requests()[0].target, "/echo?q=a%26b%3Dc%20d%23e&n=1");
}

TEST_F(HttpCommandTest, AReplyAfterAPersistentRunEndedReachesItsKeptVariables) {
  add_button("b", "[" + http_command(peer.url("/slow"), "late") + "]", true);
  press("b");
  ASSERT_TRUE(frames_until([&] { return run_count() == 0; }));
  ASSERT_FALSE(demands_settled());  // the run ended first
  ASSERT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_EQ(variable(persistent_variables("b"), "late.result").to_text(), "late");
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(HttpCommandTest, ARequestWhoseRunEndedIsSentAndItsReplyToldWithTwoAlerts) {
  // A reply that trickles on after the run is gone: the request is not
  // taken back, it ends when its reply does (or at its own time limit).
  test_peers::HttpPeer trickle([](const PeerRequest&) {
    PeerReply reply{200, {}, std::string(60, 't'), 0};
    reply.pace_ms = 20;
    reply.pace_bytes = 6;
    return reply;
  });
  add_button("b", "[" + http_command(trickle.url("/trickle"), "late") + "]", false);
  press("b");
  ASSERT_TRUE(frames_until([&] { return run_count() == 0; }));
  const std::size_t maps_before = runtime.maps().count();
  ASSERT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_EQ(trickle.requests().size(), 1u);
  EXPECT_EQ(runtime.http().active(), 0u);
  // Nobody could store the reply: told, as a reply whose variables are gone.
  ASSERT_EQ(alerts.texts.size(), 2u);
  EXPECT_EQ(alerts.texts[0], core::src_lan_message(core, "generalAlerts", "httpFailed"));
  EXPECT_EQ(alerts.texts[1], trickle.url("/trickle"));
  // The demand went, and nothing of the request stayed behind.
  EXPECT_LE(runtime.maps().count(), maps_before - 1);
}

TEST_F(HttpCommandTest, RequestsPastTheBoundOfRunsWaitForAPlace) {
  test_peers::HttpPeer held([](const PeerRequest&) { return PeerReply{200, {}, "late", 600}; });
  const std::size_t count = rt::Http::kMaxBulkRunning + 8;
  std::string commands = "[";
  for (std::size_t i = 0; i < count; ++i)
    commands += (i ? "," : "") + http_command(held.url("/held" + std::to_string(i)), "r" + std::to_string(i));
  add_button("b", commands + "]", true);
  press("b");
  ASSERT_TRUE(frames_until([&] { return run_count() == 0 && demands_settled(); }));
  EXPECT_EQ(held.requests().size(), count);
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_EQ(variable(persistent_variables("b"), "r" + std::to_string(i) + ".result").to_text(), "late") << i;
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(HttpCommandTest, ARequestThatFindsNoPlaceFailsAtOnceAndIsLogged) {
  // Every place taken by requests a slow host holds, and every place to wait.
  test_peers::HttpPeer held([](const PeerRequest&) { return PeerReply{200, {}, "late", 20000}; });
  for (std::size_t i = 0; i < rt::Http::kMaxRunning + rt::Http::kMaxWaiting; ++i) runtime.http().get(held.url("/held"));
  test_peers::HttpPeer host(answer);
  add_button("b", "[" + http_command(host.url("/echo"), "r") + "]", true);
  core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  press("b");
  const bool settled = frames_until([&] { return demands_settled() && !alerts.texts.empty(); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  EXPECT_EQ(alerts.texts, std::vector<std::string>{core::src_lan_message(core, "generalAlerts", "fetchFailed")});
  EXPECT_NE(log.find("HTTP request of button not sent | b | no place left among the requests waiting"),
            std::string::npos)
      << log;
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(HttpCommandTest, AnEmptyReplyIsStoredWithItsStatus) {
  add_button("b", "[" + http_command(peer.url("/empty"), "r") + "]", true);
  press("b");
  ASSERT_TRUE(frames_until([&] { return answered(1); }));
  const rt::Handle variables = persistent_variables("b");
  EXPECT_EQ(variable(variables, "r.status").real(), -1);
  EXPECT_EQ(variable(variables, "r.http_status").real(), 204);
  EXPECT_EQ(variable(variables, "r.result").to_text(), "");
}

TEST_F(HttpCommandTest, ARequestThatGetsNoReplyIsToldAndStoresNothing) {
  // A port nobody listens on: the peer's, once it is gone.
  std::string url;
  {
    test_peers::HttpPeer closed(answer);
    url = closed.url("/text");
  }
  add_button("b", "[" + http_command(url, "r") + "]", true);
  press("b");
  ASSERT_TRUE(frames_until([&] { return run_count() == 0 && demands_settled() && !alerts.texts.empty(); }));
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"HTTP request failed or you're not connected to the Internet."});
  EXPECT_FALSE(runtime.maps().has(persistent_variables("b"), "r"));
}

TEST_F(HttpCommandTest, AnElementTargetReadsItsIndexWhenTheReplyArrives) {
  add_button("b",
             "[" + set_variable("n", "0") + "," + http_command(peer.url("/slow"), "items[n]") + "," +
                 http_command(peer.url("/slow"), "items[(n+1)]") + "," + set_variable("n", "1") + "]",
             true);
  const rt::Handle variables = runtime.maps().create();
  const rt::Handle items = runtime.lists().create();
  for (int i = 0; i < 3; ++i) runtime.lists().add(items, i);
  const rt::Handle old = runtime.maps().create();
  runtime.lists().set(items, 1, static_cast<double>(old));
  runtime.lists().mark_map(items, 1);
  runtime.maps().set_list(variables, "items", items);
  runtime.maps().set_map(world.decks.persistent_local, "b", variables);
  press("b");
  ASSERT_TRUE(frames_until([&] { return answered(2); }));
  // n was 1 when the replies came: elements 1 and 2 took them.
  EXPECT_EQ(runtime.lists().get(items, 0).real(), 0);
  EXPECT_FALSE(runtime.maps().exists(old));
  EXPECT_TRUE(runtime.lists().is_map(items, 1));
  EXPECT_TRUE(runtime.lists().is_map(items, 2));
  EXPECT_EQ(runtime.maps().find(runtime.lists().get(items, 2).handle(), "result").to_text(), "late");
}

TEST_F(HttpCommandTest, ASaveTargetThatCannotBeReachedIsTold) {
  add_button("b", "[" + http_command(peer.url("/empty"), "nothing.here") + "," +
                      http_command(peer.url("/empty"), "list[-1]") + "]", true);
  press("b");
  ASSERT_TRUE(frames_until([&] { return answered(2); }));
  EXPECT_EQ(alerts.texts.size(), 4u);
}

// ---- UDP ----

class UdpReceiver {
 public:
  UdpReceiver() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    timeval wait{2, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~UdpReceiver() { ::close(socket_); }
  int port() const { return port_; }
  // The next datagram's bytes; empty after two seconds without one.
  std::vector<unsigned char> next() {
    std::vector<unsigned char> bytes(2048);
    const ssize_t got = ::recv(socket_, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

class UdpCommandTest : public HttpWorld {
 protected:
  // A named buffer of 16 bytes holding 7, 8, 9 from the start.
  rt::Handle three_byte_buffer(const std::string& name) {
    rt::BufferStore& buffers = runtime.buffers();
    const rt::Handle buffer = buffers.create(16, rt::BufferKind::Fixed);
    for (int value : {7, 8, 9}) buffers.write(buffer, rt::BufferType::U8, value);
    runtime.maps().set(world.runs.buffer_list, name, static_cast<double>(buffer));
    return buffer;
  }
  std::string send(const std::string& buffer) {
    return R"({"cmd": 228, "ms": 0, "b0": "127.0.0.1", "b1": ")" + std::to_string(receiver.port()) +
           R"(", "b2": ")" + buffer + R"("})";
  }

  UdpReceiver receiver;
};

TEST_F(UdpCommandTest, ADatagramHoldsTheBufferUpToItsPosition) {
  const rt::Handle buffer = three_byte_buffer("out");
  add_button("b", "[" + send("out") + "]", true);
  press("b");
  frame();
  EXPECT_EQ(receiver.next(), (std::vector<unsigned char>{7, 8, 9}));
  EXPECT_EQ(runtime.buffers().tell(buffer), 3u);  // the buffer is left as it was

  runtime.buffers().seek(buffer, rt::BufferSeek::Start, 1);
  press("b");
  frame();
  EXPECT_EQ(receiver.next(), (std::vector<unsigned char>{7}));
  // One socket for the program's life.
  EXPECT_GE(network.udp_send_socket, 0);
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(UdpCommandTest, AnUnknownBufferSendsNothingAndIsTold) {
  add_button("b", "[" + send("none") + "]", true);
  press("b");
  frame();
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("Failed to send UDP message, buffer does not exist."), std::string::npos);
  EXPECT_LT(network.udp_send_socket, 0);
}

}  // namespace
}  // namespace http_tests
