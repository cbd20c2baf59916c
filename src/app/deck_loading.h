// The decks at start-up: the deck store with its two older generations,
// the repair of what was loaded (protected decks, missing keys, parameter
// keys from the catalogue) and the button images.
#pragma once

#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}
namespace model {
struct Decks;
}
namespace ui {
struct Interface;
}

namespace app {

enum class DeckLoadOutcome { Continue, EndProgram };

// Fills main_json and crc_list. The newest store file is used when it can
// be read and holds a deck list; otherwise "_old", then "_veryold" are
// tried (each whether or not the one before exists), with one toast that
// says whether the newest was missing, empty or unreadable, and the
// generation used is remembered in Decks::deck_store_fallback. No store
// file at all means no decks (a folder in a file's place is an unusable
// store). When none of them can be used, the user is told in a modal
// message and the program is to end.
DeckLoadOutcome load_decks(rt::Runtime& runtime, core::CoreState& core, model::Decks& decks, ui::Interface& interface);

// The repairs of the loaded decks, in deck order (also for tests with a
// catalogue of their own).
void repair_decks(rt::Runtime& runtime, core::CoreState& core, model::Decks& decks, core::Alerts& alerts);

// All button pictures together take at most this many pixels, frames
// counted; one takes no more than a deck import lets one picture be.
inline constexpr std::int64_t kMaxButtonPicturePixels = std::int64_t{256} << 20;

// Loads the picture of every button that names one into loaded_sprites, in
// deck and button order, once the decks and their index stand: the app
// clients and chat are served while a large one decodes. A picture past
// the side limit or past what the pictures before it left of the total is
// not decoded and stays missing, and one toast says how many.
void load_button_pictures(rt::Runtime& runtime, model::Decks& decks, core::Alerts& alerts);

}  // namespace app
