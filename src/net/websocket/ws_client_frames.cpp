/*
 * Turns WebSocket wire bytes into messages and back for a client, without touching a socket. The
 * handshake function builds the key, the accept text it calls for and the request; the receiver
 * then checks the server's reply against that text and keeps the bytes behind it. From there
 * chunks go in through append() and whole messages come out of next(), which work on one buffer, a
 * read offset and a store of joined fragments. The first fault empties these and ends the output
 * until another take_reply(). Outgoing payloads are framed and masked separately, with no state
 * kept.
 */
#include "net/websocket/ws_client_frames.h"

#include <algorithm>
#include <cstring>

#include "runtime/buffers/buffers.h"
#include "runtime/text/text.h"
#include "runtime/value.h"

namespace net {
namespace {

// RFC 6455 fixes this text, and the server appends the same one to the key, so any change here
// would make the accept comparison fail.
constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Takes only 0 to 9 and lowercase a to f: '7' gives 7 and 'c' gives 12.
int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

std::string ws_accept_for_key(std::string_view key) {
  std::string text(key);
  text += kGuid;
  // The hash comes as hex text, but the accept value is the Base64 of the raw digest, so each pair
  // of digits is folded back into one byte first: "4f" becomes 4 * 16 + 15 = 79. The 40 digits
  // give 20 bytes, and those the 28 characters.
  const std::string hex = rt::BufferStore::sha1_bytes(text);
  std::string digest;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    digest.push_back(static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1])));
  return rt::BufferStore::base64_bytes(digest);
}

WsHandshake ws_handshake(std::string_view host, double port, const std::array<std::uint8_t, 16>& key_bytes) {
  WsHandshake handshake;
  handshake.key = rt::BufferStore::base64_bytes(as_text(key_bytes));
  // Computed from the Base64 text of the key, not from its 16 raw bytes, because the text is what
  // the server sees and hashes.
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
  // 14 is the longest header: two bytes, eight of extended length and four of mask. The vector
  // therefore never reallocates while it is filled.
  frame.reserve(14 + payload.size());
  frame.push_back(first_byte);
  // The shortest length form that fits is used, high byte first, and 0x80 marks the frame as
  // masked. A payload of 5 bytes gives 0x85; one of 300 gives 0xFE, 0x01, 0x2C.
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
  const std::size_t head = frame.size();
  frame.resize(head + payload.size());
  std::uint8_t* out = frame.data() + head;
  // Eight bytes at a time: every request the program sends is masked.
  std::uint64_t mask8;
  // The mask repeats every four bytes, so two copies fill a word. Loading and storing through
  // memcpy needs no alignment and gives the same bytes on either byte order.
  const std::array<std::uint8_t, 8> twice{mask[0], mask[1], mask[2], mask[3], mask[0], mask[1], mask[2], mask[3]};
  std::memcpy(&mask8, twice.data(), 8);
  std::size_t i = 0;
  for (; i + 8 <= payload.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, payload.data() + i, 8);
    word ^= mask8;
    std::memcpy(out + i, &word, 8);
  }
  // The loop above stops at a multiple of eight, so i % 4 is still in step with the mask. Of 13
  // bytes, 8 go as one word and the last 5 take mask bytes 0, 1, 2, 3, 0.
  for (; i < payload.size(); ++i) out[i] = payload[i] ^ mask[i % 4];
  return frame;
}

bool ws_close_code_sendable(int code) {
  // 1004 is reserved, and 1005, 1006 and 1015 only ever stand for a close
  // without a frame; the rest below 3000 are the protocol's to define.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

std::vector<std::uint8_t> ws_close_answer(std::span<const std::uint8_t> server_close) {
  if (server_close.size() < 2) return {};
  // The code is two bytes, high byte first: 0x03 0xE8 is 3 * 256 + 232 = 1000. Only the code is
  // echoed; the reason text behind it is dropped.
  if (!ws_close_code_sendable(server_close[0] << 8 | server_close[1])) return {};
  return {server_close[0], server_close[1]};
}

int ws_fault_close_code(WsFault fault) {
  switch (fault) {
    case WsFault::InvalidUtf8:
      return 1007;
    case WsFault::TooLarge:
      return 1009;
    // None lands here as well, so the result means something only once a fault is set.
    default:
      return 1002;
  }
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated header value lists the token, in any case.
bool lists_token(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    // With "keep-alive, Upgrade" the first round compares "keep-alive", the second "Upgrade" after
    // its leading blank is trimmed. Without a comma, substr takes all that is left.
    if (same_letters(trimmed(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// The server's reply head, checked as RFC 6455 4.1 asks of a client.
struct ReplyCheck {
  WsReplyOutcome outcome = WsReplyOutcome::Accepted;
  // Views string literals only, so it stays valid after the check returns.
  std::string_view why;
};

ReplyCheck check_reply_head(std::string_view head, std::string_view expected_accept) {
  // A line not yet ended (a head cut short) is no header.
  const std::size_t status_end = head.find("\r\n");
  const std::string_view status = head.substr(0, status_end);
  const std::size_t blank = status.find(' ');
  // Four characters are taken so that a longer number cannot pass by its start: "1010" is refused,
  // while "101 " and a line ending right after "101" are accepted.
  const std::string_view code = blank == std::string_view::npos ? std::string_view() : status.substr(blank + 1, 4);
  if (status.rfind("HTTP/", 0) != 0 || (code != "101" && code != "101 "))
    return {WsReplyOutcome::NotUpgraded, "the reply's status is not 101"};
  bool upgrade = false;
  bool connection = false;
  bool accept_seen = false;
  bool accept_right = false;
  std::size_t at = status_end == std::string_view::npos ? head.size() : status_end + 2;
  while (at < head.size()) {
    const std::size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos) break;
    const std::string_view line = head.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (same_letters(name, "Upgrade")) {
      // One matching header is enough; a later one with another value does not undo it.
      upgrade = upgrade || same_letters(value, "websocket");
    } else if (same_letters(name, "Connection")) {
      connection = connection || lists_token(value, "Upgrade");
    } else if (same_letters(name, "Sec-WebSocket-Accept")) {
      // A second header, even a right one, leaves the answer in doubt.
      accept_right = !accept_seen && !expected_accept.empty() && value == expected_accept;
      // Set after accept_right has read it: the first header finds it false and can match, a
      // second finds it true and turns accept_right back to false.
      accept_seen = true;
    } else if (same_letters(name, "Sec-WebSocket-Extensions")) {
      if (!value.empty()) return {WsReplyOutcome::NotUpgraded, "the server agreed to an extension never offered"};
    } else if (same_letters(name, "Sec-WebSocket-Protocol")) {
      return {WsReplyOutcome::NotUpgraded, "the server chose a subprotocol never offered"};
    }
  }
  // The key is judged last, so WrongKey is given only for a reply that otherwise switches to
  // WebSocket.
  if (!upgrade) return {WsReplyOutcome::NotUpgraded, "the reply has no Upgrade: websocket"};
  if (!connection) return {WsReplyOutcome::NotUpgraded, "the reply has no Connection: Upgrade"};
  if (!accept_right) return {WsReplyOutcome::WrongKey, "the reply's Sec-WebSocket-Accept is not the key's"};
  return {};
}

constexpr std::uint8_t kContinuation = 0x0;
constexpr std::uint8_t kText = 0x1;
constexpr std::uint8_t kBinary = 0x2;
constexpr std::uint8_t kClose = 0x8;
constexpr std::uint8_t kPing = 0x9;
constexpr std::uint8_t kPong = 0xa;

bool known_opcode(std::uint8_t opcode) {
  return opcode == kContinuation || opcode == kText || opcode == kBinary || opcode == kClose || opcode == kPing ||
         opcode == kPong;
}

}  // namespace

WsReplyOutcome WsReceiver::take_reply(std::span<const std::uint8_t> chunk, std::string_view expected_accept) {
  bytes_.clear();
  read_ = 0;
  awaited_ = 0;
  message_.clear();
  message_opcode_ = 0;
  fault_ = WsFault::None;
  refusal_.clear();
  const std::string_view text = as_text(chunk);
  const std::size_t end = text.find(kHeadEnd);
  // The cut at end + 2 keeps the line break of the last header. Without it that line would count
  // as unfinished and be ignored, even if it held the accept value.
  const ReplyCheck check =
      check_reply_head(end == std::string_view::npos ? text : text.substr(0, end + 2), expected_accept);
  if (check.outcome != WsReplyOutcome::Accepted) {
    refusal_ = check.why;
    return check.outcome;
  }
  if (end == std::string_view::npos) return WsReplyOutcome::Accepted;
  const std::span<const std::uint8_t> rest = chunk.subspan(end + kHeadEnd.size());
  if (rest.empty()) return WsReplyOutcome::Accepted;
  bytes_.assign(rest.begin(), rest.end());
  // A server's first frame cannot continue anything.
  const std::uint8_t opcode = rest[0] & 0x0f;
  if ((rest[0] & 0x70) != 0 || !known_opcode(opcode) || opcode == kContinuation) {
    // The bytes stay in the buffer, so next() meets the same header and reports the fault itself
    // once two bytes are there.
    unexpected_byte_ = rest[0];
    return WsReplyOutcome::UnexpectedFrame;
  }
  return WsReplyOutcome::Accepted;
}

// May reallocate the buffer, so a payload from next() that points into it must be used up before
// more is appended.
void WsReceiver::append(std::span<const std::uint8_t> chunk) {
  if (fault_ != WsFault::None) return;
  bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
}

std::span<const std::uint8_t> WsReceiver::pending() const {
  return std::span<const std::uint8_t>(bytes_).subspan(read_);
}

// Moves or discards bytes that an earlier payload may view, so it runs only at the start of next()
// or once a fragment has been copied out. With 100 bytes held, 60 consumed moves the other 40
// down; 40 consumed moves nothing.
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

// The empty result lets next() report and leave in one statement. The fault stays set, so later
// chunks are dropped and later calls give nothing.
std::optional<WsFrame> WsReceiver::fail(WsFault fault) {
  fault_ = fault;
  bytes_.clear();
  read_ = 0;
  awaited_ = 0;
  message_.clear();
  message_opcode_ = 0;
  return std::nullopt;
}

std::optional<WsFrame> WsReceiver::next() {
  compact();
  // The joined message handed over last is done with.
  if (message_opcode_ == 0) message_.clear();
  // A frame arriving a byte at a time has its header read once, not again
  // for each byte of its payload.
  if (pending().size() < awaited_) return std::nullopt;
  // Goes round again only after a fragment that is not the last; any other whole frame returns.
  while (fault_ == WsFault::None) {
    const std::span<const std::uint8_t> in = pending();
    if (in.size() < 2) return std::nullopt;
    const std::uint8_t first = in[0];
    const std::uint8_t second = in[1];
    const bool fin = (first & 0x80) != 0;
    const std::uint8_t opcode = first & 0x0f;
    const bool control = (opcode & 0x8) != 0;
    // Each fault is known from the first two bytes, before any payload has
    // to come.
    if (second & 0x80) return fail(WsFault::MaskedFrame);
    if (first & 0x70) return fail(WsFault::ReservedBits);
    if (!known_opcode(opcode)) return fail(WsFault::ReservedOpcode);
    if (control && !fin) return fail(WsFault::FragmentedControl);
    if (control && (second & 0x7f) > 125) return fail(WsFault::LongControl);
    if (opcode == kContinuation && message_opcode_ == 0) return fail(WsFault::OrphanContinuation);
    if ((opcode == kText || opcode == kBinary) && message_opcode_ != 0) return fail(WsFault::InterruptedMessage);

    std::uint64_t length = second & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      header = 4;
      if (in.size() < header) return std::nullopt;
      length = std::uint64_t{in[2]} << 8 | in[3];
    } else if (length == 127) {
      header = 10;
      if (in.size() < header) return std::nullopt;
      // Not a length beyond the limit but none at all.
      if (in[2] & 0x80) return fail(WsFault::MalformedLength);
      length = 0;
      for (std::size_t i = 2; i < 10; ++i) length = length << 8 | in[i];
    }
    // Subtracting from the limit avoids the overflow that adding a huge length could cause, and
    // the joined size never exceeds the limit, so it cannot wrap. With 60 MiB joined, a 5 MiB
    // fragment is refused before its payload arrives. Control frames are not joined, so the held
    // fragments do not count against them.
    if (length > kWsMaxFramePayload - (control ? 0 : message_.size())) return fail(WsFault::TooLarge);
    if (in.size() - header < length) {
      // Counted from the start of pending(), so compacting does not disturb it. A 300-byte payload
      // needs 4 + 300 = 304 bytes, and calls before that return early.
      awaited_ = header + length;
      return std::nullopt;
    }
    awaited_ = 0;
    read_ += header + length;
    const std::span<const std::uint8_t> payload = in.subspan(header, length);

    if (opcode == kClose) {
      // A close payload is empty or starts with a two-byte code, so a single byte is neither.
      if (payload.size() == 1) return fail(WsFault::InvalidClose);
      if (payload.size() >= 2 && !ws_close_code_sendable(payload[0] << 8 | payload[1]))
        return fail(WsFault::InvalidClose);
      if (payload.size() > 2 && !rt::text::well_formed(as_text(payload.subspan(2)))) return fail(WsFault::InvalidUtf8);
      return WsFrame{first, payload};
    }
    // The fragment store and its opcode are left untouched, so a ping between two fragments does
    // not break the joining.
    if (control) return WsFrame{first, payload};

    if (opcode != kContinuation && fin) {
      // An unfragmented message, the common case, is handed over in place.
      if (opcode == kText && !rt::text::well_formed(as_text(payload))) return fail(WsFault::InvalidUtf8);
      return WsFrame{first, payload};
    }
    // Continuations carry opcode 0, so the kind of the message is remembered from its first
    // fragment.
    if (opcode != kContinuation) message_opcode_ = opcode;
    message_.insert(message_.end(), payload.begin(), payload.end());
    if (!fin) {
      compact();
      continue;
    }
    // Zeroing the member marks the message as finished, while message_ keeps its bytes for the
    // returned payload until the next call clears them.
    const std::uint8_t joined_opcode = message_opcode_;
    message_opcode_ = 0;
    // Text is checked only when joined, because a character may be split between fragments: 0xC3
    // ending one and 0xA9 starting the next are valid only together.
    if (joined_opcode == kText && !rt::text::well_formed(as_text(message_))) return fail(WsFault::InvalidUtf8);
    return WsFrame{static_cast<std::uint8_t>(0x80 | joined_opcode), message_};
  }
  return std::nullopt;
}

}  // namespace net
