// A deck of 200 buttons of 200 x 150 with pictures and captions in a
// 1920 x 1080 window, as the deck windows draw it every frame. The goal is
// a frame under 4 ms: a button whose look did not change is not composed
// again, and a frame that draws what the last one did presents nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/deck_button.h"

namespace {

rt::Image picture_image(int shade) {
  rt::Image image;
  image.width = 128;
  image.height = 96;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back(rt::pack_rgba(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2),
                                           static_cast<std::uint8_t>(shade), 255));
  return image;
}

void BM_deck_buttons(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  if (!display.open_window(1920, 1080, "bench")) {
    state.SkipWithError("no window");
    return;
  }
  ui::Assets assets;
  assets.load(display, ui::program_asset_dir());
  ui::Context context(runtime, &assets);
  std::vector<rt::Handle> pictures;
  for (int i = 0; i < 8; ++i) pictures.push_back(display.sprite_create(picture_image(i * 30)));
  std::vector<ui::paint::DeckButton> buttons;
  for (int i = 0; i < 200; ++i)
    buttons.push_back({200, 150, static_cast<double>(i % 9), pictures[static_cast<std::size_t>(i % 8)],
                       ui::Colour::bgr(0x3366CC + static_cast<std::uint32_t>(i) * 0x010203),
                       "Button\n" + std::to_string(i), i % 2 == 0});
  // With argument 1, one button in each frame changes its caption, as a
  // button that shows a counter does; the first frame composes them all
  // and is not timed.
  const bool counter = state.range(0) != 0;
  long long frame = 0;
  auto draw_frame = [&] {
    display.begin_frame();
    context.begin_frame();
    display.set_font(assets.font(ui::FontId::button));
    display.set_halign(rt::HAlign::Center);
    display.set_valign(rt::VAlign::Middle);
    if (counter && frame > 0) buttons[static_cast<std::size_t>(frame % 200)].text = "Count\n" + std::to_string(frame);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      // 200 buttons of 200 x 150 overlap a little to fit 1920 x 1080: 10 rows of 20.
      const double x = static_cast<double>(i % 20) * 96, y = static_cast<double>(i / 20) * 93;
      ui::paint::draw_deck_button(context, x, y, buttons[i]);
    }
    display.set_halign(rt::HAlign::Left);
    display.set_valign(rt::VAlign::Top);
    display.present();
    ++frame;
  };
  draw_frame();
  for (auto _ : state) draw_frame();
  state.counters["kept_buttons"] = static_cast<double>(context.deck_button_tiles->size());
}
BENCHMARK(BM_deck_buttons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
