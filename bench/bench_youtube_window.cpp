// One frame of the YouTube window with two account cards and 30 chat rows
// of 200 characters, the pointer moving over the rows (each frame draws
// anew). Goal: under 4 ms a frame at 1166 x 924; the rows' line breaks come
// from the layout cache after the first frame.
#include <benchmark/benchmark.h>

#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "net/http/http_requests.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/youtube/youtube_window.h"
#include "window_bench.h"

namespace {

// Times one run of the frame loop with the YouTube window open and the pointer at a new place each
// time. All data is local: two accounts and a chat list are filled first, then the window is
// opened on them and a few untimed frames are run. Only moving the pointer and running the frame
// fall inside the loop. The window's position is read after the untimed frames, since the
// pointer's path is laid out from it.
void BM_youtube_window_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1166, 924);
  // Leaves before any drawing object is touched when the bench could not be set up.
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  ui::Context& context = bench.context;
  rt::Display& display = runtime.display();
  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  // Captures core by reference, so texts can be looked up only while this function's core exists.
  context.texts = [&core](std::string_view section, std::string_view key) {
    return core::src_lan_message(core, section, key);
  };
  context.text_surface = display.surface_create(1166, 924);

  bench_support::NoToasts toasts;
  core::TimerQueue timers(runtime, core.dev_log);
  net::RuntimeHttpRequests http(runtime.http());
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  rt::Handle demands = maps.create(), accounts = maps.create(), global_variable = maps.create();
  rt::Handle live_chat = lists.create();
  double quota = 0;
  integrations::youtube::YouTubeSettings settings;
  // Both accounts share the same details; the chat rows below all name UC-one as their channel.
  for (const char* key : {"UC-one", "UC-two"})
    maps.set_map(accounts, key, rt::json::decode(runtime, R"({"display_name": "A Channel", "online": true,
        "subscriber_count": "1234", "view_count": "56789", "video_count": "42", "live_viewers": "17",
        "live_totalviews": "300", "live_likes": "25", "live_dislikes": "1", "picture_url": ""})"));
  std::string text;
  while (text.size() < 200) text += "lorem ipsum dolor sit amet ";
  // The phrase has 27 characters, so the loop stops after eight rounds at 216 and the cut brings
  // it to exactly 200.
  text.resize(200);
  // Tiers run through 0 to 7 and the author ids through UCv0 to UCv4, so each author has six of
  // the 30 rows.
  for (int i = 0; i < 30; ++i) {
    const rt::Handle entry = rt::json::decode(
        runtime, R"({"name": "Viewer", "tier": )" + std::to_string(i % 8) + R"(, "id": "UCv)" + std::to_string(i % 5) +
                     R"(", "url": "", "pic_url": "", "mod": true, "sponsor": true, "owner": false, "col": 90,
                     "youtube_id": "UC-one"})");
    maps.set(entry, "message", "Viewer: " + text);
    lists.add(live_chat, static_cast<double>(entry));
    // The list holds the handle as a plain number, and this marks that number as a map. The list
    // began empty and gains one entry per round, so the new entry is at position i.
    lists.mark_map(live_chat, i);
  }
  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::youtube::ObjYouTube* window = ui::youtube::open(
      ui::frame::Opener(opener, opener.allow_click), context,
      {{runtime, core, toasts, timers, http, demands, accounts, quota, global_variable, settings}, live_chat,
       global_variable, {}});
  // Run ahead of the timing, so that the first frame's line breaking is not counted.
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  const int left = static_cast<int>(window->x) + 40, top = static_cast<int>(window->y) + 170;
  int step = 0;
  for (auto _ : state) {
    // 13 and 240 share no factor, so the pointer visits all 240 offsets before one repeats: 13,
    // 26, up to 234, then 7. It therefore never stays in place between two frames.
    step = (step + 13) % 240;
    // Injected before the frame runs, so that this frame already sees the new position.
    runtime.input().inject_mouse_move(left + step, top + step);
    runtime.instances().run_frame();
  }
}
BENCHMARK(BM_youtube_window_frame)->Unit(benchmark::kMillisecond);

}  // namespace
