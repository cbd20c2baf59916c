// Trigger matching at the size of a busy channel: 1,000 chat triggers with
// wildcard patterns (commands, keywords anywhere, several captures, some
// case-sensitive, some for moderators) against a 500-character message,
// generated.
//
// Goal: one chat message matched against all of them under 1 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/triggers/trigger_matching.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

constexpr int kTriggers = 1000;

std::string pattern(int i) {
  const std::string n = std::to_string(i);
  switch (i % 5) {
    case 0:
      return "!cmd" + n + " *";
    case 1:
      return "*keyword" + n + "*";
    case 2:
      return "hello * the * world" + n;
    case 3:
      return "*Stream" + n + "* and *";
    default:
      return "*" + n;
  }
}

// 500 characters; words that make some patterns match and others run far.
std::string message() {
  std::string text = "hello there, the chat says keyword16 and keyword21 to the whole world";
  while (text.size() < 490) text += " keyword stream and the world";
  text.resize(497);
  return text + "999";
}

void BM_trigger_match(benchmark::State& state) {
  rt::Runtime runtime;
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  model::Decks decks;
  decks.truckers = lists.create();
  for (int k = 0; k < model::kTriggerTypeCount; ++k) {
    lists.add(decks.truckers, static_cast<double>(lists.create()));
    lists.mark_list(decks.truckers, k);
  }
  const rt::Handle chat = lists.get(decks.truckers, 0).handle();
  for (int i = 0; i < kTriggers; ++i) {
    const rt::Handle trigger = maps.create();
    maps.set(trigger, "trg", 0);
    maps.set(trigger, "button_id", "button" + std::to_string(i));
    maps.set(trigger, "message", pattern(i));
    maps.set(trigger, "case_sensitive", i % 7 == 0);
    maps.set(trigger, "allow_empty_wildcard", i % 3 == 0);
    maps.set(trigger, "moderator", i % 11 == 0);
    lists.add(chat, static_cast<double>(trigger));
    lists.mark_map(chat, i);
  }
  const std::string text = message();
  std::size_t started = 0;
  const engine::StartButtonRun start = [&](const rt::Value&, rt::Handle, const rt::Value& wildcard, bool) {
    ++started;
    if (maps.exists(wildcard.handle())) maps.destroy(wildcard.handle());
  };
  for (auto _ : state) {
    // The event as the chat connection hands it over.
    const rt::Handle event = maps.create();
    const rt::Handle data = maps.create();
    maps.add_map(event, "trigger_data", data);
    maps.set(event, "message", text);
    maps.set(event, "sub", true);
    maps.set(data, "message", text);
    engine::match_trigger_event(runtime, decks.truckers, model::TriggerType::TwitchChat, event, "123456", start);
  }
  state.counters["runs_per_message"] =
      benchmark::Counter(static_cast<double>(started), benchmark::Counter::kAvgIterations);
  lists.destroy(decks.truckers);
}
BENCHMARK(BM_trigger_match)->Unit(benchmark::kMicrosecond);

}  // namespace
