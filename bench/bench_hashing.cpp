// SHA-256 of texts and of buffers, and HMAC-SHA-256, on generated inputs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/core_state.h"
#include "core/hashing/buffer_sha256.h"
#include "core/hashing/hmac_sha256.h"
#include "core/hashing/scramble.h"
#include "core/hashing/sha256_text.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

// The fixed seed gives the same text on every call, so results compare between runs. A shorter
// text is the start of a longer one. Characters run from '!' (33) to 'z' (33 + 89 = 122), so there
// are no spaces or zero bytes.
std::string generated_text(std::size_t size) {
  std::mt19937 gen(42);
  std::string text(size, ' ');
  for (char& c : text) c = static_cast<char>('!' + gen() % 90);
  return text;
}

void BM_sha256(benchmark::State& state) {
  rt::Runtime runtime;
  const std::string text = generated_text(static_cast<std::size_t>(state.range(0)));
  // DoNotOptimize keeps the unused digest, and so the hashing, from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(core::sha256(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 64 bytes mostly show the cost per call: padding needs at least 9 more bytes, so two 64-byte
// blocks are hashed. 1 << 20 (1 MiB) shows throughput.
BENCHMARK(BM_sha256)->Arg(64)->Arg(1 << 20);

void BM_buffer_sha256(benchmark::State& state) {
  rt::Runtime runtime;
  core::CoreState cs;
  rt::BufferStore& buffers = runtime.buffers();
  const std::string text = generated_text(static_cast<std::size_t>(state.range(0)));
  const rt::Handle buffer = buffers.create(static_cast<std::int64_t>(text.size()), rt::BufferKind::Fixed);
  // Filled once before the loop, so the copy is not timed.
  buffers.write_bytes(buffer, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  for (auto _ : state) benchmark::DoNotOptimize(core::buffer_sha256(cs, buffers, rt::Value(buffer)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_buffer_sha256)->Arg(64)->Arg(1 << 20);

void BM_hmac_sha256(benchmark::State& state) {
  rt::Runtime runtime;
  // At 40 bytes the key fits SHA-256's 64-byte block; HMAC would first hash a key longer than
  // that.
  const std::string key = generated_text(40);
  const std::string message = generated_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(core::hmac_sha256(runtime.buffers(), key, message));
  // Counts message bytes only, not the key.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_hmac_sha256)->Arg(64)->Arg(1 << 20);

// A stored token, as start-up unscrambles each linked account's.
void BM_scr_hide_password(benchmark::State& state) {
  rt::Runtime runtime;
  // Scrambled once, untimed; each round then reads the same input.
  const std::string scrambled = core::scr_hide_password(runtime.buffers(), generated_text(30), true);
  for (auto _ : state) benchmark::DoNotOptimize(core::scr_hide_password(runtime.buffers(), scrambled));
}
BENCHMARK(BM_scr_hide_password);

}  // namespace
