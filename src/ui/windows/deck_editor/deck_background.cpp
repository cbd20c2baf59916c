/*
 * Changes the background of an edited deck in two independent parts: a colour is written straight
 * into the deck's map, while a picture is chosen, read and stored, and its name is handed back for
 * the caller to use.
 */
#include "ui/windows/deck_editor/deck_background.h"

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/dialogs/dialogs.h"
#include "ui/context.h"
#include "ui/image_import/image_import.h"

namespace ui::deck_editor {

void apply_background_colour(Context& context, rt::Handle deck, double colour,
                             const std::function<void()>& record_undo) {
  rt::MapStore& maps = context.runtime().maps();
  if (!maps.exists(deck)) return context.alert(context.text("programAlerts", "colourNotKeptDeckEditorClosed"));
  const rt::Value current = maps.find(deck, "background_color");
  if (current.is_number() && current.real() == colour) return context.log("Same color.");
  // The undo step has to be recorded while the map still holds the old colour; an empty callback
  // skips it.
  if (record_undo) record_undo();
  maps.set(deck, "background_color", colour);
}

std::optional<std::string> store_background_picture(Context& context, model::Decks& decks) {
  const std::string chosen = context.dialogs().get_open_filename(image_import::kImageFilter, "");
  if (chosen.empty()) return std::nullopt;
  const std::optional<image_import::Picked> picked = image_import::read_picture(context, chosen);
  if (!picked) return std::nullopt;
  const std::optional<image_import::Imported> stored =
      image_import::store_picture(context, decks, picked->name, picked->bytes, picked->picture);
  if (!stored) return std::nullopt;
  return stored->name;
}

}  // namespace ui::deck_editor
