// The deck editor's background: the colour the picker hands back, and the
// picture picked from disk, for the editor's working copy of the deck.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runtime/value.h"

namespace model {
struct Decks;
}
namespace ui {
class Context;
}

namespace ui::deck_editor {

// `deck` is the working copy as the editor holds it when the colour comes
// back (kNoHandle once the editor closed); `record_undo` records the undo
// step, before the copy changes. The same colour changes nothing and only
// says so in the developer log.
void apply_background_colour(Context& context, rt::Handle deck, double colour,
                             const std::function<void()>& record_undo);

// Asks for a picture and stores it in image/ as it is (over a picture of
// the same name, which every deck and button using the name then shows),
// shown at once and its checksum in crc_list, as every imported picture. Its name there, or nothing when the user
// cancelled or the file was refused (a toast has said why).
std::optional<std::string> store_background_picture(Context& context, model::Decks& decks);

}  // namespace ui::deck_editor
