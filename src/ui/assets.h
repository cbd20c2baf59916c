// The sprites and fonts the windows draw with, each named once.
//
// Sprites are PNG strips in a folder (assets/ for the program, tests/ui/assets
// for the tests), one file per sprite named after it; every strip's frame
// count and frame size is checked when it is loaded, and a strip that does
// not match its table entry stops the load with an error naming it. Fonts are
// faces of Debian's DejaVu package at the sizes of the font table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Display;
}

namespace ui {

enum class SpriteId : int {
  button_box,             // nine-slice boxes: 7 the body, 8 the inset mask, 0..6 the frames of borders 2..8
  button_frame,           // the push button's tile, cut into 8 x 8 pieces
  icon,                   // the icon strip of draw_icon
  checkbox,               // 0 empty, 1 ticked; 2 and 3 the same greyed
  slider,                 // 0 start mark, 1 end mark, 2 track (20 wide), 3 knob
  missing_image,          // a button picture that is not there
  placeholder_thumbnail,  // a deck without a thumbnail
  add_image,              // the "new deck" tile
  status_marker,          // the connection state dot, tinted
  colour_field,           // the colour picker's hue and saturation field with its value bar
  donation_banner,
  community_banner,
  selection_glow,         // around the selected deck tile
  function_marker,        // frame i marks bit i of a button's functions
  block_corner,           // 0 the top piece's shadow, 1 the bottom corner, 2 the top piece
  program_picture,        // the About window's picture
};
constexpr std::size_t kSpriteCount = 16;

struct SpriteSpec {
  SpriteId id;
  std::string_view name;  // the file is <name>.png
  int frames, width, height;  // of one frame
  int x_origin, y_origin;
  int resource;  // the number the windows give it, -1 where they name it only
};

// Font numbers as the windows use them: the deck buttons' captions, the
// interface's text, labels and parameter fields, the About window's banner
// (large, drawn scaled down to a third).
enum class FontId : int { button = 0, normal = 1, display = 2, label = 3 };
constexpr std::size_t kFontCount = 4;

struct FontSpec {
  FontId id;
  std::string_view file;  // in the DejaVu folder
  int size;               // pixels
  bool bold;
};

const std::array<SpriteSpec, kSpriteCount>& sprite_table();
const std::array<FontSpec, kFontCount>& font_table();
// Null for a name that is not in the table.
const SpriteSpec* find_sprite(std::string_view name);

// The folders, found from the executable's own, where the program looks
// for its files (`assets/`, `bridge/`), in the order it looks.
std::vector<std::string> program_data_dirs();
// The program's sprite folder: assets/ of the first of them that has one.
std::string program_asset_dir();
// The Bridge page the program ships with, holding no extension.
std::string program_bridge_page();

class Assets {
 public:
  // Loads every sprite of the table from dir (ending with '/' or not) and
  // every font. Throws rt::RuntimeError naming the first sprite or font that
  // is missing or does not match its table entry; what was loaded before it
  // is freed again.
  void load(rt::Display& display, const std::string& dir);
  bool loaded() const { return display_ != nullptr; }

  rt::Handle sprite(SpriteId id) const;
  int font(FontId id) const;  // the display's font index

  Assets() = default;
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

 private:
  void release();

  rt::Display* display_ = nullptr;
  std::array<rt::Handle, kSpriteCount> sprites_{};
  std::array<int, kFontCount> fonts_{};
};

}  // namespace ui
