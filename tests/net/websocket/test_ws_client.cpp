/*
 * Drives the WebSocket client against servers on loopback, mostly a raw TCP one whose bytes the
 * tests write by hand. The fixture connects, catches the request head and its key, answers with a
 * reply built from that key, and hands what reaches the client to its parser in chunks of a chosen
 * size. Results are read from recorded messages, alerts, closes and timers, and from the client's
 * frames decoded on the server's side. connect() has to come before a reply is built, and loops
 * over cases reset sockets, logs and the received count in between. A second fixture adds a clock
 * moved by hand.
 */
#include "net/websocket/ws_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "net/sockets/connections.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "support/network_watcher.h"
#include "support/recording_services.h"

namespace ws_client_test {

using net::ConnectionKind;
using rt::NetworkEvent;

// Compared byte for byte with what a protocol 4 connection sends first, so key order and spacing
// count.
constexpr std::string_view kAuthQuery = R"({"request-type":"GetAuthRequired","message-id":"a"})";

class RecordingDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double socket, std::string_view payload) override {
    received.emplace_back(socket, std::string(payload));
    // Runs after the message has been logged, so a handler that closes the connection still leaves
    // its own message in received.
    if (on_message) on_message(socket);
  }
  std::vector<std::string> payloads() const {
    std::vector<std::string> texts;
    for (const auto& [socket, payload] : received) texts.push_back(payload);
    return texts;
  }
  std::vector<std::pair<double, std::string>> received;
  std::function<void(double)> on_message;
};

// An unmasked server frame of the payload, in the shortest length form.
std::string frame_of(std::uint8_t first, const std::string& payload) {
  std::string frame(1, static_cast<char>(first));
  const std::size_t length = payload.size();
  // Lengths up to 125 fit the second byte itself, and the mask bit stays clear because servers do
  // not mask.
  if (length < 126) {
    frame += static_cast<char>(length);
  } else if (length < 65536) {
    // 126 announces a 16-bit length, high byte first: 200 bytes give 7e 00 c8.
    frame += {'\x7e', static_cast<char>(length >> 8), static_cast<char>(length)};
  } else {
    frame += '\x7f';
    // 127 announces a 64-bit length, high byte first: 70000 is 0x11170 and gives 00 00 00 00 00 01
    // 11 70. The widening to 64 bits is needed because a shift by 56 on a narrower size_t would be
    // undefined.
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>(std::uint64_t{length} >> shift);
  }
  return frame + payload;
}
std::string text_frame(const std::string& payload) { return frame_of(0x81, payload); }

// The client's frames as the server reads them: each unmasked; bytes of an
// incomplete frame at the end are left out.
struct ClientFrame {
  std::uint8_t first = 0;
  // Counts the four mask bytes too, so the smallest masked frame has a header of 6.
  std::size_t header = 0;
  std::string payload;
};
// Walks the wire frame by frame from its beginning on each call, so the caller passes everything
// after the request head. With a start in the middle of a frame the lengths would be nonsense.
std::vector<ClientFrame> client_frames(const std::string& wire) {
  std::vector<ClientFrame> frames;
  std::size_t at = 0;
  while (wire.size() >= at + 2) {
    // The cast to unsigned keeps bytes from 0x80 up from becoming negative where char is signed,
    // which would spoil the length sums below.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(wire[at + i]); };
    std::uint64_t length = byte(1) & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      header = 4;
      if (wire.size() < at + header) break;
      length = std::uint64_t{byte(2)} << 8 | byte(3);
    } else if (length == 127) {
      header = 10;
      if (wire.size() < at + header) break;
      length = 0;
      for (std::size_t i = 2; i < 10; ++i) length = length << 8 | byte(i);
    }
    // An unmasked frame stops the walk just as an incomplete one does, so a client that forgot to
    // mask would show up as missing messages.
    if (!(byte(1) & 0x80) || wire.size() < at + header + 4 + length) break;
    ClientFrame frame{byte(0), header + 4, wire.substr(at + header + 4, length)};
    // Undoes the mask: byte i was xored with mask byte i % 4, and the four mask bytes lie at
    // header, right behind the length.
    for (std::size_t i = 0; i < frame.payload.size(); ++i)
      frame.payload[i] = static_cast<char>(frame.payload[i] ^ wire[at + header + i % 4]);
    frames.push_back(std::move(frame));
    at += header + 4 + length;
  }
  return frames;
}

// Holds one client connection and its server at a time. The usual order is connect(), then
// deliver() with a reply, then more deliver() calls with frames; what the client sent back is read
// with server_messages() and its relatives.
class WsClientTest : public net_tests::NetworkTest {
 protected:
  WsClientTest() {
    core_.kv_lan_default = core::src_lan_default();
  }

  // A raw TCP server on loopback that the client connects to, blocking,
  // with the given kind; the server's side of the connection and the
  // client's request head are kept.
  double connect(ConnectionKind kind) {
    server_ = sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
    port_ = sockets().local_port(server_);
    // Taken before the connect because the frames run afterwards may move the clock, and the
    // keep-alive's due time is reckoned from the connect itself.
    connect_time_ = static_cast<double>(timers_.current_time());
    // The arguments behind the port are the non-blocking flag, the kind and the socket of an
    // earlier call, with -1 for none.
    socket_ = client_.scr_ws_connect("127.0.0.1", port_, false, static_cast<int>(kind), -1);
    EXPECT_GE(socket_, 0);
    EXPECT_TRUE(frames_until_events(NetworkEvent::Accept, 1));
    accepted_ = watcher_->of_type(NetworkEvent::Accept).at(0).socket;
    // The request can arrive in pieces, so wait for the blank line that ends it; its full length
    // is later used to skip the head in front of the frames.
    EXPECT_TRUE(frames_until([&] { return watcher_->data_of(accepted_).find("\r\n\r\n") != std::string::npos; }));
    request_ = watcher_->data_of(accepted_);
    const std::size_t key_at = request_.find("Sec-WebSocket-Key: ");
    // 19 is the length of the header name with its colon and blank; 24 is the length of 16 bytes
    // in base64, padding included.
    if (key_at != std::string::npos) key_ = request_.substr(key_at + 19, 24);
    return socket_;
  }
  std::string reply(const std::string& accept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
  }
  // Built from key_, so it fits the latest connect() and has to be made after it.
  std::string good_reply() { return reply(net::ws_accept_for_key(key_)); }

  // The server sends the bytes; once all have reached the client they go to
  // the parser as one chunk.
  void deliver(const std::string& chunk) {
    EXPECT_EQ(send_text(accepted_, chunk), static_cast<std::int64_t>(chunk.size()));
    // received_ marks how much of the client's data earlier chunks have used: after a 129-byte
    // reply, a 7-byte frame waits for 136 bytes and takes the last 7.
    const std::size_t until = received_ + chunk.size();
    ASSERT_TRUE(frames_until([&] { return watcher_->data_of(rt::SocketId(socket_)).size() >= until; }));
    const std::string bytes = watcher_->data_of(rt::SocketId(socket_)).substr(received_, chunk.size());
    received_ = until;
    parse_time_ = static_cast<double>(timers_.current_time());
    // Calling the parser by hand makes the chunk borders exact, whatever pieces TCP delivered the
    // bytes in.
    client_.scr_websocket_parse(socket_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // The messages the server has read after the request, once `count` are
  // there (or five seconds have passed).
  std::vector<std::string> server_messages(std::size_t count) {
    // Decoded anew from the whole wire on each look, because a frame cut off at the last look may
    // be whole by now. Payloads of pongs and closes are in the list as well, not just those of
    // texts.
    const auto messages = [&] {
      std::vector<std::string> texts;
      for (const ClientFrame& frame : client_frames(watcher_->data_of(accepted_).substr(request_.size())))
        texts.push_back(frame.payload);
      return texts;
    };
    frames_until([&] { return messages().size() >= count; });
    return messages();
  }
  // The close frames among them, by their payloads.
  std::vector<std::string> server_closes_settled() {
    server_messages_settled();
    std::vector<std::string> closes;
    for (const ClientFrame& frame : client_frames(watcher_->data_of(accepted_).substr(request_.size())))
      if (frame.first == 0x88) closes.push_back(frame.payload);
    return closes;
  }
  // The server reads nothing more for a few frames.
  std::vector<std::string> server_messages_settled() {
    // To show that nothing was sent, the test has to give the sockets real time: about 20 ms over
    // 20 frames. A message that arrives later than that would go unseen.
    for (int i = 0; i < 20; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server_messages(0);
  }

  // The client answers within a frame or two of what it was sent, so a
  // wait for an answer that a fault holds back ends the test in seconds;
  // frames_until's minute is for bulk transfers.
  bool frames_within(std::chrono::seconds patience, const std::function<bool()>& done) {
    // Measured on the steady clock and not on the runtime's, which a test may hold still.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      // done() is asked before the deadline is, so an answer found after the last sleep still
      // counts.
      if (std::chrono::steady_clock::now() > deadline) return false;
      frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  static constexpr std::chrono::seconds kAnswerPatience{10};

  bool open() { return connections_.record(socket_) != rt::kNoHandle; }
  int kind() { return static_cast<int>(connections_.field(socket_, net::slot::kKind).real()); }
  // The timer actions scheduled so far, earliest first, taken out of the
  // queue: due time, kind, a2, a3.
  struct Scheduled {
    double due;
    int kind;
    double a2, a3;
    bool operator==(const Scheduled&) const = default;
    friend void PrintTo(const Scheduled& s, std::ostream* out) {
      *out << "{due " << s.due << ", kind " << s.kind << ", " << s.a2 << ", " << s.a3 << "}";
    }
  };
  std::vector<Scheduled> take_scheduled() {
    rt::PriorityQueueStore& queues = runtime_.priority_queues();
    std::vector<Scheduled> all;
    while (queues.size(timers_.timer_action_list()) > 0) {
      // The priority has to be read first: once delete_min() has run, the entry is gone and the
      // minimum belongs to another.
      const double due = queues.min_priority(timers_.timer_action_list()).real();
      const rt::Value entry = queues.delete_min(timers_.timer_action_list());
      const auto& values = *entry.array_ref();
      const auto argument = [&](std::size_t i) {
        // Arguments that are absent or no numbers count as -1, so entries of different lengths
        // compare in one form.
        return i < values.size() && values[i].is_number() ? values[i].real() : -1;
      };
      all.push_back({due, static_cast<int>(values.at(0).real()), argument(1), argument(2)});
    }
    return all;
  }
  core::CoreState core_;
  test_support::RecordingAlerts alerts_;
  core::TimerQueue timers_{runtime_, core_.dev_log};
  test_support::RecordingConnections connections_{runtime_};
  RecordingDispatch dispatch_;
  // Members are built in the order they are declared, so the client comes after the services it is
  // given; moving it up would hand it objects that do not exist yet.
  net::WsClient client_{{runtime_, core_, alerts_, timers_, connections_, dispatch_}};

  rt::SocketId server_ = rt::kNoSocket;
  int port_ = 0;
  double socket_ = -1;
  rt::SocketId accepted_ = rt::kNoSocket;
  std::string request_;
  std::string key_;
  // Has to go back to 0 whenever the watcher's events are cleared, or deliver() would wait for
  // bytes that were counted in the old log.
  std::size_t received_ = 0;
  double connect_time_ = 0;
  double parse_time_ = 0;
};

TEST_F(WsClientTest, ABlockingConnectSendsTheRequestAndMakesTheRecord) {
  connect(ConnectionKind::Obs5);
  // key_ is taken from the request itself, so this checks everything around the key; its length is
  // checked next against the base64 form of 16 bytes.
  EXPECT_EQ(request_, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_ +
                          "\r\nSec-WebSocket-Version: 13\r\n\r\n");
  EXPECT_EQ(rt::BufferStore::base64_bytes(std::string(16, 'x')).size(), key_.size());

  ASSERT_TRUE(open());
  const auto field = [&](int position) { return connections_.field(socket_, position); };
  EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::Obs5));
  EXPECT_TRUE(field(net::slot::kTransport).truthy());
  EXPECT_EQ(field(net::slot::kExpectedAccept).to_text(), net::ws_accept_for_key(key_));
  // The accept text is the base64 form of a 20-byte SHA-1 digest, hence 28 characters.
  EXPECT_EQ(field(net::slot::kExpectedAccept).to_text().size(), 28u);
  // Stage 0 means that the reply is still awaited; the tests below see 1 once it has been
  // accepted.
  EXPECT_EQ(field(net::slot::kStage).real(), 0);
  EXPECT_EQ(field(net::slot::kAlive).real(), 1);
  EXPECT_EQ(field(net::slot::kPort).real(), port_);
  EXPECT_EQ(field(net::slot::kSceneCache).real(), -1);
  EXPECT_EQ(field(net::slot::kSourceCache).real(), -1);
  const double serial = connections_.serial(socket_);
  EXPECT_GE(serial, 0);
  EXPECT_LT(serial, 2000000000);
  EXPECT_EQ(runtime_.buffers().tell(field(net::slot::kSendBuffer).handle()), 0u);

  // The keep-alive check falls due ten seconds later, for this connection.
  EXPECT_EQ(take_scheduled(), (std::vector<Scheduled>{{connect_time_ + 10000, 1, socket_, serial}}));
}

TEST_F(WsClientTest, ANonBlockingConnectSendsNothingUntilCalledAgain) {
  server_ = sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
  port_ = sockets().local_port(server_);
  socket_ = client_.scr_ws_connect("127.0.0.1", port_, true, static_cast<int>(ConnectionKind::TwitchChat), -1);
  ASSERT_GE(socket_, 0);
  // The connect is under way, but there is no record yet: it is made together with the handshake
  // in the second call.
  EXPECT_FALSE(open());
  // Both ends have to report before the second call: the client's connect result and the server's
  // accept.
  ASSERT_TRUE(frames_until([&] {
    return watcher_->count(NetworkEvent::ConnectResult, rt::SocketId(socket_)) == 1 &&
           !watcher_->of_type(NetworkEvent::Accept).empty();
  }));
  EXPECT_TRUE(watcher_->of_type(NetworkEvent::ConnectResult)[0].succeeded);
  accepted_ = watcher_->of_type(NetworkEvent::Accept)[0].socket;
  server_messages_settled();
  EXPECT_EQ(watcher_->data_of(accepted_), "");

  // The connect result calls again with the socket: now the handshake.
  EXPECT_EQ(client_.scr_ws_connect("127.0.0.1", port_, true, static_cast<int>(ConnectionKind::TwitchChat), socket_),
            socket_);
  ASSERT_TRUE(open());
  EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::TwitchChat));
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(accepted_).find("\r\n\r\n") != std::string::npos; }));
  const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  // rfind with position 0 finds the text at the very start or not at all, so this asks whether the
  // request begins with the head.
  EXPECT_EQ(watcher_->data_of(accepted_).rfind(head, 0), 0u);
}

TEST_F(WsClientTest, AFailedConnectGivesMinusOneAndABlockingOneIsTold) {
  // Listening and then closing gives a port number on which nothing listens any more, so a connect
  // to it is refused.
  const rt::SocketId probe = sockets().listen_tcp(0, 1, rt::ListenOn::Loopback);
  const double closed_port = sockets().local_port(probe);
  sockets().destroy(probe);
  // Three ways to fail: nobody listens, a number above 65535, and a value that is no number, which
  // no integer port can hold.
  for (const double port : {closed_port, 70000.0, std::nan("")}) {
    SCOPED_TRACE(port);
    alerts_.texts.clear();
    EXPECT_EQ(client_.scr_ws_connect("127.0.0.1", port, false, 1, -1), -1);
    EXPECT_EQ(alerts_.texts, std::vector<std::string>{"Failed to connect to the websocket."});
  }
  // A non-blocking connect fails at once only for a port out of range,
  // and the router's connect result tells the rest.
  alerts_.texts.clear();
  EXPECT_EQ(client_.scr_ws_connect("127.0.0.1", 70000, true, 1, -1), -1);
  EXPECT_TRUE(alerts_.texts.empty());
  EXPECT_EQ(runtime_.maps().size(connections_.connection_list()), 0u);
}

TEST_F(WsClientTest, HandshakeRepliesOfAProtocol4Connection) {
  struct Case {
    const char* name;
    // False sends an accept text made for another key, well formed but wrong for this connection.
    bool right_key;
    std::string after_head;
    bool head_ends = true;
    // What the dispatcher is to get, although the bytes come in the same chunk as the reply.
    std::vector<std::string> handed_over;
    std::vector<std::string> alerts;
    std::vector<std::string> sent_after_query = {};
  } cases[] = {
      {"reply alone", true, "", true, {}, {}},
      {"reply and a 200-byte frame", true, text_frame(std::string(200, 'f')), true, {std::string(200, 'f')}, {}},
      {"reply and a binary frame", true, frame_of(0x82, "bin"), true, {"bin"}, {}},
      // Answered with a pong once the opening query is out.
      {"a ping behind the head", true, frame_of(0x89, "x"), true, {}, {}, {"x"}},
      {"a head that never ends", true, std::string(17 * 1024, 'x'), false, {}, {}},
      {"wrong key", false, text_frame("never"), true, {}, {"Wrong WS key returned, disconnecting."}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(ConnectionKind::Obs4);
    std::string chunk = c.right_key ? good_reply() : reply(net::ws_accept_for_key("AAAAAAAAAAAAAAAAAAAAAA=="));
    // Drops the second CRLF. With 17 KiB of x behind it the client no longer waits for the end:
    // the accept text is in the head, so the connection goes on, and none of those bytes are
    // handed over or kept.
    if (!c.head_ends) chunk.resize(chunk.size() - 2);
    deliver(chunk + c.after_head);

    EXPECT_EQ(dispatch_.payloads(), c.handed_over);
    EXPECT_EQ(alerts_.texts, c.alerts);
    // Nothing may stay behind in the client's store, neither unread bytes of the head nor those of
    // a refused connection.
    EXPECT_EQ(client_.pending_bytes(socket_), 0u);
    if (!c.right_key) {
      EXPECT_FALSE(open());
      ASSERT_EQ(connections_.closed().size(), 1u);
      EXPECT_FALSE(connections_.closed()[0].no_reconnect);
      EXPECT_TRUE(server_messages_settled().empty());
    } else {
      ASSERT_TRUE(open());
      EXPECT_EQ(connections_.field(socket_, net::slot::kStage).real(), 1);
      // The opening query goes out whatever came behind the head.
      std::vector<std::string> expected{std::string(kAuthQuery)};
      // The query comes first, and the pong to a ping that arrived with the reply follows it.
      expected.insert(expected.end(), c.sent_after_query.begin(), c.sent_after_query.end());
      server_messages(expected.size());
      EXPECT_EQ(server_messages_settled(), expected);
    }
    // Next case on fresh sockets and logs.
    if (open()) connections_.scr_close_socket(socket_, true);
    client_.forget(socket_);
    sockets().destroy(server_);
    watcher_->events.clear();
    dispatch_.received.clear();
    alerts_.texts.clear();
    connections_.clear_logs();
    received_ = 0;
  }
}

// A reply that does not switch to WebSocket as asked, or whose first frame
// no server may send, ends the connection before any opening message.
TEST_F(WsClientTest, AReplyThatIsNoWebSocketOneEndsTheConnection) {
  struct Case {
    const char* name;
    // A function and not a text, because the accept value depends on the key, which is known once
    // connect() has returned.
    std::function<std::string(const std::string& accept)> reply;
    std::string alert;
    int close_code;  // the close frame the server gets, -1 for none
  } cases[] = {
      {"an HTTP 200",
       [](const std::string& accept) {
         return "HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept +
                "\r\n\r\n";
       },
       "Failed to connect to the websocket.", -1},
      {"no Upgrade header",
       [](const std::string& accept) {
         return "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n";
       },
       "Failed to connect to the websocket.", -1},
      {"an extension never offered",
       [](const std::string& accept) {
         return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                accept + "\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n";
       },
       "Failed to connect to the websocket.", -1},
      {"the accept text in the body only",
       [](const std::string& accept) {
         return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n" + accept;
       },
       "Wrong WS key returned, disconnecting.", -1},
      {"a continuation first",
       [this](const std::string& accept) { return reply(accept) + frame_of(0x80, "x"); },
       "WS: what is this in the initial handshake? 128", 1002},
  };
  // The number 128 in the last row's alert is the frame's first byte, 0x80: the final-fragment bit
  // with opcode 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(ConnectionKind::Obs4);
    deliver(c.reply(net::ws_accept_for_key(key_)));
    EXPECT_FALSE(open());
    EXPECT_EQ(alerts_.texts, std::vector<std::string>{c.alert});
    EXPECT_TRUE(dispatch_.received.empty());
    ASSERT_EQ(connections_.closed().size(), 1u);
    EXPECT_FALSE(connections_.closed()[0].no_reconnect);
    // No opening query went out: at most the close that failed it.
    std::vector<std::string> expected;
    // A close payload begins with the code, high byte first: 1002 is 0x03ea and gives 03 ea.
    if (c.close_code >= 0) expected.push_back(std::string{static_cast<char>(c.close_code >> 8), static_cast<char>(c.close_code & 0xff)});
    // Both lists have to match: the first holds the payloads of all frames, so an opening query
    // would show up in it, and the second proves that the one frame there is a close.
    EXPECT_EQ(server_messages_settled(), expected);
    EXPECT_EQ(server_closes_settled(), expected);

    sockets().destroy(server_);
    watcher_->events.clear();
    alerts_.texts.clear();
    connections_.clear_logs();
    received_ = 0;
  }
}

TEST_F(WsClientTest, AReplySplitAcrossReadsIsReadWhenItsHeadEnds) {
  connect(ConnectionKind::Obs4);
  const std::string reply = good_reply();
  // The eight characters of "Accept: " and four more put the cut inside the accept value, so
  // neither piece holds all of it.
  const std::size_t in_key = reply.find("Accept: ") + 12;
  deliver(reply.substr(0, in_key));
  // Everything but the last CRLF: the accept value is complete now, yet the blank line that ends
  // the head is not.
  deliver(reply.substr(in_key, reply.size() - 2 - in_key));
  EXPECT_TRUE(open());
  EXPECT_EQ(connections_.field(socket_, net::slot::kStage).real(), 0) << "still waiting for the end of the head";
  EXPECT_TRUE(server_messages_settled().empty());
  // The missing CRLF and a first frame come in one chunk, so the parser has to finish the head and
  // go on with the rest.
  deliver("\r\n" + text_frame("hello"));
  EXPECT_TRUE(alerts_.texts.empty());
  EXPECT_EQ(dispatch_.payloads(), std::vector<std::string>{"hello"});
  EXPECT_EQ(server_messages(1), std::vector<std::string>{std::string(kAuthQuery)});
}

TEST_F(WsClientTest, FramesAcrossAndWithinChunks) {
  connect(ConnectionKind::Obs5);
  deliver(good_reply());
  EXPECT_TRUE(server_messages_settled().empty());  // protocol 5 servers speak first

  // One frame in three chunks: its header split after the first byte, its
  // payload in the middle.
  const std::string split = text_frame("split in three");
  // The 16-byte frame is cut into 81, then 0e with "split", then the remaining nine bytes.
  deliver(split.substr(0, 1));
  deliver(split.substr(1, 6));
  EXPECT_TRUE(dispatch_.received.empty());
  deliver(split.substr(7));
  EXPECT_EQ(dispatch_.payloads(), std::vector<std::string>{"split in three"});

  // Two frames and the start of a third; the rest completes it.
  dispatch_.received.clear();
  const std::string third = text_frame("third");
  // The third frame has 7 bytes; its first 5, the header and "thi", have to wait in the client.
  deliver(text_frame("one") + text_frame("two") + third.substr(0, 5));
  EXPECT_EQ(dispatch_.payloads(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(client_.pending_bytes(socket_), 5u);
  deliver(third.substr(5));
  EXPECT_EQ(dispatch_.payloads(), (std::vector<std::string>{"one", "two", "third"}));
  EXPECT_EQ(client_.pending_bytes(socket_), 0u);

  // Each length form.
  dispatch_.received.clear();
  const std::string big(70000, 'b');
  // Lengths 70000, 126 and 125 use the 64-bit form, the smallest case of the 16-bit form and the
  // largest of the one-byte form.
  deliver(text_frame(big) + text_frame(std::string(126, 'm')) + text_frame(std::string(125, 's')));
  ASSERT_EQ(dispatch_.received.size(), 3u);
  // Compared outside the macro, so a failure does not print 70000 bytes.
  EXPECT_TRUE(dispatch_.received[0].second == big);
  EXPECT_EQ(dispatch_.received[1].second.size(), 126u);
  EXPECT_EQ(dispatch_.received[2].second.size(), 125u);
  EXPECT_EQ(dispatch_.received[2].first, socket_);
  EXPECT_TRUE(server_messages_settled().empty());
  EXPECT_TRUE(open());
}

TEST_F(WsClientTest, WhatEndsTheConnectionInAFramePass) {
  struct Case {
    const char* name;
    std::string chunk;
    // A dispatcher that closes the connection in the middle of a pass must stop the pass: text b
    // lies behind a in the same chunk and is never handed over.
    bool dispatcher_closes;
    // Frames in front of the fault are still handed over, and a valid close frame goes to the
    // dispatcher too, by its payload.
    std::vector<std::string> handed_over;
    // Codes as bytes: 03 e8 is 1000, 03 ea is 1002 and 03 f1 is 1009. The last one answers a
    // header that announces 0x04000001 bytes, one more than 64 MiB, and it is sent on the header
    // alone, as no payload ever comes.
    std::string close_sent;  // the payload of the client's close frame, if any
  } cases[] = {
      {"close frame", frame_of(0x88, "\x03\xe8") + text_frame("behind"), false, {"\x03\xe8"}, "\x03\xe8"},
      {"masked frame", text_frame("first") + "\x81\x85mask12345", false, {"first"}, "\x03\xea"},
      {"reserved bit 1 (compressed)", frame_of(0xc1, "deflated"), false, {}, "\x03\xea"},
      // No extension was agreed on, so every reserved bit is a fault.
      {"reserved bit 2", frame_of(0xa1, "x"), false, {}, "\x03\xea"},
      {"reserved bit 3 after a good frame", text_frame("first") + frame_of(0x91, "x"), false, {"first"}, "\x03\xea"},
      {"reserved bits on a ping", frame_of(0xb9, "x"), false, {}, "\x03\xea"},
      {"frame over the size limit", std::string("\x81\x7f\x00\x00\x00\x00\x04\x00\x00\x01", 10), false, {}, "\x03\xf1"},
      {"dispatcher closes", text_frame("a") + text_frame("b"), true, {"a"}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(ConnectionKind::Obs5);
    deliver(good_reply());
    if (c.dispatcher_closes)
      dispatch_.on_message = [&](double socket) {
        // Closes and forgets from inside the parser's own call to the dispatcher, so the parser
        // must not go on with the stored bytes of this socket afterwards.
        connections_.scr_close_socket(socket, true);
        client_.forget(socket);
      };
    deliver(c.chunk);
    EXPECT_EQ(dispatch_.payloads(), c.handed_over);
    EXPECT_FALSE(open());
    ASSERT_EQ(connections_.closed().size(), 1u);
    // True is what the handler passed to scr_close_socket(); the closes made by the client itself
    // leave it false.
    EXPECT_EQ(connections_.closed()[0].no_reconnect, c.dispatcher_closes);
    EXPECT_EQ(client_.pending_bytes(socket_), 0u);
    // The server's close is answered with its code; a fault of the server's
    // frames is told with the fault's code.
    EXPECT_EQ(server_closes_settled(), c.close_sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.close_sent});
    EXPECT_EQ(server_messages(0).size(), c.close_sent.empty() ? 0u : 1u);
    EXPECT_TRUE(alerts_.texts.empty());

    // A chunk for a socket without a record is ignored (the close ended the
    // socket too, so the chunk is handed to the parser directly).
    const std::string late = text_frame("late");
    client_.scr_websocket_parse(socket_, std::span(reinterpret_cast<const std::uint8_t*>(late.data()), late.size()));
    EXPECT_EQ(dispatch_.payloads(), c.handed_over);

    sockets().destroy(server_);
    watcher_->events.clear();
    dispatch_.received.clear();
    // A handler left in place would close the next connection at its first message.
    dispatch_.on_message = nullptr;
    connections_.clear_logs();
    received_ = 0;
  }
}

// The server's frames as the standard WebSocket conformance suite (Autobahn)
// sends them to a client, by its case numbers: what reaches the dispatcher,
// what the client sends back (pongs, its close) and whether it stays open.
// Every fault fails the connection with a close frame of its code.
TEST_F(WsClientTest, ServerFramesOfTheConformanceCases) {
  using Sent = std::pair<int, std::string>;
  const auto code = [](int value) { return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xff)}; };
  const auto pong = [](const std::string& payload) { return Sent{0x8a, payload}; };
  // Expects a close with a code. The one answer without a code, to an empty close, is written out
  // in its row instead.
  const auto closing = [&](int value) { return Sent{0x88, code(value)}; };
  const auto bytes = [](std::initializer_list<int> list) {
    std::string out;
    for (int byte : list) out += static_cast<char>(byte);
    return out;
  };
  struct Case {
    std::string name;
    std::string frames;
    std::vector<std::string> handed_over;
    std::vector<Sent> sent;
    // False also asks for exactly one recorded close, and for one that does not forbid
    // reconnecting.
    bool stays_open;
  };
  // 125 bytes is the most a control frame may carry, so this ping is answered and the one of 126
  // bytes fails.
  const std::string ping125(125, '\xfe');
  // With the two bytes of the code in front this makes 125, the limit for a close; one more star
  // goes over it.
  const std::string reason123(123, '*');
  const std::string event = R"({"d":{"eventData":{"realm":"go"},"eventIntent":1,"eventType":"CustomEvent"},"op":5})";
  std::vector<Case> cases = {
      {"1.1.1 empty text", text_frame(""), {""}, {}, true},
      {"1.2.1 empty binary", frame_of(0x82, ""), {""}, {}, true},
      {"2.1 ping without payload", frame_of(0x89, ""), {}, {pong("")}, true},
      {"2.2 ping with a text payload", frame_of(0x89, "Hello, world!"), {}, {pong("Hello, world!")}, true},
      {"2.3 ping with a binary payload", frame_of(0x89, bytes({0, 255, 254, 253, 252, 251, 0, 255})), {},
       {pong(bytes({0, 255, 254, 253, 252, 251, 0, 255}))}, true},
      {"2.4 ping of 125 bytes", frame_of(0x89, ping125), {}, {pong(ping125)}, true},
      {"2.5 ping of 126 bytes", frame_of(0x89, std::string(126, '\xfe')), {}, {closing(1002)}, false},
      {"2.7 unsolicited pong", frame_of(0x8a, ""), {}, {}, true},
      {"2.8 unsolicited pong with payload", frame_of(0x8a, "unsolicited"), {}, {}, true},
      {"2.9 unsolicited pong, then a ping", frame_of(0x8a, "unsolicited") + frame_of(0x89, "ping"), {},
       {pong("ping")}, true},
      {"3.1 RSV 1 on a text", frame_of(0x91, "Hello"), {}, {closing(1002)}, false},
      {"3.2 RSV 2 after a good text, then a ping", text_frame("Hello") + frame_of(0xa1, "Hello") + frame_of(0x89, ""),
       {"Hello"}, {closing(1002)}, false},
      {"3.4 RSV 4 on a text", frame_of(0xc1, "Hello"), {}, {closing(1002)}, false},
      {"3.5 RSV 5 on a binary", frame_of(0xd2, "\xff"), {}, {closing(1002)}, false},
      {"3.6 RSV 6 on a ping", frame_of(0xe9, "Hello"), {}, {closing(1002)}, false},
      {"3.7 RSV 7 on a close", frame_of(0xf8, ""), {}, {closing(1002)}, false},
      {"4.1.3 text, opcode 5, ping", text_frame("Hello") + frame_of(0x85, "") + frame_of(0x89, ""), {"Hello"},
       {closing(1002)}, false},
      {"an OBS event in an opcode 3 frame", frame_of(0x83, event), {}, {closing(1002)}, false},
      {"5.1 ping in two fragments", frame_of(0x09, "frag1") + frame_of(0x80, "frag2"), {}, {closing(1002)}, false},
      {"5.2 pong in two fragments", frame_of(0x0a, "frag1") + frame_of(0x80, "frag2"), {}, {closing(1002)}, false},
      {"5.3 text in two fragments", frame_of(0x01, "frag") + frame_of(0x80, "ment"), {"fragment"}, {}, true},
      {"5.6 text in two fragments, a ping between",
       frame_of(0x01, "frag") + frame_of(0x89, "ping") + frame_of(0x80, "ment"), {"fragment"}, {pong("ping")}, true},
      {"5.9 continuation with nothing to continue, FIN set",
       frame_of(0x80, "non-continuation") + text_frame("Hello") + frame_of(0x89, ""), {}, {closing(1002)}, false},
      {"5.12 continuation with nothing to continue, FIN clear", frame_of(0x00, "non-continuation") + text_frame("Hello"),
       {}, {closing(1002)}, false},
      {"5.15 a whole message, then a continuation of nothing",
       frame_of(0x01, "frag1") + frame_of(0x80, "frag2") + frame_of(0x00, "frag3") + text_frame("frag4"), {"frag1frag2"},
       {closing(1002)}, false},
      {"5.18 text in two fragments, both with the text opcode", frame_of(0x01, "frag1") + frame_of(0x81, "frag2"), {},
       {closing(1002)}, false},
      {"5.19 text in five fragments, two pings between",
       frame_of(0x01, "f1") + frame_of(0x00, "f2") + frame_of(0x89, "p1") + frame_of(0x00, "f3") + frame_of(0x00, "f4") +
           frame_of(0x89, "p2") + frame_of(0x80, "f5"),
       {"f1f2f3f4f5"}, {pong("p1"), pong("p2")}, true},
      {"6.1.2 empty text in three fragments", frame_of(0x01, "") + frame_of(0x00, "") + frame_of(0x80, ""), {""}, {},
       true},
      {"6.2.1 UTF-8 text", text_frame("Hello-\xc2\xb5@\xc3\x9f\xc3\xb6\xc3\xa4\xc3\xbc\xc3\xa0\xc3\xa1-UTF-8!!"),
       {"Hello-\xc2\xb5@\xc3\x9f\xc3\xb6\xc3\xa4\xc3\xbc\xc3\xa0\xc3\xa1-UTF-8!!"}, {}, true},
      {"6.2.3 UTF-8 text a byte per fragment",
       frame_of(0x01, "\xf0") + frame_of(0x00, "\x9f") + frame_of(0x00, "\x98") + frame_of(0x80, "\x80"),
       {"\xf0\x9f\x98\x80"}, {}, true},
      {"6.3.1 a surrogate in a text", text_frame("\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5\xed\xa0\x80\x65\x64"), {},
       {closing(1007)}, false},
      {"6.3.2 a surrogate in a text, a byte per fragment",
       frame_of(0x01, "\xed") + frame_of(0x00, "\xa0") + frame_of(0x80, "\x80"), {}, {closing(1007)}, false},
      {"6.4.1 fragments of which the second is not UTF-8",
       frame_of(0x01, "\xce\xba\xe1\xbd\xb9") + frame_of(0x00, "\xf4\x90\x80\x80") + frame_of(0x80, "edited"), {},
       {closing(1007)}, false},
      {"6.6 a character cut short at the end", text_frame("\xce\xba\xe1\xbd"), {}, {closing(1007)}, false},
      {"6.12 a lone continuation byte", text_frame("\x80"), {}, {closing(1007)}, false},
      {"6.20 an overlong form", text_frame("\xc0\xaf"), {}, {closing(1007)}, false},
      {"bytes that are not UTF-8 in a binary message", frame_of(0x82, "\xc0\xaf\xed\xa0\x80"), {"\xc0\xaf\xed\xa0\x80"},
       {}, true},
      {"7.1.1 a text, then a close", text_frame("Hello World!") + frame_of(0x88, code(1000)),
       {"Hello World!", code(1000)}, {closing(1000)}, false},
      {"7.1.2 two closes", frame_of(0x88, code(1000)) + frame_of(0x88, code(1000)), {code(1000)}, {closing(1000)}, false},
      {"7.1.3 a close, then a ping", frame_of(0x88, code(1000)) + frame_of(0x89, "ping"), {code(1000)},
       {closing(1000)}, false},
      {"7.1.5 a close between fragments",
       frame_of(0x01, "fragment1") + frame_of(0x88, code(1000)) + frame_of(0x80, "fragment2"), {code(1000)},
       {closing(1000)}, false},
      {"7.3.1 a close without payload", frame_of(0x88, ""), {""}, {{0x88, ""}}, false},
      {"7.3.2 a close of one byte", frame_of(0x88, "\x03"), {}, {closing(1002)}, false},
      {"7.3.4 a close with a reason", frame_of(0x88, code(1000) + "Hello World!"), {code(1000) + "Hello World!"},
       {closing(1000)}, false},
      {"7.3.5 a close with a 123-byte reason", frame_of(0x88, code(1000) + reason123), {code(1000) + reason123},
       {closing(1000)}, false},
      {"7.3.6 a close with a 124-byte reason", frame_of(0x88, code(1000) + reason123 + "*"), {}, {closing(1002)}, false},
      {"7.5.1 a close whose reason is not UTF-8", frame_of(0x88, code(1000) + "\xce\xba\xed\xa0\x80"), {},
       {closing(1007)}, false},
      {"a close without FIN", frame_of(0x08, code(1000)), {}, {closing(1002)}, false},
      {"a 64-bit length with its top bit set", std::string("\x81\x7f\x80\0\0\0\0\0\0\x05", 10) + "Hello", {},
       {closing(1002)}, false},
  };
  // The opcodes that the protocol leaves undefined, with the final-fragment bit set: 3 gives 0x83,
  // 15 gives 0x8f.
  for (int opcode : {3, 4, 5, 6, 7, 11, 12, 13, 14, 15})
    cases.push_back({"4.x reserved opcode " + std::to_string(opcode), frame_of(static_cast<std::uint8_t>(0x80 | opcode), "x"),
                     {}, {closing(1002)}, false});
  // All ten pings go in as one chunk, and each has to get a pong of its own in the same order.
  std::string ten_pings;
  std::vector<Sent> ten_pongs;
  for (int i = 0; i < 10; ++i) {
    ten_pings += frame_of(0x89, "payload-" + std::to_string(i));
    ten_pongs.push_back(pong("payload-" + std::to_string(i)));
  }
  cases.push_back({"2.10 ten pings", ten_pings, {}, ten_pongs, true});
  // Codes a close may carry: the payload reaches the dispatcher and the same code goes back.
  for (int valid : {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 3000, 3999, 4000, 4999})
    cases.push_back({"7.7 close code " + std::to_string(valid), frame_of(0x88, code(valid)), {code(valid)},
                     {closing(valid)}, false});
  // Codes that no close frame may carry: the dispatcher hears nothing, and the answer is 1002
  // instead of the code received.
  for (int invalid : {0, 999, 1004, 1005, 1006, 1015, 1016, 1100, 2000, 2999, 5000, 65535})
    cases.push_back({"7.9 close code " + std::to_string(invalid), frame_of(0x88, code(invalid)), {}, {closing(1002)},
                     false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(ConnectionKind::Obs5);
    deliver(good_reply());
    deliver(c.frames);
    EXPECT_EQ(dispatch_.payloads(), c.handed_over);
    const auto sent = [&] {
      std::vector<Sent> frames;
      for (const ClientFrame& frame : client_frames(watcher_->data_of(accepted_).substr(request_.size())))
        frames.emplace_back(frame.first, frame.payload);
      return frames;
    };
    // A case the client does not answer in full ends the table: the rest
    // would each wait as long.
    ASSERT_TRUE(frames_within(kAnswerPatience, [&] { return sent().size() >= c.sent.size(); }))
        << ::testing::PrintToString(sent());
    // The wait above ends as soon as enough frames are there. The extra time lets surplus ones
    // arrive, which the exact comparison would then show.
    server_messages_settled();
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(open(), c.stays_open);
    if (!c.stays_open) {
      ASSERT_EQ(connections_.closed().size(), 1u);
      EXPECT_FALSE(connections_.closed()[0].no_reconnect);
    }
    EXPECT_TRUE(alerts_.texts.empty());

    if (open()) connections_.scr_close_socket(socket_, true);
    client_.forget(socket_);
    sockets().destroy(server_);
    watcher_->events.clear();
    dispatch_.received.clear();
    connections_.clear_logs();
    received_ = 0;
  }
}

// A server that closes (OBS stopping, or refusing the password) waits for
// the client's close frame before it lets the connection go: the client
// answers with the code it was given, then ends the TCP connection.
TEST_F(WsClientTest, AServersCloseIsAnsweredWithItsCodeThenTheConnectionEnds) {
  const struct Case {
    const char* name;
    std::string close_payload;
    // An answer carries the code alone: the reason text behind it is not sent back.
    std::string answer;
    // Code 4009 (0f a9), the refused password, has to be recorded as a close without reconnecting,
    // while 1001 (03 e9) is not.
    bool no_reconnect;
  } cases[] = {
      {"OBS stopping", std::string("\x03\xe9") + "Server stopping.", "\x03\xe9", false},
      {"wrong password", std::string("\x0f\xa9") + "Authentication failed.", "\x0f\xa9", true},
      {"no code", "", "", false},
      // A close no server may send fails the connection instead.
      {"a code no frame may carry", "\x03\xed", "\x03\xea", false},
      {"half a code", "\x03", "\x03\xea", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect(ConnectionKind::Obs5);
    deliver(good_reply());
    deliver(frame_of(0x88, c.close_payload));
    EXPECT_FALSE(open());
    ASSERT_EQ(connections_.closed().size(), 1u);
    EXPECT_EQ(connections_.closed()[0].no_reconnect, c.no_reconnect);
    // The answer arrives, then the end of the connection.
    ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, accepted_) == 1; }));
    const std::vector<ClientFrame> frames = client_frames(watcher_->data_of(accepted_).substr(request_.size()));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 0x88);
    EXPECT_EQ(frames[0].payload, c.answer);

    sockets().destroy(server_);
    watcher_->events.clear();
    dispatch_.received.clear();
    connections_.clear_logs();
    received_ = 0;
  }
}

// Time that moves only when the test says, however many frames run, so the
// wait for OBS's first message is measured in the test's steps alone.
class HeldClock final : public rt::Clock {
 public:
  // Starts at 0 and changes in advance_ms() alone, so two reads without a step between them are
  // equal.
  std::int64_t now_us() const override { return now_us_; }
  // Returning at once keeps a frame from waiting for a time that the held clock would never reach.
  void sleep_until(std::int64_t) override {}
  void advance_ms(std::int64_t ms) { now_us_ += ms * 1000; }

 private:
  std::int64_t now_us_ = 0;
};

class WsAutoDetectTest : public WsClientTest {
 protected:
  WsAutoDetectTest() {
    auto held = std::make_unique<HeldClock>();
    // The plain pointer is taken before the move, because the runtime owns the clock from then on.
    // It may be used as long as the runtime keeps this clock.
    clock_ = held.get();
    runtime_.instances().set_clock(std::move(held));
  }
  // Frames run for a while, as they would while OBS is silent.
  void idle_frames() {
    for (int i = 0; i < 5; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void restart() {
    sockets().destroy(server_);
    watcher_->events.clear();
    dispatch_.received.clear();
    received_ = 0;
  }

  HeldClock* clock_ = nullptr;
  const std::string hello_ =
      R"({"op":0,"d":{"obsWebSocketVersion":"5.0.1","rpcVersion":1,"authentication":{"challenge":"+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=","salt":"lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI="}}})";
};

TEST_F(WsAutoDetectTest, AHelloAfterTheReplyIsWaitedFor) {
  // From 126 bytes on, the frame's header has four bytes. The row that splits it counts on that:
  // the first byte, the other three of the header, 50 bytes of payload, then the rest.
  ASSERT_GE(hello_.size(), 126u);
  const std::string frame = text_frame(hello_);
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // after the reply, each a write of its own
    // 999 ms is one less than the wait, so the hello still arrives in time.
    std::int64_t delay_ms;            // before the first of them
  };
  const std::vector<Case> cases{
      {"with the reply", {}, 0},
      {"a write of its own", {frame}, 0},
      {"split in its header and payload", {frame.substr(0, 1), frame.substr(1, 3), frame.substr(4, 50), frame.substr(54)}, 0},
      {"late, but within the wait", {frame}, 999},
  };
  for (const Case& c : cases) {
    connect(ConnectionKind::ObsDetecting);
    // Without chunks the hello shares the reply's chunk, and the protocol has to be settled within
    // that one deliver().
    deliver(c.chunks.empty() ? good_reply() + frame : good_reply());
    clock_->advance_ms(c.delay_ms);
    idle_frames();
    for (const std::string& chunk : c.chunks) {
      // Checked before each chunk: part of a frame decides nothing.
      EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::ObsDetecting)) << c.name;
      deliver(chunk);
    }
    EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::Obs5)) << c.name;
    EXPECT_EQ(dispatch_.payloads(), std::vector<std::string>{hello_}) << c.name;
    // Decided once: the wait running out later changes nothing.
    clock_->advance_ms(5000);
    EXPECT_TRUE(server_messages_settled().empty()) << c.name;
    EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::Obs5)) << c.name;
    restart();
  }
}

TEST_F(WsAutoDetectTest, ASilentServerIsAskedTheProtocol4WayOnceTheWaitEnds) {
  connect(ConnectionKind::ObsDetecting);
  deliver(good_reply());
  // 999 ms leaves the question unasked and one more sends it, so the wait ends at 1000 ms.
  clock_->advance_ms(999);
  EXPECT_TRUE(server_messages_settled().empty());
  EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::ObsDetecting));

  clock_->advance_ms(1);
  // The frames run by server_messages() let the client notice that the wait is over.
  EXPECT_EQ(server_messages(1), std::vector<std::string>{std::string(kAuthQuery)});
  EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::Obs4));
  // Its answer is a protocol 4 message like any other.
  const std::string answer = R"({"authRequired":false,"message-id":"a","status":"ok"})";
  deliver(text_frame(answer));
  EXPECT_EQ(dispatch_.payloads(), std::vector<std::string>{answer});
  EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::Obs4));
  EXPECT_EQ(server_messages_settled().size(), 1u);
  restart();

  // A first message without the protocol 5 key settles protocol 4 at once
  // and is handed over after the question.
  connect(ConnectionKind::ObsDetecting);
  deliver(good_reply());
  deliver(text_frame(R"({"update-type":"Heartbeat"})"));
  EXPECT_EQ(kind(), static_cast<int>(ConnectionKind::Obs4));
  EXPECT_EQ(server_messages(1), std::vector<std::string>{std::string(kAuthQuery)});
  EXPECT_EQ(dispatch_.payloads(), std::vector<std::string>{R"({"update-type":"Heartbeat"})"});
  restart();

  // A connection closed while it waits is left alone.
  connect(ConnectionKind::ObsDetecting);
  deliver(good_reply());
  connections_.scr_close_socket(socket_, false);
  // 2000 ms is well past the wait, so a question still pending would go out in the frames that
  // follow.
  clock_->advance_ms(2000);
  idle_frames();
  EXPECT_FALSE(open());
  EXPECT_TRUE(server_messages(0).empty());
}

// The login itself is the chat connection's (tests/integrations/twitch).
TEST_F(WsClientTest, TwitchChatRunsItsOpeningStepOnceTheReplyIsAccepted) {
  std::vector<double> opened;
  client_.set_chat_opened([&](double socket) { opened.push_back(socket); });
  connect(ConnectionKind::TwitchChat);
  EXPECT_TRUE(opened.empty());
  deliver(good_reply());
  // One entry with the right socket number: the step runs once for this connection.
  EXPECT_EQ(opened, std::vector<double>{socket_});
  EXPECT_TRUE(open());
  EXPECT_TRUE(server_messages_settled().empty());
}

TEST_F(WsClientTest, TwitchChatWithAWrongReplyKeyNeverRunsItsOpeningStep) {
  std::vector<double> opened;
  client_.set_chat_opened([&](double socket) { opened.push_back(socket); });
  connect(ConnectionKind::TwitchChat);
  // The accept text belongs to another key, so the reply looks right in all but that.
  deliver(reply(net::ws_accept_for_key("AAAAAAAAAAAAAAAAAAAAAA==")));
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(open());
}

TEST_F(WsClientTest, SendsAreOneMaskedTextFrameAndRewindTheBuffer) {
  connect(ConnectionKind::Obs5);
  deliver(good_reply());
  rt::BufferStore& buffers = runtime_.buffers();
  const rt::Handle buffer = connections_.field(socket_, net::slot::kSendBuffer).handle();
  const std::string texts[] = {"", "hello", std::string(126, 'm'), std::string(70000, 'l')};
  // The four texts share one buffer. The rewind after each send is what keeps the next text from
  // being written behind the last.
  for (const std::string& text : texts) {
    buffers.write(buffer, rt::BufferType::Text, text);
    connections_.scr_send_websocket(socket_, buffer);
    EXPECT_EQ(buffers.tell(buffer), 0u);
  }
  const std::string wire = watcher_->data_of(accepted_);
  const auto sent = [&] { return client_frames(watcher_->data_of(accepted_).substr(request_.size())); };
  ASSERT_TRUE(frames_until([&] { return sent().size() == 4; }));
  // Two bytes, the extended length (none, none, 2 or 8) and 4 mask bytes: 2+4, 2+4, 2+2+4 and
  // 2+8+4.
  const std::size_t headers[] = {6, 6, 8, 14};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sent()[i].first, 0x81);
    EXPECT_EQ(sent()[i].header, headers[i]);
    EXPECT_TRUE(sent()[i].payload == texts[i]) << i;
  }
}

// Against the runtime's own WebSocket server: a real handshake, its binary
// messages in, our text messages out.
TEST_F(WsClientTest, TalksToARealWebSocketServer) {
  server_ = sockets().listen_websocket(0, 8, rt::ListenOn::Loopback);
  port_ = sockets().local_port(server_);
  socket_ = client_.scr_ws_connect("127.0.0.1", port_, false, static_cast<int>(ConnectionKind::Obs5), -1);
  ASSERT_GE(socket_, 0);
  // Index of the first event not yet looked at; it keeps a second pump() from feeding the same
  // data again.
  std::size_t fed = 0;
  const auto pump = [&] {
    for (; fed < watcher_->events.size(); ++fed) {
      const net_tests::NetEvent& event = watcher_->events[fed];
      // Both ends live in this process and log to one watcher, so the server side's data has to be
      // left out here.
      if (event.type == static_cast<int>(NetworkEvent::Data) && event.id == rt::SocketId(socket_))
        client_.scr_websocket_parse(
            socket_, std::span(reinterpret_cast<const std::uint8_t*>(event.data.data()), event.data.size()));
    }
  };
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 1));
  accepted_ = watcher_->of_type(NetworkEvent::Accept)[0].socket;
  ASSERT_TRUE(open());
  // The server's handshake answer may come some frames after the accept.
  EXPECT_TRUE(frames_until([&] {
    // pump() has to run within the condition: the answer reaches the parser no other way in this
    // test, and the stage would stay at 0.
    pump();
    return connections_.field(socket_, net::slot::kStage).real() == 1;
  }));
  EXPECT_TRUE(alerts_.texts.empty());

  // accepted_ belongs to a WebSocket server now, so the plain text is handed in and the framing is
  // the runtime's work.
  send_text(accepted_, R"({"op":0})");
  ASSERT_TRUE(frames_until([&] {
    pump();
    return !dispatch_.received.empty();
  }));
  EXPECT_EQ(dispatch_.payloads(), std::vector<std::string>{R"({"op":0})"});

  const rt::Handle buffer = connections_.field(socket_, net::slot::kSendBuffer).handle();
  runtime_.buffers().write(buffer, rt::BufferType::Text, std::string(R"({"op":1})"));
  connections_.scr_send_websocket(socket_, buffer);
  // The data holds the bare text and nothing of the frame, because this server has taken off
  // header and mask, which the raw TCP tests decode by hand.
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(accepted_) == R"({"op":1})"; }));
  EXPECT_TRUE(open());
}

}  // namespace ws_client_test
