// The WebSocket server spoken to by hand over the runtime's own raw TCP
// client, so every byte on the wire is the test's choice.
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

TEST_F(WebSocketServerTest, AMessageOverTheLimitEndsTheConnection) {
  open();
  send_text(client_, client_frame(2, "", true, rt::Sockets::kMaxMessageSize + 1));
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, accepted_) == 1; }));
  EXPECT_EQ(watcher_->count(NetworkEvent::Data, accepted_), 0u);
  EXPECT_FALSE(sockets().exists(accepted_));
}

TEST_F(WebSocketServerTest, ClientsBeyondTheLimitAndPlainRequestsAreTurnedAway) {
  open({}, 1);
  const rt::SocketId extra = sockets().connect_tcp("127.0.0.1", sockets().local_port(server_));
  send_text(extra, upgrade_request(sockets().local_port(server_)));
  const rt::SocketId plain = sockets().connect_tcp("127.0.0.1", sockets().local_port(server_));
  send_text(plain, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(frames_until([&] {
    return watcher_->count(NetworkEvent::Disconnect, extra) == 1 && watcher_->count(NetworkEvent::Disconnect, plain) == 1;
  }));
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 1u);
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
