// The deck editor's costs that grow with a deck.
//
// BM_deck_undo_push: one edit of a 50 x 50 deck of 2,500 buttons with 30
// commands each: the undo step, then the one button written. Goal: under
// 2 ms (unchanged buttons are shared, not copied).
//
// BM_deck_editor_frame: one frame of the editor on a deck of 200 buttons
// with markers, the pointer moving over the canvas so the frame is drawn
// again. Goal: under 8 ms.
//
// BM_deck_editor_unchanged_frame: the same editor with nothing changing:
// its kept picture shown again, nothing presented.
//
// BM_deck_editor_drag: one frame's move preview of a button dragged across
// a canvas of 200 buttons with snapping off, the walk out of collisions
// included. Goal: far under the frame's 8 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "ui/context.h"
#include "ui/windows/deck_editor/deck_editor.h"

#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/windows/deck_editor/deck_geometry.h"
#include "ui/windows/deck_editor/working_copy.h"
#include "window_bench.h"

namespace {

namespace keys = model::button_keys;
namespace deck_keys = model::deck_keys;

// main_json with one deck of side x side buttons, each with `commands` commands.
model::Decks big_deck(rt::Runtime& runtime, int side, int commands) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  model::Decks decks;
  decks.main_json = lists.create();
  const rt::Handle deck = maps.create();
  maps.set(deck, deck_keys::unique_id, "bench");
  maps.set(deck, deck_keys::grid_x, static_cast<double>(side));
  maps.set(deck, deck_keys::grid_y, static_cast<double>(side));
  maps.set(deck, deck_keys::snap_grid, true);
  const rt::Handle buttons = lists.create();
  for (int i = 0; i < side * side; ++i) {
    const rt::Handle button = maps.create();
    maps.set(button, keys::button_id, "ID" + std::to_string(i));
    maps.set(button, keys::x, static_cast<double>(i % side) / side);
    maps.set(button, keys::y, static_cast<double>(i / side) / side);
    maps.set(button, keys::width, 1.0 / side);
    maps.set(button, keys::height, 1.0 / side);
    const rt::Handle list = lists.create();
    for (int c = 0; c < commands; ++c) {
      const rt::Handle command = maps.create();
      maps.set(command, "cmd", 1.0);
      maps.set(command, "ud0", "some text of a parameter");
      maps.set(command, "ms", 0.0);
      lists.add(list, command);
      lists.mark_map(list, c);
    }
    maps.set_list(button, keys::command_list, list);
    lists.add(buttons, button);
    lists.mark_map(buttons, i);
  }
  maps.set_list(deck, deck_keys::button_list, buttons);
  lists.add(decks.main_json, deck);
  lists.mark_map(decks.main_json, 0);
  return decks;
}

void BM_deck_undo_push(benchmark::State& state) {
  rt::Runtime runtime;
  model::Decks decks = big_deck(runtime, 50, 30);
  ui::deck_editor::WorkingCopy copy(runtime);
  copy.open(decks, "bench");
  std::size_t edited = 0;
  for (auto _ : state) {
    copy.push();
    runtime.maps().set(copy.writable_button(edited), keys::x, 0.5);
    edited = (edited + 37) % copy.button_count();
  }
  copy.close();
}
BENCHMARK(BM_deck_undo_push)->Unit(benchmark::kMicrosecond);

void BM_deck_editor_drag(benchmark::State& state) {
  using namespace ui::deck_editor;
  // 200 buttons on a 20 x 20 grid, every other cell taken.
  std::vector<Place> buttons;
  for (int i = 0; i < 400; i += 2) buttons.push_back({(i % 20) / 20.0, (i / 20) / 20.0, 0.05, 0.05});
  const Canvas canvas{1280, 720};
  const Grid grid{20, 20, false};
  double landing_x = canvas.rect_of(buttons[0]).left, landing_y = canvas.rect_of(buttons[0]).top;
  int frame = 0;
  for (auto _ : state) {
    // The pointer sweeps the canvas, mostly over other buttons.
    const double mouse_x = 40 + (frame * 13) % 1200, mouse_y = 120 + (frame * 7) % 560;
    const MovePreview preview = move_preview(canvas, grid, false, buttons, 0, mouse_x, mouse_y, 5, 5, landing_x, landing_y);
    landing_x = preview.landing_x;
    landing_y = preview.landing_y;
    benchmark::DoNotOptimize(preview);
    ++frame;
  }
}
BENCHMARK(BM_deck_editor_drag)->Unit(benchmark::kMicrosecond);

// The editor open on 200 buttons of a 20 x 10 grid, each with a few
// markers and, with `pictures`, a picture of its own loaded, in a 1920 x
// 1080 window; false, the benchmark skipped, when it could not open.
bool open_editor_on_200_buttons(benchmark::State& state, bench_support::WindowBench& bench, model::Decks& decks,
                                bool pictures = false) {
  if (!bench.ready(state)) return false;
  rt::Runtime& runtime = bench.runtime;
  ui::Context& context = bench.context;
  context.window_width = 1920;
  context.window_height = 1080;
  decks = big_deck(runtime, 0, 0);
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle deck = lists.get(decks.main_json, 0).handle();
  maps.set(deck, deck_keys::grid_x, 20.0);
  maps.set(deck, deck_keys::grid_y, 10.0);
  const rt::Handle buttons = maps.find(deck, deck_keys::button_list).handle();
  for (int i = 0; i < 200; ++i) {
    const rt::Handle button = maps.create();
    maps.set(button, keys::button_id, "ID" + std::to_string(i));
    maps.set(button, keys::x, (i % 20) / 20.0);
    maps.set(button, keys::y, (i / 20) / 10.0);
    maps.set(button, keys::width, 0.05);
    maps.set(button, keys::height, 0.1);
    maps.set(button, keys::text, "B" + std::to_string(i));
    maps.set(button, keys::color, 12632256.0);
    maps.set(button, keys::border, 2.0);
    maps.set(button, keys::functions, static_cast<double>(64 + 16 + 1 + (i % 8) * 256));
    if (pictures) {
      if (decks.loaded_sprites == rt::kNoHandle) decks.loaded_sprites = maps.create();
      rt::Image image;
      image.width = image.height = 8;
      image.pixels.assign(64, rt::pack_rgba(static_cast<std::uint8_t>(i), 90, 160, 255));
      const std::string name = "pic" + std::to_string(i) + ".png";
      maps.set(button, keys::image, name);
      maps.set(decks.loaded_sprites, name, static_cast<double>(runtime.display().sprite_create(image)));
    }
    lists.add(buttons, button);
    lists.mark_map(buttons, i);
  }
  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::deck_editor::DeckEditorServices services{decks, rt::kNoHandle, false, {}, {}, {}};
  if (!ui::deck_editor::open_deck_editor(ui::frame::Opener(opener, opener.allow_click), context, std::move(services),
                                         "bench")) {
    state.SkipWithError("no editor");
    return false;
  }
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  return true;
}

void BM_deck_editor_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1920, 1080);
  model::Decks decks;
  if (!open_editor_on_200_buttons(state, bench, decks)) return;
  rt::Runtime& runtime = bench.runtime;
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 2;
    runtime.input().inject_mouse_move(200 + step * 400, 300);
    runtime.instances().run_frame();
  }
}
BENCHMARK(BM_deck_editor_frame)->Unit(benchmark::kMillisecond);

// pictures 1: each button shows a picture of its own.
void BM_deck_editor_unchanged_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1920, 1080);
  model::Decks decks;
  if (!open_editor_on_200_buttons(state, bench, decks, state.range(0) != 0)) return;
  rt::Runtime& runtime = bench.runtime;
  runtime.instances().run_frame();
  for (auto _ : state) runtime.instances().run_frame();
}
BENCHMARK(BM_deck_editor_unchanged_frame)->Arg(0)->Arg(1)->ArgName("pictures")->Unit(benchmark::kMicrosecond);

}  // namespace
