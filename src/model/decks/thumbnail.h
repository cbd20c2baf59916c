// Deck thumbnails: the deck drawn at 1024 x 768 off-screen and saved as a
// quarter-size PNG, thumbnail/<unique_id>.png, which the main window shows
// in its deck list.
#pragma once

#include <functional>
#include <string>

#include "core/utils/result.h"
#include "model/decks/decks.h"
#include "runtime/graphics/display.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}


namespace model {

inline constexpr int kDeckCanvasWidth = 1024;
inline constexpr int kDeckCanvasHeight = 768;
inline constexpr int kThumbnailWidth = 256;
inline constexpr int kThumbnailHeight = 192;

// The thumbnail file of a deck id, relative to the program folder.
std::string thumbnail_path(const std::string& unique_id);

// Composes one deck button as the decks show it at the origin of surface,
// on a transparent background: the interface's renderer, handed down.
// image is a loaded sprite or -1 for none; colour is 0xBBGGRR.
using ComposeDeckButton = std::function<void(rt::Handle surface, double width, double height, double border,
                                             rt::Handle image, rt::Colour colour, const std::string& text,
                                             bool stretch)>;

// Draws the deck (its background image when loaded in loaded_sprites, then
// every button in list order, each composed by compose in a surface of its
// own size; the background colour is not drawn) and saves the 256 x 192 PNG
// at path (relative to the program folder), replacing any file there.
// Without compose only the background is drawn. Fails when it could not be
// written.
core::Result<> render_deck_thumbnail(rt::Runtime& runtime, const Decks& decks, rt::Handle deck,
                                     const std::string& path, const ComposeDeckButton& compose);

}  // namespace model
