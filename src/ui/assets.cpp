#include "ui/assets.h"

#include <string>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"

namespace ui {

namespace {

// assets/make_assets.py draws these strips; the two tables must agree.
constexpr std::array<SpriteSpec, kSpriteCount> kSprites = {{
    {SpriteId::button_box, "button_box_sprite", 9, 256, 256, 0, 0, -1},
    {SpriteId::button_frame, "button_frame_sprite", 1, 24, 24, 0, 0, -1},
    {SpriteId::icon, "icon_sprite", 46, 22, 22, 0, 0, 10},
    {SpriteId::checkbox, "checkbox_sprite", 4, 17, 17, 0, 0, 5},
    {SpriteId::slider, "slider_sprite", 4, 20, 20, 0, 0, 6},
    {SpriteId::missing_image, "missing_image_sprite", 1, 64, 64, 0, 0, 7},
    {SpriteId::placeholder_thumbnail, "placeholder_thumbnail_sprite", 1, 256, 192, 0, 0, 2},
    {SpriteId::add_image, "add_image_sprite", 1, 256, 192, 0, 0, 3},
    {SpriteId::status_marker, "status_marker_sprite", 1, 12, 12, 0, 0, 4},
    {SpriteId::colour_field, "colour_field_sprite", 1, 229, 189, 0, 0, 11},
    // The banners fill the bands a press on them opens, one above the other.
    {SpriteId::donation_banner, "donation_banner_sprite", 1, 132, 45, 0, 0, 12},
    {SpriteId::community_banner, "community_banner_sprite", 1, 132, 45, 0, 0, 15},
    // 10 pixels of glow around a 160 x 120 picture, centred on it.
    {SpriteId::selection_glow, "selection_glow_sprite", 1, 180, 140, 10, 10, 16},
    {SpriteId::function_marker, "function_marker_sprite", 13, 16, 16, 0, 0, -1},
    {SpriteId::block_corner, "block_corner_sprite", 3, 16, 16, 0, 0, -1},
    // Left of About's banner at the window's usual sizes.
    {SpriteId::program_picture, "program_picture_sprite", 1, 128, 128, 0, 0, -1},
}};

constexpr std::array<FontSpec, kFontCount> kFonts = {{
    // Deck names are drawn at half size at most: twice the text font's size
    // reads like it there; button captions scale to fit their box anyway.
    {FontId::button, "DejaVuSans.ttf", 26, true},
    {FontId::normal, "DejaVuSans.ttf", 13, false},
    {FontId::label, "DejaVuSans.ttf", 11, false},
    {FontId::display, "DejaVuSans.ttf", 72, true},
}};

// Each table is in the order of its enum, so an id indexes it.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < kSpriteCount; ++i)
    if (static_cast<std::size_t>(kSprites[i].id) != i) return false;
  return true;
}
static_assert(in_enum_order(), "the sprite table follows SpriteId");

std::size_t font_slot(FontId id) {
  for (std::size_t i = 0; i < kFontCount; ++i)
    if (kFonts[i].id == id) return i;
  throw rt::RuntimeError("font " + std::to_string(static_cast<int>(id)) + " is not in the font table");
}

std::string frames_text(int frames, int width, int height) {
  return std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " of " + std::to_string(width) + " x " +
         std::to_string(height);
}

}  // namespace

const std::array<SpriteSpec, kSpriteCount>& sprite_table() { return kSprites; }
const std::array<FontSpec, kFontCount>& font_table() { return kFonts; }

const SpriteSpec* find_sprite(std::string_view name) {
  for (const SpriteSpec& entry : kSprites)
    if (entry.name == name) return &entry;
  return nullptr;
}

Assets::~Assets() { release(); }

void Assets::release() {
  if (display_)
    for (const rt::Handle sprite : sprites_)
      if (sprite > 0 && display_->sprite_exists(sprite)) display_->sprite_delete(sprite);
  display_ = nullptr;
  sprites_.fill(0);
  fonts_.fill(0);
}

void Assets::load(rt::Display& display, const std::string& dir) {
  release();
  const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + '/';
  std::array<rt::Handle, kSpriteCount> sprites{};
  auto fail = [&](const std::string& message) {
    for (const rt::Handle sprite : sprites)
      if (sprite > 0) display.sprite_delete(sprite);
    throw rt::RuntimeError(message);
  };
  for (const SpriteSpec& entry : kSprites) {
    const std::string path = folder + std::string(entry.name) + ".png";
    const std::string what = "sprite " + std::string(entry.name) + " (" + path + ")";
    rt::Image image;
    std::string error;
    if (!rt::load_image_file(path, image, &error)) fail(what + " could not be read: " + error);
    // The strip's width must split into whole frames of the table's size.
    if (image.width != entry.frames * entry.width || image.height != entry.height || !image.frames_extra.empty())
      fail(what + " is " + std::to_string(image.width) + " x " + std::to_string(image.height) + "; the table wants " +
           frames_text(entry.frames, entry.width, entry.height) + " side by side");
    sprites[static_cast<std::size_t>(entry.id)] = display.sprite_create(image, entry.frames, entry.x_origin, entry.y_origin);
  }
  std::array<int, kFontCount> fonts{};
  for (std::size_t i = 0; i < kFontCount; ++i) {
    const FontSpec& entry = kFonts[i];
    std::string error;
    fonts[i] = display.add_font(std::string(entry.file), entry.size, entry.bold, &error);
    if (fonts[i] < 0)
      fail("font " + std::to_string(static_cast<int>(entry.id)) + " (" + std::string(entry.file) + ") could not be loaded: " + error);
  }
  display_ = &display;
  sprites_ = sprites;
  fonts_ = fonts;
}

rt::Handle Assets::sprite(SpriteId id) const {
  if (!display_) throw rt::RuntimeError("the assets are not loaded");
  return sprites_.at(static_cast<std::size_t>(id));
}

int Assets::font(FontId id) const {
  if (!display_) throw rt::RuntimeError("the assets are not loaded");
  return fonts_[font_slot(id)];
}

}  // namespace ui
