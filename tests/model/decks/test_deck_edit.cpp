// Saving what the editors changed: the command editor's list into a button
// (durations, flags, positions) and the deck editor's working copy into the
// decks (password, "no changes", in-place save by unique_id, thumbnail).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/subsystems.h"
#include "core/hashing/sha256_text.h"
#include "core/json/json_convert.h"
#include "model/decks/deck_edit.h"
#include "model/decks/deck_share_checks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using model::DeckEditorState;
using test_support::ProgramHarness;

// ---- save_button ----------------------------------------------------------

class SaveButton : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.deck_json = rt::json::decode(runtime, R"({"deck_name": "d", "button_list": [)"
                                                 R"({"button_id": "ID1", "persistent": true, "triggers": [],)"
                                                 R"( "command_list": [{"cmd": 2, "ms": 0}], "release_list": []}]})");
    editor.changes = editor.deck_json;
    editor.selected_button = 0;
  }
  rt::Handle button() {
    return runtime.lists().get(runtime.maps().find(editor.deck_json, "button_list").handle(), 0).handle();
  }
  rt::Value key(const char* k) { return runtime.maps().find(button(), k); }
  rt::Handle list(const char* commands_json) {
    const rt::Handle holder = rt::json::decode(runtime, std::string(R"({"l": )") + commands_json + "}");
    const rt::Handle copy = runtime.lists().deep_copy(runtime.maps().find(holder, "l").handle());
    runtime.maps().destroy(holder);
    return copy;
  }
  rt::Value command_key(const char* list_key, std::size_t i, const char* k) {
    const rt::Handle commands = key(list_key).handle();
    return runtime.maps().find(runtime.lists().get(commands, i).handle(), k);
  }

  rt::Runtime runtime;
  DeckEditorState editor;
};

TEST_F(SaveButton, DurationIsTheLatestEndOfATimedCommand) {
  const struct {
    const char* what;
    const char* commands;
    double duration;
  } cases[] = {
      {"empty list", "[]", 0},
      {"a note never extends it", R"([{"cmd": 19, "ms": 0, "b3": "2000"}, {"cmd": 6, "ms": 3000}])", 2000},
      {"digits of a text", R"([{"cmd": 3, "ms": 100, "b0": "hold 300ms"}])", 400},
      {"1.5 s counts 15", R"([{"cmd": 137, "ms": 0, "b0": "1.5 s"}])", 15},
      {"untimed command at its start", R"([{"cmd": 1, "ms": 700}, {"cmd": 23, "ms": 0, "b6": "500"}])", 700},
      {"empty start", R"([{"cmd": 41, "ms": "", "b4": "250"}])", 250},
      {"start as text", R"([{"cmd": 145, "ms": "1000", "b10": "5"}, {"cmd": 67, "ms": 0, "b7": ""}])", 1005},
  };
  for (const auto& c : cases) {
    const rt::Handle commands = list(c.commands);
    EXPECT_TRUE(model::save_button(runtime, editor, commands, false, {})) << c.what;
    EXPECT_EQ(key("button_duration").real(), c.duration) << c.what;
    runtime.lists().destroy(commands);
  }
}

TEST_F(SaveButton, CommandsGetNumericStartsPositionsAndNoSelection) {
  const rt::Handle commands = list(R"([{"cmd": 1, "ms": "", "sel": true}, {"cmd": 1, "ms": "250", "sel": true}])");
  model::save_button(runtime, editor, commands, false, {});
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(command_key("command_list", i, "pos").real(), static_cast<double>(i));
    EXPECT_EQ(command_key("command_list", i, "sel"), rt::Value(false));
    EXPECT_TRUE(command_key("command_list", i, "ms").is_number());
  }
  EXPECT_EQ(command_key("command_list", 1, "ms").real(), 250);
  // The editor keeps its own list.
  runtime.lists().clear(commands);
  EXPECT_EQ(runtime.lists().size(key("command_list").handle()), 2u);
}

TEST_F(SaveButton, FlagsSummariseBothListsAndTheButton) {
  namespace f = model::button_flag;
  // The stored press list plays a sound; the edited release list is saved.
  const rt::Handle release = list(R"([{"cmd": 146, "ms": 0}])");
  model::save_button(runtime, editor, release, true, {});
  EXPECT_EQ(key("functions").real(), f::kHasCommands | f::kPlaysSound | f::kStopsSound | f::kHasReleaseCommands |
                                         f::kPersistent);
  EXPECT_EQ(key("release_duration").real(), 0);

  const rt::Handle b = button();
  runtime.maps().set(b, "overlappable", true);
  runtime.maps().set(b, "persistent", false);
  runtime.maps().set(b, "queueable", true);
  runtime.maps().set(b, "press_type", 2);
  runtime.maps().set(b, "switch_deck", "20240101000000111111111");
  runtime.maps().set(b, "init_variable", "{}");
  runtime.maps().set(b, "protected", true);
  const rt::Handle triggers = runtime.lists().create();
  runtime.lists().add(triggers, 0);
  runtime.maps().set_list(b, "triggers", triggers);
  const rt::Handle press = list(R"([{"cmd": 3, "ms": 0, "b0": "10"}])");
  model::save_button(runtime, editor, press, false, {});
  EXPECT_EQ(key("functions").real(), f::kHasCommands | f::kSimulatesKeys | f::kStopsSound | f::kHasReleaseCommands |
                                         f::kHasTriggers | f::kOverlappable | f::kQueueable | f::kDragPress |
                                         f::kSwitchesDeck | f::kInitVariables | f::kProtected);
  EXPECT_EQ(model::button_function_flags(runtime, b), key("functions").real());

  const rt::Handle empty = list("[]");
  model::save_button(runtime, editor, empty, false, {});
  EXPECT_FALSE(static_cast<int>(key("functions").real()) & f::kHasCommands);
}

TEST_F(SaveButton, GetUserInfoAnswersTheEmailScopeCheck) {
  const rt::Handle with = list(R"([{"cmd": 171, "ms": 0}])");
  EXPECT_FALSE(model::save_button(runtime, editor, with, false, [] { return false; }));
  EXPECT_TRUE(model::save_button(runtime, editor, with, false, [] { return true; }));
  const rt::Handle without = list(R"([{"cmd": 1, "ms": 0}])");
  EXPECT_TRUE(model::save_button(runtime, editor, without, false, [] { return false; }));
}

TEST_F(SaveButton, NoSuchButtonChangesNothing) {
  const rt::Handle commands = list(R"([{"cmd": 1, "ms": 0}])");
  editor.selected_button = 3;
  EXPECT_FALSE(model::save_button(runtime, editor, commands, false, {}));
  EXPECT_EQ(runtime.lists().size(key("command_list").handle()), 1u);
}

// ---- save_deck ------------------------------------------------------------

class SaveDeck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.start()); }

  rt::MapStore& maps() { return harness.runtime().maps(); }
  rt::ListStore& lists() { return harness.runtime().lists(); }
  rt::Handle decks() { return harness.subsystems().decks.main_json; }
  rt::Handle deck(std::size_t i) { return lists().get(decks(), i).handle(); }
  std::string deck_key(std::size_t i, const char* k) { return maps().find(deck(i), k).to_text(); }

  // What the deck editor does when it opens a deck.
  DeckEditorState open(std::size_t position) {
    DeckEditorState editor;
    editor.deck_json = core::scr_copy_json(harness.runtime(), deck(position), 1);
    maps().remove(editor.deck_json, "current_encryption");
    editor.changes = editor.deck_json;
    editor.typed_name = maps().find(editor.deck_json, "deck_name").to_text();
    editor.selected_deck = static_cast<double>(position);
    return editor;
  }
  // One edit: the working copy becomes a fresh copy.
  void edit(DeckEditorState& editor) {
    const rt::Handle before = editor.deck_json;
    editor.deck_json = core::scr_copy_json(harness.runtime(), before, 1);
    if (before != editor.changes) maps().destroy(before);
  }
  bool alerted(const std::string& text) {
    const auto& alerts = harness.alerts();
    return std::find(alerts.begin(), alerts.end(), text) != alerts.end();
  }
  std::string thumbnail(std::size_t i) { return "thumbnail/" + deck_key(i, "unique_id") + ".png"; }

  ProgramHarness harness{"deckshare/two_decks"};
};

TEST_F(SaveDeck, NothingEditedSaysSoAndWritesNothing) {
  const std::string store = harness.read_file("json/decks_data.json");
  DeckEditorState editor = open(0);
  model::DeckServices services = harness.deck_services();
  model::save_deck(services, harness.subsystems().decks, editor);
  EXPECT_EQ(harness.alerts().back(), "No changes detected.");
  EXPECT_EQ(harness.read_file("json/decks_data.json"), store);
  EXPECT_FALSE(harness.file_exists(thumbnail(0)));
  EXPECT_EQ(editor.changes, rt::kNoHandle);
}

TEST_F(SaveDeck, RenamingAloneSavesAndDrawsTheThumbnail) {
  DeckEditorState editor = open(1);
  editor.typed_name = "Renamed";
  model::DeckServices services = harness.deck_services();
  model::save_deck(services, harness.subsystems().decks, editor);
  EXPECT_EQ(deck_key(1, "deck_name"), "Renamed");
  EXPECT_NE(harness.read_file("json/decks_data.json").find("Renamed"), std::string::npos);
  EXPECT_TRUE(harness.file_exists(thumbnail(1)));
}

TEST_F(SaveDeck, EditedDeckLandsWhereItsIdIsNowNotWhereItWasOpened) {
  DeckEditorState editor = open(1);  // "Other"
  edit(editor);
  maps().set(editor.deck_json, "grid_x", 4);
  // Meanwhile a deck arrives in front of it.
  const rt::Handle arrived = maps().create();
  maps().set(arrived, "deck_name", "Arrived");
  maps().set(arrived, "unique_id", "20250101000000100000000");
  lists().insert(decks(), 0, arrived);
  lists().mark_map(decks(), 0);

  model::DeckServices services = harness.deck_services();
  model::save_deck(services, harness.subsystems().decks, editor);
  ASSERT_EQ(lists().size(decks()), 3u);
  EXPECT_EQ(deck_key(0, "deck_name"), "Arrived");
  EXPECT_EQ(deck_key(1, "deck_name"), "Stream");
  EXPECT_EQ(deck_key(2, "deck_name"), "Other");
  EXPECT_EQ(maps().find(deck(2), "grid_x").real(), 4);
  EXPECT_EQ(editor.deck_json, rt::kNoHandle);
}

TEST_F(SaveDeck, ADeckRemovedWhileEditedIsKeptAtTheEnd) {
  DeckEditorState editor = open(0);
  edit(editor);
  lists().remove(decks(), 0);
  model::DeckServices services = harness.deck_services();
  model::save_deck(services, harness.subsystems().decks, editor);
  ASSERT_EQ(lists().size(decks()), 2u);
  EXPECT_EQ(deck_key(1, "deck_name"), "Stream");
}

TEST_F(SaveDeck, LockingAsksForThePasswordAgain) {
  const struct {
    const char* what;
    const char* typed;  // the password typed in the editor
    const char* confirmed;  // null: the confirmation is cancelled, or never asked
    bool asks;
    bool protected_after;
    const char* toast;
  } cases[] = {
      {"confirmed", "pw", "pw", true, true, "Deck has been successfully encrypted."},
      {"wrong confirmation", "pw", "pW", true, false, "Incorrect password entered. Encryption was canceled."},
      {"cancelled confirmation", "pw", nullptr, true, false, "Incorrect password entered. Encryption was canceled."},
      {"empty password", "", nullptr, false, false, "No changes detected."},
  };
  for (const auto& c : cases) {
    ProgramHarness fresh("deckshare/two_decks");
    ASSERT_TRUE(fresh.start());
    rt::MapStore& m = fresh.runtime().maps();
    const rt::Handle stored = fresh.runtime().lists().get(fresh.subsystems().decks.main_json, 0).handle();
    DeckEditorState editor;
    editor.deck_json = core::scr_copy_json(fresh.runtime(), stored, 1);
    editor.changes = editor.deck_json;  // nothing else edited
    editor.typed_name = "Stream";
    editor.selected_deck = 0;
    editor.lock_deck = true;
    m.set(editor.deck_json, "encryption_key", c.typed);
    if (c.confirmed) fresh.dialogs().push_answer({true, c.confirmed});
    const std::size_t asked_before = fresh.dialogs().asked().size();
    model::DeckServices services = fresh.deck_services();
    model::save_deck(services, fresh.subsystems().decks, editor);

    ASSERT_EQ(fresh.dialogs().asked().size(), asked_before + (c.asks ? 1 : 0)) << c.what;
    // The confirmation is typed masked.
    if (c.asks) {
      EXPECT_TRUE(fresh.dialogs().asked().back().masked) << c.what;
    }
    EXPECT_EQ(std::count(fresh.alerts().begin(), fresh.alerts().end(), c.toast), 1) << c.what;
    const rt::Handle after = fresh.runtime().lists().get(fresh.subsystems().decks.main_json, 0).handle();
    EXPECT_EQ(m.find(after, "encrypted").truthy(), c.protected_after) << c.what;
    if (c.protected_after)
      EXPECT_EQ(m.find(after, "encryption_key").to_text(), core::sha256(c.typed)) << c.what;
    else
      EXPECT_FALSE(m.has(after, "encryption_key")) << c.what;
    EXPECT_EQ(fresh.read_file("json/decks_data.json").find("\"pw\""), std::string::npos) << c.what;
    // A protected deck is stored scrambled at the same save.
    EXPECT_EQ(fresh.read_file("json/decks_data.json").find("Intro") == std::string::npos, c.protected_after)
        << c.what;
  }
}

TEST_F(SaveDeck, AnIdThatCannotNameAFileIsReplacedBeforeTheThumbnail) {
  maps().set(deck(1), "unique_id", "../../escape");
  DeckEditorState editor = open(1);
  edit(editor);
  model::DeckServices services = harness.deck_services();
  model::save_deck(services, harness.subsystems().decks, editor);
  const std::string id = deck_key(1, "unique_id");
  EXPECT_TRUE(model::is_safe_unique_id(id)) << id;
  EXPECT_TRUE(harness.file_exists("thumbnail/" + id + ".png"));
  EXPECT_FALSE(harness.file_exists("../escape.png"));
  EXPECT_EQ(lists().size(decks()), 2u);
}

// ---- store_working_deck ---------------------------------------------------

TEST_F(SaveDeck, TheCommandEditorsStoreReplacesTheDeckByItsIdAndWritesTheFile) {
  const struct {
    const char* what;
    bool encrypted;
    bool removed_first;
    bool key_kept;
    std::size_t decks_after;
  } cases[] = {
      {"a password typed, not applied", false, false, false, 2},
      {"a protected deck's own hash", true, false, true, 2},
      {"the deck gone meanwhile", false, true, false, 2},
  };
  for (const auto& c : cases) {
    ProgramHarness fresh{"deckshare/two_decks"};
    ASSERT_TRUE(fresh.start()) << c.what;
    rt::MapStore& m = fresh.runtime().maps();
    rt::ListStore& l = fresh.runtime().lists();
    const rt::Handle main_json = fresh.subsystems().decks.main_json;
    const rt::Handle working = m.deep_copy(l.get(main_json, 1).handle());
    m.remove(working, "current_encryption");
    m.set(working, "grid_x", 7);
    m.set(working, "encrypted", c.encrypted);
    m.set(working, "encryption_key", "typed secret");
    if (c.removed_first) l.remove(main_json, 1);
    model::DeckServices services = fresh.deck_services();
    model::store_working_deck(services, fresh.subsystems().decks, working);
    ASSERT_EQ(l.size(main_json), c.decks_after) << c.what;
    const rt::Handle stored = l.get(main_json, 1).handle();
    EXPECT_EQ(stored, working) << c.what << ": the copy itself is stored";
    EXPECT_EQ(m.find(stored, "grid_x").real(), 7) << c.what;
    EXPECT_EQ(m.has(stored, "encryption_key"), c.key_kept) << c.what;
    // A protected deck is scrambled in the file.
    if (c.encrypted) continue;
    const std::string file = fresh.read_file("json/decks_data.json");
    EXPECT_NE(file.find("\"grid_x\": 7"), std::string::npos) << c.what;
    EXPECT_EQ(file.find("typed secret"), std::string::npos) << c.what << ": never in clear";
  }
}

}  // namespace
