#include "model/decks/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"

namespace model {
namespace {

std::string image_file_name(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The sprite loaded for an image name, or -1.
rt::Handle loaded_sprite(rt::Runtime& runtime, const Decks& decks, const rt::Value& image) {
  if (!image.is_string() || image.string().empty() || !runtime.maps().exists(decks.loaded_sprites)) return -1;
  const rt::Value sprite = runtime.maps().find(decks.loaded_sprites, image_file_name(image.string()));
  if (!sprite.is_number()) return -1;
  return runtime.display().sprite_exists(sprite.handle()) ? sprite.handle() : -1;
}

// Hand-edited decks may hold anything; only finite numbers are drawn, and
// none far beyond the canvas.
double number_or(const rt::Value& value, double fallback, double low = -4, double high = 4) {
  if (!value.is_number() || !std::isfinite(value.real())) return fallback;
  return std::clamp(value.real(), low, high);
}

rt::Colour colour_of(const rt::Value& value) {
  const double colour = value.is_number() && std::isfinite(value.real()) ? value.real() : 0xC0C0C0;
  return static_cast<rt::Colour>(std::clamp(colour, 0.0, double{0xFFFFFF}));
}

struct PlacedButton {
  double x, y, width, height, border;
  rt::Handle image;
  rt::Colour colour;
  std::string text;
  bool stretch;
};

}  // namespace

std::string thumbnail_path(const std::string& unique_id) { return "thumbnail/" + unique_id + ".png"; }

core::Result<> render_deck_thumbnail(rt::Runtime& runtime, const Decks& decks, rt::Handle deck,
                                     const std::string& path, const ComposeDeckButton& compose) {
  rt::Display& display = runtime.display();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  const rt::Handle canvas = display.surface_create(kDeckCanvasWidth, kDeckCanvasHeight);
  display.surface_set_target(canvas);
  const rt::Handle background = loaded_sprite(runtime, decks, maps.find(deck, deck_keys::background_image));
  if (background >= 0) display.draw_sprite_stretched(background, 0, 0, 0, kDeckCanvasWidth, kDeckCanvasHeight);

  std::vector<PlacedButton> placed;
  if (maps.is_list(deck, deck_keys::button_list)) {
    const rt::Handle buttons = maps.find(deck, deck_keys::button_list).handle();
    for (std::size_t b = 0; b < lists.size(buttons); ++b) {
      if (!lists.is_map(buttons, b)) continue;
      const rt::Handle button = lists.get(buttons, b).handle();
      placed.push_back({number_or(maps.find(button, button_keys::x), 0) * kDeckCanvasWidth,
                        number_or(maps.find(button, button_keys::y), 0) * kDeckCanvasHeight,
                        number_or(maps.find(button, button_keys::width), 0.02) * kDeckCanvasWidth,
                        number_or(maps.find(button, button_keys::height), 0.02) * kDeckCanvasHeight,
                        number_or(maps.find(button, button_keys::border), 2, -1, 8),
                        loaded_sprite(runtime, decks, maps.find(button, button_keys::image)),
                        colour_of(maps.find(button, button_keys::color)), maps.find(button, button_keys::text).to_text(),
                        maps.find(button, button_keys::stretch).truthy()});
    }
  }
  // One surface as large as the largest button that shows on the canvas:
  // each is composed whole at its origin, whatever the window's size.
  auto shows = [](const PlacedButton& b) {
    return b.x < kDeckCanvasWidth && b.y < kDeckCanvasHeight && b.x + b.width > 0 && b.y + b.height > 0;
  };
  int scratch_width = 1, scratch_height = 1;
  for (const PlacedButton& b : placed) {
    if (!shows(b)) continue;
    scratch_width = std::max(scratch_width, static_cast<int>(std::ceil(b.width)));
    scratch_height = std::max(scratch_height, static_cast<int>(std::ceil(b.height)));
  }
  const rt::Handle scratch = compose ? display.surface_create(scratch_width, scratch_height) : rt::kNoHandle;

  display.set_font(-1);
  display.set_halign(rt::HAlign::Center);
  display.set_valign(rt::VAlign::Middle);
  for (const PlacedButton& b : placed) {
    if (!compose || !shows(b)) continue;
    compose(scratch, b.width, b.height, b.border, b.image, b.colour, b.text, b.stretch);
    display.draw_surface_part(scratch, 0, 0, std::ceil(b.width), std::ceil(b.height), b.x, b.y);
  }
  display.set_halign(rt::HAlign::Left);
  display.set_valign(rt::VAlign::Top);
  display.surface_reset_target();

  const rt::Handle thumbnail = display.surface_create(kThumbnailWidth, kThumbnailHeight);
  display.surface_set_target(thumbnail);
  display.draw_surface_ext(canvas, 0, 0, 0.25, 0.25, 0, rt::kColourWhite, 1);
  display.surface_reset_target();

  rt::Files& files = runtime.files();
  const std::string target = files.resolve(path);
  const std::size_t folder = target.find_last_of('/');
  std::string error;
  bool saved = folder == std::string::npos || files.directory_create(target.substr(0, folder), &error);
  saved = saved && display.surface_save(thumbnail, target, &error);
  display.surface_free(thumbnail);
  display.surface_free(canvas);
  if (scratch != rt::kNoHandle) display.surface_free(scratch);
  if (!saved) return core::fail(error);
  return {};
}

}  // namespace model
