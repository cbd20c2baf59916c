#include "ui/windows/main_window/share_dialogs.h"

#include <cmath>
#include <cstdint>

#include "core/hashing/sha256_text.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "model/decks/deck_edit.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_store.h"
#include "model/decks/record_lists.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"
#include "ui/windows/main_window/deck_operations.h"
#include "ui/windows/main_window/main_window_state.h"

namespace ui::main_window {

bool copy_selected_deck(DeckOperations& ops) {
  const std::ptrdiff_t s = selected_index(ops);
  if (s < 0) return false;
  return model::copy_deck_to_clipboard(ops.services.runtime, ops.services.core, ops.decks, ops.services.alerts,
                                       static_cast<double>(s));
}

bool unlock_deck(DeckOperations& ops, std::ptrdiff_t index) {
  rt::Runtime& runtime = ops.services.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (index < 0 || !lists.exists(ops.decks.main_json) || !lists.is_map(ops.decks.main_json, index)) return false;
  const rt::Handle deck = lists.get(ops.decks.main_json, index).handle();
  const std::string typed =
      ops.context.dialogs().get_string(ops.context.text("deckRightClick", "pwDeck"), "");
  // The press on the icon started a drag as well.
  ops.window.drag_x = -1;
  // Without a stored digest no typed text matches: a deck marked protected
  // by hand stays protected rather than opening to anyone.
  const rt::Value stored = maps.find(deck, model::deck_keys::encryption_key);
  if (!stored.is_string() || core::sha256(typed) != stored.string()) return false;

  maps.remove(deck, model::deck_keys::encrypted);
  maps.remove(deck, model::deck_keys::encryption_key);
  maps.remove(deck, model::deck_keys::current_encryption);
  const rt::Handle buttons = model::deck_button_list(maps, deck);
  for (std::size_t b = 0; buttons != rt::kNoHandle && b < lists.size(buttons); ++b) {
    if (!lists.is_map(buttons, b)) continue;
    const rt::Handle button = lists.get(buttons, b).handle();
    if (!maps.has(button, model::button_keys::protected_button)) continue;
    maps.remove(button, model::button_keys::protected_button);
    // Flags from a file may be any number; only a whole one in range has bits.
    const double functions = maps.find(button, model::button_keys::functions).real();
    if (functions >= 0 && functions < 0x1p53 && std::floor(functions) == functions)
      maps.set(button, model::button_keys::functions,
               static_cast<double>(static_cast<std::int64_t>(functions) & ~std::int64_t{model::button_flag::kProtected}));
  }
  ops.services.alerts.scr_alert(ops.context.text("deckRightClick", "unlockedDeck"));
  // A failed save has told the user already.
  (void)model::scr_save_project(runtime, ops.services.core, ops.decks, ops.services.notices);
  return true;
}

}  // namespace ui::main_window
