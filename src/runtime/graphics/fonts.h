// Fonts by index, text layout (line breaks and wrapping) and rasterised
// lines, kept in bounded caches so a label redrawn every frame is measured
// and rasterised once. SDL_ttf stays inside fonts.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/graphics/draw_raster.h"

namespace rt::fonts {

// How a line's characters are put in the order they are seen. Stored: as
// they are stored, left to right (a line with nothing that reads right to
// left, in a paragraph that does not); otherwise by the bidirectional
// algorithm, in a paragraph of that direction.
enum class LineOrder : std::uint8_t { Stored, LeftToRight, RightToLeft };

struct TextLine {
  std::string text;
  int width = 0;
  LineOrder order = LineOrder::Stored;
};

// Where one character of a line stands as it is drawn, in pixels from the
// line's left end.
struct CharPlace {
  int left = 0, right = 0;
  bool right_to_left = false;
  bool operator==(const CharPlace&) const = default;
};

struct TextLayout {
  std::vector<TextLine> lines;  // none for the empty text
  int width = 0;                // of the widest line
};

class FontLibrary {
 public:
  // Font 0 is the default font: the regular face of font_dir at a common size.
  static constexpr int kDefaultFont = 0;

  // A character a font lacks is drawn in the first of the fallback faces
  // (paths) that has it; without one it shows as the font's box.
  explicit FontLibrary(std::string font_dir, std::vector<std::string> fallback_files = {});
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // A file name is looked up in the font folder, a path is taken as it is.
  // size is the em height in pixels. Bold takes the face's "-Bold" file where
  // one lies beside it, else emboldens the regular face. Returns the new
  // font's index (from 1), or -1 with a message.
  int add(const std::string& file, int size, bool bold, std::string* error);
  bool exists(int index) const;

  // The height of one line (that of the letter M); 0 when the font can't be
  // had, which makes every text of it empty.
  int line_height(int index);

  // Lines split at line breaks (LF, CR LF, CR) and, when max_width >= 0, wrapped
  // between words so no line is wider than max_width (a single longer word
  // keeps a line of its own). to_draw: the text is drawn next, so a single
  // line may be rasterised while it is measured.
  std::shared_ptr<const TextLayout> layout(int index, std::string_view text, double max_width, bool to_draw = false);

  // One line rasterised white on transparent (alpha carries the coverage),
  // to be tinted when drawn; null for a line that shows nothing. `width`,
  // where known, is the line's width as its layout measured it; `order` is
  // the one its layout found.
  std::shared_ptr<const raster::Texture> render(int index, const std::string& line, int width = -1,
                                                LineOrder order = LineOrder::Stored);

  // By character (code point) of one line taken as a paragraph of its own,
  // where it is drawn: what a caret and a selection follow in a line that
  // reads right to left in parts. Empty for a line drawn in stored order,
  // where the widths of its starts tell the same.
  std::vector<CharPlace> char_places(int index, std::string_view line);

  // The order a line of its own is drawn in.
  static LineOrder order_of(std::string_view line);

  // How many lines were rasterised so far: lets a benchmark see the cache work.
  long long rasterised_lines() const;
  // How many rasterised lines the cache holds.
  std::size_t kept_lines() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt::fonts
