// JSON of the runtime against json-c's own parser, on one generated 2 MB
// document shaped like the program's deck file: nested objects, arrays,
// texts with escapes, numbers, booleans and nulls.
//
// Goal: decoding into a map tree costs at most 1.5 times json-c's parse alone.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <string>

#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

// Built on the first call and kept until the program ends, so the benchmarks here work on the same
// bytes and may hold the reference.
const std::string& deck_document() {
  static const std::string document = [] {
    std::string out = "{\"default\": [";
    // A small generator with a fixed seed gives the same sequence on every run. Unsigned overflow
    // wraps by definition, and the shift and mask leave 0 to 32767.
    unsigned state = 7;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    // The size is tested only between decks, so the last deck is always whole and the text ends
    // somewhat past 2,000,000 bytes.
    for (int deck = 0; out.size() < 2'000'000; ++deck) {
      if (deck) out += ", ";
      out += "{\"deck_name\": \"Deck " + std::to_string(deck) + "\", \"on\": true, \"rows\": 4, \"columns\": 8, ";
      out += "\"button_list\": [";
      for (int button = 0; button < 32; ++button) {
        if (button) out += ",";
        out += "\n  {\"id\": \"" + std::to_string(next()) + "-" + std::to_string(next()) + "\", \"x\": 0." +
               std::to_string(next()) + ", \"y\": " + std::to_string(button / 8) + ", \"label\": \"Scene \\\"" +
               std::to_string(button) + "\\\" \\u00e9\", \"image\": \"image\\/b" + std::to_string(button) +
               ".png\", \"protected\": false, \"note\": null, \"triggers\": [], \"command_list\": [";
        for (int command = 0; command < 3; ++command) {
          if (command) out += ", ";
          out += "{\"cmd\": " + std::to_string(next() % 252) + ", \"ms\": " + std::to_string(command * 250) +
                 ", \"b0\": \"SetCurrentScene\", \"b1\": \"Scene " + std::to_string(next()) +
                 "\", \"v0\": 1, \"v3\": {\"default\": 0, \"values\": [1.5, -2e3, 3]}}";
        }
        out += "]}";
      }
      out += "]}";
    }
    out += "], \"crc_list\": {\"a\": 1, \"b\": 2}}";
    return out;
  }();
  return document;
}

// The baseline for the goal: json-c builds its own tree, and freeing that tree is kept out of the
// time, as it is in the decode benchmarks below.
void BM_jsonc_parse_only(benchmark::State& state) {
  const std::string& document = deck_document();
  for (auto _ : state) {
    json_object* tree = json_tokener_parse(document.c_str());
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    json_object_put(tree);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_jsonc_parse_only)->Unit(benchmark::kMillisecond);

void BM_platform_json_decode(benchmark::State& state) {
  const std::string& document = deck_document();
  // One runtime serves all passes, so each decoded tree is destroyed before the next; otherwise
  // the map store would grow from pass to pass.
  rt::Runtime runtime;
  for (auto _ : state) {
    rt::Handle root = rt::json::decode(runtime, document);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    if (root == rt::kNoHandle) state.SkipWithError("the document did not decode");
    else runtime.maps().destroy(root);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_platform_json_decode)->Unit(benchmark::kMillisecond);

// Decodes without a runtime, so its distance from the benchmark above shows what filling the
// runtime's containers costs.
void BM_platform_json_decode_value(benchmark::State& state) {
  const std::string& document = deck_document();
  for (auto _ : state) {
    auto value = rt::json::decode_value(document);
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    // Emptied while the timer is stopped; left to the end of the loop body, the value would be
    // freed in measured time.
    value.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_platform_json_decode_value)->Unit(benchmark::kMillisecond);

void BM_jsonc_to_string(benchmark::State& state) {
  json_object* tree = json_tokener_parse(deck_document().c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // json-c caches the text in the object; a fresh copy each time keeps it honest.
    state.PauseTiming();
    // json-c refuses a deep copy whose target pointer is not null, so it is reset on each pass.
    json_object* copy = nullptr;
    json_object_deep_copy(tree, &copy, nullptr);
    state.ResumeTiming();
    std::size_t length = 0;
    // The text belongs to `copy` and is gone once the copy is released, so it is used before that.
    const char* text = json_object_to_json_string_length(copy, JSON_C_TO_STRING_SPACED, &length);
    benchmark::DoNotOptimize(text);
    // Counts the bytes written, not the document's size: the output's spacing and escapes need not
    // match the input's.
    bytes += length;
    state.PauseTiming();
    json_object_put(copy);
    state.ResumeTiming();
  }
  json_object_put(tree);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_jsonc_to_string)->Unit(benchmark::kMillisecond);

// The tree is decoded once before the loop and encoded again on every pass. Freeing the returned
// string falls within the measured time.
void BM_platform_json_encode(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Handle root = rt::json::decode(runtime, deck_document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = rt::json::encode_map(runtime, root);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_platform_json_encode)->Unit(benchmark::kMillisecond);

}  // namespace
