// Bytes from a WebSocket server as the program's own client reads them: the
// handshake reply, then frames. Fed whole or in small chunks, the frames
// handed over and the fault must be the same; a close frame's answer echoes
// its code or carries none.
#include <vector>

#include "fuzz_support.h"
#include "net/websocket/ws_client_frames.h"

namespace {

constexpr std::string_view kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

struct Seen {
  net::WsReplyOutcome outcome;
  std::vector<std::vector<std::uint8_t>> frames;
  net::WsFault fault;
};

Seen read(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> rest, std::size_t chunk) {
  net::WsReceiver receiver;
  Seen seen{receiver.take_reply(reply, kAccept), {}, net::WsFault::None};
  for (std::size_t at = 0; at <= rest.size(); at += chunk) {
    receiver.append(rest.subspan(at, std::min(chunk, rest.size() - at)));
    while (auto frame = receiver.next()) {
      seen.frames.emplace_back(frame->payload.begin(), frame->payload.end());
      fuzz::check(frame->payload.size() <= net::kWsMaxFramePayload);
      if (frame->is_close()) {
        // The answer echoes the server's code or carries none.
        const std::vector<std::uint8_t> answer = net::ws_close_answer(frame->payload);
        fuzz::check(answer.empty() || (answer.size() == 2 && answer[0] == frame->payload[0] &&
                                       answer[1] == frame->payload[1]));
      }
    }
  }
  seen.fault = receiver.fault();
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the chunk size and where the reply ends.
  const std::size_t chunk = data[0] % 7 + 1;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const std::size_t reply_size = std::min<std::size_t>(input.size(), data[0] * 2u);
  const Seen whole = read(input.first(reply_size), input.subspan(reply_size), input.size());
  const Seen split = read(input.first(reply_size), input.subspan(reply_size), chunk);
  fuzz::check(whole.outcome == split.outcome);
  fuzz::check(whole.frames == split.frames);
  fuzz::check(whole.fault == split.fault);
  return 0;
}
