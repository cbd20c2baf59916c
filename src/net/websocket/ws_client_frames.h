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

// The largest server frame accepted; a longer one ends the connection
// instead of growing the receive buffer without bound.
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
constexpr std::uint8_t kWsCloseFrame = 0x88;

// One masked, final frame of the payload, a text frame unless told.
std::vector<std::uint8_t> ws_client_frame(std::span<const std::uint8_t> payload,
                                          const std::array<std::uint8_t, 4>& mask,
                                          std::uint8_t first_byte = kWsTextFrame);

// The payload of the close frame that answers the server's close: the
// status code it gave, echoed; nothing when it gave none or one that no
// close frame may carry.
std::vector<std::uint8_t> ws_close_answer(std::span<const std::uint8_t> server_close);

enum class WsFault {
  None,
  MaskedFrame,   // servers never mask
  ReservedBits,  // no extension was agreed
  TooLarge,      // above kWsMaxFramePayload
};

struct WsFrame {
  std::uint8_t first_byte = 0;  // FIN, reserved bits and opcode
  std::span<const std::uint8_t> payload;
  bool is_close() const { return first_byte == kWsCloseFrame; }
};

enum class WsReplyOutcome {
  Accepted,
  WrongKey,         // the expected accept text is not in the reply
  UnexpectedFrame,  // accepted, but the bytes behind the head are no final data frame: dropped
};

// The receive side of one connection: the bytes not yet unframed, kept
// across chunks.
class WsReceiver {
 public:
  // The server's first chunk: its handshake reply, maybe followed by frames,
  // which are kept for next().
  WsReplyOutcome take_reply(std::span<const std::uint8_t> chunk, std::string_view expected_accept);
  // The first byte behind the reply head when the outcome was
  // UnexpectedFrame.
  std::uint8_t unexpected_byte() const { return unexpected_byte_; }

  void append(std::span<const std::uint8_t> chunk);
  // The next complete frame, or nothing when the rest is incomplete or a
  // fault ended the stream. The payload stays valid until the next call.
  std::optional<WsFrame> next();
  WsFault fault() const { return fault_; }
  // Bytes received and not yet unframed.
  std::span<const std::uint8_t> pending() const;

 private:
  void compact();

  std::vector<std::uint8_t> bytes_;
  std::size_t read_ = 0;
  WsFault fault_ = WsFault::None;
  std::uint8_t unexpected_byte_ = 0;
};

}  // namespace net
