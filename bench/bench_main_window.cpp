// The main window with 200 decks, each with its own thumbnail, at 1920 x
// 1080. Goals: a full frame under 8 ms, a frame whose only change is the
// selection glow under 1 ms, a frame while scrolling under 8 ms, and moving
// one deck among the 200 (the drop, the save stand-in and the thumbnail
// reload) under 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"

namespace {

namespace mw = ui::main_window;

constexpr int kDecks = 200;

// The program's services without a program: nothing goes out.
class QuietServices final : public mw::MainWindowServices {
 public:
  // Both handles live in the runtime's stores, so the runtime must outlive this object. The deck
  // list starts empty; Bench fills it afterwards.
  QuietServices(rt::Runtime& runtime, mw::MainWindowState& state) : runtime_(runtime), state_(state) {
    decks = runtime.lists().create();
    disabled = runtime.maps().create();
  }
  rt::Runtime& runtime() override { return runtime_; }
  rt::Handle main_json() override { return decks; }
  rt::Handle disabled_deck_list() override { return disabled; }
  void keep_commands_of_runs() override {}
  void save_project() override {}
  // Unlike the empty overrides around it, this one does real work: it runs the real thumbnail
  // loader over the whole list, so its cost counts in whatever calls it.
  void reinit_decks() override { mw::load_deck_thumbnails(runtime_, state_, decks); }
  void deck_disable_status(const std::string&, bool) override {}
  void dispatch(double) override {}
  void show_menu(ui::menus::MenuList) override {}
  void open_deck_editor(const std::string&) override {}
  void unlock_deck(const std::string&) override {}
  void open_page(mw::LinkPage) override {}
  Status status() override { return {{true, false, false, true}, 0, "2022.4.0.alpha"}; }

  rt::Handle decks, disabled;

 private:
  rt::Runtime& runtime_;
  mw::MainWindowState& state_;
};

class BenchMain final : public rt::Instance {
 public:
  BenchMain(ui::Context& context, mw::MainWindowState& state, QuietServices& services)
      : context_(context), state_(state), services_(services) {}

 protected:
  // The height is worked out again in each begin step from the current list, ahead of the draw.
  // The scroll benchmark reads it too, so one frame has to run before its first scroll.
  void on_begin_step() override {
    state_.total_height =
        mw::grid_rows(context_.window_width, state_.bigger, context_.runtime().lists().size(services_.decks));
  }
  void on_draw() override { mw::draw_main_window(context_, state_, services_); }

 private:
  ui::Context& context_;
  mw::MainWindowState& state_;
  QuietServices& services_;
};

// A 1920 x 1080 window over 200 decks whose thumbnails lie in a folder of
// their own.
struct Bench {
  // Declared first, so it is built before and destroyed after the context and the services, which
  // are handed references to it.
  rt::Runtime runtime;
  ui::Assets assets;
  std::unique_ptr<ui::Context> context;
  mw::MainWindowState state;
  std::unique_ptr<QuietServices> services;
  // Stays false when the window does not open. The context and services are then null, so callers
  // must check this before running a frame.
  bool ok = false;

  Bench() {
    // The last argument, 0, keeps a driver already named in the environment. This must come before
    // the window opens, since SDL picks its video driver when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    rt::Display& display = runtime.display();
    if (!display.open_window(1920, 1080, "bench")) return;
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    assets.load(display, ui::program_asset_dir());
    context = std::make_unique<ui::Context>(runtime, &assets);
    context->window_width = 1920;
    context->window_height = 1080;
    state.bigger = 1;
    services = std::make_unique<QuietServices>(runtime, state);
    // The hooks capture `this`, so a Bench must stay at the address where it was built for as long
    // as frames run.
    runtime.instances().add_hook(rt::FramePoint::Input, [this] {
      runtime.input().begin_frame();
      context->begin_frame();
      context->read_pointer();
    });
    runtime.instances().add_hook(rt::FramePoint::DrawStart, [this] {
      runtime.display().begin_frame();
      runtime.display().set_font(assets.font(ui::FontId::normal));
    });
    runtime.instances().add_hook(rt::FramePoint::DrawShow, [this] { runtime.display().present(); });

    // The process id keeps two runs at the same time out of each other's files. The closing slash
    // is needed because names are appended directly.
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/druvo_bench_main_window_" + std::to_string(::getpid()) + "/";
    runtime.files().directory_create(folder + "thumbnail");
    // The thumbnail loader is given no path, so the folder has to be set here before it is called
    // below.
    runtime.files().set_program_directory(folder);
    rt::MapStore& maps = runtime.maps();
    rt::ListStore& lists = runtime.lists();
    for (int i = 0; i < kDecks; ++i) {
      const std::string id = "1000000000000000000" + std::to_string(1000 + i);
      rt::Image image;
      image.width = 160;
      image.height = 120;
      // One flat colour per deck, so no two thumbnails are alike. The largest product, 199 *
      // 0x010305 = 13195491, still fits in 24 bits and leaves the alpha byte at 0xFF.
      image.pixels.assign(160 * 120, 0xFF000000u | static_cast<std::uint32_t>(i * 0x010305));
      rt::save_png_file(folder + "thumbnail/" + id + ".png", image, nullptr);
      const rt::Handle deck = maps.create();
      maps.set(deck, "deck_name", "Deck " + std::to_string(i));
      maps.set(deck, "unique_id", id);
      maps.set(deck, "background_color", static_cast<double>(i * 0x030201));
      // Every seventh deck is off: 0, 7, up to 196, which makes 29 off and 171 on.
      maps.set(deck, "on", i % 7 == 0 ? 0 : 1);
      lists.add(services->decks, deck);
      // The list began empty and gains one deck per turn, so the deck just added is at index i.
      lists.mark_map(services->decks, i);
    }
    mw::load_deck_thumbnails(runtime, state, services->decks);
    runtime.instances().create<BenchMain>(*context, state, *services);
    ok = true;
  }
  void frame() { runtime.instances().run_frame(); }
};

void BM_main_window_frame(benchmark::State& state) {
  Bench bench;
  if (!bench.ok) {
    state.SkipWithError("no window");
    return;
  }
  const bool glow_only = state.range(0) == 1;
  bench.state.selected_deck = 5;
  bench.runtime.input().inject_mouse_move(10, 300);  // over the side bar: no hover
  // Two untimed frames take the work of a first draw out of the figures.
  bench.frame();
  bench.frame();
  int step = 0;
  for (auto _ : state) {
    if (!glow_only) {
      // The pointer crosses the tiles: the hover changes every frame.
      step = (step + 37) % 1500;
      // With step = 37 the pointer goes to (287, 157). Step stays below 1500, so x runs from 250
      // to 1749 and y from 120 to 819, inside the window.
      bench.runtime.input().inject_mouse_move(250 + step, 120 + step % 700);
    }
    bench.frame();
  }
}
BENCHMARK(BM_main_window_frame)->Arg(0)->Arg(1)->ArgName("glow_only")->Unit(benchmark::kMillisecond);

// The window left alone: no deck selected, the pointer still.
void BM_main_window_unchanged_frame(benchmark::State& state) {
  Bench bench;
  if (!bench.ok) {
    state.SkipWithError("no window");
    return;
  }
  bench.runtime.input().inject_mouse_move(10, 300);
  // Lets the pointer move and first draws settle, so the timed frames find nothing changed.
  for (int i = 0; i < 4; ++i) bench.frame();
  for (auto _ : state) bench.frame();
}
BENCHMARK(BM_main_window_unchanged_frame)->Unit(benchmark::kMicrosecond);

void BM_main_window_scroll(benchmark::State& state) {
  Bench bench;
  if (!bench.ok) {
    state.SkipWithError("no window");
    return;
  }
  bench.frame();
  bool down = true;
  for (auto _ : state) {
    mw::scroll_wheel(*bench.context, bench.state, !down);
    // Turning round at both ends keeps the wheel from pushing against a limit, where frames would
    // no longer scroll. 1080 must match the window height set in Bench.
    if (bench.state.position_y <= 0) down = true;
    if (bench.state.position_y >= mw::scroll_range(bench.state.total_height, 1080)) down = false;
    bench.frame();
  }
}
BENCHMARK(BM_main_window_scroll)->Unit(benchmark::kMillisecond);

void BM_deck_move(benchmark::State& state) {
  Bench bench;
  if (!bench.ok) {
    state.SkipWithError("no window");
    return;
  }
  bench.frame();
  int from = 0;
  for (auto _ : state) {
    // As a drop leaves it: deck `from` dragged in front of the deck 100 further on.
    bench.state.selected_deck = from;
    bench.state.drag_x = 10;
    bench.state.drag_y = 10;
    // The target wraps round the list: from 13 gives 113, while from 104 gives 204 % 200 = 4. No
    // frame runs in this loop, so drawing is not in the time.
    bench.state.drop_at = (from + 100) % kDecks;
    mw::left_release(bench.state, *bench.services);
    // 13 and 200 share no factor, so each position is dragged once before any repeats: 0, 13, up
    // to 195, then 8.
    from = (from + 13) % kDecks;
  }
}
BENCHMARK(BM_deck_move)->Unit(benchmark::kMillisecond);

}  // namespace
