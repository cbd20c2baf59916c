// Popup menus: a menu of 2,000 entries over three levels. Goals: opening it
// plus one drawn frame under 2 ms; one search keystroke over all of it
// under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"

namespace {

class BenchOpener final : public rt::Instance {
 public:
  bool allow_click = true;
};

class FrameBegin final : public rt::Instance {
 public:
  explicit FrameBegin(ui::Context& context) : context_(context) {}
  void on_begin_step() override { context_.begin_frame(); }

 private:
  ui::Context& context_;
};

// The program's frame around the menu: the Context begun, input read, the
// screen begun and shown.
struct MenuBench {
  MenuBench() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    runtime.display().open_window(1166, 924, "bench");
    assets.load(runtime.display(), ui::program_asset_dir());
    runtime.instances().add_hook(rt::FramePoint::Input, [this] {
      runtime.input().begin_frame();
      context.read_pointer();
    });
    runtime.instances().create<FrameBegin>(context);
    runtime.instances().create<ui::text_box::TextInputManager>(context);
    runtime.instances().add_hook(rt::FramePoint::DrawStart, [this] {
      runtime.display().begin_frame();
      runtime.display().set_font(assets.font(ui::FontId::normal));
    });
    runtime.instances().add_hook(rt::FramePoint::DrawShow, [this] { runtime.display().present(); });
    opener = &runtime.instances().create<BenchOpener>();
    runtime.input().inject_mouse_move(400, 300);
    runtime.instances().run_frame();
  }
  rt::Runtime runtime;
  ui::Assets assets;
  ui::Context context{runtime, &assets};
  BenchOpener* opener = nullptr;
};

// 20 sub-menus of 10 sub-menus of 9 items: 2,020 entries.
ui::menus::MenuList big_menu() {
  ui::menus::MenuList top;
  for (int a = 0; a < 20; ++a) {
    ui::menus::MenuList middle;
    for (int b = 0; b < 10; ++b) {
      ui::menus::MenuList inner;
      for (int c = 0; c < 9; ++c)
        inner.add("entry " + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c), a * 100.0 + c);
      middle.sub_menu("group " + std::to_string(a) + "." + std::to_string(b), std::move(inner));
    }
    top.sub_menu("section " + std::to_string(a), std::move(middle));
  }
  return top;
}

void BM_menu_big(benchmark::State& state) {
  MenuBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    ui::menus::MenuList list = big_menu();
    state.ResumeTiming();
    ui::menus::ObjShowMenu& menu = ui::menus::scr_show_menu(bench.context, std::move(list), *bench.opener);
    bench.runtime.instances().run_frame();
    state.PauseTiming();
    menu.destroy();
    bench.runtime.instances().run_frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_menu_big)->Unit(benchmark::kMillisecond);

// Keystrokes turn the search text between "zq" and "zqx", which no entry
// holds, so every search walks all 2,020 entries.
void BM_menu_big_search_keystroke(benchmark::State& state) {
  MenuBench bench;
  ui::menus::scr_show_menu(bench.context, big_menu(), *bench.opener);
  rt::Input& input = bench.runtime.input();
  const auto keystroke = [&](int code, const std::string& text) {
    input.inject_key_down(code);
    if (!text.empty()) input.inject_text(text);
    bench.runtime.instances().run_frame();
    input.inject_key_up(code);
  };
  bench.runtime.instances().run_frame();
  keystroke('Z', "z");
  keystroke('Q', "q");
  bool typed = false;
  for (auto _ : state) {
    typed = !typed;
    if (typed)
      keystroke('X', "x");
    else
      keystroke(rt::vk::kBackspace, "");
  }
}
BENCHMARK(BM_menu_big_search_keystroke)->Unit(benchmark::kMillisecond);

// The same frame without a keystroke: what the keystroke adds is the search.
void BM_menu_big_frame(benchmark::State& state) {
  MenuBench bench;
  ui::menus::scr_show_menu(bench.context, big_menu(), *bench.opener);
  for (auto _ : state) bench.runtime.instances().run_frame();
}
BENCHMARK(BM_menu_big_frame)->Unit(benchmark::kMillisecond);

}  // namespace
