// Twitch chat lines as the chat connection reads them: PRIVMSG lines with
// 20 tags and a 400-character message.
//
// Goals: BM_chat_parse at least 1 M lines per second (the line cut, its tags
// read and its event built); BM_chat_to_trigger, the same line matched
// against 1,000 chat triggers with wildcards, under 1 ms per line: the cost
// a line adds to the frame that reads it.
#include <benchmark/benchmark.h>

#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "engine/triggers/trigger_matching.h"
#include "integrations/twitch/chat_lines.h"
#include "integrations/twitch/chat_parser.h"
#include "model/decks/deck_services.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace {

std::string chat_line() {
  std::string message = "hello there !cmd7 the chat says keyword16 to the world";
  while (message.size() < 400) message += " and the stream goes on";
  // The loop overshoots: 54 characters plus 16 additions of 23 make 422. The cut to 400 leaves the
  // message ending in a space.
  message.resize(400);
  return "@badge-info=subscriber/8;badges=moderator/1,subscriber/6;client-nonce=4f1c2a;color=#1E90FF;"
         "display-name=Viewer;emotes=25:0-4;first-msg=0;flags=;id=7c5e0a2b-1d2e-4f3a-9b8c-0d1e2f3a4b5c;mod=1;"
         "reply-parent-display-name=Other;reply-parent-msg-body=hi;reply-parent-msg-id=abc;"
         "reply-parent-user-id=999;reply-parent-user-login=other;returning-chatter=0;room-id=12345;"
         "subscriber=1;tmi-sent-ts=1700000000000;user-id=42 :viewer!viewer@viewer.tmi.twitch.tv PRIVMSG #streamer :" +
         message;
}

// Matches each event against the trigger index, or only frees it.
class BenchTriggering final : public model::Triggering {
 public:
  BenchTriggering(rt::Runtime& runtime, rt::Handle truckers) : runtime_(runtime), truckers_(truckers) {}
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override {
    if (truckers_ != rt::kNoHandle) {
      engine::match_trigger_event(runtime_, truckers_, type, event_map, channel_id, start);
    } else {
      // With no trigger index nothing else takes the event, so its map is freed here; otherwise
      // the maps would pile up over the iterations.
      runtime_.maps().destroy(event_map);
    }
  }
  // Only runs name a side; these events fire by type alone.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id, rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}
  // Handed to the matcher to start a run; set it before the first event when there is a trigger
  // index.
  engine::StartButtonRun start;

 private:
  rt::Runtime& runtime_;
  // Not owned: the benchmark that builds the index destroys it.
  rt::Handle truckers_;
};

struct ChatBench {
  explicit ChatBench(rt::Handle truckers = rt::kNoHandle) : triggering(runtime, truckers) {
    core.kv_lan_default = core::src_lan_default();
  }
  // The services refer to this object's members, so the ChatBench must outlive what is returned.
  integrations::twitch::TwitchEventServices services() {
    return {runtime, core, alerts, timers, triggering};
  }
  rt::Runtime runtime;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  // Declared after runtime and core because its initialiser uses both; members are built in
  // declaration order.
  core::TimerQueue timers{runtime, core.dev_log};
  BenchTriggering triggering;
};

void BM_chat_parse(benchmark::State& state) {
  ChatBench bench;
  const integrations::twitch::TwitchEventServices s = bench.services();
  const std::string line = chat_line();
  for (auto _ : state) benchmark::DoNotOptimize(integrations::twitch::scr_parse_twitchchat(s, line, "tmi.twitch.tv"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_chat_parse);

// The pure share of BM_chat_parse: the line cut and the tags a chat event
// reads, without building its maps.
void BM_chat_split_and_tags(benchmark::State& state) {
  const std::string line = chat_line();
  for (auto _ : state) {
    const integrations::twitch::ChatLinePieces pieces = integrations::twitch::split_chat_line(line);
    for (const std::string_view name : {"badges", "room-id", "color", "display-name", "user-id", "emotes", "first-msg"})
      benchmark::DoNotOptimize(integrations::twitch::scr_IRCdataparse(pieces.tags, name));
    benchmark::DoNotOptimize(pieces);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_chat_split_and_tags);

// A frame of 50 lines cut into lines, then parsed.
void BM_chat_frame(benchmark::State& state) {
  ChatBench bench;
  const integrations::twitch::TwitchEventServices s = bench.services();
  std::string frame;
  for (int i = 0; i < 50; ++i) frame += chat_line() + "\r\n";
  // Kept across iterations, as on a live connection. The frame ends in a line break, so no partial
  // line carries over into the next pass.
  integrations::twitch::ChatLineSplitter splitter;
  for (auto _ : state)
    for (const std::string& line : splitter.feed(frame, bench.core.dev_log))
      benchmark::DoNotOptimize(integrations::twitch::scr_parse_twitchchat(s, line, "tmi.twitch.tv"));
  // Counts lines, not frames, so the rate compares with BM_chat_parse.
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_chat_frame);

// Four pattern shapes in turn. With * standing for any text and the pattern covering the whole
// message, only i = 1 fits chat_line(): "*keyword1*" is found inside "keyword16". "!cmd7 *" is
// never made, since 7 % 4 is 3 and gives "*7".
std::string chat_pattern(int i) {
  const std::string n = std::to_string(i);
  switch (i % 4) {
    case 0:
      return "!cmd" + n + " *";
    case 1:
      return "*keyword" + n + "*";
    case 2:
      return "hello * the * world" + n;
    default:
      return "*" + n;
  }
}

void BM_chat_to_trigger(benchmark::State& state) {
  ChatBench bench;
  rt::Runtime& runtime = bench.runtime;
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle truckers = lists.create();
  for (int k = 0; k < model::kTriggerTypeCount; ++k) {
    lists.add(truckers, static_cast<double>(lists.create()));
    // Marks the entry as a nested list, so that destroying truckers at the end frees the inner
    // lists too.
    lists.mark_list(truckers, k);
  }
  // Slot k holds the triggers of type k; all 1,000 go into slot 0 and the other lists stay empty.
  const rt::Handle chat = lists.get(truckers, 0).handle();
  for (int i = 0; i < 1000; ++i) {
    const rt::Handle trigger = maps.create();
    maps.set(trigger, "trg", 0);
    maps.set(trigger, "button_id", "button" + std::to_string(i));
    maps.set(trigger, "message", chat_pattern(i));
    maps.set(trigger, "case_sensitive", i % 7 == 0);
    maps.set(trigger, "allow_empty_wildcard", i % 3 == 0);
    lists.add(chat, static_cast<double>(trigger));
    lists.mark_map(chat, i);
  }
  // Separate from bench.triggering, which was built without an index and would only free the
  // events.
  BenchTriggering triggering(runtime, truckers);
  std::size_t started = 0;
  triggering.start = [&](const rt::Value&, rt::Handle, const rt::Value& wildcard, bool) {
    ++started;
    if (maps.exists(wildcard.handle())) maps.destroy(wildcard.handle());
  };
  const integrations::twitch::TwitchEventServices s{runtime, bench.core, bench.alerts, bench.timers, triggering};
  const std::string line = chat_line();
  for (auto _ : state) integrations::twitch::scr_parse_twitchchat(s, line, "tmi.twitch.tv");
  // Divides the total by the iterations: 3,000 starts over 1,000 lines show as 3.
  state.counters["runs_per_line"] =
      benchmark::Counter(static_cast<double>(started), benchmark::Counter::kAvgIterations);
  lists.destroy(truckers);
}
BENCHMARK(BM_chat_to_trigger)->Unit(benchmark::kMicrosecond);

}  // namespace
