// Twitch chat frames, cut anywhere: the input is the frames' text, each byte
// 0x01 cutting it into the next frame. Every line the splitter gives goes to
// the chat parser. Nothing may crash; every event reaches the trigger engine
// whole, with its amount a count in range; no pending line grows past the
// longest line read.
#include <cmath>

#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "fuzz_support.h"
#include "integrations/twitch/chat_lines.h"
#include "integrations/twitch/chat_parser.h"
#include "model/decks/deck_services.h"
#include "support/recording_services.h"

namespace {

constexpr double kMaxCount = 999999999;

bool count_in_range(const rt::Value& value) {
  return value.is_undefined() || (value.is_real() && value.real() >= 0 && value.real() <= kMaxCount);
}

class CheckingTriggering final : public model::Triggering {
 public:
  explicit CheckingTriggering(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType, rt::Handle event_map, const rt::Value&) override {
    rt::MapStore& maps = runtime_.maps();
    fuzz::check(maps.exists(event_map) && maps.is_map(event_map, "trigger_data"));
    fuzz::check(fuzz::whole(runtime_, event_map, rt::Mark::Map));
    fuzz::check(count_in_range(maps.find(event_map, "amount")));
    maps.destroy(event_map);
  }
  // Only runs name a side; these events fire by type alone.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}

 private:
  rt::Runtime& runtime_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  scope.core.kv_lan_default = core::src_lan_default();
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers(scope.runtime, scope.core.dev_log);
  CheckingTriggering triggers(scope.runtime);
  rt::MapStore& maps = scope.runtime.maps();
  integrations::twitch::TwitchEventServices s{scope.runtime, scope.core, alerts, timers, triggers};
  s.communitygift_sub_list = maps.create();
  s.host_check_list = maps.create();

  integrations::twitch::ChatLineSplitter splitter;
  std::string_view text = fuzz::text_of(data, size);
  while (true) {
    const std::size_t cut = std::min(text.find('\x01'), text.size());
    for (const std::string& line : splitter.feed(text.substr(0, cut), scope.core.dev_log))
      integrations::twitch::scr_parse_twitchchat(s, line, "tmi.twitch.tv");
    fuzz::check(splitter.pending() <= integrations::twitch::kMaxChatLine);
    if (cut == text.size()) break;
    text.remove_prefix(cut + 1);
  }
  for (const rt::MapStore::Item& item : maps.items(s.communitygift_sub_list))
    fuzz::check(item.value.is_real() && std::isfinite(item.value.real()) && item.value.real() >= 0);
  maps.destroy(s.communitygift_sub_list);
  maps.destroy(s.host_check_list);
  return 0;
}
