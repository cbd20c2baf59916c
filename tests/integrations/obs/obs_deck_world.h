// An OBS world (protocol 4 or 5) with the whole command catalogue, stored
// decks and the once-a-frame deck save, for the renames that reach stored
// commands.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/texts/texts.h"
#include "integrations/obs/obs_v4_rename.h"
#include "model/catalogue/command_list.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace obs_test {

// Test fixture that layers stored decks over a protocol world passed in as the base class. The
// constructor fills the base's state and hooks the deck save into its services; tests then add
// decks, run a rename and compare the buttons' JSON. The notices object counts deck updates, so a
// test can tell whether a save happened.
class CountedDeckNotices final : public model::DeckNotices {
 public:
  void decks_updated(rt::Handle) override { ++saves; }
  int saves = 0;
};

// World is a dependent base, so its members need this-> to be found.
template <typename World>
class ObsDeckWorld : public World {
 protected:
  ObsDeckWorld() {
    this->core.kv_lan_default = core::src_lan_default();
    this->world.decks.command_list = model::scr_command_list(this->runtime, this->core);
    this->world.decks.crc_list = this->maps.create();
    std::filesystem::create_directories(this->home + "json");
    this->runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    this->s.deck_save = &deck_save;
    this->lists.clear(this->world.decks.main_json);
  }
  ~ObsDeckWorld() override { this->maps.destroy(this->world.decks.crc_list); }

  // buttons_json is pasted in unquoted, so it must be a JSON array such as []. All decks share the
  // name "D" and id "1".
  rt::Handle add_deck(const std::string& buttons_json, bool on = true) {
    const rt::Handle deck = rt::json::decode(
        this->runtime, R"({"deck_name": "D", "unique_id": "1", "on": )" + std::string(on ? "true" : "false") +
                           R"(, "button_list": )" + buttons_json + "}");
    rt::ListStore& lists = this->lists;
    lists.add(this->world.decks.main_json, static_cast<double>(deck));
    // The handle is stored as a plain number; the mark makes the entry a map. The first deck gives
    // size 1, so index 0.
    lists.mark_map(this->world.decks.main_json, static_cast<std::ptrdiff_t>(lists.size(this->world.decks.main_json)) - 1);
    return deck;
  }
  // Re-encoded from the live list, so spacing follows the encoder, not the text given to add_deck.
  std::string buttons(rt::Handle deck) {
    return rt::json::encode_list(this->runtime, this->maps.find(deck, "button_list").handle());
  }

  CountedDeckNotices notices;
  // Declared after notices, which it is constructed with.
  integrations::obs::ObsDeckSave deck_save{this->runtime, this->core, this->world.decks, notices};
};

}  // namespace obs_test
