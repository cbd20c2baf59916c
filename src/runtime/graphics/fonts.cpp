#include "runtime/graphics/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "runtime/text/bidi.h"
#include "runtime/text/text.h"

namespace rt::fonts {

namespace {

constexpr int kDefaultFontSize = 14;
constexpr const char* kDefaultFontFile = "DejaVuSans.ttf";
constexpr int kMaxFontSize = 1000;
// A line wider than this is not rasterised (it could not be shown anyway and
// would cost a huge buffer).
constexpr int kMaxLineWidth = 32768;

constexpr std::size_t kMaxLayouts = 4096;
// A layout keeps its text twice (key and lines): a few huge texts must not
// stay for thousands of entries.
constexpr std::size_t kMaxLayoutBytes = std::size_t{32} * 1024 * 1024;
constexpr std::size_t kMaxLineTextures = 2048;
constexpr std::size_t kMaxLineTextureBytes = std::size_t{48} * 1024 * 1024;
// A line put together from kept glyphs goes into the cache the second time
// it is drawn: a changing number's values, each drawn once, would fill it
// with lines never drawn again, and putting one together again costs
// little. The lines seen once are remembered by their keys' hashes, the
// oldest forgotten first; a window holds far fewer lines than this.
constexpr std::size_t kLinesSeenOnce = 4096;

// A line of printable ASCII alone (a clock, a counter, a live value and
// its name) is put together from kept glyphs instead of being shaped and
// rasterised anew whenever it changes, wherever the face sets each pair of
// its characters exactly as side by side as alone (checked once per pair):
// kerned pairs and ligatures are rasterised as whole lines.
constexpr char kFirstComposed = ' ', kLastComposed = '~';
constexpr std::size_t kComposedCharCount = kLastComposed - kFirstComposed + 1;
constexpr std::size_t kMostComposedChars = 128;
// A texel's alpha byte within its word (bytes R, G, B, A in memory), and
// what a rasterised line holds where nothing is drawn: white, clear.
constexpr std::uint32_t kAlphaBits = std::endian::native == std::endian::little ? 0xFF000000u : 0xFFu;
constexpr std::uint32_t kClearWhite = ~kAlphaBits;

int glyph_slot(char c) { return c >= kFirstComposed && c <= kLastComposed ? c - kFirstComposed : -1; }

// Least recently used entries leave first once either bound is passed.
template <class Value>
class LruCache {
 public:
  LruCache(std::size_t max_entries, std::size_t max_cost) : max_entries_(max_entries), max_cost_(max_cost) {}

  const Value* find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    items_.splice(items_.begin(), items_, it->second);
    return &it->second->value;
  }

  void put(const std::string& key, Value value, std::size_t cost) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      cost_ -= it->second->cost;
      items_.erase(it->second);
      index_.erase(it);
    }
    items_.push_front(Item{key, std::move(value), cost});
    index_.emplace(key, items_.begin());
    cost_ += cost;
    while (items_.size() > 1 && (items_.size() > max_entries_ || cost_ > max_cost_)) {
      cost_ -= items_.back().cost;
      index_.erase(items_.back().key);
      items_.pop_back();
    }
  }

  std::size_t size() const { return items_.size(); }

  void clear() {
    items_.clear();
    index_.clear();
    cost_ = 0;
  }

 private:
  struct Item {
    std::string key;
    Value value;
    std::size_t cost;
  };
  std::size_t max_entries_, max_cost_, cost_ = 0;
  std::list<Item> items_;
  std::unordered_map<std::string, typename std::list<Item>::iterator> index_;
};

// Written into a string kept for it: a text drawn every frame is looked up
// with no allocation.
const std::string& cache_key(std::string& key, int index, double max_width, std::string_view text) {
  key.clear();
  key += std::to_string(index);
  key += '\x1f';
  if (max_width >= 0) key += std::to_string(static_cast<long long>(max_width));
  key += '\x1f';
  key += text;
  return key;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

// A stretch of a line drawn in one face. A right-to-left run is shaped
// from its right end in its script, so that its letters join.
struct Run {
  TTF_Font* face;
  std::string text;
  bool right_to_left = false;
  const char* script = nullptr;  // ISO 15924, of a right-to-left run
  std::size_t begin = 0;          // its first byte in the line (of a reordered line)
};

// The face set to shape a right-to-left run while it lives, and back to
// left to right (as every other run is shaped) after.
class RunShaping {
 public:
  RunShaping(TTF_Font* face, bool right_to_left, const char* script)
      : face_(right_to_left ? face : nullptr) {
    if (!face_) return;
    TTF_SetFontDirection(face_, TTF_DIRECTION_RTL);
    TTF_SetFontScriptName(face_, script ? script : "Zzzz");
  }
  ~RunShaping() {
    if (!face_) return;
    TTF_SetFontDirection(face_, TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(face_, "Zzzz");
  }
  RunShaping(const RunShaping&) = delete;
  RunShaping& operator=(const RunShaping&) = delete;

 private:
  TTF_Font* face_;
};

int run_width(TTF_Font* f, const std::string& text) {
  if (text.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

int run_width(const Run& run) {
  const RunShaping shaping(run.face, run.right_to_left, run.script);
  return run_width(run.face, run.text);
}

bool same_script(const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

// The key of a line in the cache of rasterised lines: a reordered line is
// kept apart from the same text drawn in stored order.
const std::string& line_cache_key(std::string& key, int index, std::string_view text, LineOrder order) {
  if (order == LineOrder::Stored) return cache_key(key, index, -1, text);
  key.clear();
  key += std::to_string(index);
  key += order == LineOrder::RightToLeft ? "\x1fr\x1f" : "\x1fl\x1f";
  key += text;
  return key;
}

}  // namespace

struct FontLibrary::Impl {
  std::string font_dir;
  std::vector<std::string> fallback_files;
  bool ttf_started = false;
  bool ttf_failed = false;
  // Index 0 is the default font, opened on first use.
  std::vector<TTF_Font*> fonts{nullptr};
  // By index: how each font was opened, and the fallback faces at its size,
  // in the order of fallback_files (each opened when a line first needs it;
  // null when it can't be had).
  struct Opened {
    int size = kDefaultFontSize;
    bool bold = false;
    std::vector<TTF_Font*> fallbacks;
    std::vector<bool> fallback_tried;
  };
  std::vector<Opened> opened{Opened{}};
  bool default_tried = false;
  std::vector<int> line_heights;  // by index, -1 until measured
  // By index: the glyphs of printable ASCII, each alone, and which pairs of
  // them come out side by side as the face sets them together.
  struct Glyph {
    std::shared_ptr<const raster::Texture> texture;  // as the character alone rasterises
    int advance = 0;
    int overhang = 0;  // how far its ink reaches left of where it stands
  };
  struct KeptGlyphs {
    enum class Known : std::int8_t { Unknown, Yes, No };
    std::array<Glyph, kComposedCharCount> glyphs;
    std::array<Known, kComposedCharCount> usable{};
    std::array<Known, kComposedCharCount * kComposedCharCount> pairs{};
  };
  // Where they stay when a font is added: recent lines point at them.
  std::deque<KeptGlyphs> kept_glyphs;
  LruCache<std::shared_ptr<const TextLayout>> layouts{kMaxLayouts, kMaxLayoutBytes};
  LruCache<std::shared_ptr<const raster::Texture>> lines{kMaxLineTextures, kMaxLineTextureBytes};
  // The keys being looked up: of a layout, and of a line (looked up while a
  // layout is made).
  std::string layout_key, line_key;
  long long rasterised = 0;
  // Put together from glyphs and not kept (yet): the last such line, which
  // the draw that measured it renders next, and the lines seen once.
  std::string held_key;
  std::shared_ptr<const raster::Texture> held;
  std::unordered_set<std::size_t> seen_once;
  std::vector<std::size_t> seen_order;  // a ring, kLinesSeenOnce long once full
  std::size_t seen_next = 0;

  bool start(std::string* error) {
    if (ttf_started) return true;
    if (!ttf_failed && TTF_Init() == 0) {
      ttf_started = true;
      return true;
    }
    ttf_failed = true;
    if (error) *error = std::string("the font engine could not start: ") + TTF_GetError();
    return false;
  }

  std::string resolve(const std::string& file) const {
    if (file.find('/') != std::string::npos) return file;
    return font_dir + "/" + file;
  }

  TTF_Font* open(const std::string& file, int size, bool bold, std::string* error) {
    if (!start(error)) return nullptr;
    if (file.empty()) {
      if (error) *error = "no font file was named";
      return nullptr;
    }
    if (size <= 0 || size > kMaxFontSize) {
      if (error) *error = "font size " + std::to_string(size) + " is out of range (1 to 1000)";
      return nullptr;
    }
    std::string path = resolve(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      if (error) *error = "font file not found: " + path;
      return nullptr;
    }
    bool embolden = bold;
    if (bold) {
      const std::filesystem::path p(path);
      const std::string stem = p.stem().string();
      if (stem.find("Bold") != std::string::npos) {
        embolden = false;
      } else {
        const auto bold_face = p.parent_path() / (stem + "-Bold" + p.extension().string());
        if (std::filesystem::is_regular_file(bold_face, ec)) {
          path = bold_face.string();
          embolden = false;
        }
      }
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (!font) {
      if (error) *error = "font file could not be read: " + path + " (" + TTF_GetError() + ")";
      return nullptr;
    }
    if (embolden) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
  }

  // Unknown indexes fall back to the default font.
  TTF_Font* font(int index) {
    if (index > 0 && static_cast<std::size_t>(index) < fonts.size()) return fonts[static_cast<std::size_t>(index)];
    if (!default_tried) {
      default_tried = true;
      fonts[0] = open(kDefaultFontFile, kDefaultFontSize, false, nullptr);
    }
    return fonts[0];
  }

  int effective(int index) const {
    return index > 0 && static_cast<std::size_t>(index) < fonts.size() ? index : kDefaultFont;
  }

  TTF_Font* fallback(int index, std::size_t which) {
    Opened& o = opened[static_cast<std::size_t>(index)];
    if (o.fallbacks.size() != fallback_files.size()) {
      o.fallbacks.assign(fallback_files.size(), nullptr);
      o.fallback_tried.assign(fallback_files.size(), false);
    }
    if (!o.fallback_tried[which]) {
      o.fallback_tried[which] = true;
      o.fallbacks[which] = open(fallback_files[which], o.size, o.bold, nullptr);
    }
    return o.fallbacks[which];
  }

  // The first fallback face that has the character; a later face is opened
  // only for a character none before it has.
  TTF_Font* fallback_for(int index, std::uint32_t cp) {
    for (std::size_t which = 0; which < fallback_files.size(); ++which)
      if (TTF_Font* face = fallback(index, which); face && TTF_GlyphIsProvided32(face, cp)) return face;
    return nullptr;
  }

  // The line cut where the face changes: a character the font lacks is
  // drawn in the first fallback face that has it, rather than as a box.
  std::vector<Run> runs(int index, std::string_view text) {
    TTF_Font* primary = font(index);
    std::vector<Run> out;
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain || fallback_files.empty() || !primary) {
      out.push_back({primary, std::string(text)});
      return out;
    }
    for (std::size_t i = 0; i < text.size();) {
      std::size_t length = 1;
      const std::uint32_t cp = text::decode_char(text, i, &length);
      TTF_Font* face = face_of(index, primary, cp);
      if (out.empty() || out.back().face != face) out.push_back({face, {}});
      out.back().text.append(text.substr(i, length));
      i += length;
    }
    return out;
  }

  // The face of one character: the font's, or the first fallback face
  // that has it where the font lacks it.
  TTF_Font* face_of(int index, TTF_Font* primary, std::uint32_t cp) {
    if (cp >= 0x80 && !fallback_files.empty() && !TTF_GlyphIsProvided32(primary, cp))
      if (TTF_Font* other = fallback_for(index, cp)) return other;
    return primary;
  }

  // The runs of a line from left to right as it is drawn. A line in stored
  // order is cut where the face changes alone; a reordered one also where
  // its direction does, and a right-to-left run where its script does, its
  // pieces set from its right end.
  std::vector<Run> line_runs(int index, std::string_view text, LineOrder order) {
    if (order == LineOrder::Stored) return runs(index, text);
    TTF_Font* primary = font(index);
    std::vector<Run> out;
    if (!primary) return out;
    const auto paragraph = order == LineOrder::RightToLeft ? text::bidi::Direction::RightToLeft
                                                           : text::bidi::Direction::LeftToRight;
    for (const text::bidi::Run& level_run : text::bidi::visual_runs(text, paragraph)) {
      const std::string_view piece = text.substr(level_run.begin, level_run.end - level_run.begin);
      const std::size_t first = out.size();
      if (!level_run.right_to_left()) {
        std::size_t begin = level_run.begin;
        for (Run& run : runs(index, piece)) {
          run.begin = begin;
          begin += run.text.size();
          out.push_back(std::move(run));
        }
        continue;
      }
      // Spaces, digits and marks go with the script of the letters before
      // them (the first letter's, at the run's start).
      const char* script = nullptr;
      for (std::size_t i = 0; i < piece.size() && !script;) {
        std::size_t length = 1;
        script = text::bidi::script_tag(text::decode_char(piece, i, &length));
        i += length;
      }
      for (std::size_t i = 0; i < piece.size();) {
        std::size_t length = 1;
        const std::uint32_t cp = text::decode_char(piece, i, &length);
        if (const char* own = text::bidi::script_tag(cp)) script = own;
        TTF_Font* face = face_of(index, primary, cp);
        if (out.size() == first || out.back().face != face || !same_script(out.back().script, script))
          out.push_back({face, {}, true, script, level_run.begin + i});
        out.back().text.append(piece.substr(i, length));
        i += length;
      }
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    }
    return out;
  }

  int width_of(int index, const std::string& text, LineOrder order = LineOrder::Stored) {
    GlyphRow row;
    if (order == LineOrder::Stored && glyph_row(index, text, row)) return row.width();
    return width_of(line_runs(index, text, order));
  }
  // A line as its kept glyphs; false when it must be rasterised as a whole.
  struct GlyphRow {
    std::array<const Glyph*, kMostComposedChars> glyphs;
    std::size_t count = 0;
    // Where the row starts within its texture: ink left of the first pen.
    int start() const;
    int width() const;
    // Columns that only glyphs `like` begins with as well reach are copied
    // from its texture, `like_texture`.
    std::shared_ptr<raster::Texture> put_together(const GlyphRow* like = nullptr,
                                                  const raster::Texture* like_texture = nullptr) const;
  };
  // By index: the last lines put together, for the next to start from (a
  // clock's line shares all but its last digits with the one before).
  struct RecentLine {
    GlyphRow row;
    std::shared_ptr<const raster::Texture> texture;
  };
  struct RecentLines {
    std::array<RecentLine, 4> lines;
    std::size_t next = 0;
  };
  std::vector<RecentLines> recent_lines;
  std::shared_ptr<raster::Texture> put_together(int index, const GlyphRow& row);
  bool glyph_row(int index, std::string_view line, GlyphRow& row);
  bool kept_glyph(int index, KeptGlyphs& kept, int slot);
  bool kept_pair(int index, KeptGlyphs& kept, int first, int second);
  // The width of a line about to be drawn, taken from its rasterised
  // texture, which then waits in the cache for render(): rendering shapes
  // the line as measuring does, so a new line is shaped once, not twice.
  int width_by_rendering(int index, const std::string& line, LineOrder order);
  // Keeps a line's texture (null for one that shows nothing) under its key.
  std::shared_ptr<const raster::Texture> keep_line(const std::string& key, std::shared_ptr<raster::Texture> texture) {
    if (texture) ++rasterised;
    std::shared_ptr<const raster::Texture> shared = std::move(texture);
    lines.put(key, shared, shared ? shared->pixels.size() * 4 : 64);
    return shared;
  }
  // A line just put together from glyphs: kept from its second drawing on,
  // held until the next one before that.
  std::shared_ptr<const raster::Texture> keep_composed(const std::string& key, std::shared_ptr<raster::Texture> texture) {
    const std::size_t hash = std::hash<std::string>{}(key);
    if (seen_once.erase(hash)) return keep_line(key, std::move(texture));
    if (texture) ++rasterised;
    if (seen_order.size() < kLinesSeenOnce) {
      seen_order.push_back(hash);
    } else {
      seen_once.erase(seen_order[seen_next]);
      seen_order[seen_next] = hash;
      seen_next = (seen_next + 1) % kLinesSeenOnce;
    }
    seen_once.insert(hash);
    held_key = key;
    held = std::move(texture);
    return held;
  }
  const std::shared_ptr<const raster::Texture>* find_line(const std::string& key) {
    if (const auto* hit = lines.find(key)) return hit;
    return !held_key.empty() && held_key == key ? &held : nullptr;
  }
  static int width_of(const std::vector<Run>& line_runs) {
    int width = 0;
    for (const Run& run : line_runs) width += run_width(run);
    return width;
  }
};

FontLibrary::FontLibrary(std::string font_dir, std::vector<std::string> fallback_files)
    : impl_(std::make_unique<Impl>()) {
  impl_->font_dir = std::move(font_dir);
  for (std::string& file : fallback_files)
    if (!file.empty()) impl_->fallback_files.push_back(std::move(file));
}

FontLibrary::~FontLibrary() {
  impl_->layouts.clear();
  impl_->lines.clear();
  impl_->held.reset();
  for (TTF_Font* f : impl_->fonts)
    if (f) TTF_CloseFont(f);
  for (const Impl::Opened& o : impl_->opened)
    for (TTF_Font* f : o.fallbacks)
      if (f) TTF_CloseFont(f);
  if (impl_->ttf_started) TTF_Quit();
}

int FontLibrary::add(const std::string& file, int size, bool bold, std::string* error) {
  TTF_Font* f = impl_->open(file, size, bold, error);
  if (!f) return -1;
  impl_->fonts.push_back(f);
  impl_->opened.push_back({size, bold, {}, {}});
  return static_cast<int>(impl_->fonts.size() - 1);
}

bool FontLibrary::exists(int index) const {
  return index > 0 && static_cast<std::size_t>(index) < impl_->fonts.size();
}

int FontLibrary::line_height(int index) {
  index = impl_->effective(index);
  auto& heights = impl_->line_heights;
  if (heights.size() < impl_->fonts.size()) heights.resize(impl_->fonts.size(), -1);
  int& height = heights[static_cast<std::size_t>(index)];
  if (height < 0) {
    TTF_Font* f = impl_->font(index);
    int w = 0;
    if (!f)
      height = 0;
    else if (TTF_SizeUTF8(f, "M", &w, &height) != 0)
      height = TTF_FontHeight(f);
  }
  return height;
}

std::shared_ptr<const TextLayout> FontLibrary::layout(int index, std::string_view text, double max_width, bool to_draw) {
  index = impl_->effective(index);
  // Whole pixels only; no bound (or no number) means no wrapping.
  max_width = std::isfinite(max_width) && max_width >= 0 ? std::floor(std::min(max_width, 1e9)) : -1;
  const std::string& key = cache_key(impl_->layout_key, index, max_width, text);
  if (auto* hit = impl_->layouts.find(key)) return *hit;

  auto result = std::make_shared<TextLayout>();
  TTF_Font* f = impl_->font(index);
  if (f) {
    const std::vector<std::string_view> paragraphs = split_lines(text);
    for (std::string_view paragraph : paragraphs) {
      // Each line of a paragraph that needs it is reordered alone, in the
      // paragraph's direction: a line in stored order is drawn as it always was.
      const bool reordered = text::bidi::needs_reordering(paragraph);
      const bool right_to_left =
          reordered && text::bidi::paragraph_direction(paragraph) == text::bidi::Direction::RightToLeft;
      const auto order_of_line = [&](std::string_view line) {
        if (right_to_left) return LineOrder::RightToLeft;
        return reordered && text::bidi::needs_reordering(line) ? LineOrder::LeftToRight : LineOrder::Stored;
      };
      if (max_width < 0) {
        TextLine line{std::string(paragraph), 0, order_of_line(paragraph)};
        if (to_draw && paragraphs.size() == 1)
          line.width = impl_->width_by_rendering(index, line.text, line.order);
        else
          line.width = impl_->width_of(index, line.text, line.order);
        result->lines.push_back(std::move(line));
        continue;
      }
      // Greedy wrap at spaces; the space a line breaks at is dropped.
      TextLine current;
      bool started = false;
      std::size_t pos = 0;
      while (pos <= paragraph.size()) {
        std::size_t end = paragraph.find(' ', pos);
        if (end == std::string_view::npos) end = paragraph.size();
        const std::string_view word = paragraph.substr(pos, end - pos);
        std::string candidate = started ? current.text + " " : std::string();
        candidate += word;
        const LineOrder order = order_of_line(candidate);
        const int w = impl_->width_of(index, candidate, order);
        if (!started || w <= max_width) {
          current.text = std::move(candidate);
          current.width = w;
          current.order = order;
          started = true;
        } else {
          result->lines.push_back(std::move(current));
          current.text = std::string(word);
          current.order = order_of_line(current.text);
          current.width = impl_->width_of(index, current.text, current.order);
        }
        pos = end + 1;
      }
      result->lines.push_back(std::move(current));
    }
    for (const TextLine& line : result->lines) result->width = std::max(result->width, line.width);
  }
  std::shared_ptr<const TextLayout> shared = std::move(result);
  std::size_t bytes = key.size() + sizeof(TextLayout);
  for (const TextLine& line : shared->lines) bytes += line.text.size() + sizeof(TextLine);
  impl_->layouts.put(key, shared, bytes);
  return shared;
}

namespace {

// An ARGB word as the word of its R, G, B, A bytes in memory order.
constexpr std::uint32_t argb_to_rgba_bytes(std::uint32_t p) {
  if constexpr (std::endian::native == std::endian::little)
    return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
  else
    return p << 8 | p >> 24;
}

// One run rasterised white on transparent; null when the face draws nothing.
std::shared_ptr<raster::Texture> rasterise(TTF_Font* face, const std::string& text) {
  if (text.empty()) return nullptr;
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
  // Blended text comes as 32-bit ARGB: its channels are moved straight into
  // place rather than through a converted copy. Any other format converts.
  const bool argb = rendered && rendered->format->format == SDL_PIXELFORMAT_ARGB8888;
  SDL_Surface* surface = rendered && !argb ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (surface) SDL_FreeSurface(rendered);
  if (argb) surface = rendered;
  if (!surface) {
    if (rendered) SDL_FreeSurface(rendered);
    return nullptr;
  }
  auto texture = std::make_shared<raster::Texture>();
  texture->resize(surface->w, surface->h);
  std::uint32_t* out = texture->pixels.data();
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
    if (!argb) {
      std::memcpy(out, row, 4 * static_cast<std::size_t>(surface->w));
      out += surface->w;
      continue;
    }
    for (int x = 0; x < surface->w; ++x) {
      std::uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      *out++ = argb_to_rgba_bytes(p);
    }
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return texture;
}

// Runs of several faces side by side on the line of the first, each set on
// that line's baseline.
std::shared_ptr<raster::Texture> compose(TTF_Font* line_face, const std::vector<Run>& runs, int width) {
  auto texture = std::make_shared<raster::Texture>();
  texture->width = width;
  texture->height = TTF_FontHeight(line_face);
  if (texture->width <= 0 || texture->height <= 0) return nullptr;
  texture->pixels.assign(static_cast<std::size_t>(texture->width) * texture->height, 0);
  int left = 0;
  for (const Run& run : runs) {
    const RunShaping shaping(run.face, run.right_to_left, run.script);
    const std::shared_ptr<raster::Texture> part = rasterise(run.face, run.text);
    if (part) {
      const int drop = TTF_FontAscent(line_face) - TTF_FontAscent(run.face);
      for (int y = 0; y < part->height; ++y) {
        const int to_y = y + drop;
        if (to_y < 0 || to_y >= texture->height) continue;
        const int columns = std::min(part->width, texture->width - left);
        for (int x = 0; x < columns; ++x)
          texture->pixels[static_cast<std::size_t>(to_y) * texture->width + left + x] =
              part->pixels[static_cast<std::size_t>(y) * part->width + x];
      }
    }
    left += run_width(run.face, run.text);
  }
  return texture;
}

}  // namespace

int FontLibrary::Impl::GlyphRow::start() const {
  int start = 0, pen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    start = std::max(start, glyphs[i]->overhang - pen);
    pen += glyphs[i]->advance;
  }
  return start;
}

int FontLibrary::Impl::GlyphRow::width() const {
  const int left = start();
  int width = 0, pen = left;
  for (std::size_t i = 0; i < count; ++i) {
    width = std::max(width, pen - glyphs[i]->overhang + glyphs[i]->texture->width);
    pen += glyphs[i]->advance;
  }
  return std::max(width, pen);
}

// The glyphs set side by side at their advances: where two overlap, the
// more covered texel shows, as the face's own rasteriser does.
std::shared_ptr<raster::Texture> FontLibrary::Impl::GlyphRow::put_together(const GlyphRow* like,
                                                                           const raster::Texture* like_texture) const {
  int height = 0;
  for (std::size_t i = 0; i < count; ++i) height = std::max(height, glyphs[i]->texture->height);
  const int full = width();
  if (full <= 0 || height <= 0) return nullptr;
  auto texture = std::make_shared<raster::Texture>();
  texture->width = full;
  texture->height = height;
  texture->pixels.assign_for_overwrite(static_cast<std::size_t>(full) * height);
  const int first_pen = start();
  // Columns before `kept` are those no glyph past the common start of the
  // two rows reaches in either: each texel there is what the same glyphs
  // made of it in like's texture.
  int kept = 0;
  if (like && like_texture && like_texture->height == height && like->start() == first_pen) {
    std::size_t same = 0;
    while (same < count && same < like->count && glyphs[same] == like->glyphs[same]) ++same;
    const auto leftmost_past = [same](const GlyphRow& r, int pen, int reach) {
      for (std::size_t i = same; i < r.count; ++i) {
        reach = std::min(reach, pen - r.glyphs[i]->overhang);
        pen += r.glyphs[i]->advance;
      }
      return reach;
    };
    int pen = first_pen;
    for (std::size_t i = 0; i < same; ++i) pen += glyphs[i]->advance;
    kept = std::min({leftmost_past(*this, pen, full), leftmost_past(*like, pen, full), like_texture->width});
    kept = std::max(kept, 0);
  }
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = texture->pixels.data() + static_cast<std::size_t>(y) * full;
    if (kept > 0)
      std::memcpy(row, like_texture->pixels.data() + static_cast<std::size_t>(y) * like_texture->width,
                  sizeof(std::uint32_t) * static_cast<std::size_t>(kept));
    std::fill(row + kept, row + full, kClearWhite);
  }
  // Columns before `written` hold an earlier glyph's texels; only where a
  // glyph reaches back into them is there anything to weigh.
  int pen = first_pen, written = kept;
  for (std::size_t i = 0; i < count; ++i) {
    const raster::Texture& glyph = *glyphs[i]->texture;
    const int left = pen - glyphs[i]->overhang;
    pen += glyphs[i]->advance;
    const int from = std::max(left, kept) - left;  // the glyph's first column drawn
    if (from >= glyph.width) continue;
    const int shared = std::clamp(written - left, from, glyph.width);
    for (int y = 0; y < glyph.height; ++y) {
      const std::uint32_t* src = glyph.pixels.data() + static_cast<std::size_t>(y) * glyph.width;
      std::uint32_t* to = texture->pixels.data() + static_cast<std::size_t>(y) * full + left;
      // White texels differ in alpha alone: the larger word is the more covered.
      for (int x = from; x < shared; ++x) to[x] = std::max(to[x], src[x]);
      std::memcpy(to + shared, src + shared, sizeof(std::uint32_t) * static_cast<std::size_t>(glyph.width - shared));
    }
    written = std::max(written, left + glyph.width);
  }
  return texture;
}

std::shared_ptr<raster::Texture> FontLibrary::Impl::put_together(int index, const GlyphRow& row) {
  if (recent_lines.size() < fonts.size()) recent_lines.resize(fonts.size());
  RecentLines& recent = recent_lines[static_cast<std::size_t>(index)];
  // The one sharing the longest start with this row.
  const RecentLine* like = nullptr;
  std::size_t longest = 0;
  for (const RecentLine& line : recent.lines) {
    std::size_t same = 0;
    while (same < row.count && same < line.row.count && row.glyphs[same] == line.row.glyphs[same]) ++same;
    if (line.texture && same > longest) {
      longest = same;
      like = &line;
    }
  }
  std::shared_ptr<raster::Texture> texture = like ? row.put_together(&like->row, like->texture.get()) : row.put_together();
  if (texture) {
    RecentLine& slot = recent.lines[recent.next];
    recent.next = (recent.next + 1) % recent.lines.size();
    slot.row.count = row.count;
    std::copy_n(row.glyphs.begin(), row.count, slot.row.glyphs.begin());
    slot.texture = texture;
  }
  return texture;
}

bool FontLibrary::Impl::kept_glyph(int index, KeptGlyphs& kept, int slot) {
  auto& usable = kept.usable[static_cast<std::size_t>(slot)];
  if (usable != KeptGlyphs::Known::Unknown) return usable == KeptGlyphs::Known::Yes;
  usable = KeptGlyphs::Known::No;
  TTF_Font* f = font(index);
  const char c = static_cast<char>(kFirstComposed + slot);
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
  if (!f || TTF_GlyphMetrics32(f, static_cast<std::uint32_t>(c), &min_x, &max_x, &min_y, &max_y, &advance) != 0 ||
      advance <= 0)
    return false;
  Glyph glyph{rasterise(f, std::string(1, c)), advance, std::max(0, -min_x)};
  if (!glyph.texture || glyph.texture->empty() ||
      !std::all_of(glyph.texture->pixels.begin(), glyph.texture->pixels.end(),
                   [](std::uint32_t texel) { return (texel | kAlphaBits) == ~0u; }))
    return false;
  // A face whose advances are not whole pixels sets a long line of one
  // character wider or narrower than its whole advances add up to.
  GlyphRow many;
  many.count = kMostComposedChars;
  many.glyphs.fill(&glyph);
  if (run_width(f, std::string(kMostComposedChars, c)) != many.width()) return false;
  kept.glyphs[static_cast<std::size_t>(slot)] = std::move(glyph);
  usable = KeptGlyphs::Known::Yes;
  return true;
}

bool FontLibrary::Impl::kept_pair(int index, KeptGlyphs& kept, int first, int second) {
  auto& known = kept.pairs[static_cast<std::size_t>(first) * kComposedCharCount + static_cast<std::size_t>(second)];
  if (known != KeptGlyphs::Known::Unknown) return known == KeptGlyphs::Known::Yes;
  known = KeptGlyphs::Known::No;
  GlyphRow row;
  row.glyphs[0] = &kept.glyphs[static_cast<std::size_t>(first)];
  row.glyphs[1] = &kept.glyphs[static_cast<std::size_t>(second)];
  row.count = 2;
  const std::shared_ptr<raster::Texture> composed = row.put_together();
  const std::string two{static_cast<char>(kFirstComposed + first), static_cast<char>(kFirstComposed + second)};
  const std::shared_ptr<raster::Texture> whole = rasterise(font(index), two);
  if (!composed || !whole || composed->width != whole->width || composed->height != whole->height ||
      !(composed->pixels == whole->pixels))
    return false;
  known = KeptGlyphs::Known::Yes;
  return true;
}

bool FontLibrary::Impl::glyph_row(int index, std::string_view line, GlyphRow& row) {
  if (line.empty() || line.size() > kMostComposedChars) return false;
  std::array<int, kMostComposedChars> slots;
  for (std::size_t i = 0; i < line.size(); ++i)
    if ((slots[i] = glyph_slot(line[i])) < 0) return false;
  if (!font(index)) return false;
  if (kept_glyphs.size() < fonts.size()) kept_glyphs.resize(fonts.size());
  KeptGlyphs& kept = kept_glyphs[static_cast<std::size_t>(index)];
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!kept_glyph(index, kept, slots[i])) return false;
    if (i > 0 && !kept_pair(index, kept, slots[i - 1], slots[i])) return false;
    row.glyphs[i] = &kept.glyphs[static_cast<std::size_t>(slots[i])];
  }
  row.count = line.size();
  return true;
}

int FontLibrary::Impl::width_by_rendering(int index, const std::string& line, LineOrder order) {
  TTF_Font* f = font(index);
  if (order != LineOrder::Stored) {
    // Rendered when drawn: only its runs are measured here.
    const std::string& key = line_cache_key(line_key, index, line, order);
    if (const auto* hit = lines.find(key); hit && *hit) return (*hit)->width;
    return width_of(line_runs(index, line, order));
  }
  if (GlyphRow row; glyph_row(index, line, row)) {
    const std::string& key = cache_key(line_key, index, -1, line);
    if (!find_line(key)) keep_composed(key, put_together(index, row));
    return row.width();
  }
  const std::vector<Run> line_runs = runs(index, line);
  // Bounded so that a line too wide to be rasterised is not: no glyph of a
  // common face advances more than twice its size.
  const bool bounded = line.size() * 2 * static_cast<std::size_t>(opened[static_cast<std::size_t>(index)].size) <=
                       static_cast<std::size_t>(kMaxLineWidth);
  if (line.empty() || !bounded || line_runs.size() != 1 || line_runs[0].face != f) return width_of(line_runs);
  const std::string& key = cache_key(line_key, index, -1, line);
  if (const auto* hit = lines.find(key)) return *hit ? (*hit)->width : width_of(line_runs);
  std::shared_ptr<raster::Texture> texture = rasterise(f, line);
  // SDL_ttf sizes the surface it renders as it measures a line; a line it
  // renders nothing of is measured.
  const int width = texture ? texture->width : width_of(line_runs);
  if (width > kMaxLineWidth) texture.reset();
  keep_line(key, std::move(texture));
  return width;
}

std::shared_ptr<const raster::Texture> FontLibrary::render(int index, const std::string& line, int width,
                                                         LineOrder order) {
  index = impl_->effective(index);
  if (line.empty()) return nullptr;
  const std::string& key = line_cache_key(impl_->line_key, index, line, order);
  if (auto* hit = impl_->find_line(key)) return *hit;

  std::shared_ptr<raster::Texture> texture;
  if (Impl::GlyphRow row; order == LineOrder::Stored && impl_->glyph_row(index, line, row)) {
    return impl_->keep_composed(key, impl_->put_together(index, row));
  } else if (TTF_Font* f = impl_->font(index)) {
    const std::vector<Run> runs = impl_->line_runs(index, line, order);
    // Measuring shapes the line as much as rasterising it does.
    if (width < 0) width = impl_->width_of(runs);
    if (width <= kMaxLineWidth)
      texture = runs.size() == 1 && runs[0].face == f && !runs[0].right_to_left ? rasterise(f, runs[0].text)
                                                                               : compose(f, runs, width);
  }
  return impl_->keep_line(key, std::move(texture));
}

LineOrder FontLibrary::order_of(std::string_view line) {
  if (!text::bidi::needs_reordering(line)) return LineOrder::Stored;
  return text::bidi::paragraph_direction(line) == text::bidi::Direction::RightToLeft ? LineOrder::RightToLeft
                                                                                       : LineOrder::LeftToRight;
}

std::vector<CharPlace> FontLibrary::char_places(int index, std::string_view line) {
  std::vector<CharPlace> places;
  const LineOrder order = order_of(line);
  index = impl_->effective(index);
  if (order == LineOrder::Stored || !impl_->font(index)) return places;
  // The character each byte of the line starts, by byte.
  std::vector<std::size_t> char_at(line.size() + 1, 0);
  std::size_t count = 0;
  for (std::size_t at = 0; at < line.size(); ++count) {
    const std::size_t size = text::char_size(line, at);
    for (std::size_t b = at; b < at + size; ++b) char_at[b] = count;
    at += size;
  }
  places.resize(count);
  int left = 0;
  for (const Run& run : impl_->line_runs(index, line, order)) {
    const int width = run_width(run);
    // The run's starts as wide as they are shaped alone; a long run by its
    // characters' advances, scaled to the run's width, so that a pasted
    // page is measured in one pass.
    std::vector<int> starts{0};
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < run.text.size(); at += text::char_size(run.text, at)) offsets.push_back(at);
    constexpr std::size_t kShapedStarts = 64;
    if (offsets.size() <= kShapedStarts) {
      for (std::size_t k = 1; k < offsets.size(); ++k)
        starts.push_back(run_width(Run{run.face, run.text.substr(0, offsets[k]), run.right_to_left, run.script}));
    } else {
      std::vector<int> advances;
      long long sum = 0;
      for (std::size_t k = 0; k < offsets.size(); ++k) {
        const std::size_t end = k + 1 < offsets.size() ? offsets[k + 1] : run.text.size();
        advances.push_back(run_width(run.face, run.text.substr(offsets[k], end - offsets[k])));
        sum += advances.back();
      }
      long long pen = 0;
      for (std::size_t k = 0; k + 1 < offsets.size(); ++k) {
        pen += advances[k];
        starts.push_back(sum > 0 ? static_cast<int>(pen * width / sum) : 0);
      }
    }
    starts.push_back(width);
    // Shaping a start alone may end it in a wider form than it has in the run.
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] = std::clamp(starts[k], starts[k - 1], width);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      CharPlace& place = places[char_at[run.begin + offsets[k]]];
      place.right_to_left = run.right_to_left;
      place.left = run.right_to_left ? left + width - starts[k + 1] : left + starts[k];
      place.right = run.right_to_left ? left + width - starts[k] : left + starts[k + 1];
    }
    left += width;
  }
  return places;
}

long long FontLibrary::rasterised_lines() const { return impl_->rasterised; }

std::size_t FontLibrary::kept_lines() const { return impl_->lines.size(); }

}  // namespace rt::fonts
