#include "ui/windows/deck_editor/deck_background.h"

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"

namespace ui::deck_editor {

void apply_background_colour(Context& context, rt::Handle deck, double colour,
                             const std::function<void()>& record_undo) {
  rt::MapStore& maps = context.runtime().maps();
  if (!maps.exists(deck)) return context.alert("The deck editor is closed; the colour was not kept.");
  const rt::Value current = maps.find(deck, "background_color");
  if (current.is_number() && current.real() == colour) return context.log("Same color.");
  if (record_undo) record_undo();
  maps.set(deck, "background_color", colour);
}

}  // namespace ui::deck_editor
