// The WebSocket client's frame parser on 64 KiB of mixed frames (7-, 16- and
// 64-bit length forms, text, binary and control frames), delivered in chunks
// of 1 byte (a split at every byte boundary), of a TCP segment, and whole.
#include <benchmark/benchmark.h>

#include <vector>

#include "net/websocket/ws_client_frames.h"

namespace {

constexpr std::string_view kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

std::vector<std::uint8_t> mixed_frames(std::size_t total) {
  std::vector<std::uint8_t> stream;
  // The sixth frame uses the 64-bit length form for a short payload, as a
  // server may.
  const std::size_t sizes[] = {5, 125, 126, 900, 4000, 3000, 2};
  for (std::size_t i = 0; stream.size() < total; ++i) {
    std::size_t n = sizes[i % std::size(sizes)];
    n = std::min(n, total - std::min(total, stream.size() + 14));
    const std::uint8_t first = i % 7 == 6 ? 0x89 : i % 2 ? 0x82 : 0x81;
    stream.push_back(first);
    if (i % 7 == 5) {
      stream.push_back(127);
      for (int shift = 56; shift >= 0; shift -= 8)
        stream.push_back(static_cast<std::uint8_t>(std::uint64_t{n} >> shift));
    } else if (n < 126) {
      stream.push_back(static_cast<std::uint8_t>(n));
    } else {
      stream.insert(stream.end(), {126, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    stream.insert(stream.end(), n, static_cast<std::uint8_t>('a' + i % 26));
  }
  return stream;
}

void BM_ws_unframe(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = mixed_frames(64 * 1024);
  const std::string reply =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
      std::string(kAccept) + "\r\n\r\n";
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  std::size_t frames = 0;
  for (auto _ : state) {
    net::WsReceiver receiver;
    receiver.take_reply({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()}, kAccept);
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      receiver.append(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
      while (auto frame = receiver.next()) {
        benchmark::DoNotOptimize(frame->payload.data());
        ++frames;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ws_unframe)->Arg(1)->Arg(1460)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
