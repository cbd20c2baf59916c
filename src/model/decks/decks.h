// The decks and what is built from them: the one owner of the program's
// deck state. The program owns one; tests build a fresh one. Container
// fields hold handles, kNoHandle until open() or start-up (or a test) makes
// them.
#pragma once

#include <functional>
#include <string>

#include "model/decks/hotkey_index.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

struct Decks {
  // `main_json`: the list of deck_record maps, in deck order.
  rt::Handle main_json = rt::kNoHandle;
  // Checksum by deck unique_id, as last saved or loaded, and by file name of
  // each picture imported into image/ since (until the next save).
  rt::Handle crc_list = rt::kNoHandle;
  // Unique ids of the decks that are switched off.
  rt::Handle disabled_deck_list = rt::kNoHandle;
  // Button images loaded as sprites, by file name.
  rt::Handle loaded_sprites = rt::kNoHandle;
  // Buttons the app clients changed, by button id.
  rt::Handle modified_button_list = rt::kNoHandle;
  // The command catalogue the buttons' commands are read against.
  rt::Handle command_list = rt::kNoHandle;
  // While the deck editor is open: calls its argument on the editor's
  // working copy and on every deck of its undo history, so that renames
  // of OBS sources reach them as they reach the stored decks. The editor
  // sets it when it opens and clears it when it closes.
  std::function<void(const std::function<void(rt::Handle deck)>& visit)> editor_decks;
  // The same for the command editors: calls its argument on the list each
  // open one edits and on every list of its undo history, so that its
  // Save Button does not store the old name again. The program sets it
  // when it opens a command editor.
  std::function<void(const std::function<void(rt::Handle commands)>& visit)> editor_command_lists;

  // ---- The run-time index (see button_index.h) ----
  rt::Handle button_id_list = rt::kNoHandle;
  // The variables of the persistent buttons, by button id.
  rt::Handle persistent_local = rt::kNoHandle;
  rt::Handle truckers = rt::kNoHandle;  // list of kTriggerTypeCount lists, by trigger type
  rt::Handle trigger_hotkey_list = rt::kNoHandle;
  // Its groups by key code, built anew by the hotkey check whenever the
  // list is another one.
  HotkeyIndex hotkey_index;
  rt::Handle obs_trigger_list = rt::kNoHandle;

  // ---- The deck store file ----
  // `deck_profile`: the base name of the store in json/.
  std::string deck_profile = "decks_data";
  // The older generation of the deck store that start-up loaded because the
  // newest one was unusable ("_old" or "_veryold"), empty when it loaded
  // the newest. While set, the next save must not rotate the good
  // generations away.
  std::string deck_store_fallback;

  // Makes the maps kept over the whole run; the decks, the catalogue and
  // the index are made by start-up.
  void open(rt::Runtime& runtime);
};

}  // namespace model
