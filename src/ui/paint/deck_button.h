// One deck button as a deck shows it: the body in the button's colour, its
// picture in one of three styles (framed, edge to edge, inset), in the
// framed style a decorative frame, and its text fitted and centred with a
// drop shadow. The button is composed off-screen, where its alpha can be
// cut and restored, and then drawn at its place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/value.h"
#include "ui/paint/colour.h"

namespace ui {

class Context;

namespace paint {

// The picture of a button: a sprite whose frame 0 is drawn, kNoPicture for
// none, or std::nullopt for `missing_image_sprite`.
using DeckButtonPicture = std::optional<rt::Handle>;
inline constexpr rt::Handle kNoPicture = -1;

struct DeckButton {
  double width = 0, height = 0;
  // 0 to 8 as the appearance window sets it; the main window passes 1 and -1.
  // 2 and more frame the picture, 0 puts it edge to edge, the rest inset.
  double border = 0;
  DeckButtonPicture picture = kNoPicture;
  Colour colour;
  std::string text;  // unwrapped, with its own line breaks
  bool stretch = false;  // stretch the picture, else cover its rectangle and crop
  // The inset style keeps the picture's corners inside the body's rounded
  // corners (a margin of 9 by 7 instead of 5): for a picture whose corners
  // matter, a deck's thumbnail with a button in its corner.
  bool clear_corners = false;
};

// Composes the button at the origin of surface, on a transparent background,
// in the caller's font, alignment and alpha and in its own blend modes. What
// lies past the surface's right or bottom edge is cut off. The current
// target comes back; the blend mode is normal and the draw colour is left
// black or white.
void compose_deck_button(const Context& context, rt::Handle surface, const DeckButton& button);

// Draws the button with its top-left corner at (x, y) of the current target,
// at the caller's alpha and in the caller's blend mode, which it leaves set.
// A composed button is kept (in the Context) while it is drawn every frame
// with the same look, so a deck of unchanged buttons costs one copy each.
void draw_deck_button(Context& context, double x, double y, const DeckButton& button);

// The composed buttons the Context keeps between frames.
class DeckButtonTiles {
 public:
  explicit DeckButtonTiles(rt::Display& display) : display_(display) {}
  ~DeckButtonTiles();
  DeckButtonTiles(const DeckButtonTiles&) = delete;
  DeckButtonTiles& operator=(const DeckButtonTiles&) = delete;

  // Lets go of the buttons not drawn since the last call (each frame's begin).
  void end_frame();
  std::size_t size() const { return tiles_.size(); }

 private:
  friend void draw_deck_button(Context& context, double x, double y, const DeckButton& button);

  // Everything the composed pixels depend on.
  using Key = std::tuple<double, double, double, rt::Handle, std::uint64_t, std::uint32_t, std::string, bool, bool,
                         int, int, int, double, bool, bool, int, int>;
  struct Tile {
    rt::Handle surface = rt::kNoHandle;
    long long pixels = 0;
    rt::Colour colour_after = 0;  // the draw colour composing it left
    std::uint32_t slot = 0;       // its place in used_in_
  };
  using Tiles = std::map<Key, Tile>;


 public:
  // The buttons drawn from a mark on, for a window whose picture is kept
  // (ui/frame/picture.h): while its kept draws are shown again instead of
  // drawn, keep() has those buttons stay as drawing them would.
  class Drawn {
   private:
    friend class DeckButtonTiles;
    std::vector<Key> keys_;
    // The same tiles' slots, while none of their owner's has gone since;
    // shared, so that a frame can mark them at its end rather than at once.
    std::shared_ptr<const std::vector<std::uint32_t>> slots_;
    std::size_t distinct_slots_ = 0;
    const DeckButtonTiles* of_ = nullptr;
    std::uint64_t erased_ = 0;
    std::uint64_t serial_ = 0;  // one per call of drawn_since
  };
  std::size_t drawn_mark() const { return drawn_.size(); }
  Drawn drawn_since(std::size_t mark) const;
  void keep(const Drawn& drawn);

 private:
  // keep() once a tile of the owner's has gone since: a lookup each. Out of
  // line, so that the slots' path is one short run.
  [[gnu::noinline]] void keep_by_keys(const Drawn& drawn);
  // Marks the tile in the slot drawn in this frame.
  void use(std::uint32_t slot);
  // Marks a tile made in this frame, which no mark of all tiles counted.
  void use_new(std::uint32_t slot);
  void mark(std::uint32_t slot);
  // Marks the slots of the pictures kept in this frame so far.
  void mark_kept();
  std::uint32_t new_slot();
  void erase(Tiles::iterator tile);

  rt::Display& display_;
  Tiles tiles_;
  // The last frame that drew each tile, by slot: side by side, so a kept
  // picture marks its buttons without a visit to each one's map node.
  std::vector<std::uint64_t> used_in_;
  std::vector<std::uint32_t> free_slots_;
  // The kept buttons drawn since the frame began.
  std::vector<Tiles::iterator> drawn_;
  long long pixels_ = 0;
  // Frames are counted so that a frame in which every tile was drawn lets
  // none go without looking at each.
  std::uint64_t frame_ = 1;
  std::size_t used_ = 0;  // tiles drawn in this frame
  // The frame in which a kept picture held every tile there was: those are
  // drawn in it without a mark each in used_in_.
  std::uint64_t all_used_in_ = 0;
  std::uint64_t erased_ = 0;
  // A frame that shows again the very pictures the last one did, and draws
  // no button itself as neither did the last, uses every tile the last one
  // left: it needs no mark per tile. Until its end is reached, the slots of
  // the pictures it kept wait here, marked once it turns out otherwise.
  std::vector<std::shared_ptr<const std::vector<std::uint32_t>>> unmarked_;
  std::vector<std::uint64_t> kept_now_, kept_last_;
  bool drew_now_ = false, drew_last_ = true;
  std::uint64_t erased_at_end_ = 0;
  mutable std::uint64_t serial_ = 0;
  // For a button composed while the kept ones fill their budget.
  rt::Handle scratch_ = rt::kNoHandle;
};

}  // namespace paint
}  // namespace ui
