// The server side of WebSocket for the fake peers: a loopback listener
// serving one client at a time on the peer's thread, the handshake reply,
// unmasked server frames and the client's masked frames, written by hand
// so the fakes send exactly the bytes a test asks for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace test_peers {

// The reply to a client's opening handshake (its head up to the blank line),
// naming the first subprotocol the client offers, if it offers any.
std::string ws_handshake_reply(const std::string& request_head);

// One final server frame: `first` is the frame's first byte (0x81 text,
// 0x88 close, 0x89 ping, 0x8a pong). long_lengths writes every length in
// the 8-byte form.
std::string ws_server_frame(std::uint8_t first, const std::string& payload, bool long_lengths = false);

// A close frame's payload: the code and the reason.
std::string ws_close_payload(std::uint16_t code, const std::string& reason = "");
// The code of a close frame's payload; -1 when it carries none.
int ws_close_code(const std::string& payload);

struct WsClientFrame {
  std::uint8_t opcode = 0;
  std::string payload;
};

// The next whole frame at the start of `bytes`, unmasked and taken off it.
std::optional<WsClientFrame> ws_next_client_frame(std::string& bytes);
// The same from `at` on, which moves past the frame.
std::optional<WsClientFrame> ws_next_client_frame(const std::string& bytes, std::size_t& at);

// A TCP socket listening on a free loopback port (set in `port`); throws
// when none can be opened.
int ws_listen_on_loopback(int& port);

// What a fake peer does with its client, called on the peer's thread.
class WsPeerClient {
 public:
  virtual ~WsPeerClient() = default;
  virtual void accepted(int socket) = 0;
  // The client's handshake head (up to the blank line): write the reply.
  virtual void handshake(const std::string& request_head) = 0;
  // A text, ping or pong frame; a close frame ends the client.
  virtual void frame(const WsClientFrame& frame) = 0;
  // The client's close frame, before the client ends.
  virtual void closed(const WsClientFrame& frame) { (void)frame; }
  // The client ended: close the socket.
  virtual void gone(int socket) = 0;
};

// Accepts clients on the listener (with TCP_NODELAY) and serves each until
// it closes, until `stopping`.
void ws_serve(int listener, const std::atomic<bool>& stopping, WsPeerClient& peer);

// base64 of the SHA-256 of the text, as obs-websocket's authentication uses.
std::string sha256_base64(const std::string& text);

// The obs-websocket authentication string of a password, salt and challenge.
std::string obs_auth_string(const std::string& password, const std::string& salt, const std::string& challenge);

}  // namespace test_peers
