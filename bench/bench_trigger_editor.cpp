// One frame of the trigger editor over a button with 500 triggers of every
// type in turn, scrolled into the middle of the list: every record is
// walked, and only the rows in the band are drawn. Goal: under 4 ms a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/input/key_names.h"
#include "model/decks/decks.h"
#include "model/decks/trigger_records.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/deck_editor/button_target.h"
#include "ui/windows/deck_editor/working_copy.h"
#include "ui/windows/trigger_editor/trigger_editor.h"
#include "window_bench.h"

namespace {

// Builds a one-button deck by hand, opens it as a working copy, and opens the trigger editor on
// that button through a ButtonTarget. Frames are then run through the runtime's instances, so a
// timed frame covers whatever is registered there and not the editor alone. Set-up, opening and
// scrolling all happen before the timed loop.
void BM_trigger_editor_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1280, 720);
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  const rt::Handle triggers = lists.create();
  for (int i = 0; i < 500; ++i) {
    // The modulo cycles through the editor's types. A handle is stored as a plain number, so
    // mark_map must follow to tell the list that entry i is a map; i is the right position because
    // the list began empty.
    lists.add(triggers, static_cast<double>(model::new_trigger_record(runtime, i % model::kEditorTriggerTypes)));
    lists.mark_map(triggers, i);
  }
  const rt::Handle button = maps.create();
  maps.set(button, "button_id", "B0");
  maps.set_list(button, "triggers", triggers);
  const rt::Handle buttons = lists.create();
  lists.add(buttons, static_cast<double>(button));
  lists.mark_map(buttons, 0);
  const rt::Handle deck = maps.create();
  // The same id is used to open the working copy and to name the target in the services, so the
  // three must stay equal. The button's "B0" is paired with the services in the same way.
  maps.set(deck, "unique_id", "20261219000000000000001");
  maps.set(deck, "deck_name", "Bench");
  maps.set_list(deck, "button_list", buttons);
  model::Decks decks;
  decks.main_json = lists.create();
  lists.add(decks.main_json, static_cast<double>(deck));
  lists.mark_map(decks.main_json, 0);

  ui::deck_editor::WorkingCopy copy(runtime);
  // A failed open ends the benchmark as skipped, since there would be no button to edit.
  if (!copy.open(decks, "20261219000000000000001")) {
    state.SkipWithError("the deck did not open");
    return;
  }
  ui::deck_editor::ButtonTarget target(runtime, copy);
  engine::KeyNames keys;
  engine::scr_keyboard_list(runtime, keys);
  // Both are empty, and the services take their addresses, so these locals have to live as long as
  // the window runs frames.
  rt::Handle accounts = maps.create(), connections = lists.create();
  ui::trigger_editor::Services services{target, {"20261219000000000000001", rt::Value("B0")}};
  services.keyboard_buttons = keys.keyboard_buttons;
  services.keypress_list = keys.keypress_list;
  services.twitch_connection = &accounts;
  services.obs_connection_data = &connections;

  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::trigger_editor::ObjTriggers* window =
      ui::trigger_editor::open(ui::frame::Opener(opener, opener.allow_click), bench.context, std::move(services));
  if (!window) {
    state.SkipWithError("the editor did not open");
    return;
  }
  // Lets the newly opened window settle before it is scrolled.
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  // Scrolls by writing the position directly; the frame after it absorbs the cost of the jump
  // before timing starts.
  window->position_y = 14000;
  runtime.instances().run_frame();
  for (auto _ : state) runtime.instances().run_frame();
  // Reports the length of the window's own list, so a run over fewer than the 500 triggers shows
  // in the results.
  state.counters["rows"] = static_cast<double>(lists.size(window->triggers));
}

}  // namespace

// The count is fixed, so every run times the same 100 frames.
BENCHMARK(BM_trigger_editor_frame)->Unit(benchmark::kMillisecond)->Iterations(100);
