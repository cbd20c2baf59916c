// The program's own JSON reader against json-c's parser on the same text:
// generated objects like the app clients' and OBS's messages, at 2 MB and
// 4 MB, with nested objects, arrays of objects and of scalars, texts with
// escapes and non-ASCII letters, numbers, booleans and nulls.
//
// Goals: the reader is linear (4 MB takes at most 2.2 times 2 MB) and reads
// 2 MB in at most twice json-c's parse alone.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/core_state.h"
#include "core/json/json_decode.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

// An object of at least `bytes` bytes that both readers accept.
std::string generate_document(std::size_t bytes) {
  std::string out = "{\"rq\": \"update\", \"buttons\": [";
  unsigned state = 11;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int button = 0; out.size() < bytes; ++button) {
    if (button) out += ",\n  ";
    out += "{\"unique_id\": \"" + std::to_string(next()) + "-" + std::to_string(next()) +
           "\", \"deck_name\": \"Szene \\\"" + std::to_string(button) + "\\\" – Übergang\", \"x\": " +
           std::to_string(next() % 8) + ", \"y\": 0." + std::to_string(next()) + ", \"on\": true, \"hidden\": false" +
           ", \"note\": null, \"path\": \"image\\/b" + std::to_string(button) + ".png\", \"values\": [1.5, -2e3, " +
           std::to_string(next()) + ", \"a\", true], \"obs\": {\"requestType\": \"SetCurrentProgramScene\"" +
           ", \"requestData\": {\"sceneName\": \"Scene " + std::to_string(next()) + "\", \"ms\": " +
           std::to_string(button * 250) + "}}, \"triggers\": []}";
  }
  out += "], \"crc\": {\"a\": 1, \"b\": 2}}";
  return out;
}

const std::string& document(std::int64_t megabytes) {
  static std::map<std::int64_t, std::string> documents;
  auto [it, added] = documents.try_emplace(megabytes);
  if (added) it->second = generate_document(static_cast<std::size_t>(megabytes) * 1'000'000);
  return it->second;
}

void BM_scr_json_decode(benchmark::State& state) {
  const std::string& text = document(state.range(0));
  rt::Runtime runtime;
  core::CoreState core_state;
  for (auto _ : state) {
    const core::Result<rt::Handle> decoded = core::scr_json_decode(runtime, core_state.json_count, text);
    const rt::Handle root = decoded ? decoded.value() : rt::kNoHandle;
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    if (root == rt::kNoHandle) state.SkipWithError("the document did not read");
    else runtime.maps().destroy(root);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_scr_json_decode)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// json-c's parse alone of the very same text, the baseline of the goal above.
void BM_jsonc_parse_only_core_document(benchmark::State& state) {
  const std::string& text = document(state.range(0));
  for (auto _ : state) {
    json_object* tree = json_tokener_parse(text.c_str());
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    if (!tree) state.SkipWithError("json-c refused the document");
    json_object_put(tree);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_jsonc_parse_only_core_document)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
