#include "net/websocket/ws_client_frames.h"

#include <algorithm>

#include "runtime/buffers/buffers.h"
#include "runtime/value.h"

namespace net {
namespace {

constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

std::string ws_accept_for_key(std::string_view key) {
  std::string text(key);
  text += kGuid;
  const std::string hex = rt::BufferStore::sha1_bytes(text);
  std::string digest;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    digest.push_back(static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1])));
  return rt::BufferStore::base64_bytes(digest);
}

WsHandshake ws_handshake(std::string_view host, double port, const std::array<std::uint8_t, 16>& key_bytes) {
  WsHandshake handshake;
  handshake.key = rt::BufferStore::base64_bytes(as_text(key_bytes));
  handshake.expected_accept = ws_accept_for_key(handshake.key);
  std::string& r = handshake.request;
  r = "GET / HTTP/1.1\r\n";
  r += "Host: ";
  r += host;
  r += ":" + rt::number_to_text(port) + "\r\n";
  r += "Upgrade: websocket\r\n";
  r += "Connection: Upgrade\r\n";
  r += "Sec-WebSocket-Key: " + handshake.key + "\r\n";
  r += "Sec-WebSocket-Version: 13\r\n\r\n";
  return handshake;
}

std::vector<std::uint8_t> ws_client_frame(std::span<const std::uint8_t> payload,
                                          const std::array<std::uint8_t, 4>& mask, std::uint8_t first_byte) {
  const std::uint64_t length = payload.size();
  std::vector<std::uint8_t> frame;
  frame.reserve(14 + payload.size());
  frame.push_back(first_byte);
  if (length < 126) {
    frame.push_back(static_cast<std::uint8_t>(length | 0x80));
  } else if (length < 65536) {
    frame.push_back(126 | 0x80);
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length));
  } else {
    frame.push_back(127 | 0x80);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  frame.insert(frame.end(), mask.begin(), mask.end());
  for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(payload[i] ^ mask[i % 4]);
  return frame;
}

std::vector<std::uint8_t> ws_close_answer(std::span<const std::uint8_t> server_close) {
  if (server_close.size() < 2) return {};
  const int code = server_close[0] << 8 | server_close[1];
  // 1005, 1006 and 1015 only ever stand for a close without a frame; below
  // 1000 and from 5000 up nothing is defined.
  const bool sendable = code >= 1000 && code <= 4999 && code != 1004 && code != 1005 && code != 1006 && code != 1015;
  if (!sendable) return {};
  return {server_close[0], server_close[1]};
}

WsReplyOutcome WsReceiver::take_reply(std::span<const std::uint8_t> chunk, std::string_view expected_accept) {
  bytes_.clear();
  read_ = 0;
  fault_ = WsFault::None;
  const std::string_view text = as_text(chunk);
  if (expected_accept.empty() || text.find(expected_accept) == std::string_view::npos) return WsReplyOutcome::WrongKey;
  const std::size_t end = text.find(kHeadEnd);
  if (end == std::string_view::npos) return WsReplyOutcome::Accepted;
  const std::span<const std::uint8_t> rest = chunk.subspan(end + kHeadEnd.size());
  if (rest.empty()) return WsReplyOutcome::Accepted;
  if (rest[0] != 0x81 && rest[0] != 0x82) {
    unexpected_byte_ = rest[0];
    return WsReplyOutcome::UnexpectedFrame;
  }
  bytes_.assign(rest.begin(), rest.end());
  return WsReplyOutcome::Accepted;
}

void WsReceiver::append(std::span<const std::uint8_t> chunk) {
  if (fault_ != WsFault::None) return;
  bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
}

std::span<const std::uint8_t> WsReceiver::pending() const {
  return std::span<const std::uint8_t>(bytes_).subspan(read_);
}

void WsReceiver::compact() {
  // Moving the tail down only once the consumed part is the larger half
  // keeps a frame that arrives a byte at a time linear.
  if (read_ == bytes_.size()) {
    bytes_.clear();
    read_ = 0;
  } else if (read_ > bytes_.size() / 2) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
}

std::optional<WsFrame> WsReceiver::next() {
  compact();
  if (fault_ != WsFault::None) return std::nullopt;
  const std::span<const std::uint8_t> in = pending();
  if (in.size() < 2) return std::nullopt;
  const std::uint8_t first = in[0];
  const std::uint8_t second = in[1];
  if (second & 0x80) {
    fault_ = WsFault::MaskedFrame;
    return std::nullopt;
  }
  if (first & 0x70) {
    fault_ = WsFault::ReservedBits;
    return std::nullopt;
  }
  std::uint64_t length = second & 0x7f;
  std::size_t header = 2;
  if (length == 126) {
    header = 4;
    if (in.size() < header) return std::nullopt;
    length = std::uint64_t{in[2]} << 8 | in[3];
  } else if (length == 127) {
    header = 10;
    if (in.size() < header) return std::nullopt;
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = length << 8 | in[i];
  }
  if (length > kWsMaxFramePayload) {
    fault_ = WsFault::TooLarge;
    return std::nullopt;
  }
  if (in.size() - header < length) return std::nullopt;
  read_ += header + length;
  return WsFrame{first, in.subspan(header, length)};
}

}  // namespace net
