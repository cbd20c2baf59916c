// The wire form of the program's own WebSocket client (RFC 6455): the
// opening handshake it sends, the server's reply and frames it receives, and
// the masked frames it sends. Sockets and connection records are elsewhere;
// this is bytes in, bytes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The largest server message accepted, its fragments joined; a longer one
// ends the connection instead of growing the receive buffer without bound.
constexpr std::size_t kWsMaxFramePayload = std::size_t{64} << 20;

// The expected Sec-WebSocket-Accept text of a key.
std::string ws_accept_for_key(std::string_view key);

struct WsHandshake {
  std::string key;              // 24 Base64 characters
  std::string expected_accept;  // 28 Base64 characters
  std::string request;          // the request head, ending in CR LF CR LF
};

// The opening handshake for 16 key bytes. No extension is offered: frames
// are never inflated, so a compressed one could not be read.
WsHandshake ws_handshake(std::string_view host, double port, const std::array<std::uint8_t, 16>& key_bytes);

// First bytes of final frames: FIN and the opcode.
constexpr std::uint8_t kWsTextFrame = 0x81;
constexpr std::uint8_t kWsBinaryFrame = 0x82;
constexpr std::uint8_t kWsCloseFrame = 0x88;
constexpr std::uint8_t kWsPingFrame = 0x89;
constexpr std::uint8_t kWsPongFrame = 0x8a;

// One masked, final frame of the payload, a text frame unless told.
std::vector<std::uint8_t> ws_client_frame(std::span<const std::uint8_t> payload,
                                          const std::array<std::uint8_t, 4>& mask,
                                          std::uint8_t first_byte = kWsTextFrame);

// The payload of the close frame that answers the server's close: the
// status code it gave, echoed; nothing when it gave none. The receiver has
// refused a close whose code no close frame may carry.
std::vector<std::uint8_t> ws_close_answer(std::span<const std::uint8_t> server_close);

// Whether a close frame may carry the status code: the ones RFC 6455 and
// its registry define for a peer to send, and those for applications.
bool ws_close_code_sendable(int code);

// What makes the client fail the connection. Each is answered with a close
// frame of ws_fault_close_code before the socket closes.
enum class WsFault {
  None,
  MaskedFrame,          // servers never mask
  ReservedBits,         // no extension was agreed
  ReservedOpcode,       // 3 to 7 and 11 to 15 mean nothing yet
  FragmentedControl,    // a close, ping or pong without FIN
  LongControl,          // a control frame above 125 bytes
  OrphanContinuation,   // a continuation with no message to continue
  InterruptedMessage,   // a new message before the fragmented one ended
  InvalidUtf8,          // a text message or a close reason that is not UTF-8
  InvalidClose,         // a close payload of one byte, or a code no close frame may carry
  TooLarge,             // above kWsMaxFramePayload, fragments joined
  MalformedLength,      // a 64-bit length with its most significant bit set
};

// The close code that fails the connection for the fault: 1007 for text
// that is not UTF-8, 1009 for a message above the limit, else 1002.
int ws_fault_close_code(WsFault fault);

// One message of the server: a text or binary message with its fragments
// joined (`first_byte` then is that of a final frame of its kind), or one
// control frame.
struct WsFrame {
  std::uint8_t first_byte = 0;  // FIN, reserved bits and opcode
  std::span<const std::uint8_t> payload;
  bool is_close() const { return first_byte == kWsCloseFrame; }
  bool is_ping() const { return first_byte == kWsPingFrame; }
  bool is_pong() const { return first_byte == kWsPongFrame; }
  bool is_data() const { return first_byte == kWsTextFrame || first_byte == kWsBinaryFrame; }
};

enum class WsReplyOutcome {
  Accepted,
  // No Sec-WebSocket-Accept header, or not the one the key calls for.
  WrongKey,
  // Not a 101 reply switching to WebSocket (Upgrade: websocket and
  // Connection: Upgrade), or one agreeing to an extension or a subprotocol
  // that was never asked for.
  NotUpgraded,
  // Accepted, but the first byte behind the head starts no frame a server
  // may send: the kept bytes fail the connection on the first next().
  UnexpectedFrame,
};

// The receive side of one connection: the bytes not yet unframed, kept
// across chunks, and a fragmented message as far as it has come.
class WsReceiver {
 public:
  // The server's first chunk: its handshake reply, maybe followed by frames,
  // which are kept for next(). Only a reply accepted keeps them.
  WsReplyOutcome take_reply(std::span<const std::uint8_t> chunk, std::string_view expected_accept);
  // What take_reply found wrong when it refused the reply, for the log.
  std::string_view refusal() const { return refusal_; }
  // The first byte behind the reply head when the outcome was
  // UnexpectedFrame.
  std::uint8_t unexpected_byte() const { return unexpected_byte_; }

  void append(std::span<const std::uint8_t> chunk);
  // The next whole message or control frame, or nothing when the rest is
  // incomplete or a fault ended the stream. Control frames come as they
  // arrive, also between the fragments of a message. The payload stays
  // valid until the next call.
  std::optional<WsFrame> next();
  WsFault fault() const { return fault_; }
  // Bytes received and not yet unframed, fragments held for joining included.
  std::span<const std::uint8_t> pending() const;
  std::size_t pending_size() const { return pending().size() + message_.size(); }

 private:
  void compact();
  std::optional<WsFrame> fail(WsFault fault);

  std::vector<std::uint8_t> bytes_;
  std::size_t read_ = 0;
  // What the frame at the start of pending() needs in all, header and
  // payload, once its header was read and found sound; 0 before.
  std::size_t awaited_ = 0;
  // The fragments of an unfinished message, joined, and its opcode (0 when
  // none is under way).
  std::vector<std::uint8_t> message_;
  std::uint8_t message_opcode_ = 0;
  WsFault fault_ = WsFault::None;
  std::uint8_t unexpected_byte_ = 0;
  std::string refusal_;
};

}  // namespace net
