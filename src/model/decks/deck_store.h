// The deck store file: every deck of main_json in json/decks_data.json,
// with the two generations before it (_old, _veryold), the per-deck
// checksums in crc_list, and the notice to app clients that the decks
// changed.
//
// A save never leaves the store unloadable: the new text goes to
// decks_datasave.json (flushed to disk), is read back and compared, and
// only then are the generations rotated; the newest file is replaced by a
// rename, so at every moment decks_data.json holds a complete store. The
// folder is flushed after that rename, so the rotation survives a power
// loss as the file does. A save killed midway loses no generation at the
// next one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/utils/result.h"
#include "model/decks/deck_services.h"
#include "model/decks/decks.h"
#include "runtime/files/atomic_write.h"
#include "runtime/value.h"

namespace rt {
class BufferStore;
class Runtime;
}

namespace model {

// The deck store file and its older generations, relative to the program
// folder, for the base name `deck_profile`: suffix "" for the store, "_old",
// "_veryold", and "save" for the temporary file of a save in progress.
std::string deck_store_path(std::string_view deck_profile, std::string_view suffix = "");

// The deck protection cipher (model::cipher) under the name the store's
// reader and writer call: mode true scrambles a deck's JSON text, mode
// false gives it back (with whitespace padding in front).
std::string scr_encrypt_deck(rt::BufferStore& buffers, std::string_view text, bool mode);

// The deck map of a protected deck's stored (scrambled) text, owned by the
// caller; kNoHandle when the text does not unscramble to a JSON object.
rt::Handle unscramble_deck(rt::Runtime& runtime, std::string_view stored);

// The steps of a save after the text is made, in order. A step whose file
// is absent is passed over, but its hook is still called.
enum class DeckSaveStep {
  WriteTemporary,   // decks_datasave.json written and flushed
  VerifyTemporary,  // read back and compared with the text
  SetVeryOldAside,  // _veryold renamed to decks_datasave_veryold.json, deleted once the store is replaced
  OldToVeryOld,     // _old renamed to _veryold
  StoreToOld,       // the store linked (or copied) to _old; the store stays
  TemporaryToStore, // decks_datasave.json renamed over the store
};

struct DeckSaveHooks {
  // Called before each step. Answering false stops the save right there,
  // leaving the files as a killed program would (tests).
  std::function<bool(DeckSaveStep)> before_step;
  // Flushes the json folder once the last rename is done (tests watch it).
  rt::SyncCalls* sync = &rt::SyncCalls::system();
};

// The checksum of a deck: the CRC-32 register over the JSON text of the
// deck without its buttons' command lists, without the final inversion.
std::uint32_t deck_checksum(std::string_view deck_text);

// The JSON text of a deck as the store writes it: deck and button keys in
// sorted order, the keys the reader sets made explicit (encrypted, stretch,
// a button's deck = deck_index), and the flags of the records as booleans,
// so the same deck gives the same text after a reload. with_commands false
// leaves out every button's command_list and release_list; with_cache
// false leaves out current_encryption.
std::string deck_store_text(rt::Runtime& runtime, rt::Handle deck, std::size_t deck_index, bool with_commands, bool with_cache);

// `scr_save_project`: writes every deck of main_json to the store, replaces
// crc_list by one checksum per deck, scrambles every protected deck afresh
// (its current_encryption is updated) except one whose stored text does not
// unscramble, which is written back as it was read, rotates the
// generations, and sends
// the "SIDecksUpdated" notice to the stay-informed clients (also after a
// failed save). A failed save tells the user (Decks.saveFailed), leaves
// every generation as it was and fails with the reason.
core::Result<> scr_save_project(rt::Runtime& runtime, core::CoreState& core, Decks& decks, DeckNotices& notices);
core::Result<> save_deck_store(rt::Runtime& runtime, core::CoreState& core, Decks& decks, DeckNotices& notices,
                               const DeckSaveHooks& hooks);

}  // namespace model
