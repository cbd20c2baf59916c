#include "net/websocket/ws_client.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace net {
namespace {

constexpr std::int64_t kKeepAliveDelay = 10000;
constexpr std::string_view kGetAuthRequired = R"({"request-type":"GetAuthRequired","message-id":"a"})";
// How long a detecting OBS connection waits for OBS to speak first. OBS 29
// sends its protocol 5 hello a moment after the handshake reply, in a
// packet of its own; a protocol 4 server says nothing until asked.
constexpr std::int64_t kDetectWait = 1000;
// A reply head longer than any server sends.
constexpr std::size_t kMaxReplyHead = 16 * 1024;
constexpr std::string_view kObs5Key = "\"op\":";
// The close code with which OBS refuses a wrong password.
constexpr int kObsWrongPassword = 4009;

// A port or kind as a whole number; -1, which nothing accepts, for a value
// no int holds.
int whole_or_minus_one(double value) {
  return std::isfinite(value) && value >= 0 && value <= 65535 ? static_cast<int>(value) : -1;
}

std::uint8_t random_byte(rt::Runtime& runtime) { return static_cast<std::uint8_t>(runtime.random().irandom(255)); }

std::string_view fault_reason(WsFault fault) {
  switch (fault) {
    case WsFault::MaskedFrame:
      return "the server sent a masked frame";
    case WsFault::ReservedBits:
      return "the server set reserved bits of a frame";
    case WsFault::ReservedOpcode:
      return "the server sent a frame of a reserved opcode";
    case WsFault::FragmentedControl:
      return "the server fragmented a control frame";
    case WsFault::LongControl:
      return "the server sent a control frame above 125 bytes";
    case WsFault::OrphanContinuation:
      return "the server continued a message it never began";
    case WsFault::InterruptedMessage:
      return "the server began a message before its fragmented one ended";
    case WsFault::InvalidUtf8:
      return "the server sent text that is not UTF-8";
    case WsFault::InvalidClose:
      return "the server sent a close frame no close may be";
    case WsFault::TooLarge:
      return "the server sent a message above the size limit";
    case WsFault::MalformedLength:
      return "the server sent a frame whose length has its top bit set";
    case WsFault::None:
      break;
  }
  return "";
}

// One masked frame of the payload, written on the socket at once.
void send_frame(rt::Runtime& runtime, double socket, std::span<const std::uint8_t> payload, std::uint8_t first_byte) {
  std::array<std::uint8_t, 4> mask{};
  for (std::uint8_t& byte : mask) byte = random_byte(runtime);
  // Header and payload in one write, so no other message can come between.
  runtime.sockets().send_bytes(static_cast<rt::SocketId>(socket), ws_client_frame(payload, mask, first_byte));
}

}  // namespace

void scr_send_websocket(rt::Runtime& runtime, double socket, rt::Handle buffer) {
  rt::BufferStore& buffers = runtime.buffers();
  if (!buffers.exists(buffer)) return;
  const auto bytes = buffers.bytes(buffer);
  const std::size_t length = std::min(buffers.tell(buffer), bytes.size());
  send_frame(runtime, socket, bytes.first(length), kWsTextFrame);
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
}

WsClient::WsClient(WsClientServices services) : s_(std::move(services)) {
  // After the frame's received data: a message that came in this frame
  // still decides before the wait ends.
  detect_hook_ = s_.runtime.instances().add_hook(rt::FramePoint::BeforeDraw, [this] { detect_timeouts(); });
  // It wakes when an OBS connection starts to wait for OBS to speak.
  s_.runtime.instances().set_hook_asleep(detect_hook_, true);
}

WsClient::~WsClient() { s_.runtime.instances().remove_hook(detect_hook_); }

double WsClient::scr_ws_connect(std::string_view host, double port, bool nonblocking, double behavior,
                                double socket) {
  rt::Sockets& sockets = s_.runtime.sockets();
  if (socket == -1) {
    sockets.set_nonblocking(nonblocking);
    const rt::SocketId opened = sockets.connect_tcp(std::string(host), whole_or_minus_one(port));
    if (nonblocking) return static_cast<double>(opened);
    if (opened == rt::kNoSocket) {
      s_.alerts.scr_alert(core::src_lan_message(s_.core, "OBS", "wsFailed"));
      return -1;
    }
    socket = static_cast<double>(opened);
  }

  std::array<std::uint8_t, 16> key_bytes{};
  for (std::uint8_t& byte : key_bytes) byte = random_byte(s_.runtime);
  const WsHandshake handshake = ws_handshake(host, port, key_bytes);

  Connections& connections = s_.connections;
  connections.add_record(socket, static_cast<ConnectionKind>(whole_or_minus_one(behavior)));
  // Received bytes wait in this client's receiver, not in a buffer of the
  // record.
  connections.set_field(socket, slot::kReceiveBuffer, static_cast<double>(rt::kNoHandle));
  // The router hands the data of a connection marked so to the parser.
  connections.set_field(socket, slot::kTransport, true);
  connections.set_field(socket, slot::kExpectedAccept, handshake.expected_accept);
  connections.set_field(socket, slot::kStage, 0);
  connections.set_field(socket, slot::kSceneCache, -1);
  connections.set_field(socket, slot::kSourceCache, -1);
  connections.set_field(socket, slot::kPort, port);
  connections.set_field(socket, slot::kChallenge, "");
  connections.set_field(socket, slot::kExpectedAnswer, "");
  const double serial = connections.serial(socket);
  links_.erase(socket);
  link(socket);

  s_.timers.scr_add_priority_queue(core::TimerAction::ObsKeepAlive, s_.timers.current_time() + kKeepAliveDelay,
                                   socket, serial);

  rt::BufferStore& buffers = s_.runtime.buffers();
  const rt::Handle buffer = connections.field(socket, slot::kSendBuffer).handle();
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  buffers.write(buffer, rt::BufferType::Text, handshake.request);
  connections.send_raw(socket, buffer, buffers.tell(buffer));
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  return socket;
}

WsClient::Link& WsClient::link(double socket) {
  const double serial = s_.connections.serial(socket);
  Link& found = links_[socket];
  if (found.serial != serial) {
    found = Link();
    found.serial = serial;
  }
  return found;
}

bool WsClient::detecting(double socket) const {
  return s_.connections.field(socket, slot::kKind).real() == static_cast<int>(ConnectionKind::ObsDetecting);
}

bool WsClient::same_connection(double socket, double serial) const {
  return s_.connections.record(socket) != rt::kNoHandle && s_.connections.serial(socket) == serial &&
         links_.contains(socket);
}

void WsClient::forget(double socket) { links_.erase(socket); }

std::size_t WsClient::pending_bytes(double socket) const {
  const auto found = links_.find(socket);
  return found == links_.end() ? 0 : found->second.receiver.pending_size();
}

void WsClient::close_at_end() {
  // The close code 1001, going away.
  constexpr std::array<std::uint8_t, 2> kGoingAway = {0x03, 0xE9};
  rt::Sockets& sockets = s_.runtime.sockets();
  for (const auto& entry : links_) {
    const double socket = entry.first;
    const auto id = static_cast<rt::SocketId>(socket);
    if (!sockets.exists(id)) continue;
    if (s_.connections.record(socket) == rt::kNoHandle || s_.connections.field(socket, slot::kStage).real() < 1) {
      sockets.destroy(id);
      continue;
    }
    send_frame(s_.runtime, socket, kGoingAway, kWsCloseFrame);
    sockets.destroy_after_peer(id);
  }
  links_.clear();
}

void WsClient::close(double socket) {
  s_.connections.scr_close_socket(socket, false);
  forget(socket);
}

void WsClient::closed_by_peer(double socket, std::string_view payload) {
  // The server waits for our close before it lets the connection go; it
  // goes out ahead of the TCP close, which waits for what is queued.
  const std::vector<std::uint8_t> answer =
      ws_close_answer({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
  send_frame(s_.runtime, socket, answer, kWsCloseFrame);
  const int kind = static_cast<int>(s_.connections.field(socket, slot::kKind).real());
  const bool obs = kind == static_cast<int>(ConnectionKind::Obs5) || kind == static_cast<int>(ConnectionKind::Obs4) ||
                   kind == static_cast<int>(ConnectionKind::ObsDetecting);
  const int code = payload.size() >= 2 ? static_cast<std::uint8_t>(payload[0]) << 8 | static_cast<std::uint8_t>(payload[1]) : -1;
  if (!obs || code != kObsWrongPassword) {
    close(socket);
    return;
  }
  refused_password_socket_ = socket;
  s_.connections.scr_close_socket(socket, true);
  refused_password_socket_ = -1;
  forget(socket);
}

void WsClient::scr_websocket_parse(double socket, std::span<const std::uint8_t> chunk) {
  if (s_.connections.record(socket) == rt::kNoHandle) {
    forget(socket);
    return;
  }
  if (s_.connections.field(socket, slot::kStage).real() == 0) {
    // The reply is read once its head has ended, however many reads it took;
    // a head that never ends is read as it stands once it is implausibly long.
    std::string& head = link(socket).head;
    head.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    if (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxReplyHead) return;
    const std::string reply = std::move(head);
    head.clear();
    handshake_reply(socket, {reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()});
  } else {
    link(socket).receiver.append(chunk);
  }
  if (s_.connections.record(socket) != rt::kNoHandle) unframe(socket);
}

void WsClient::handshake_reply(double socket, std::span<const std::uint8_t> chunk) {
  Connections& connections = s_.connections;
  // Whatever the reply holds, the next chunk is frames.
  connections.set_field(socket, slot::kStage, 1);
  WsReceiver& receiver = link(socket).receiver;
  const WsReplyOutcome outcome = receiver.take_reply(chunk, connections.field(socket, slot::kExpectedAccept).to_text());
  if (outcome == WsReplyOutcome::WrongKey || outcome == WsReplyOutcome::NotUpgraded) {
    s_.core.dev_log.log("WebSocket connection " + rt::number_to_text(socket) + " refused: " +
                        std::string(receiver.refusal()));
    close(socket);
    s_.alerts.scr_alert(
        core::src_lan_message(s_.core, "OBS", outcome == WsReplyOutcome::WrongKey ? "wrongWsKey" : "wsFailed"));
    return;
  }
  if (outcome == WsReplyOutcome::UnexpectedFrame) {
    // What follows is no WebSocket: the frame pass fails the connection
    // before any opening message goes out.
    s_.alerts.scr_alert(
        core::src_lan_message(s_.core, "OBS", "wrongWsHandshake", static_cast<double>(receiver.unexpected_byte())));
    return;
  }
  opening_action(socket);
}

void WsClient::opening_action(double socket) {
  Connections& connections = s_.connections;
  switch (static_cast<ConnectionKind>(static_cast<int>(connections.field(socket, slot::kKind).real()))) {
    case ConnectionKind::Obs4:
      send_text(socket, kGetAuthRequired);
      break;
    case ConnectionKind::ObsDetecting:
      // Decided by OBS's first message (see unframe), or by its silence.
      link(socket).detect_until = s_.timers.current_time() + kDetectWait;
      s_.runtime.instances().set_hook_asleep(detect_hook_, false);
      break;
    case ConnectionKind::TwitchChat:
      if (chat_opened_) chat_opened_(socket);
      break;
    default:
      break;
  }
}

void WsClient::detect_protocol(double socket, bool obs5_spoke) {
  link(socket).detect_until = -1;
  if (obs5_spoke) {
    s_.connections.set_field(socket, slot::kKind, static_cast<int>(ConnectionKind::Obs5));
    return;
  }
  s_.connections.set_field(socket, slot::kKind, static_cast<int>(ConnectionKind::Obs4));
  send_text(socket, kGetAuthRequired);
}

void WsClient::detect_timeouts() {
  const std::int64_t now = s_.timers.current_time();
  std::vector<double> silent;
  bool waiting = false;
  for (const auto& [socket, found] : links_) {
    if (found.detect_until >= 0 && now >= found.detect_until) silent.push_back(socket);
    waiting = waiting || (found.detect_until >= 0 && now < found.detect_until);
  }
  // Nothing left to time: asleep until the next connection waits.
  if (!waiting) s_.runtime.instances().set_hook_asleep(detect_hook_, true);
  for (const double socket : silent) {
    if (!same_connection(socket, links_.at(socket).serial) || !detecting(socket)) {
      links_.at(socket).detect_until = -1;
      continue;
    }
    detect_protocol(socket, false);
  }
}

void WsClient::send_text(double socket, std::string_view text) {
  rt::BufferStore& buffers = s_.runtime.buffers();
  const rt::Handle buffer = s_.connections.field(socket, slot::kSendBuffer).handle();
  if (!buffers.exists(buffer)) return;
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  buffers.write(buffer, rt::BufferType::Text, std::string(text));
  s_.connections.scr_send_websocket(socket, buffer);
}

void WsClient::fail(double socket, WsFault fault) {
  s_.core.dev_log.log("WebSocket connection " + rt::number_to_text(socket) + " closed: " +
                      std::string(fault_reason(fault)));
  const int code = ws_fault_close_code(fault);
  const std::array<std::uint8_t, 2> payload = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  send_frame(s_.runtime, socket, payload, kWsCloseFrame);
  close(socket);
}

void WsClient::unframe(double socket) {
  const double serial = s_.connections.serial(socket);
  // The payload is copied out: the dispatcher may close the connection,
  // and the receiver with it, while it reads.
  std::string payload;
  while (same_connection(socket, serial)) {
    WsReceiver& receiver = links_.at(socket).receiver;
    const std::optional<WsFrame> frame = receiver.next();
    if (!frame) {
      if (receiver.fault() != WsFault::None) fail(socket, receiver.fault());
      return;
    }
    if (frame->is_ping()) {
      send_frame(s_.runtime, socket, frame->payload, kWsPongFrame);
      continue;
    }
    // Nothing is pinged, so a pong answers nothing.
    if (frame->is_pong()) continue;
    payload.assign(reinterpret_cast<const char*>(frame->payload.data()), frame->payload.size());
    const bool close_frame = frame->is_close();
    if (!close_frame && detecting(socket)) detect_protocol(socket, payload.find(kObs5Key) != std::string::npos);
    s_.dispatch.scr_data_behavior(socket, payload);
    if (close_frame) {
      if (same_connection(socket, serial)) closed_by_peer(socket, payload);
      return;
    }
  }
}

}  // namespace net
