// Typed writes into a growing buffer, as messages and deck texts are built.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

// Times appending to a buffer that starts at 128 bytes and grows as needed. Each benchmark passes
// one type and one constant value to a shared loop, which creates a buffer, writes the value as
// many times as the benchmark's argument says and destroys it. Creating, growing and freeing the
// buffer are therefore part of the measured time.
void write_values(benchmark::State& state, rt::BufferType type, const rt::Value& value) {
  rt::Runtime runtime;
  rt::BufferStore& buffers = runtime.buffers();
  const auto count = state.range(0);
  for (auto _ : state) {
    rt::Handle buffer = buffers.create(128, rt::BufferKind::Grow);
    for (std::int64_t i = 0; i < count; ++i) buffers.write(buffer, type, value);
    benchmark::DoNotOptimize(buffers.tell(buffer));
    buffers.destroy(buffer);
  }
  state.SetItemsProcessed(state.iterations() * count);
  // A type whose size is 0 is counted as its text plus one byte: the 29-character JSON value then
  // counts 30 bytes a write.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count *
                                                    (rt::buffer_type_size(type) ? rt::buffer_type_size(type)
                                                                                : value.string().size() + 1)));
}

void BM_BufferWriteU32(benchmark::State& state) { write_values(state, rt::BufferType::U32, rt::Value(123456789)); }
void BM_BufferWriteF64(benchmark::State& state) { write_values(state, rt::BufferType::F64, rt::Value(3.14159)); }
void BM_BufferWriteString(benchmark::State& state) {
  write_values(state, rt::BufferType::String, rt::Value(std::string("{\"deck_name\":\"Main\",\"rows\":4}")));
}

BENCHMARK(BM_BufferWriteU32)->Arg(1 << 16);
BENCHMARK(BM_BufferWriteF64)->Arg(1 << 16);
BENCHMARK(BM_BufferWriteString)->Arg(1 << 14);

}  // namespace
