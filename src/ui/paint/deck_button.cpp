#include "ui/paint/deck_button.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/nine_slice.h"
#include "ui/paint/shadow_text.h"

namespace ui::paint {

namespace {

constexpr double kBodyFrame = 7;
constexpr double kInsetMaskFrame = 8;
// A kept button is never larger than this either way, and all of them
// together stay within the pixel budget (64 MB).
constexpr int kMaxTileSide = 4096;
constexpr long long kTileBudgetPixels = 16LL << 20;

bool positive(double v) { return v > kTolerance; }  // false for NaN as well

rt::Handle sprite_of(const Context& context, SpriteId id) {
  return context.assets() ? context.assets()->sprite(id) : rt::kNoHandle;
}

// The sprite to draw as the picture, or kNoPicture; a sprite that is gone
// shows as the missing image, like an undefined one.
rt::Handle picture_of(const Context& context, const DeckButtonPicture& picture) {
  if (picture && *picture == kNoPicture) return kNoPicture;
  if (picture && context.display().sprite_exists(*picture)) return *picture;
  return sprite_of(context, SpriteId::missing_image);
}

enum class Style { no_picture, framed, edge_to_edge, inset };

Style style_of(rt::Handle picture, double b) {
  if (picture == kNoPicture) return Style::no_picture;
  if (b > 0.5) return Style::framed;
  if (std::fabs(b + 1) <= kTolerance) return Style::edge_to_edge;
  return Style::inset;
}

// Frame 0 of the picture in (m, n)-(w - m, h - n): stretched, or covering
// it with the overflow cropped evenly from both sides.
void draw_picture(rt::Display& display, rt::Handle picture, double w, double h, double m, double n, bool stretch) {
  const double pw = w - 2 * m, ph = h - 2 * n;
  if (stretch) {
    display.draw_sprite_stretched_ext(picture, 0, m, n, pw, ph, rt::kColourWhite, 1);
    return;
  }
  display.set_colour(rt::kColourWhite);
  const double sw = display.sprite_width(picture), sh = display.sprite_height(picture);
  double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (pw / ph - sw / sh > kTolerance) {
    const double q = (ph / (pw / sw)) / sh;
    v0 = (1 - q) / 2;
    v1 = q + (1 - q) / 2;
  } else {
    const double q = (pw / (ph / sh)) / sw;
    u0 = (1 - q) / 2;
    u1 = q + (1 - q) / 2;
  }
  // An empty picture or rectangle gives no crop to draw.
  if (!std::isfinite(u0 + u1 + v0 + v1)) return;
  auto at = [](double x, double y, double u, double v) { return rt::TriangleVertex{x, y, u, v}; };
  const std::vector<rt::TriangleVertex> vertices = {
      at(m, n, u0, v0),         at(w - m, n, u1, v0), at(m, h - n, u0, v1),
      at(w - m, h - n, u1, v1), at(w - m, n, u1, v0), at(m, h - n, u0, v1),
  };
  display.draw_triangle_list_sprite(picture, 0, vertices);
}

void draw_picture(rt::Display& display, rt::Handle picture, double w, double h, double m, bool stretch) {
  draw_picture(display, picture, w, h, m, m, stretch);
}

// The text centred on the box, at scale s, in white with a 3-pixel shadow;
// left out when it cannot fit.
void draw_caption(const Context& context, const DeckButton& button, double fx, double fy) {
  const double s = fx - fy > kTolerance ? fy : fx;
  if (!positive(s) || !positive(fy)) return;
  rt::Display& display = context.display();
  display.set_colour(rt::kColourBlack);
  // An empty text draws nothing, at any scale.
  if (!button.text.empty() && std::isfinite(s)) {
    const double cx = std::floor(std::trunc(button.width) / 2);
    const double cy = std::floor(std::trunc(button.height) / 2);
    drop_shadow_text_transformed(context, cx, cy, button.text, kWhite, std::nullopt, 3.0, 3.0, s);
  }
  display.set_colour(rt::kColourWhite);
}

}  // namespace

void compose_deck_button(const Context& context, rt::Handle surface, const DeckButton& button) {
  rt::Display& display = context.display();
  const double w = button.width, h = button.height, b = button.border - 1;
  const rt::Handle picture = picture_of(context, button.picture);
  const Style style = style_of(picture, b);
  const double tw = display.string_width(button.text), th = display.string_height(button.text);

  display.surface_set_target(surface);
  display.clear(rt::kColourBlack, 0);
  // A button looks the same whatever blend mode its caller draws it in.
  display.set_blend_mode(rt::BlendMode::Normal);
  draw_sprite_button(context, w, h, kBodyFrame, button.colour, b);
  // Keep the body's colours, drop its alpha: the picture and text go on a clear box.
  display.set_blend_mode(rt::BlendMode::Subtractive);
  display.set_colour(rt::kColourBlack);
  display.draw_rectangle(0, 0, w, h, false);
  display.set_blend_mode(rt::BlendMode::Normal);

  // The framed style's margin grows with the border; the others keep 18 pixels for the text.
  const double room = style == Style::framed ? 24 + 12 * b : 18;
  const double fx = (w - room) / tw, fy = (h - room) / th;
  bool restore_alpha = true;
  switch (style) {
    case Style::framed:
      // Checked on the room itself, so an empty text (0 / 0) in a box with no room draws no picture.
      if (positive(w - room) && positive(h - room) && positive(fx) && positive(fy))
        draw_picture(display, picture, w, h, 8 + 6 * b, button.stretch);
      draw_sprite_button(context, w, h, b - 1, button.colour, b);
      break;
    case Style::edge_to_edge:
      draw_picture(display, picture, w, h, 0, button.stretch);
      restore_alpha = false;
      break;
    case Style::inset:
      // The mask's corners are rounded with a radius of 24: a corner 9 by 7
      // in lies inside the round, one 5 by 5 in is cut.
      if (button.clear_corners)
        draw_picture(display, picture, w, h, 9, 7, button.stretch);
      else
        draw_picture(display, picture, w, h, 5, button.stretch);
      display.set_blend_mode(rt::BlendMode::Subtractive);
      draw_sprite_button(context, w, h, kInsetMaskFrame, kWhite, 0);
      display.set_colour(rt::kColourBlack);
      display.draw_rectangle(-1, -1, w + 1, h + 1, false);
      display.set_blend_mode(rt::BlendMode::Additive);
      draw_sprite_button(context, w, h, kBodyFrame, kBlack, 0);
      draw_sprite_button(context, w, h, kBodyFrame, kBlack, 0);
      display.set_blend_mode(rt::BlendMode::Normal);
      break;
    case Style::no_picture:
      draw_sprite_button(context, w, h, kBodyFrame, button.colour, 0);
      break;
  }
  draw_caption(context, button, fx, fy);
  if (restore_alpha) {
    display.set_blend_mode(rt::BlendMode::Additive);
    draw_sprite_button(context, w, h, kBodyFrame, kBlack, b);
    display.set_blend_mode(rt::BlendMode::Normal);
  }
  display.surface_reset_target();
}

void draw_deck_button(Context& context, double x, double y, const DeckButton& button) {
  rt::Display& display = context.display();
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(button.width) || !std::isfinite(button.height))
    return;
  const rt::BlendMode caller_blend = display.blend_mode();
  // Only what can show in the target is kept: no more of the button than
  // reaches the target's far edges from where it starts, or from the
  // target's own edge when it starts inside. So a button no larger than the
  // target is kept whole wherever it is, and one sliding past an edge is not
  // composed again.
  const rt::Handle target = display.current_target();
  const double target_w = target < 0 ? display.gui_width() : display.surface_width(target);
  const double target_h = target < 0 ? display.gui_height() : display.surface_height(target);
  if (std::ceil(target_w - x) < 1 || std::ceil(target_h - y) < 1 || x + button.width <= 0 ||
      y + button.height <= 0)
    return;
  const double shown_w = std::min(std::ceil(button.width), std::ceil(target_w - std::min(x, 0.0)));
  const double shown_h = std::min(std::ceil(button.height), std::ceil(target_h - std::min(y, 0.0)));
  if (shown_w < 1 || shown_h < 1) return;
  const int tile_w = static_cast<int>(std::min<double>(shown_w, kMaxTileSide));
  const int tile_h = static_cast<int>(std::min<double>(shown_h, kMaxTileSide));

  // The context ends their frame when it begins the next.
  if (!context.deck_button_tiles) context.deck_button_tiles = std::make_shared<DeckButtonTiles>(display);
  DeckButtonTiles& tiles = *context.deck_button_tiles;
  const rt::Handle picture = picture_of(context, button.picture);
  const DeckButtonTiles::Key key{button.width,
                                 button.height,
                                 button.border,
                                 picture,
                                 picture < 0 ? 0 : display.sprite_content(picture),
                                 button.colour.bgr_value(),
                                 button.text,
                                 button.stretch,
                                 button.clear_corners,
                                 display.font(),
                                 static_cast<int>(display.halign()),
                                 static_cast<int>(display.valign()),
                                 display.alpha(),
                                 display.texture_filter(),
                                 context.shadows > 0.5,
                                 tile_w,
                                 tile_h};
  auto found = tiles.tiles_.find(key);
  if (found != tiles.tiles_.end() && !display.surface_exists(found->second.surface)) {
    std::erase(tiles.drawn_, found);
    tiles.erase(found);
    found = tiles.tiles_.end();
  }
  rt::Handle tile = rt::kNoHandle;
  if (found != tiles.tiles_.end()) {
    tiles.use(found->second.slot);
    tiles.drawn_.push_back(found);
    tile = found->second.surface;
    // A kept button leaves the draw colour as composing it did.
    display.set_colour(found->second.colour_after);
  } else {
    const long long pixels = static_cast<long long>(tile_w) * tile_h;
    DeckButtonTiles::Tile* kept = nullptr;
    if (tiles.pixels_ + pixels <= kTileBudgetPixels) {
      tile = display.surface_create(tile_w, tile_h);
      const auto made = tiles.tiles_.emplace(key, DeckButtonTiles::Tile{tile, pixels, 0, tiles.new_slot()}).first;
      tiles.use_new(made->second.slot);
      tiles.drawn_.push_back(made);
      kept = &made->second;
      tiles.pixels_ += pixels;
    } else {
      // Past the budget the button is composed afresh in one shared surface.
      if (tiles.scratch_ < 0 || !display.surface_exists(tiles.scratch_) ||
          display.surface_width(tiles.scratch_) < tile_w || display.surface_height(tiles.scratch_) < tile_h) {
        if (tiles.scratch_ >= 0 && display.surface_exists(tiles.scratch_)) display.surface_free(tiles.scratch_);
        tiles.scratch_ = display.surface_create(tile_w, tile_h);
      }
      tile = tiles.scratch_;
    }
    compose_deck_button(context, tile, button);
    if (kept) kept->colour_after = display.colour();
  }
  // Drawn again under additive blending, a button glows.
  display.set_blend_mode(caller_blend);
  display.draw_surface_part(tile, 0, 0, tile_w, tile_h, x, y);
}

DeckButtonTiles::~DeckButtonTiles() {
  for (const auto& [key, tile] : tiles_)
    if (display_.surface_exists(tile.surface)) display_.surface_free(tile.surface);
  if (scratch_ >= 0 && display_.surface_exists(scratch_)) display_.surface_free(scratch_);
}

void DeckButtonTiles::use(std::uint32_t slot) {
  drew_now_ = true;
  mark(slot);
}

void DeckButtonTiles::use_new(std::uint32_t slot) {
  drew_now_ = true;
  used_in_[slot] = frame_;
  ++used_;
}

void DeckButtonTiles::mark(std::uint32_t slot) {
  if (all_used_in_ == frame_ || used_in_[slot] == frame_) return;
  used_in_[slot] = frame_;
  ++used_;
}

void DeckButtonTiles::mark_kept() {
  for (const auto& slots : unmarked_)
    for (const std::uint32_t slot : *slots) mark(slot);
  unmarked_.clear();
}

std::uint32_t DeckButtonTiles::new_slot() {
  if (free_slots_.empty()) {
    used_in_.push_back(0);
    return static_cast<std::uint32_t>(used_in_.size() - 1);
  }
  const std::uint32_t slot = free_slots_.back();
  free_slots_.pop_back();
  return slot;
}

void DeckButtonTiles::erase(Tiles::iterator tile) {
  // A slot let go may be taken again: what kept pictures hold is marked first.
  mark_kept();
  const std::uint32_t slot = tile->second.slot;
  if (all_used_in_ == frame_ || used_in_[slot] == frame_) --used_;
  used_in_[slot] = 0;
  free_slots_.push_back(slot);
  pixels_ -= tile->second.pixels;
  tiles_.erase(tile);
  ++erased_;
}

DeckButtonTiles::Drawn DeckButtonTiles::drawn_since(std::size_t mark) const {
  Drawn drawn;
  std::vector<std::uint32_t> slots;
  for (std::size_t i = mark; i < drawn_.size(); ++i) {
    drawn.keys_.push_back(drawn_[i]->first);
    slots.push_back(drawn_[i]->second.slot);
  }
  drawn.slots_ = std::make_shared<const std::vector<std::uint32_t>>(slots);
  std::sort(slots.begin(), slots.end());
  drawn.distinct_slots_ = static_cast<std::size_t>(std::unique(slots.begin(), slots.end()) - slots.begin());
  drawn.of_ = this;
  drawn.erased_ = erased_;
  drawn.serial_ = ++serial_;
  return drawn;
}

void DeckButtonTiles::keep(const Drawn& drawn) {
  if (drawn.of_ == this && drawn.erased_ == erased_) {
    kept_now_.push_back(drawn.serial_);
    // None of its tiles has gone since; as many as there are tiles, they are
    // all of them (the main window's picture, most frames).
    if (drawn.distinct_slots_ == tiles_.size()) {
      all_used_in_ = frame_;
      used_ = tiles_.size();
      return;
    }
    if (all_used_in_ != frame_) unmarked_.push_back(drawn.slots_);
    return;
  }
  keep_by_keys(drawn);
}

void DeckButtonTiles::keep_by_keys(const Drawn& drawn) {
  drew_now_ = true;  // no longer the pictures the last frame kept
  for (const Key& key : drawn.keys_) {
    const auto found = tiles_.find(key);
    if (found != tiles_.end()) mark(found->second.slot);
  }
}

void DeckButtonTiles::end_frame() {
  drawn_.clear();
  // After the last frame's end every tile left was one it used.
  const bool as_the_last = !drew_now_ && !drew_last_ && erased_ == erased_at_end_ && kept_now_ == kept_last_;
  if (as_the_last) {
    unmarked_.clear();
    used_ = tiles_.size();
  } else {
    mark_kept();
  }
  if (used_ < tiles_.size()) {
    for (auto it = tiles_.begin(); it != tiles_.end();) {
      const auto next = std::next(it);
      if (used_in_[it->second.slot] != frame_) {
        if (display_.surface_exists(it->second.surface)) display_.surface_free(it->second.surface);
        erase(it);
      }
      it = next;
    }
  }
  ++frame_;
  used_ = 0;
  kept_last_.swap(kept_now_);
  kept_now_.clear();
  drew_last_ = drew_now_;
  drew_now_ = false;
  erased_at_end_ = erased_;
}

}  // namespace ui::paint
