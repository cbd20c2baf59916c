/*
 * Checks the client half of the WebSocket protocol on plain byte arrays, with no socket involved.
 * Helpers build the server's reply head and its unmasked frames, and the tests feed these to a
 * WsReceiver. The order of calls is the same throughout: take_reply first with the HTTP reply and
 * whatever came behind it, then append for further chunks, then next until it gives nothing, and
 * only then a look at fault or the pending bytes. The sending side is checked the other way round,
 * by taking a built request or masked frame apart. Tests share only the helpers and kAccept, and
 * each test makes its own receiver.
 */
#include "net/websocket/ws_client_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A string literal passed here ends at its first zero byte, because the string_view is made from a
// plain char pointer. Frames containing zeros are therefore written as Bytes lists instead.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A server frame: unmasked, the shortest length form unless one is forced.
Bytes server_frame(std::uint8_t first, std::size_t length, int length_form = 0, char fill = 'x') {
  // Braces give a vector holding this one byte; parentheses would give a vector of that many
  // zeros.
  Bytes frame{first};
  // Form 0 means the shortest: 125 stays in the second byte, 126 to 65535 take two extra bytes,
  // and more takes eight. A length of 200 thus starts first, 126, 0, 200. Forcing 64 lets a test
  // send a small length in the long form.
  if (length_form == 0) length_form = length < 126 ? 7 : length < 65536 ? 16 : 64;
  if (length_form == 7) {
    // Lengths up to 125 leave the top bit clear, and that bit would mark the frame as masked.
    frame.push_back(static_cast<std::uint8_t>(length));
  } else if (length_form == 16) {
    frame.insert(frame.end(), {126, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  } else {
    frame.push_back(127);
    // Most significant byte first. 70000 is 0x11170 and becomes 0, 0, 0, 0, 0, 1, 0x11, 0x70. The
    // cast to 64 bits keeps a shift by 56 defined where size_t has only 32.
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.push_back(static_cast<std::uint8_t>(std::uint64_t{length} >> shift));
  }
  frame.insert(frame.end(), length, static_cast<std::uint8_t>(fill));
  return frame;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes frames until next() gives none, which happens both when more bytes are needed and after a
// fault. An empty result alone does not tell the two apart, so tests that care also look at
// fault().
std::vector<std::string> drain(net::WsReceiver& receiver) {
  std::vector<std::string> payloads;
  while (auto frame = receiver.next()) payloads.emplace_back(frame->payload.begin(), frame->payload.end());
  return payloads;
}

// Belongs to the sample key in the first test. It is the base64 form of a 20-byte SHA-1 digest,
// hence 28 characters.
constexpr std::string_view kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// Ends with the blank line that closes an HTTP head, so frames can be joined directly behind it.
Bytes reply_head() {
  return bytes_of(std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n") +
                  "Sec-WebSocket-Accept: " + std::string(kAccept) + "\r\n\r\n");
}

TEST(WsClientHandshake, AcceptOfTheSampleKeyAndTheRequestHead) {
  EXPECT_EQ(net::ws_accept_for_key("dGhlIHNhbXBsZSBub25jZQ=="), kAccept);

  std::array<std::uint8_t, 16> key{};
  // A fixed key of distinct bytes, 0, 17, 34 up to 15 * 17 = 255, makes the request repeatable.
  // Its 16 bytes give 24 base64 characters, padding included.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 17);
  const net::WsHandshake handshake = net::ws_handshake("127.0.0.1", 4455, key);
  EXPECT_EQ(handshake.key.size(), 24u);
  EXPECT_EQ(handshake.expected_accept, net::ws_accept_for_key(handshake.key));
  // The whole text is compared, so header order, spelling and the closing blank line are all
  // pinned down.
  EXPECT_EQ(handshake.request,
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:4455\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: " + handshake.key + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

TEST(WsClientSend, HeaderFormsAndMasking) {
  const std::array<std::uint8_t, 4> mask{0x12, 0x34, 0x56, 0x78};
  // Lengths sit on both sides of each change of form. The first byte 129 is 0x81, a final text
  // frame. The second has the mask bit, 128, added to it: 125 gives 253, the 16-bit marker 126
  // gives 254 and the 64-bit marker 127 gives 255. 65536 then follows as eight bytes with a 1
  // third from the end.
  struct Case {
    std::size_t length;
    Bytes head;
  } cases[] = {
      {0, {129, 128}},
      {5, {129, 133}},
      {125, {129, 253}},
      {126, {129, 254, 0, 126}},
      {65535, {129, 254, 255, 255}},
      {65536, {129, 255, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Bytes payload(c.length);
    // A changing payload makes a shifted or swapped byte visible, which a constant fill could
    // hide.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>('a' + i % 26);
    const Bytes frame = net::ws_client_frame(payload, mask);
    // The size has to be right before going on, because the iterators below reach past the head
    // and the four mask bytes.
    ASSERT_EQ(frame.size(), c.head.size() + 4 + c.length);
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), frame.begin()));
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), frame.begin() + static_cast<std::ptrdiff_t>(c.head.size())));
    Bytes unmasked(frame.begin() + static_cast<std::ptrdiff_t>(c.head.size() + 4), frame.end());
    // XOR with the same mask undoes it, counting from the first payload byte and not from the
    // header. 'a' is 0x61, travels as 0x61 ^ 0x12 = 0x73, and comes back with the same step.
    for (std::size_t i = 0; i < unmasked.size(); ++i) unmasked[i] ^= mask[i % 4];
    EXPECT_EQ(unmasked, payload);
  }
}

TEST(WsClientReceive, ReplyOutcomes) {
  // One receiver serves all replies in this test, so each take_reply has to start afresh, even
  // with unread bytes or a fault left from the reply before.
  net::WsReceiver receiver;
  // The reply and a 200-byte frame in one chunk: the frame waits for next().
  EXPECT_EQ(receiver.take_reply(joined({reply_head(), server_frame(0x81, 200)}), kAccept),
            net::WsReplyOutcome::Accepted);
  EXPECT_EQ(drain(receiver), std::vector<std::string>{std::string(200, 'x')});

  // A ping or the first fragment of a message may come first.
  for (const std::uint8_t first : {0x89, 0x01, 0x02, 0x88}) {
    SCOPED_TRACE(int{first});
    // An empty frame of two bytes. Besides the ping and the two first fragments, a close, 0x88, is
    // also a valid start.
    EXPECT_EQ(receiver.take_reply(joined({reply_head(), Bytes{first, 0}}), kAccept), net::WsReplyOutcome::Accepted);
  }
  // Bytes no server frame may start with are kept, so that reading them
  // fails the connection.
  for (const std::uint8_t first : {0x80, 0x00, 0x83, 0x8b, 0xc1}) {
    SCOPED_TRACE(int{first});
    // 0x80 and 0x00 continue a message that was never begun, 0x83 and 0x8b carry reserved opcodes,
    // and 0xc1 sets a reserved bit on a text frame.
    EXPECT_EQ(receiver.take_reply(joined({reply_head(), Bytes{first, 0}}), kAccept),
              net::WsReplyOutcome::UnexpectedFrame);
    EXPECT_EQ(receiver.unexpected_byte(), first);
    // Reading comes before the look at fault(), as it is the reading that has to fail.
    EXPECT_FALSE(receiver.next());
    EXPECT_NE(receiver.fault(), net::WsFault::None);
  }

  // A head without its blank line is read as far as its lines have ended.
  EXPECT_EQ(receiver.take_reply(bytes_of(std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                                     "Connection: Upgrade\r\nSec-WebSocket-Accept: ") +
                                         std::string(kAccept) + "\r\nServer: x"),
                                kAccept),
            net::WsReplyOutcome::Accepted);
  // The unfinished "Server: x" belongs to the head and must not be left behind as the start of a
  // frame.
  EXPECT_TRUE(receiver.pending().empty());
}

TEST(WsClientHandshake, TheReplyMustSwitchToWebSocketWithTheKeysAccept) {
  const std::string accept(kAccept);
  const std::string upgrade = "Upgrade: websocket\r\n";
  const std::string connection = "Connection: Upgrade\r\n";
  const std::string accept_line = "Sec-WebSocket-Accept: " + accept + "\r\n";
  // Each refused head differs from an accepted one in a single point, so the outcome can be traced
  // to it. Status 1010 shows that matching the prefix 101 is not enough. An empty extensions
  // header names no extension and passes. The accept value is compared whole: spaces around it are
  // ignored, but one more character, another header name or a second differing header gives
  // WrongKey.
  struct Case {
    const char* name;
    std::string head;  // without the blank line
    net::WsReplyOutcome outcome;
  } cases[] = {
      {"as servers send it", "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + accept_line,
       net::WsReplyOutcome::Accepted},
      {"names and values in other cases, more headers",
       "HTTP/1.1 101 Web Socket Protocol Handshake\r\nServer: WebSocket++/0.8.2\r\nupgrade: WebSocket\r\n"
       "CONNECTION: keep-alive, upgrade\r\nsec-websocket-accept:" + accept + "  \r\n",
       net::WsReplyOutcome::Accepted},
      {"an empty extensions header", "HTTP/1.1 101 OK\r\n" + upgrade + connection + accept_line + "Sec-WebSocket-Extensions:\r\n",
       net::WsReplyOutcome::Accepted},
      {"status 200", "HTTP/1.1 200 OK\r\n" + upgrade + connection + accept_line, net::WsReplyOutcome::NotUpgraded},
      {"status 1010", "HTTP/1.1 1010 OK\r\n" + upgrade + connection + accept_line, net::WsReplyOutcome::NotUpgraded},
      {"no status line", upgrade + connection + accept_line, net::WsReplyOutcome::NotUpgraded},
      {"no Upgrade", "HTTP/1.1 101 Switching Protocols\r\n" + connection + accept_line, net::WsReplyOutcome::NotUpgraded},
      {"Upgrade to another protocol", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n" + connection + accept_line,
       net::WsReplyOutcome::NotUpgraded},
      {"no Connection", "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + accept_line, net::WsReplyOutcome::NotUpgraded},
      {"Connection without Upgrade", "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + "Connection: keep-alive\r\n" + accept_line,
       net::WsReplyOutcome::NotUpgraded},
      {"an extension never offered",
       "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + accept_line +
           "Sec-WebSocket-Extensions: permessage-deflate\r\n",
       net::WsReplyOutcome::NotUpgraded},
      {"a subprotocol never offered",
       "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + accept_line + "Sec-WebSocket-Protocol: chat\r\n",
       net::WsReplyOutcome::NotUpgraded},
      {"no accept", "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection, net::WsReplyOutcome::WrongKey},
      {"another accept", "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + "Sec-WebSocket-Accept: other\r\n",
       net::WsReplyOutcome::WrongKey},
      {"the accept text in another header",
       "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + "X-Accept: " + accept + "\r\n",
       net::WsReplyOutcome::WrongKey},
      {"the accept text with more behind it",
       "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + "Sec-WebSocket-Accept: " + accept + "x\r\n",
       net::WsReplyOutcome::WrongKey},
      {"a second accept header",
       "HTTP/1.1 101 Switching Protocols\r\n" + upgrade + connection + accept_line + "Sec-WebSocket-Accept: other\r\n",
       net::WsReplyOutcome::WrongKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::WsReceiver receiver;
    // Adds the blank line and a small whole frame, which shows afterwards whether the bytes behind
    // the head were kept.
    EXPECT_EQ(receiver.take_reply(joined({bytes_of(c.head + "\r\n"), server_frame(0x81, 3)}), kAccept), c.outcome);
    if (c.outcome == net::WsReplyOutcome::Accepted) {
      EXPECT_TRUE(receiver.refusal().empty());
      EXPECT_EQ(drain(receiver).size(), 1u);
    } else {
      // Unlike UnexpectedFrame, where the head is fine and the odd bytes stay to be read, these
      // outcomes drop the frame as well.
      EXPECT_FALSE(receiver.refusal().empty());
      EXPECT_TRUE(drain(receiver).empty()) << "a refused reply keeps nothing";
    }
  }
}

TEST(WsClientReceive, FramesAcrossChunks) {
  net::WsReceiver receiver;
  ASSERT_EQ(receiver.take_reply(reply_head(), kAccept), net::WsReplyOutcome::Accepted);

  // Split after the header's first byte and in the middle of the payload.
  const Bytes frame = server_frame(0x81, 40);
  // The frame has 2 + 40 bytes and arrives as 1, 20 and 21. Nothing may come out until the last
  // piece completes it.
  receiver.append(std::span(frame).first(1));
  EXPECT_TRUE(drain(receiver).empty());
  receiver.append(std::span(frame).subspan(1, 20));
  EXPECT_TRUE(drain(receiver).empty());
  receiver.append(std::span(frame).subspan(21));
  EXPECT_EQ(drain(receiver).size(), 1u);

  // Two whole frames and five bytes of a third.
  const Bytes third = server_frame(0x81, 30);
  receiver.append(joined(
      {server_frame(0x81, 3, 0, 'a'), server_frame(0x82, 4, 0, 'b'), Bytes(third.begin(), third.begin() + 5)}));
  EXPECT_EQ(drain(receiver), (std::vector<std::string>{"aaa", "bbbb"}));
  // The five bytes are the third frame's two header bytes and three of its payload; an incomplete
  // frame stays pending with its header.
  EXPECT_EQ(receiver.pending().size(), 5u);

  // Control frames come out as they are, for the client to answer.
  receiver.append(Bytes(third.begin() + 5, third.end()));
  // The close frame carries the code 1000, 0x03e8, in network byte order.
  receiver.append(joined({server_frame(0x89, 1, 0, 'p'), bytes_of("\x88\x02\x03\xe8")}));
  std::vector<bool> closes;
  while (auto f = receiver.next()) closes.push_back(f->is_close());
  EXPECT_EQ(closes, (std::vector<bool>{false, false, true}));
}

// Runs one frame per case through a new receiver. In the limit case the announced length is
// 0x04000001, one above 64 MiB. In the upper-half case it is 0x100000005, which would look like 5
// if cut to 32 bits. Close code 1009 means too big and 1002 a protocol error.
TEST(WsClientReceive, LengthFormsAndFaults) {
  struct Case {
    const char* name;
    Bytes frame;
    std::size_t length;  // handed over, or 0 with a fault
    net::WsFault fault;
    int close_code = 1002;  // of a fault
  } cases[] = {
      {"7-bit", server_frame(0x81, 125), 125, net::WsFault::None},
      {"16-bit", server_frame(0x81, 126), 126, net::WsFault::None},
      {"64-bit", server_frame(0x81, 70000), 70000, net::WsFault::None},
      {"short length in the 64-bit form", server_frame(0x81, 3, 64), 3, net::WsFault::None},
      {"masked", Bytes{0x81, 0x81, 1, 2, 3, 4, 'x'}, 0, net::WsFault::MaskedFrame},
      {"compressed", Bytes{0xc1, 1, 'x'}, 0, net::WsFault::ReservedBits},
      {"reserved bit 2", Bytes{0xa1, 1, 'x'}, 0, net::WsFault::ReservedBits},
      {"reserved bit 3", Bytes{0x91, 1, 'x'}, 0, net::WsFault::ReservedBits},
      // A header announcing one byte more than the limit; no payload is needed.
      {"above the limit", Bytes{0x81, 127, 0, 0, 0, 0, 0x04, 0, 0, 1}, 0, net::WsFault::TooLarge, 1009},
      {"upper half of the 64-bit length", Bytes{0x81, 127, 0, 0, 0, 1, 0, 0, 0, 5, 'x'}, 0, net::WsFault::TooLarge,
       1009},
      // A length of 2^63 and more is no length at all: the frame is malformed.
      {"top bit of the 64-bit length", Bytes{0x81, 127, 0x80, 0, 0, 0, 0, 0, 0, 1, 'x'}, 0,
       net::WsFault::MalformedLength},
      {"all bits of the 64-bit length", Bytes{0x82, 127, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0,
       net::WsFault::MalformedLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::WsReceiver receiver;
    ASSERT_EQ(receiver.take_reply(reply_head(), kAccept), net::WsReplyOutcome::Accepted);
    receiver.append(c.frame);
    const auto frame = receiver.next();
    EXPECT_EQ(receiver.fault(), c.fault);
    if (c.fault == net::WsFault::None) {
      // Stops the test here when there is no frame, since the next line dereferences it.
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->payload.size(), c.length);
    } else {
      EXPECT_FALSE(frame);
      EXPECT_EQ(net::ws_fault_close_code(receiver.fault()), c.close_code);
      // This frame is valid and complete by itself, so only the earlier fault can hold it back.
      receiver.append(server_frame(0x81, 1));
      EXPECT_FALSE(receiver.next()) << "a fault ends the stream";
    }
  }
}

TEST(WsClientReceive, ByteByByteGivesTheSameFrames) {
  // A message in three fragments with a ping between, the second of them
  // ending in the middle of a two-byte character.
  const Bytes fragmented = joined({Bytes{0x01, 2, 'f', 'r'}, Bytes{0x00, 3, 'a', 'g', 0xc3}, Bytes{0x89, 1, 'p'},
                                   Bytes{0x80, 2, 0xa9, '!'}});
  const Bytes stream = joined({server_frame(0x81, 10, 0, 'a'), server_frame(0x82, 300, 0, 'b'), fragmented,
                               server_frame(0x81, 70000, 0, 'c'), server_frame(0x81, 0)});
  net::WsReceiver receiver;
  ASSERT_EQ(receiver.take_reply(reply_head(), kAccept), net::WsReplyOutcome::Accepted);
  std::vector<std::size_t> sizes;
  std::vector<std::string> texts;
  for (std::uint8_t byte : stream) {
    // The loop variable is a copy that is gone after this round, so the receiver must store the
    // byte itself and not a view of it.
    receiver.append(std::span(&byte, 1));
    while (auto f = receiver.next()) {
      sizes.push_back(f->payload.size());
      // Keeps the texts of the short results only: the ping, the joined message and the empty
      // frame.
      if (f->payload.size() < 10) texts.emplace_back(f->payload.begin(), f->payload.end());
    }
  }
  // The ping's 1 comes before the 7 because a message is handed over only with its last fragment,
  // while a control frame between fragments comes out at once. The fragments' 2 + 3 + 2 bytes make
  // the 7.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 300, 1, 7, 70000, 0}));
  EXPECT_EQ(texts, (std::vector<std::string>{"p", "frag\xc3\xa9!", ""}));
  EXPECT_EQ(receiver.fault(), net::WsFault::None);
  EXPECT_EQ(receiver.pending_size(), 0u);
}

TEST(WsClientReceive, JoinedMessagesKeepToTheSizeLimit) {
  net::WsReceiver receiver;
  ASSERT_EQ(receiver.take_reply(reply_head(), kAccept), net::WsReplyOutcome::Accepted);
  // A first fragment, then a continuation announcing one byte more than the
  // limit leaves: refused from its header, before its payload has to come.
  receiver.append(server_frame(0x02, 10));
  // A lone first fragment yields no frame. Its payload is held without the two header bytes, so 10
  // bytes are pending and not 12.
  EXPECT_FALSE(receiver.next());
  EXPECT_EQ(receiver.pending_size(), 10u);
  // The continuation is below the limit by itself; only with the 10 bytes already held does the
  // sum reach the limit plus one. A check of single frames would let it through.
  const std::uint64_t over = net::kWsMaxFramePayload - 10 + 1;
  Bytes header{0x80, 127};
  for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(over >> shift));
  receiver.append(header);
  EXPECT_FALSE(receiver.next());
  EXPECT_EQ(receiver.fault(), net::WsFault::TooLarge);
  EXPECT_EQ(net::ws_fault_close_code(receiver.fault()), 1009);
  EXPECT_EQ(receiver.pending_size(), 0u) << "what was held is let go";
}

}  // namespace
