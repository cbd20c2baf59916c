// The WebSocket client's frame parser on 64 KiB of mixed frames (7-, 16- and
// 64-bit length forms, text, binary and control frames), delivered in chunks
// of 1 byte (a split at every byte boundary), of a TCP segment, and whole;
// and the UTF-8 check of its text messages on OBS's texts, beside a check
// that goes a byte at a time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/websocket/ws_client_frames.h"
#include "runtime/text/text.h"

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

// An OBS event with the names a streamer gives scenes: quotes, dashes,
// umlauts and an emoji among the ASCII of the JSON.
std::string obs_event() {
  return R"({"op":5,"d":{"eventType":"CurrentProgramSceneChanged","eventIntent":4,"eventData":{"sceneName":)"
         "\"Szene \xC2\xABPause\xC2\xBB \xE2\x80\x93 gleich geht\xE2\x80\x99s weiter \xE2\x98\x95\","
         R"("sceneUuid":"5c1e7e49-26f5-4b3c-a0a4-6f0e3b2a9d11"}}})";
}

// A 60 KB reply: the items of a scene, each named as above, or in
// Cyrillic and Japanese, where most bytes belong to characters of two and
// three bytes.
std::string obs_reply(bool dense) {
  std::string reply = R"({"op":7,"d":{"requestType":"GetSceneItemList","requestStatus":{"result":true,"code":100},)"
                      R"("responseData":{"sceneItems":[)";
  for (int i = 0; reply.size() < 60 * 1000; ++i) {
    if (i > 0) reply += ',';
    reply += R"({"inputKind":"v4l2_input","sceneItemId":)" + std::to_string(i) +
             R"(,"sceneItemEnabled":true,"sourceName":")" +
             (dense ? "\xD0\x9A\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x80\xD0\xB0 \xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC"
                      "\xE3\x82\xB8\xE3\x81\xAE\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9 "
                    : "Kamera ") +
             std::to_string(i) + " \xE2\x80\x93 B\xC3\xBChne \xF0\x9F\x8E\xA5\",\"sourceType\":\"OBS_SOURCE_TYPE_INPUT\"}";
  }
  return reply + "]}}}";
}

std::string text_of(int which) { return which == 0 ? obs_event() : obs_reply(which == 2); }

// The byte-wise check the word-wise one replaced, for comparison.
bool well_formed_bytewise(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t size = rt::text::char_size(text, i);
    if (size == 1 && static_cast<unsigned char>(text[i]) >= 0x80) return false;
    i += size;
  }
  return true;
}

void BM_utf8_check(benchmark::State& state) {
  const std::string text = text_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rt::text::well_formed(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// 0: the OBS event, 1: the 60 KB reply, 2: the same of names that are not
// in Latin letters.
BENCHMARK(BM_utf8_check)->Arg(0)->Arg(1)->Arg(2);

void BM_utf8_check_bytewise(benchmark::State& state) {
  const std::string text = text_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(well_formed_bytewise(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_utf8_check_bytewise)->Arg(0)->Arg(1)->Arg(2);

// The text as one frame through the client's parser, its check included.
void BM_ws_text_message(benchmark::State& state) {
  const std::string text = text_of(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> frame = {0x81, 127};
  for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(std::uint64_t{text.size()} >> shift));
  frame.insert(frame.end(), text.begin(), text.end());
  const std::string reply =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
      std::string(kAccept) + "\r\n\r\n";
  net::WsReceiver receiver;
  receiver.take_reply({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()}, kAccept);
  for (auto _ : state) {
    receiver.append(frame);
    const auto message = receiver.next();
    if (!message) state.SkipWithError("the text was refused");
    benchmark::DoNotOptimize(message->payload.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ws_text_message)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
