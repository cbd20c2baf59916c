/*
 * Implements the server half of WebSocket on plain sockets. ws_serve accepts a client, and
 * serve_client collects its bytes, splits off the handshake head and then cuts whole frames,
 * handing each to the WsPeerClient. The peer writes its own replies, building them with the
 * handshake, frame and close helpers here. Both loops poll for 20 ms at a time, so a change of the
 * stopping flag is soon noticed.
 */
#include "peers/ws_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace test_peers {

namespace {

// The fixed text that the WebSocket protocol appends to the client's key before hashing it.
constexpr std::string_view kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string base64(const unsigned char* bytes, std::size_t size) {
  // Four characters for every three bytes begun, plus one for the terminating zero that
  // EVP_EncodeBlock writes. A 20-byte SHA-1 digest needs 29, and the resize leaves 28.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace

// The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
// back. The caller owns the returned socket and must close it.
int ws_listen_on_loopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error("the fake peer could not listen on loopback");
  }
  port = ntohs(address.sin_port);
  return listener;
}

std::string sha256_base64(const std::string& text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return base64(digest.data(), digest.size());
}

std::string obs_auth_string(const std::string& password, const std::string& salt, const std::string& challenge) {
  return sha256_base64(sha256_base64(password + salt) + challenge);
}

std::string ws_handshake_reply(const std::string& request_head) {
  const std::size_t key_at = request_head.find("Sec-WebSocket-Key: ");
  // 19 is the length of the header's name with its colon and space, and 24 that of a 16-byte key
  // in base64. The name is matched in exactly this case; without it the key is empty.
  const std::string key = key_at == std::string::npos ? "" : request_head.substr(key_at + 19, 24);
  const std::string joined = key + std::string(kWebSocketGuid);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
  // A client that offers subprotocols gets the first one, as a server of
  // that protocol (OBS: "obs.websocket.json") names it; clients that refuse
  // a reply without one (obs-websocket-js) then talk to the fakes too.
  std::string protocol;
  const std::size_t protocol_at = request_head.find("Sec-WebSocket-Protocol: ");
  if (protocol_at != std::string::npos) {
    const std::size_t from = protocol_at + 24;
    // From "a, b" this takes "a". When the header is the head's last line no '\r' follows, and
    // substr stops at the end of the text.
    protocol = request_head.substr(from, request_head.find_first_of(",\r", from) - from);
  }
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         base64(digest.data(), digest.size()) + "\r\n" +
         (protocol.empty() ? std::string() : "Sec-WebSocket-Protocol: " + protocol + "\r\n") + "\r\n";
}

// The shortest length form that fits is used: 5 is the byte 05, 300 is 7e 01 2c, and 70000 is 7f
// followed by eight bytes ending in 01 11 70. The mask bit stays clear, as a server's frames must
// have it.
std::string ws_server_frame(std::uint8_t first, const std::string& payload, bool long_lengths) {
  std::string frame(1, static_cast<char>(first));
  const std::uint64_t length = payload.size();
  if (length < 126 && !long_lengths) {
    frame += static_cast<char>(length);
  } else if (length < 65536 && !long_lengths) {
    frame += {'\x7e', static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
  } else {
    frame += '\x7f';
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((length >> shift) & 0xff);
  }
  return frame + payload;
}

std::string ws_close_payload(std::uint16_t code, const std::string& reason) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)} + reason;
}

int ws_close_code(const std::string& payload) {
  if (payload.size() < 2) return -1;
  // The casts keep bytes above 0x7f from turning negative: 0x03 0xe8 gives 1000.
  return static_cast<unsigned char>(payload[0]) << 8 | static_cast<unsigned char>(payload[1]);
}

// Returns nothing and leaves `at` alone until the whole frame is there, so the caller can add
// bytes and try again from the same place. `at` must not lie beyond the end of `bytes`.
std::optional<WsClientFrame> ws_next_client_frame(const std::string& bytes, std::size_t& at) {
  const std::size_t left = bytes.size() - at;
  if (left < 2) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
  std::uint64_t length = byte(1) & 0x7f;
  std::size_t header = 2;
  // 126 and 127 are not lengths but say that the real one follows, in two or eight bytes, highest
  // byte first.
  if (length == 126) {
    header = 4;
    if (left < header) return std::nullopt;
    length = std::uint64_t{byte(2)} << 8 | byte(3);
  } else if (length == 127) {
    header = 10;
    if (left < header) return std::nullopt;
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = length << 8 | byte(i);
  }
  const bool masked = (byte(1) & 0x80) != 0;
  const std::size_t mask_size = masked ? 4 : 0;
  if (left < header + mask_size + length) return std::nullopt;
  // The mask 0x0f keeps only the opcode. The final-fragment bit is dropped, so fragments come out
  // as separate frames.
  WsClientFrame frame{static_cast<std::uint8_t>(byte(0) & 0x0f), bytes.substr(at + header + mask_size, length)};
  if (masked) {
    const char* mask = bytes.data() + at + header;
    char* payload = frame.payload.data();
    // The four mask bytes repeat over the payload. Only the copy in the frame is unmasked; `bytes`
    // stays as received.
    for (std::size_t i = 0; i < frame.payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
  }
  at += header + mask_size + length;
  return frame;
}

std::optional<WsClientFrame> ws_next_client_frame(std::string& bytes) {
  std::size_t at = 0;
  std::optional<WsClientFrame> frame = ws_next_client_frame(bytes, at);
  // `at` is still 0 when no whole frame was found, so an incomplete one stays in place.
  bytes.erase(0, at);
  return frame;
}

namespace {

// `bytes` carries what is incomplete from one read to the next. Every way out of the loop leads to
// gone(), which has to close the socket; closed() is called only when a close frame arrived.
void serve_client(int socket, const std::atomic<bool>& stopping, WsPeerClient& peer) {
  peer.accepted(socket);
  std::string bytes;
  bool handshaken = false;
  bool open = true;
  while (open && !stopping) {
    pollfd polled{socket, POLLIN, 0};
    if (::poll(&polled, 1, 20) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
    // Zero means that the client ended the connection and a negative value an error; either ends
    // the client without closed().
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (!handshaken) {
      const std::size_t end = bytes.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      const std::string head = bytes.substr(0, end);
      // What follows the head stays in `bytes`, so frames sent along with the handshake are parsed
      // in this same pass.
      bytes.erase(0, end + 4);
      handshaken = true;
      peer.handshake(head);
    }
    // What the chunk completed is taken off once, not frame by frame.
    std::size_t at = 0;
    while (std::optional<WsClientFrame> frame = ws_next_client_frame(bytes, at)) {
      if (frame->opcode == 0x8) {
        peer.closed(*frame);
        // Frames behind the close frame in the same chunk are not delivered.
        open = false;
        break;
      }
      peer.frame(*frame);
    }
    bytes.erase(0, at);
  }
  peer.gone(socket);
}

}  // namespace

// A second client waits in the listener's backlog until the first has ended. TCP_NODELAY lets
// small frames go out without waiting to be merged.
void ws_serve(int listener, const std::atomic<bool>& stopping, WsPeerClient& peer) {
  while (!stopping) {
    pollfd polled{listener, POLLIN, 0};
    if (::poll(&polled, 1, 20) <= 0) continue;
    const int socket = ::accept(listener, nullptr, nullptr);
    if (socket < 0) continue;
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    serve_client(socket, stopping, peer);
  }
}

}  // namespace test_peers
