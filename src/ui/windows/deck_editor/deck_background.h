// The deck editor's side of the colour picker: the colour the picker hands
// back becomes the background of the editor's working copy of the deck,
// with one undo step.
#pragma once

#include <functional>

#include "runtime/value.h"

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

}  // namespace ui::deck_editor
