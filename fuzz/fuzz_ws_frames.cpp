// Bytes from a WebSocket server as the program's own client reads them: the
// handshake reply, then frames. Fed whole or in small chunks, the messages
// handed over and the fault must be the same; every text message is UTF-8,
// every message within the size limit, every control frame whole and short,
// and a close frame's answer echoes its code or carries none.
#include <vector>

#include "fuzz_support.h"
#include "net/websocket/ws_client_frames.h"
#include "runtime/text/text.h"

namespace {

constexpr std::string_view kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
constexpr std::string_view kGoodReply =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

struct Seen {
  net::WsReplyOutcome outcome;
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> frames;
  net::WsFault fault;
};

Seen read(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> rest, std::size_t chunk) {
  net::WsReceiver receiver;
  Seen seen{receiver.take_reply(reply, kAccept), {}, net::WsFault::None};
  const bool accepted = seen.outcome == net::WsReplyOutcome::Accepted ||
                        seen.outcome == net::WsReplyOutcome::UnexpectedFrame;
  for (std::size_t at = 0; accepted && at <= rest.size(); at += chunk) {
    receiver.append(rest.subspan(at, std::min(chunk, rest.size() - at)));
    while (auto frame = receiver.next()) {
      fuzz::check(receiver.fault() == net::WsFault::None);
      seen.frames.emplace_back(frame->first_byte,
                               std::vector<std::uint8_t>(frame->payload.begin(), frame->payload.end()));
      fuzz::check(frame->payload.size() <= net::kWsMaxFramePayload);
      fuzz::check(frame->is_data() || frame->is_close() || frame->is_ping() || frame->is_pong());
      const std::string_view text(reinterpret_cast<const char*>(frame->payload.data()), frame->payload.size());
      if (frame->first_byte == net::kWsTextFrame) fuzz::check(rt::text::well_formed(text));
      if (!frame->is_data()) fuzz::check(frame->payload.size() <= 125);
      if (frame->is_close()) {
        fuzz::check(frame->payload.size() != 1);
        if (frame->payload.size() >= 2) {
          fuzz::check(net::ws_close_code_sendable(frame->payload[0] << 8 | frame->payload[1]));
          fuzz::check(rt::text::well_formed(text.substr(2)));
        }
        // The answer echoes the server's code or carries none.
        const std::vector<std::uint8_t> answer = net::ws_close_answer(frame->payload);
        fuzz::check(answer.empty() || (answer.size() == 2 && answer[0] == frame->payload[0] &&
                                       answer[1] == frame->payload[1]));
      }
    }
    // The fragments held for joining stay within the limit too.
    fuzz::check(receiver.pending_size() - receiver.pending().size() <= net::kWsMaxFramePayload);
  }
  seen.fault = receiver.fault();
  if (seen.fault != net::WsFault::None) {
    const int code = net::ws_fault_close_code(seen.fault);
    fuzz::check(code == 1002 || code == 1007 || code == 1009);
    fuzz::check(receiver.pending_size() == 0);
  }
  if (seen.outcome == net::WsReplyOutcome::UnexpectedFrame && rest.size() >= 2)
    fuzz::check(seen.frames.empty() && seen.fault != net::WsFault::None);
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the chunk size and the reply: with its top bit a
  // good reply of its own and every other byte a frame, else a reply cut
  // from the input.
  const std::size_t chunk = data[0] % 7 + 1;
  std::span<const std::uint8_t> input(data + 1, size - 1);
  std::vector<std::uint8_t> reply;
  if (data[0] & 0x80) {
    reply.assign(kGoodReply.begin(), kGoodReply.end());
  } else {
    const std::size_t reply_size = std::min<std::size_t>(input.size(), data[0] * 2u);
    reply.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(reply_size));
    input = input.subspan(reply_size);
  }
  const Seen whole = read(reply, input, input.size() + 1);
  const Seen split = read(reply, input, chunk);
  fuzz::check(whole.outcome == split.outcome);
  fuzz::check(whole.frames == split.frames);
  fuzz::check(whole.fault == split.fault);
  return 0;
}
