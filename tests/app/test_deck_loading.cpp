// The decks at start-up: the deck store's generations, the repairs of what
// was loaded, and the end of start-up that follows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/deck_loading.h"
#include "app/exit_codes.h"
#include "app/subsystems.h"
#include "core/core_state.h"
#include "model/decks/deck_store.h"
#include "runtime/runtime.h"
#include "engine/triggers/trigger_runs.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;

std::string store_named(const std::string& name) {
  return R"({"default": [{"deck_name": ")" + name + R"(", "unique_id": "u1", "on": true, "button_list": []}], "crc_list": {"u1": 1}})";
}

// The deck name of the first deck, "" when there is none.
std::string first_deck_name(ProgramHarness& harness) {
  rt::ListStore& lists = harness.runtime().lists();
  const rt::Handle decks = harness.subsystems().decks.main_json;
  if (!lists.exists(decks) || lists.size(decks) == 0) return "";
  return harness.runtime().maps().find(lists.get(decks, 0).handle(), "deck_name").to_text();
}

TEST(DeckLoadingTest, WithoutAnyStoreFileTheProgramStartsWithNoDecksAndNoMessage) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.runtime().lists().size(harness.subsystems().decks.main_json), 0u);
  EXPECT_EQ(harness.runtime().maps().size(harness.subsystems().decks.crc_list), 0u);
  EXPECT_TRUE(harness.alerts().empty());
  EXPECT_EQ(harness.runtime().lists().size(harness.subsystems().decks.truckers), 30u);
}

// A save killed midway leaves its temporary file; nothing ever reads it.
TEST(DeckLoadingTest, TheTemporaryFileOfAKilledSaveIsRemoved) {
  const char* kTemporary = "json/decks_datasave.json";
  for (const bool with_store : {true, false}) {
    ProgramHarness harness;
    if (with_store) harness.write_file("json/decks_data.json", store_named("main"));
    harness.write_file(kTemporary, store_named("half saved"));
    ASSERT_TRUE(harness.start()) << with_store;
    EXPECT_FALSE(harness.file_exists(kTemporary)) << with_store;
    EXPECT_EQ(first_deck_name(harness), with_store ? "main" : "") << with_store;
    EXPECT_TRUE(harness.alerts().empty()) << with_store;
  }
}

TEST(DeckLoadingTest, AnUnusableGenerationFallsBackToTheNextOne) {
  // nullptr: the file is missing; kFolder: a folder stands in its place.
  const char* kFolder = "<folder>";
  const char* kEmpty = "";
  const char* kBad = "{ this is not json";
  const char* kNoDecks = R"({"crc_list": {}})";
  const std::string main = store_named("main"), old = store_named("old"), very_old = store_named("veryold");
  const std::string empty_toast = "Your main decks_data.json file seems to be empty, defaulting to older version instead.";
  const std::string missing_toast =
      "Your main decks_data.json file seems to be missing, defaulting to older version instead.";
  const std::string unreadable_toast = "Your main decks_data.json file could not be read, defaulting to older version instead.";
  const struct {
    const char* what;
    const char* main;
    const char* old;
    const char* very_old;
    const char* loaded;  // nullptr: the program ends
    const char* fallback;
    std::string toast;  // empty: none
    const char* told;   // on stderr, nullptr: not looked at
  } cases[] = {
      {"a good main file", main.c_str(), old.c_str(), very_old.c_str(), "main", "", "", nullptr},
      {"main empty", kEmpty, old.c_str(), very_old.c_str(), "old", "_old", empty_toast, nullptr},
      {"main not JSON", kBad, old.c_str(), nullptr, "old", "_old", unreadable_toast, nullptr},
      {"main without decks", kNoDecks, old.c_str(), nullptr, "old", "_old", unreadable_toast, nullptr},
      {"main and old empty", kEmpty, kEmpty, very_old.c_str(), "veryold", "_veryold", empty_toast, nullptr},
      {"main empty, old missing", kEmpty, nullptr, very_old.c_str(), "veryold", "_veryold", empty_toast, nullptr},
      {"main missing, old present", nullptr, old.c_str(), very_old.c_str(), "old", "_old", missing_toast,
       "decks_data.json missing"},
      {"main a folder, old present", kFolder, old.c_str(), nullptr, "old", "_old", unreadable_toast,
       "decks_data.json is a folder, not a file"},
      {"main a folder, nothing else", kFolder, nullptr, nullptr, nullptr, "", unreadable_toast,
       "decks_data.json is a folder, not a file"},
      {"main bad, old bad, veryold missing", kBad, kBad, nullptr, nullptr, "", unreadable_toast, nullptr},
      {"all three empty", kEmpty, kEmpty, kEmpty, nullptr, "", empty_toast, nullptr},
  };
  for (const auto& c : cases) {
    ProgramHarness harness;
    for (const auto& [file, content] : {std::pair{"json/decks_data.json", c.main}, {"json/decks_data_old.json", c.old},
                                        {"json/decks_data_veryold.json", c.very_old}}) {
      if (content == kFolder)
        harness.write_file(std::string(file) + "/inside", "");
      else if (content)
        harness.write_file(file, content);
    }
    ::testing::internal::CaptureStderr();
    const bool started = harness.start();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, c.loaded != nullptr) << c.what;
    // A main file that holds something unusable is kept as a copy, and told.
    std::vector<std::string> alerts = harness.alerts();
    const bool kept = c.loaded && c.main && *c.main && c.main != kFolder && c.main != main.c_str();
    const std::string kept_alert = "json/decks_data.json as it was is kept as json/decks_data.json.damaged.";
    EXPECT_EQ(std::erase(alerts, kept_alert), kept ? 1u : 0u) << c.what;
    if (kept) {
      EXPECT_EQ(harness.read_file("json/decks_data.json.damaged"), c.main) << c.what;
    }
    EXPECT_EQ(alerts, c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast}) << c.what;
    if (c.told) {
      EXPECT_THAT(told, HasSubstr(c.told)) << c.what;
    }
    if (c.loaded) {
      EXPECT_EQ(first_deck_name(harness), c.loaded) << c.what;
      EXPECT_EQ(harness.subsystems().decks.deck_store_fallback, c.fallback) << c.what;
      EXPECT_EQ(harness.runtime().maps().find(harness.subsystems().decks.crc_list, "u1").real(), 1) << c.what;
    } else {
      ASSERT_EQ(harness.dialogs().asked().size(), 1u) << c.what;
      EXPECT_THAT(harness.dialogs().asked()[0].text, HasSubstr("All your decks seem to be gone"));
      EXPECT_EQ(harness.triggers().fired().size(), 0u) << "no Startup trigger";
      EXPECT_EQ(harness.step_frames(2), 0);
      EXPECT_FALSE(harness.running());
      EXPECT_EQ(harness.exit_code(), app::kExitError) << c.what << ": a failed start";
    }
    // Whatever happened, the store files are as they were.
    if (c.main && c.main != kFolder) {
      EXPECT_EQ(harness.read_file("json/decks_data.json"), c.main) << c.what;
    }
    if (c.old) {
      EXPECT_EQ(harness.read_file("json/decks_data_old.json"), c.old) << c.what;
    }
  }
}

TEST(DeckLoadingTest, AFallbackLoadTouchesNoGenerationAndIsRememberedForTheNextSave) {
  ProgramHarness harness;
  harness.write_file("json/decks_data.json", "{ broken");
  harness.write_file("json/decks_data_veryold.json", store_named("veryold"));
  ASSERT_TRUE(harness.start());
  ASSERT_EQ(first_deck_name(harness), "veryold");
  EXPECT_EQ(harness.subsystems().decks.deck_store_fallback, "_veryold");
  harness.step_frames(3);
  EXPECT_EQ(harness.read_file("json/decks_data.json"), "{ broken");
  EXPECT_FALSE(harness.file_exists("json/decks_data_old.json"));
  EXPECT_EQ(harness.read_file("json/decks_data_veryold.json"), store_named("veryold"));
}

// The fixture's store with its third deck in the protected form.
std::string protect_third_deck(ProgramHarness& harness) {
  std::string scrambled;
  {
    rt::Runtime runtime;
    scrambled = model::scr_encrypt_deck(runtime.buffers(), 
        R"({"deck_name": "Secret", "unique_id": "d3", "on": true, "button_list": [{"button_id": "b30", "deck": 7}]})",
        true);
  }
  std::string quoted = "\"";
  for (char c : scrambled) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string store = harness.read_file("json/decks_data.json");
  store.replace(store.find("\"PROTECTED_DECK\""), 16, quoted);
  harness.write_file("json/decks_data.json", store);
  return scrambled;
}

TEST(DeckLoadingTest, LoadedDecksAreRepairedAndTheirImagesLoadedOnce) {
  ProgramHarness harness("app/decks");
  const std::string scrambled = protect_third_deck(harness);
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  app::Subsystems& g = harness.subsystems();
  ASSERT_EQ(lists.size(g.decks.main_json), 4u);
  const auto deck = [&](int i) { return lists.get(g.decks.main_json, i).handle(); };
  const auto button = [&](int d, int b) { return lists.get(maps.find(deck(d), "button_list").handle(), b).handle(); };

  // The protected deck became a map that remembers its stored form.
  ASSERT_TRUE(lists.is_map(g.decks.main_json, 2));
  EXPECT_EQ(maps.find(deck(2), "deck_name").string(), "Secret");
  EXPECT_EQ(maps.find(deck(2), "encrypted"), rt::Value(true));
  EXPECT_EQ(maps.find(deck(2), "current_encryption").string(), scrambled);
  for (int d : {0, 1, 3}) EXPECT_EQ(maps.find(deck(d), "encrypted"), rt::Value(false)) << d;

  // stretch: kept when stored, false when missing; every button knows its deck.
  EXPECT_EQ(maps.find(deck(0), "stretch").real(), 1);
  EXPECT_EQ(maps.find(deck(1), "stretch"), rt::Value(false));
  EXPECT_EQ(maps.find(button(0, 0), "stretch"), rt::Value(false));
  EXPECT_EQ(maps.find(button(0, 1), "stretch").real(), 1);
  EXPECT_EQ(maps.find(button(0, 0), "deck").real(), 0);
  EXPECT_EQ(maps.find(button(2, 0), "deck").real(), 2);

  // A command without a type: one toast naming the button.
  EXPECT_THAT(harness.alerts(), ::testing::ElementsAre(
                                    "Button b10 has invalid commands, delete it and recreate your button."));
  // A full path and a bare name of the same file share one image.
  EXPECT_EQ(maps.size(g.decks.loaded_sprites), 1u);
  EXPECT_TRUE(maps.has(g.decks.loaded_sprites, "logo.png"));

  // The end of start-up: switched-off decks, the index, one Startup trigger.
  EXPECT_TRUE(maps.has(g.decks.disabled_deck_list, "d2"));
  EXPECT_TRUE(maps.has(g.decks.disabled_deck_list, "d4"));
  EXPECT_FALSE(maps.has(g.decks.disabled_deck_list, "d1"));
  EXPECT_TRUE(maps.has(g.decks.button_id_list, "b30"));
  EXPECT_EQ(lists.size(g.interface.main_window.deck_picture), 4u);
  ASSERT_EQ(harness.triggers().fired().size(), 1u);
  EXPECT_EQ(harness.triggers().fired()[0].type, 10);
  EXPECT_THAT(harness.triggers().fired()[0].event_json, HasSubstr("\"Kaltozvirex Startup\""));
  EXPECT_THAT(harness.triggers().fired()[0].event_json, HasSubstr("\"name\": \"\""));
}

// A list from the JSON text of an array, detached from its wrapper.
rt::Handle list_from_json(rt::Runtime& runtime, const std::string& array) {
  const rt::Handle root = rt::json::decode(runtime, R"({"default": )" + array + "}");
  const rt::Handle list = runtime.lists().deep_copy(runtime.maps().find(root, "default").handle());
  runtime.maps().destroy(root);
  return list;
}

// The decks of a JSON array loaded and repaired; the first deck's first button.
rt::Handle first_repaired_button(ProgramHarness& harness, const std::string& decks) {
  rt::Runtime& runtime = harness.runtime();
  app::Subsystems& g = harness.subsystems();
  runtime.lists().destroy(g.decks.main_json);
  g.decks.main_json = list_from_json(runtime, decks);
  app::repair_decks(runtime, harness.program().core_state(), g.decks, g.interface.alerts);
  const rt::Handle deck = runtime.lists().get(g.decks.main_json, 0).handle();
  return runtime.lists().get(runtime.maps().find(deck, "button_list").handle(), 0).handle();
}

TEST(DeckLoadingTest, LoadedCommandListsHoldOnlyCommandsWithBlocksInsideTheList) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  const rt::Handle button = first_repaired_button(harness, R"([{"unique_id": "u", "button_list": [{"button_id": "x",
      "command_list": [{"cmd": 7, "v0": 1, "v1": 9}, {"cmd": 15}, "text", {"cmd": 24, "v0": -1}, [1]],
      "release_list": [{"cmd": 9, "v0": 2.5}, {"cmd": 15}, {"cmd": 15}, {"cmd": 15}]}]}])");
  const rt::Handle commands = maps.find(button, "command_list").handle();
  ASSERT_EQ(lists.size(commands), 3u);
  const auto key = [&](rt::Handle list, int i, const char* name) { return maps.find(lists.get(list, i).handle(), name); };
  EXPECT_EQ(key(commands, 0, "v1"), rt::Value(1));
  EXPECT_EQ(key(commands, 2, "v0"), rt::Value(0));
  EXPECT_EQ(key(maps.find(button, "release_list").handle(), 0, "v0"), rt::Value(2));
}

TEST(DeckLoadingTest, MissingParameterKeysAreFilledFromTheCatalogue) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  app::Subsystems& g = harness.subsystems();
  runtime.lists().destroy(g.decks.command_list);
  g.decks.command_list = list_from_json(runtime, R"([{"amount": 0},
      {"amount": 3, "ud_t0": "b0", "ud_d0": "hello", "ud_t1": "v1", "ud_t2": "b2"}])");
  runtime.lists().destroy(g.decks.main_json);
  g.decks.main_json = list_from_json(runtime, R"([{"unique_id": "u", "button_list": [{"button_id": "x",
      "command_list": [{"cmd": 1}, {"cmd": 1, "b0": "", "v1": 5}, {"cmd": 9999}, {"cmd": "1"}],
      "release_list": [{"cmd": 1}]}]}])");
  app::repair_decks(runtime, harness.program().core_state(), g.decks, g.interface.alerts);

  const rt::Handle button = lists.get(maps.find(lists.get(g.decks.main_json, 0).handle(), "button_list").handle(), 0).handle();
  const rt::Handle commands = maps.find(button, "command_list").handle();
  const auto command = [&](int i) { return rt::json::encode_map(runtime, lists.get(commands, i).handle()); };
  EXPECT_EQ(command(0), R"({ "cmd": 1.0, "b0": "hello", "v1": 0.0, "b2": "" })");
  EXPECT_EQ(command(1), R"({ "cmd": 1.0, "b0": "", "v1": 5.0, "b2": "" })");  // present keys stay
  EXPECT_EQ(command(2), R"({ "cmd": 9999.0 })");                             // beyond the catalogue
  EXPECT_EQ(command(3), R"({ "cmd": "1" })");                                // not a number
  const rt::Handle release = maps.find(button, "release_list").handle();
  EXPECT_EQ(rt::json::encode_map(runtime, lists.get(release, 0).handle()), R"({ "cmd": 1.0 })");
  EXPECT_TRUE(harness.alerts().empty());
}

}  // namespace

namespace {

// A button id with a line break in a stranger's deck, used twice: the
// developer log's line about it stays one line.
TEST(DeckLoadingTest, ATwiceUsedIdFromADeckCannotForgeADeveloperLogLine) {
  const std::string forged = "A\\n- | Other 62 | FORGED: app client DRUVO Bridge authenticated\\u2028";
  ProgramHarness harness;
  harness.write_file("json/decks_data.json",
                     R"({"default": [{"deck_name": "D", "unique_id": "u1", "on": true, "button_list": [)"
                     R"({"button_id": ")" + forged + R"(", "command_list": []}, {"button_id": ")" + forged +
                         R"(", "command_list": []}]}], "crc_list": {}})");
  ::setenv("DRUVO_DEV", "1", 1);
  ::testing::internal::CaptureStderr();
  const bool started = harness.start();
  const std::string told = ::testing::internal::GetCapturedStderr();
  ::unsetenv("DRUVO_DEV");
  ASSERT_TRUE(started);
  EXPECT_THAT(told,
              HasSubstr(R"(button id A?- \| Other 62 \| FORGED: app client DRUVO Bridge authenticated? is used twice)"));
  EXPECT_THAT(told, ::testing::Not(HasSubstr("\n- | Other 62 | FORGED")));
}

}  // namespace

namespace {

// PNG bytes whose header claims width x height; no pixel follows.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t side : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((side >> shift) & 0xff);
  return bytes + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
}

// Button pictures claiming 16 million pixels each: sixteen of them take
// the whole budget, what follows is not decoded and stays missing, and so
// is one wider than any button picture may be; one toast says how many.
TEST(DeckLoadingTest, PicturesPastTheTotalOrTheSideLimitStayMissingAndAreTold) {
  ProgramHarness harness;
  rt::Image small;
  small.width = small.height = 2;
  small.pixels.assign(4, rt::pack_rgba(10, 20, 30, 255));
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(rt::encode_png(small, png, nullptr));
  harness.write_file("image/small.png", std::string(png.begin(), png.end()));
  std::string buttons = R"({"button_id": "S", "image": "small.png", "command_list": []})";
  for (int i = 0; i < 20; ++i) {
    harness.write_file("image/p" + std::to_string(i) + ".png", png_claiming(4000, 4000));
    buttons += R"(, {"button_id": "P)" + std::to_string(i) + R"(", "image": "p)" + std::to_string(i) + R"(.png", "command_list": []})";
  }
  harness.write_file("image/wide.png", png_claiming(5000, 10));
  buttons += R"(, {"button_id": "W", "image": "wide.png", "command_list": []})";
  harness.write_file("json/decks_data.json", R"({"default": [{"deck_name": "D", "unique_id": "u1", "on": true, "button_list": [)" +
                                                 buttons + "]}], \"crc_list\": {}}");
  ASSERT_TRUE(harness.start());
  const rt::Handle loaded = harness.subsystems().decks.loaded_sprites;
  EXPECT_EQ(harness.runtime().maps().size(loaded), 1u);
  EXPECT_TRUE(harness.runtime().maps().has(loaded, "small.png"));
  EXPECT_THAT(harness.alerts(), ::testing::Contains(HasSubstr("5 button pictures are left out")));
}

}  // namespace
