// Deck thumbnails: the deck drawn at 1024 x 768 off-screen and saved as a
// quarter-size PNG, thumbnail/<unique_id>.png, which the main window shows
// in its deck list.
#pragma once

#include <string>

#include "core/utils/result.h"
#include "model/decks/decks.h"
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

// Draws the deck (its background image when loaded in loaded_sprites, then
// every button in list order; the background colour is not drawn) and saves
// the 256 x 192 PNG at path (relative to the program folder), replacing any
// file there. Fails when it could not be written.
core::Result<> render_deck_thumbnail(rt::Runtime& runtime, const Decks& decks, rt::Handle deck,
                                     const std::string& path);

}  // namespace model
