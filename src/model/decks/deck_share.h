// Decks between installations: the deck share string that the main
// window's copy action puts on the clipboard, and `scr_install_deck`, which
// checks one and adds its deck to main_json (replacing the deck with the
// same unique_id). Protected decks travel obfuscated (scrambled with a key
// every copy of the program holds, so no secret) and only someone who knows
// the deck's password can copy one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/decks/deck_services.h"
#include "model/decks/decks.h"
#include "runtime/value.h"

namespace rt {
class BufferStore;
class Runtime;
}
namespace core {
class Alerts;
}

namespace model {

// Limits on what a share string may bring in; more is refused whole.
inline constexpr std::size_t kMaxShareImages = 1000;
inline constexpr std::size_t kMaxShareImageBytes = std::size_t{64} * 1024 * 1024;
// The largest picture an imported deck brings: nothing the program draws
// needs more (a deck canvas on a 4K screen is smaller; a button or a
// thumbnail far smaller). And all pictures of one share string together,
// frames counted: what one import decodes and keeps loaded. Pictures past
// either are left out with a toast; the deck comes in without them.
inline constexpr int kMaxShareImageSide = 4096;
inline constexpr std::int64_t kMaxShareImagePixels = std::int64_t{2} * kMaxShareImageSide * kMaxShareImageSide;

// How an imported deck comes in. A deck from a share string is someone
// else's code: it arrives switched off, so none of its triggers, hotkeys or
// timers runs before the user has looked at it and switched it on.
enum class DeckArrival { SwitchedOff, AsCarried };

// The share string of a deck (a deck_record map; current_encryption is
// left out). A protected deck (encrypted true) is padded and scrambled; the
// padding depends on the deck text alone, so a deck gives the same string
// each time and the program's seeded generator is not touched.
// With include_images, the images the deck names (background, buttons, and
// "Modify Button/Group" commands) that exist in image/ travel along.
std::string deck_share_string(rt::Runtime& runtime, rt::Handle deck, bool include_images);

// The main window's copy action on main_json[selected_deck]: asks a
// protected deck's password, asks whether images go along, puts the share
// string on the clipboard and says so. False when nothing was copied.
bool copy_deck_to_clipboard(rt::Runtime& runtime, core::CoreState& core, const Decks& decks, core::Alerts& alerts,
                            double selected_deck);

// `scr_install_deck`: imports one share string. quiet true replaces a deck
// with the same unique_id without asking. Everything is checked before
// anything changes: a string that is not a share string or a deck that does
// not read is refused with a toast and nothing is written. An image whose
// name is not a bare file name or whose data is not a picture is skipped,
// whatever its name's extension; a picture past the limits above is left
// out and said so. No image is ever written outside image/, and none over a
// file that is there already. Decoding the pictures lets the frame's
// network work through now and then, as a modal dialog does. A unique_id
// that cannot name a file gets a new one (the deck then comes in as a new
// deck). A verification code that does not match only warns
// (manuallyEdited). Ends with the decks saved and reloaded; a deck that
// arrives switched off says so in a toast.
void scr_install_deck(DeckServices& services, Decks& decks, std::string_view share_string,
                      const rt::Value& quiet = rt::Value(), DeckArrival arrival = DeckArrival::SwitchedOff,
                      rt::Handle editor_deck = rt::kNoHandle);

// The SHA-1 verification code of a (padded) deck text.
std::string deck_verification_code(const rt::BufferStore& buffers, std::string_view deck_text);

}  // namespace model
