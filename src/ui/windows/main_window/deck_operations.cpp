/*
 * Edits the deck list for the main window and keeps the selection pointing at the right deck. The
 * records in main_json and the thumbnail sprites in deck_picture are parallel lists, so adding,
 * deleting and moving a deck make the same change at the same index in both. Operations on the
 * selection resolve it through selected_index first and return false, with nothing changed, when
 * it names no deck. The selection is set before save_and_reload, which comes last so that the
 * finished list is what gets written and read back.
 */
#include "ui/windows/main_window/deck_operations.h"

#include <optional>
#include <string>

#include "core/json/json_convert.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/shown_text.h"
#include "model/decks/button_index.h"
#include "model/decks/deck_records.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_share_checks.h"
#include "model/decks/deck_store.h"
#include "model/decks/record_lists.h"
#include "model/decks/thumbnail.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/system/datetime.h"
#include "ui/frame/window.h"
#include "ui/windows/main_window/main_window_state.h"

namespace ui::main_window {
namespace {

// Signed, so that it compares directly with the -1 of selected_index; a list that does not exist
// counts as empty.
std::ptrdiff_t deck_count(const DeckOperations& ops) {
  const rt::ListStore& lists = ops.services.runtime.lists();
  return lists.exists(ops.decks.main_json) ? static_cast<std::ptrdiff_t>(lists.size(ops.decks.main_json)) : 0;
}

// The index is not checked here: callers pass one that selected_index has returned.
rt::Handle deck_at(const DeckOperations& ops, std::ptrdiff_t index) {
  return ops.services.runtime.lists().get(ops.decks.main_json, index).handle();
}

// Creates the list on first use, so callers can ask its size at once. It may still be shorter than
// main_json, which is why they compare that size with their index before reading.
rt::Handle pictures(DeckOperations& ops) {
  rt::ListStore& lists = ops.services.runtime.lists();
  if (!lists.exists(ops.window.deck_picture)) ops.window.deck_picture = lists.create();
  return ops.window.deck_picture;
}

// A failed save has told the user already; the change stays in memory.
void save_and_reload(DeckOperations& ops) {
  (void)model::scr_save_project(ops.services.runtime, ops.services.core, ops.decks, ops.services.notices);
  // Runs whether or not the save succeeded.
  model::scr_reinit_decks(ops.services, ops.decks);
}

// Swaps the decks at a and a + 1 in main_json and deck_picture alike.
void swap_with_next(DeckOperations& ops, std::ptrdiff_t a) {
  rt::ListStore& lists = ops.services.runtime.lists();
  // take hands the record over alive, whereas remove would destroy it along with its contents.
  // With a = 2, the deck at 3 leaves the list and goes back in at 2, and the one that was at 2
  // slides to 3.
  const rt::Handle deck = lists.take(ops.decks.main_json, a + 1);
  lists.insert(ops.decks.main_json, a, deck);
  // The record goes in as a bare handle; without this mark is_map would not know it for a deck and
  // selected_index would refuse it.
  lists.mark_map(ops.decks.main_json, a);
  const rt::Handle thumbs = pictures(ops);
  // Both entries of the pair must exist: with a = 2 the list needs at least four pictures,
  // otherwise it stays as it is.
  if (static_cast<std::ptrdiff_t>(lists.size(thumbs)) > a + 1) {
    const rt::Value picture = lists.get(thumbs, a + 1);
    lists.remove(thumbs, a + 1);
    lists.insert(thumbs, a, picture);
  }
}

// "ID<k>" for each button of the copy, k counting up past every id in use.
void give_new_button_ids(DeckOperations& ops, rt::Handle deck) {
  // New ids are not entered in button_id_list here, so k is never reset between buttons; that
  // alone keeps the ids within the copy distinct. With ID1 and ID3 in use, three buttons get ID2,
  // ID4 and ID5.
  rt::MapStore& maps = ops.services.runtime.maps();
  rt::ListStore& lists = ops.services.runtime.lists();
  const rt::Handle buttons = model::deck_button_list(maps, deck);
  if (buttons == rt::kNoHandle) return;
  const bool indexed = maps.exists(ops.decks.button_id_list);
  long long k = 1;
  for (std::size_t b = 0; b < lists.size(buttons); ++b) {
    if (!lists.is_map(buttons, b)) continue;
    while (indexed && maps.has(ops.decks.button_id_list, "ID" + std::to_string(k))) ++k;
    maps.set(lists.get(buttons, b).handle(), model::button_keys::button_id, "ID" + std::to_string(k));
    ++k;
  }
}

}  // namespace

// The negated comparison also turns away a selection that is not a number, and both bounds are
// tested before the cast. An entry that is not a map counts as no selection, so callers can read
// deck fields from the result.
std::ptrdiff_t selected_index(const DeckOperations& ops) {
  const double selected = ops.window.selected_deck;
  if (!(selected >= 0) || selected >= static_cast<double>(deck_count(ops))) return -1;
  const auto index = static_cast<std::ptrdiff_t>(selected);
  return ops.services.runtime.lists().is_map(ops.decks.main_json, index) ? index : -1;
}

void add_deck(DeckOperations& ops) {
  rt::ListStore& lists = ops.services.runtime.lists();
  ops.services.triggers.keep_commands_of_runs();
  const rt::Handle deck = model::scr_create_new_deck(ops.services.runtime, ops.services.clock, ops.decks);
  if (!lists.exists(ops.decks.main_json)) ops.decks.main_json = lists.create();
  lists.add(ops.decks.main_json, deck);
  lists.mark_map(ops.decks.main_json, static_cast<std::ptrdiff_t>(lists.size(ops.decks.main_json)) - 1);
  // The placeholder for a deck without a thumbnail keeps deck_picture as long as the deck list
  // grows.
  lists.add(pictures(ops), -1);
  save_and_reload(ops);
}

void paste_deck(DeckOperations& ops) {
  std::optional<std::string> pasted = ops.services.runtime.clipboard().read_text();
  ops.window.paste_deck_string = pasted.value_or(std::string());
  // A clipboard that could not be read has said so: no second message
  // about a share string that never came.
  if (!pasted) return;
  model::scr_install_deck(ops.services, ops.decks, ops.window.paste_deck_string);
}

bool edit_deck(DeckOperations& ops) {
  const std::ptrdiff_t s = selected_index(ops);
  if (s < 0) return false;
  // An editor that did not open leaves the window its input.
  if (!ops.editor.open(ops.services.runtime.maps().find(deck_at(ops, s), model::deck_keys::unique_id).to_text()))
    return false;
  // A give-back still pending must not wake the window under the editor.
  if (ops.main)
    frame::Opener(*ops.main, ops.window.allow_click).take_input();
  else
    ops.window.allow_click = 0;
  return true;
}

// Nothing is touched until the question is answered with yes, and No is the default answer.
bool delete_deck(DeckOperations& ops, DeleteAsked asked) {
  const std::ptrdiff_t s = selected_index(ops);
  if (s < 0) return false;
  rt::Runtime& runtime = ops.services.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle deck = deck_at(ops, s);
  const char* section = asked == DeleteAsked::FromMenu ? "generalAlerts" : "deckRightClick";
  const char* key = asked == DeleteAsked::FromMenu ? "deleteConfirm" : "deleteDeck";
  const std::string question =
      ops.context.text(section, key, core::shown_name(maps.find(deck, model::deck_keys::deck_name).to_text()));
  if (!ops.context.dialogs().show_question(question, rt::QuestionDefault::No)) return false;

  ops.services.triggers.keep_commands_of_runs();
  // Read while the record still exists, since removing the list entry below destroys it.
  const std::string id = maps.find(deck, model::deck_keys::unique_id).to_text();
  // The id becomes part of a file path, so a file is deleted only when the id passes this check.
  if (model::is_safe_unique_id(id)) {
    const std::string thumbnail = model::thumbnail_path(id);
    if (runtime.files().file_exists(thumbnail)) runtime.files().file_delete(thumbnail);
  }
  const rt::Handle thumbs = pictures(ops);
  if (static_cast<std::ptrdiff_t>(lists.size(thumbs)) > s) {
    const rt::Handle sprite = lists.get(thumbs, s).handle();
    // The list holds only the sprite's handle, so the sprite itself is freed before its entry
    // goes; the placeholder -1 is skipped.
    if (sprite >= 0 && runtime.display().sprite_exists(sprite)) runtime.display().sprite_delete(sprite);
    lists.remove(thumbs, s);
  }
  lists.remove(ops.decks.main_json, s);  // the record goes with everything in it
  // Left alone, the old index would now name the deck that slid into the gap.
  ops.window.selected_deck = -1;
  save_and_reload(ops);
  return true;
}

bool duplicate_deck(DeckOperations& ops) {
  const std::ptrdiff_t s = selected_index(ops);
  if (s < 0) return false;
  rt::Runtime& runtime = ops.services.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle copy = core::scr_copy_json(runtime, deck_at(ops, s), 1.0);
  // The copy is saved in a scrambled form of its own.
  maps.remove(copy, model::deck_keys::current_encryption);
  // The editor opens a deck by this id and the thumbnail file is named after it, so the copy
  // cannot share the source's.
  maps.set(copy, model::deck_keys::unique_id,
           model::deck_unique_id(ops.services.clock.current_fields(), runtime.random()));
  give_new_button_ids(ops, copy);
  lists.add(ops.decks.main_json, copy);
  const auto last = static_cast<std::ptrdiff_t>(lists.size(ops.decks.main_json)) - 1;
  lists.mark_map(ops.decks.main_json, last);
  ops.window.selected_deck = static_cast<double>(last);
  save_and_reload(ops);
  return true;
}

bool move_deck_left(DeckOperations& ops) {
  const std::ptrdiff_t s = selected_index(ops);
  // Covers both no selection (-1) and the first deck (0), which has no left neighbour.
  if (s < 1) return false;
  ops.services.triggers.keep_commands_of_runs();
  // The helper takes the left index of the pair: with s = 3, decks 2 and 3 change places and the
  // selection becomes 2.
  swap_with_next(ops, s - 1);
  ops.window.selected_deck = static_cast<double>(s - 1);
  save_and_reload(ops);
  return true;
}

bool move_deck_right(DeckOperations& ops) {
  const std::ptrdiff_t s = selected_index(ops);
  // With five decks, s = 4 is refused because 4 + 1 reaches the count.
  if (s < 0 || s + 1 >= deck_count(ops)) return false;
  ops.services.triggers.keep_commands_of_runs();
  swap_with_next(ops, s);
  ops.window.selected_deck = static_cast<double>(s + 1);
  save_and_reload(ops);
  return true;
}

}  // namespace ui::main_window
