// The deck editor's test bench: a program folder of its own, the texts, a
// deck list with the fixture deck (a 4 x 3 grid with five buttons, each
// with commands) and a second, empty deck, the button clipboard and the
// toasts shown.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_records.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "ui/ui_world.h"
#include "ui/windows/deck_editor/deck_actions.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace deck_test {

namespace keys = model::button_keys;
namespace deck_keys = model::deck_keys;

// Keeps toasts in the order they came, so a test can compare the whole vector or just back(). The
// text is copied out of the view, which need not outlive the call.
class Toasts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

// The constructor adds the fixture deck first, so stored_deck(0) is this one and stored_deck(1)
// the empty one.
inline constexpr const char* kFixtureId = "20261218120000123456789";
inline constexpr const char* kEmptyId = "20261218120000987654321";

// The order of the members matters: copy is built from world's runtime, so world is declared
// first, and copy, declared last, is destroyed before it.
class DeckWorld {
 public:
  DeckWorld() : world(1280, 720), copy(world.runtime()) {
    // Process id and test name keep test processes running side by side apart. current_test_info()
    // is null outside a running test, so a DeckWorld can only be built inside one, and two in the
    // same test would share this folder.
    folder = std::filesystem::temp_directory_path() /
             ("druvo-deck-editor-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that never reached the destructor may have left under the same name; a
    // missing folder is no error.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "image");
    runtime().files().set_program_directory(folder.string() + "/");
    core.kv_lan_default = core::src_lan_default();
    core.real_directory = folder.string() + "/";
    // Texts and toasts are the Context's, as the program hands them in.
    world.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
    world.context().set_alerts(toasts);
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    // The raw pointer is taken before the move, since the runtime owns the backend afterwards.
    // Tests use it to queue answers and to read what was asked.
    dialogs = backend.get();
    runtime().dialogs().set_backend(std::move(backend));

    rt::MapStore& maps = runtime().maps();
    // The list has to exist before the add_deck calls below, which append to it.
    decks.main_json = runtime().lists().create();
    decks.loaded_sprites = maps.create();
    copy_button = maps.create();
    // The buttons fill cells (0,0), (1,0), (2,0), (0,1) and (3,2), counted as column and row: 0.75
    // is column 3 of 4, 2/3 is row 2 of 3. The other seven cells are free.
    add_deck(kFixtureId, "Fixture", 4, 3,
             {{0, 0, 0.25, 1.0 / 3}, {0.25, 0, 0.25, 1.0 / 3}, {0.5, 0, 0.25, 1.0 / 3}, {0, 1.0 / 3, 0.25, 1.0 / 3},
              {0.75, 2.0 / 3, 0.25, 1.0 / 3}});
    add_deck(kEmptyId, "Empty", 10, 10, {});
  }

  ~DeckWorld() {
    // Closed here, while the runtime and the folder are both still there.
    copy.close();
    std::filesystem::remove_all(folder);
  }

  rt::Runtime& runtime() { return world.runtime(); }
  rt::MapStore& maps() { return runtime().maps(); }
  ui::deck_editor::ActionServices services() { return {runtime(), world.context(), decks, copy_button}; }

  // A deck at the end of main_json; each button gets three commands and an
  // id "B<n>" of its place in the list.
  void add_deck(const std::string& id, const std::string& name, double columns, double rows,
                const std::vector<ui::deck_editor::Place>& places) {
    rt::MapStore& m = maps();
    rt::ListStore& lists = runtime().lists();
    const rt::Handle deck = m.create();
    m.set(deck, deck_keys::unique_id, id);
    m.set(deck, deck_keys::deck_name, name);
    m.set(deck, deck_keys::grid_x, columns);
    m.set(deck, deck_keys::grid_y, rows);
    m.set(deck, deck_keys::snap_grid, true);
    m.set(deck, deck_keys::adaptive_resizing, true);
    m.set(deck, deck_keys::background_color, 4210752.0);
    m.set(deck, deck_keys::background_image, "");
    m.set(deck, deck_keys::current_encryption, "cached");
    const rt::Handle buttons = lists.create();
    for (std::size_t i = 0; i < places.size(); ++i) {
      const rt::Handle button = model::scr_generate_button(runtime(), decks);
      ui::deck_editor::set_place(runtime(), button, places[i]);
      // Replaces whatever id the generated button has, so that tests can expect a known one such
      // as "B2".
      m.set(button, keys::button_id, "B" + std::to_string(i));
      m.set(button, keys::text, "Button " + std::to_string(i));
      const rt::Handle commands = lists.create();
      for (int c = 0; c < 3; ++c) {
        const rt::Handle command = m.create();
        m.set(command, "cmd", 1.0);
        m.set(command, "ud0", "text " + std::to_string(c));
        lists.add(commands, command);
        // The list started empty, so c is the index of the command just added.
        lists.mark_map(commands, c);
      }
      m.set_list(button, keys::command_list, commands);
      lists.add(buttons, button);
      lists.mark_map(buttons, static_cast<std::ptrdiff_t>(i));
    }
    m.set_list(deck, deck_keys::button_list, buttons);
    lists.add(decks.main_json, deck);
    // main_json may already hold decks, so the index comes from its size: the second deck is
    // marked at 2 - 1 = 1.
    lists.mark_map(decks.main_json, static_cast<std::ptrdiff_t>(lists.size(decks.main_json)) - 1);
  }

  // The deck as stored, not the working copy: a key set here before copy.open() is there in the
  // copy that is opened.
  rt::Handle stored_deck(std::size_t index) { return runtime().lists().get(decks.main_json, index).handle(); }

  // The button at position i of the working copy, as text for comparing.
  std::string text_of(std::size_t i) { return maps().find(copy.button(i), keys::text).to_text(); }
  double number(rt::Handle map, const char* key) { return maps().find(map, key).real(); }

  // Grid fractions of the middle of a cell.
  static double column(double c, double columns = 4) { return (c + 0.5) / columns; }
  // For the fixture's grid column(2) is 2.5 / 4 = 0.625 and row(1) is 1.5 / 3 = 0.5; the empty
  // deck needs 10 passed in.
  static double row(double r, double rows = 3) { return (r + 0.5) / rows; }

  ui_test::UiWorld world;
  std::filesystem::path folder;
  core::CoreState core;
  Toasts toasts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  model::Decks decks;
  rt::Handle copy_button = rt::kNoHandle;
  ui::deck_editor::WorkingCopy copy;
};

}  // namespace deck_test
