// The WebSocket server spoken to by hand over the runtime's own raw TCP
// client, so every byte on the wire is the test's choice.
#include <chrono>
#include <thread>

#include "support/network_watcher.h"

using rt::NetworkEvent;
using net_tests::NetworkTest;

namespace {

// The sample key and answer of RFC 6455.
constexpr std::string_view kSampleKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr std::string_view kSampleAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

std::string upgrade_request(int port, std::string_view extra_headers = {}) {
  return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + std::string(kSampleKey) +
         "\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n" +
         std::string(extra_headers) + "\r\n";
}

// One masked client frame; `length` overrides the length the header claims.
std::string client_frame(int opcode, std::string_view payload, bool final_fragment = true,
                         std::uint64_t length = UINT64_MAX) {
  if (length == UINT64_MAX) length = payload.size();
  std::string frame;
  frame += static_cast<char>((final_fragment ? 0x80 : 0) | opcode);
  if (length < 126) {
    frame += static_cast<char>(0x80 | length);
  } else if (length <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xFF);
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

class WebSocketServerTest : public NetworkTest {
 protected:
  // A server, and a raw client that has finished its handshake with it.
  void open(std::string_view extra_headers = {}, int max_clients = 8) {
    server_ = sockets().listen_websocket(0, max_clients, rt::ListenOn::Loopback);
    ASSERT_NE(server_, rt::kNoSocket);
    client_ = handshake(extra_headers);
    ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 1));
    accepted_ = watcher_->of_type(NetworkEvent::Accept)[0].socket;
  }
  rt::SocketId handshake(std::string_view extra_headers = {}) {
    const rt::SocketId client = sockets().connect_tcp("127.0.0.1", sockets().local_port(server_));
    send_text(client, upgrade_request(sockets().local_port(server_), extra_headers));
    EXPECT_TRUE(frames_until([&] { return watcher_->data_of(client).find("\r\n\r\n") != std::string::npos; }));
    return client;
  }
  // What the client received after the handshake reply.
  std::string frames_received() {
    const std::string all = watcher_->data_of(client_);
    return all.substr(all.find("\r\n\r\n") + 4);
  }

  rt::SocketId server_ = rt::kNoSocket, client_ = rt::kNoSocket, accepted_ = rt::kNoSocket;
};

}  // namespace

TEST_F(WebSocketServerTest, TheHandshakeIsAnsweredAndTheClientAnnounced) {
  open("Origin: https://example.test\r\n");
  const std::string reply = watcher_->data_of(client_);
  EXPECT_EQ(reply.rfind("HTTP/1.1 101", 0), 0u) << reply;
  EXPECT_NE(reply.find(kSampleAccept), std::string::npos) << reply;
  // Compression is offered by the client but never agreed.
  EXPECT_EQ(reply.find("deflate"), std::string::npos) << reply;

  const auto accept = watcher_->of_type(NetworkEvent::Accept)[0];
  EXPECT_EQ(accept.id, server_);
  EXPECT_EQ(accept.port, sockets().local_port(server_));
  EXPECT_EQ(accept.ip, "127.0.0.1");
  EXPECT_EQ(accept.origin, "https://example.test");

  // Without an Origin header the event has no origin at all.
  handshake();
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 2));
  EXPECT_FALSE(watcher_->of_type(NetworkEvent::Accept)[1].origin.has_value());
}

TEST_F(WebSocketServerTest, AMessageSplitAtEveryByteArrivesAsOne) {
  open();
  const std::string bytes = client_frame(1, "{\"rq\":\"Ping\"}");
  for (char byte : bytes) {
    send_text(client_, std::string(1, byte));
    frame();
  }
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Data, accepted_) == 1; }));
  frame();
  EXPECT_EQ(watcher_->count(NetworkEvent::Data, accepted_), 1u);
  EXPECT_EQ(watcher_->data_of(accepted_), "{\"rq\":\"Ping\"}");
}

TEST_F(WebSocketServerTest, FragmentsAndLongMessagesArriveWhole) {
  open();
  const std::string long_text(200000, 'x');
  send_text(client_, client_frame(1, "first ", false) + client_frame(0, "second ", false) +
                         client_frame(0, "third") + client_frame(2, long_text) + client_frame(2, std::string(300, 'y')));
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Data, accepted_) == 3; }));
  std::vector<std::string> messages;
  for (const auto& event : watcher_->events)
    if (event.type == static_cast<int>(NetworkEvent::Data) && event.id == accepted_) messages.push_back(event.data);
  EXPECT_EQ(messages, (std::vector<std::string>{"first second third", long_text, std::string(300, 'y')}));
}

TEST_F(WebSocketServerTest, ASendGoesOutAsOneUnmaskedBinaryFrame) {
  open();
  EXPECT_EQ(send_text(accepted_, "{\"upd\":\"Ping\"}"), 14);
  const std::string big(70000, 'z');
  EXPECT_EQ(send_text(accepted_, big), 70000);
  const std::string expected = std::string("\x82\x0e", 2) + "{\"upd\":\"Ping\"}" +
                               std::string("\x82\x7f\0\0\0\0\0\x01\x11\x70", 10) + big;
  ASSERT_TRUE(frames_until([&] { return frames_received().size() >= expected.size(); }));
  EXPECT_TRUE(frames_received() == expected);
}

// The frame a send of the payload makes.
std::string server_frame(std::string_view payload) {
  std::string frame = "\x82";
  if (payload.size() < 126) {
    frame += static_cast<char>(payload.size());
  } else if (payload.size() <= 0xFFFF) {
    frame += static_cast<char>(126);
    for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
  }
  return frame + std::string(payload);
}

TEST_F(WebSocketServerTest, ManyMessagesSentInOneFrameArriveInOrderWithinAFewFrames) {
  open();
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string message = "{\"n\":" + std::to_string(i) + "}";
    expected += server_frame(message);
    ASSERT_EQ(send_text(accepted_, message), static_cast<std::int64_t>(message.size()));
  }
  // Frames in which more arrived: a busy machine may add empty frames while
  // the bytes are under way, which say nothing of how they were written.
  int frames_with_data = 0;
  for (int frames = 0; frames_received().size() < expected.size() && frames < 100000; ++frames) {
    const std::size_t before = frames_received().size();
    frame();
    if (frames_received().size() > before) ++frames_with_data;
    else std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(frames_received() == expected);
  // A write a message took 16 frames here; the poll's time budget may add
  // a few on a slow (sanitized, loaded) machine.
  EXPECT_LE(frames_with_data, 12);
}

TEST_F(WebSocketServerTest, ABroadcastReachesEveryClientAlike) {
  open();
  std::vector<rt::SocketId> clients{client_};
  for (int i = 0; i < 4; ++i) clients.push_back(handshake());
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, clients.size()));
  std::vector<rt::SocketId> accepted;
  for (const auto& event : watcher_->of_type(NetworkEvent::Accept)) accepted.push_back(event.socket);
  const std::size_t before = watcher_->data_of(clients[1]).size();

  // One client is gone on its side before the broadcast, one the program
  // closes right after it; an unknown socket is passed over.
  sockets().destroy(clients[2]);
  std::vector<rt::SocketId> to = accepted;
  to.push_back(accepted.back() + 100);
  const std::string small = R"({"upd":"SIButtonTriggered","ButtonId":"b1"})";
  const std::string big(70000, 'q');
  const rt::Handle small_buffer = buffer_of(small);
  const rt::Handle big_buffer = buffer_of(big);
  EXPECT_EQ(sockets().send_to_each(to, small_buffer, static_cast<std::int64_t>(small.size())), 5);
  EXPECT_EQ(sockets().send_to_each(to, big_buffer, static_cast<std::int64_t>(big.size())), 5);
  // The bytes are the sends' own: the buffers may go at once.
  runtime_.buffers().destroy(small_buffer);
  runtime_.buffers().destroy(big_buffer);
  EXPECT_TRUE(sockets().destroy(accepted[3]));

  const std::string expected = server_frame(small) + server_frame(big);
  auto received = [&](rt::SocketId client) {
    const std::string all = watcher_->data_of(client);
    return all.substr(all.find("\r\n\r\n") + 4);
  };
  ASSERT_TRUE(frames_until([&] {
    return received(clients[0]).size() >= expected.size() && received(clients[1]).size() >= expected.size() &&
           received(clients[4]).size() >= expected.size() && watcher_->count(NetworkEvent::Disconnect, clients[3]) == 1;
  }));
  for (const std::size_t i : {0u, 1u, 4u}) EXPECT_TRUE(received(clients[i]) == expected) << "client " << i;
  // The closed one got what was sent before it closed, then the close.
  const std::string closed = received(clients[3]);
  ASSERT_GT(closed.size(), expected.size());
  EXPECT_TRUE(closed.substr(0, expected.size()) == expected);
  EXPECT_EQ(static_cast<unsigned char>(closed[expected.size()]), 0x88);
  EXPECT_GT(watcher_->data_of(clients[1]).size(), before);
  EXPECT_TRUE(sockets().exists(accepted[0]));
}

TEST_F(WebSocketServerTest, ABroadcastLargerThanTheSocketsTakeArrivesWholeBeforeWhatFollows) {
  open();
  const rt::SocketId second_client = handshake();
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 2));
  std::vector<rt::SocketId> to;
  for (const auto& event : watcher_->of_type(NetworkEvent::Accept)) to.push_back(event.socket);
  // Larger than the sockets' buffers hold: the first write takes a part and
  // the rest follows as the clients read.
  const std::string big(3 << 20, 'b');
  const rt::Handle big_buffer = buffer_of(big);
  EXPECT_EQ(sockets().send_to_each(to, big_buffer, static_cast<std::int64_t>(big.size())), 2);
  runtime_.buffers().destroy(big_buffer);
  for (const rt::SocketId client : to) send_text(client, "after");
  const std::string expected = server_frame(big) + server_frame("after");
  auto received = [&](rt::SocketId client) {
    const std::string all = watcher_->data_of(client);
    return all.substr(all.find("\r\n\r\n") + 4);
  };
  ASSERT_TRUE(frames_until([&] {
    return received(client_).size() >= expected.size() && received(second_client).size() >= expected.size();
  }));
  EXPECT_TRUE(received(client_) == expected);
  EXPECT_TRUE(received(second_client) == expected);
}

TEST_F(WebSocketServerTest, APingDuringALongSendIsAnsweredBetweenWholeFrames) {
  open();
  // Larger than the sockets' buffers hold, so the write goes in pieces.
  const std::string big(3 << 20, 'p');
  send_text(accepted_, big);
  send_text(accepted_, "after");
  send_text(client_, client_frame(9, "are you there"));
  // The answer comes whole, after what was sent before the ping was read.
  const std::string expected =
      server_frame(big) + server_frame("after") + std::string("\x8a\x0d", 2) + "are you there";
  ASSERT_TRUE(frames_until([&] { return frames_received().size() >= expected.size(); }))
      << frames_received().size() << " of " << expected.size();
  EXPECT_TRUE(frames_received() == expected);
}

TEST_F(WebSocketServerTest, AMessageOverTheLimitEndsTheConnection) {
  open();
  send_text(client_, client_frame(2, "", true, rt::Sockets::kMaxMessageSize + 1));
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, accepted_) == 1; }));
  EXPECT_EQ(watcher_->count(NetworkEvent::Data, accepted_), 0u);
  EXPECT_FALSE(sockets().exists(accepted_));
}

// A client beyond the limit waits in the system's queue, unanswered and not
// turned away, until a place comes free; a plain request behind it is
// turned away once its turn comes.
TEST_F(WebSocketServerTest, ClientsBeyondTheLimitWaitTheirTurnAndPlainRequestsAreTurnedAway) {
  open({}, 1);
  const rt::SocketId extra = sockets().connect_tcp("127.0.0.1", sockets().local_port(server_));
  send_text(extra, upgrade_request(sockets().local_port(server_)));
  const rt::SocketId plain = sockets().connect_tcp("127.0.0.1", sockets().local_port(server_));
  send_text(plain, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  for (int i = 0; i < 20; ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(watcher_->data_of(extra), "");
  EXPECT_EQ(watcher_->count(NetworkEvent::Disconnect, extra), 0u);
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 1u);
  // That they wait is told once, however many wait.
  ASSERT_EQ(watcher_->of_type(NetworkEvent::Full).size(), 1u);
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Full)[0].id, server_);
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Full)[0].port, sockets().local_port(server_));

  sockets().destroy(client_);
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 2));
  EXPECT_EQ(watcher_->data_of(extra).rfind("HTTP/1.1 101", 0), 0u);
  // A place came free and was taken, and another waits: told again.
  ASSERT_TRUE(frames_until_events(NetworkEvent::Full, 2));
  EXPECT_EQ(watcher_->count(NetworkEvent::Disconnect, plain), 0u);
  sockets().destroy(extra);
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, plain) == 1; }));
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 2u);
}

TEST_F(WebSocketServerTest, TheServerClosingAClientSendsAClose) {
  open();
  send_text(accepted_, "last");
  EXPECT_TRUE(sockets().destroy(accepted_));
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, client_) == 1; }));
  const std::string received = frames_received();
  ASSERT_GE(received.size(), 8u);
  EXPECT_EQ(received.substr(0, 6), std::string("\x82\x04last", 6));
  EXPECT_EQ(static_cast<unsigned char>(received[6]), 0x88);  // close, final
  EXPECT_EQ(watcher_->count(NetworkEvent::Disconnect, accepted_), 0u);

  // A client that goes away is reported.
  const rt::SocketId other = handshake();
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 2));
  const rt::SocketId other_accepted = watcher_->of_type(NetworkEvent::Accept)[1].socket;
  sockets().destroy(other);
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, other_accepted) == 1; }));
}

// A client may not send frames before the handshake's answer, but one that
// does, right behind its request, loses none of them, wherever the bytes it
// wrote were cut.
TEST_F(WebSocketServerTest, FramesSentRightBehindTheRequestAreReadAllTheSame) {
  server_ = sockets().listen_websocket(0, 8, rt::ListenOn::Loopback);
  ASSERT_NE(server_, rt::kNoSocket);
  const std::string request = upgrade_request(sockets().local_port(server_));
  const std::string log_in = R"({"rq":"Authentication","Name":"Early"})";
  // More than the stream takes in one read of its own.
  const std::string long_text(5000, 'l');
  const std::string first = client_frame(1, log_in);
  const std::string bytes = request + first + client_frame(2, long_text);
  const struct Case {
    const char* name;
    std::size_t cut;
  } cases[] = {
      {"in one write", bytes.size()},
      {"in the request line", 10},
      {"before the request's last line ends", request.size() - 1},
      {"at the request's end", request.size()},
      {"in the first frame's header", request.size() + 1},
      {"in the first frame's payload", request.size() + 9},
      {"between the frames", request.size() + first.size()},
      {"in the long frame", request.size() + first.size() + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t accepts = watcher_->of_type(NetworkEvent::Accept).size();
    const rt::SocketId client = sockets().connect_tcp("127.0.0.1", sockets().local_port(server_));
    send_text(client, bytes.substr(0, c.cut));
    // A few frames for the first part to be read alone.
    for (int i = 0; i < 3; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (c.cut < bytes.size()) send_text(client, bytes.substr(c.cut));
    ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, accepts + 1));
    const rt::SocketId accepted = watcher_->of_type(NetworkEvent::Accept).back().socket;
    EXPECT_TRUE(frames_until([&] {
      return watcher_->count(NetworkEvent::Data, accepted) == 2 || watcher_->count(NetworkEvent::Disconnect, accepted) > 0;
    }));
    std::vector<std::string> messages;
    for (const auto& event : watcher_->events)
      if (event.type == static_cast<int>(NetworkEvent::Data) && event.id == accepted) messages.push_back(event.data);
    EXPECT_EQ(messages.size(), 2u);
    if (messages.size() == 2) {
      EXPECT_EQ(messages[0], log_in);
      EXPECT_TRUE(messages[1] == long_text) << messages[1].size() << " bytes";
    }
    EXPECT_EQ(watcher_->data_of(client).rfind("HTTP/1.1 101", 0), 0u);
    EXPECT_TRUE(sockets().exists(accepted));
    sockets().destroy(client);
  }
}
