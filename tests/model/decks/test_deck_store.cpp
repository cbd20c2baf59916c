// The deck store file: its format and checksums, the generations, protected
// decks, the notice to app clients, failed saves, a save stopped at any
// step, and the round trip through start-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "core/core_state.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/deck_records.h"
#include "model/decks/deck_store.h"
#include "model/decks/button_index.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The generations from newest to oldest, relative to World::home. A save writes the temporary
// file, reads it back, moves _old to _veryold, gives the store the name _old as well, and renames
// the temporary file to the store. After saves of G1, G2 and G3 the three files hold G3, G2 and G1
// in the order listed here.
constexpr const char* kStore = "json/decks_data.json";
constexpr const char* kOld = "json/decks_data_old.json";
constexpr const char* kVeryOld = "json/decks_data_veryold.json";
constexpr const char* kTemporary = "json/decks_datasave.json";

// The first button has one press and one release command, so a test can tell a text with command
// lists from one without. The second has both lists empty. add_deck pastes this text into the JSON
// of each deck it makes.
const char* kButtons = R"([
  {"button_id": "ID1", "text": "Go", "persistent": 1, "triggers": [{"trg": 3}],
   "command_list": [{"cmd": 0, "ms": 0, "b0": "hello"}], "release_list": [{"cmd": 1}]},
  {"button_id": "ID2", "x": 0.5, "command_list": [], "release_list": []}])";

// The parts a save needs, wired by hand in a temporary folder, with no start-up run. Members are
// built in the order they are declared, so runtime must stay first: connections, stay_informed and
// the three store references are all initialised from it.
struct World {
  rt::Runtime runtime;
  core::CoreState core;
  model::Decks decks;
  test_support::RecordingConnections connections{runtime};
  net::StayInformed stay_informed{runtime, connections};
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  rt::Files& files = runtime.files();
  // Borrowed: the runtime's dialogs own the backend, and this pointer lets a test count what the
  // user was asked.
  rt::ScriptedDialogBackend* dialogs = nullptr;
  std::string home;

  World() {
    std::string pattern = (fs::temp_directory_path() / "druvo-decks-XXXXXX").string();
    // mkdtemp replaces the X letters in the buffer itself, so it needs the writable data of
    // pattern. The slash at the end lets every helper append a relative path directly.
    home = std::string(::mkdtemp(pattern.data())) + "/";
    fs::create_directories(home + "json");
    files.set_program_directory(home);
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    // The raw pointer has to be taken before the move below, which leaves scripted empty.
    dialogs = scripted.get();
    runtime.dialogs().set_backend(std::move(scripted));
    // A save walks main_json and fills crc_list. Start-up does not run here, so the fixture
    // creates both.
    decks.main_json = lists.create();
    decks.crc_list = maps.create();
  }
  ~World() {
    // With an error code, a folder that cannot be removed is ignored. The other overload would
    // throw out of the destructor and end the whole test program.
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // Appends a deck to main_json and returns its handle. The name and id go into the JSON
  // unescaped, so they must hold no quotes or backslashes; tests that need such texts decode their
  // own deck.
  rt::Handle add_deck(const std::string& name, const std::string& unique_id, bool is_protected = false) {
    const rt::Handle deck = rt::json::decode(runtime, R"({"deck_name": ")" + name + R"(", "unique_id": ")" +
                                                          unique_id + R"(", "on": true, "button_list": )" + kButtons + "}");
    if (is_protected) {
      maps.set(deck, "encrypted", true);
      maps.set(deck, "encryption_key", std::string(64, 'a'));
    }
    lists.add(decks.main_json, deck);
    // The deck just added is the last element, at size - 1: the first deck is marked at 0, the
    // second at 1. The mark records that the handle stands for a map, which is_map reports and
    // which makes the deck an object in the file.
    lists.mark_map(decks.main_json, static_cast<std::ptrdiff_t>(lists.size(decks.main_json) - 1));
    return deck;
  }
  // Valid for elements that hold a deck handle, not for a plain text placed in the list.
  rt::Handle deck(std::size_t i) { return lists.get(decks.main_json, static_cast<std::ptrdiff_t>(i)).handle(); }
  // A missing file reads as an empty string, just like an empty one, so tests that care about the
  // difference ask exists as well. Binary mode keeps the bytes exact for comparisons between
  // generations.
  std::string read(const char* relative) const {
    std::ifstream in(home + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const char* relative) const { return fs::exists(home + relative); }
  // The deck names of a store text, or {"unreadable"}.
  std::vector<std::string> names_in(const std::string& text) {
    const rt::Handle root = rt::json::decode(runtime, text);
    // Two ways to be unreadable: the text does not decode at all, or it decodes without a
    // "default" list. In the second case a root exists and must be destroyed before leaving.
    if (root == rt::kNoHandle || !maps.is_list(root, "default")) {
      if (root != rt::kNoHandle) maps.destroy(root);
      return {"unreadable"};
    }
    std::vector<std::string> names;
    const rt::Handle decks = maps.find(root, "default").handle();
    for (std::size_t i = 0; i < lists.size(decks); ++i) {
      const auto index = static_cast<std::ptrdiff_t>(i);
      // A protected deck is stored as one scrambled text instead of an object, so its name cannot
      // be looked up and a fixed word stands in its place.
      names.push_back(lists.is_map(decks, index) ? maps.find(lists.get(decks, index).handle(), "deck_name").to_text()
                                                 : "(protected)");
    }
    // The names were copied out as strings, so the result outlives the decoded tree.
    maps.destroy(root);
    return names;
  }
  // Changes the deck in memory and leaves the files alone until the next save. The unique_id
  // stays, so the new checksum is found under the same key as the old one.
  void rename_deck(std::size_t i, const std::string& name) { maps.set(deck(i), "deck_name", name); }
};

TEST(DeckStoreTest, ChecksumIsTheCrcRegisterWithoutTheFinalInversion) {
  World w;
  // The usual CRC-32 of "abc" is 891568578. Leaving out the last inversion gives 4294967295 -
  // 891568578 = 3403398717.
  EXPECT_EQ(model::deck_checksum("abc"), 3403398717u);
  // With no bytes to process, the register keeps its starting value of all ones.
  EXPECT_EQ(model::deck_checksum(""), 0xFFFFFFFFu);
}

TEST(DeckStoreTest, TheTextIsThePlatformEncodersTextOfTheDeck) {
  World w;
  // Keys already in order and flags already booleans: nothing to change.
  const rt::Handle deck = rt::json::decode(
      w.runtime, R"({"button_list": [{"button_id": "ID1", "command_list": [{"cmd": 1, "b0": "a \"q\" /"}], "deck": 0,
      "release_list": [], "stretch": false, "triggers": [{"trg": 3}]}, {"deck": 0, "stretch": false}],
      "deck_name": "N", "empty": {}, "encrypted": false, "list": [], "stretch": false, "x": 0.25})");
  // Sets the flags again as real booleans, on the deck here and on both buttons below, so that
  // both encoders see the same kind of value whatever decode made of false.
  w.maps.set(deck, "encrypted", false);
  w.maps.set(deck, "stretch", false);
  const rt::Handle buttons = w.maps.find(deck, "button_list").handle();
  for (std::ptrdiff_t b = 0; b < 2; ++b) w.maps.set(w.lists.get(buttons, b).handle(), "stretch", false);
  EXPECT_EQ(model::deck_store_text(w.runtime, deck, 0, true, true), rt::json::encode_map(w.runtime, deck));
  w.maps.destroy(deck);

  // The deck list is still empty here. The save must succeed all the same and write an empty list
  // and an empty checksum map, exactly as the platform encoder writes the map built below.
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  const rt::Handle empty = w.maps.create();
  w.maps.set_list(empty, "default", w.lists.create());
  w.maps.set_map(empty, "crc_list", w.maps.create());
  EXPECT_EQ(w.read(kStore), rt::json::encode_map(w.runtime, empty));
  w.maps.destroy(empty);
}

TEST(DeckStoreTest, StoreHoldsDecksAsObjectsOrScrambledTextsWithAChecksumEach) {
  World w;
  w.add_deck("Open", "u1");
  w.add_deck("Locked", "u2", true);
  w.add_deck("Third", "u3");
  w.maps.set(w.decks.crc_list, "picture.png", 5);  // an image sum from between saves
  // Two socket numbers on the client list; the notice is expected once for each, in this order.
  w.lists.add(w.stay_informed.stayinformed_list(), 7);
  w.lists.add(w.stay_informed.stayinformed_list(), 8);
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));

  const std::string text = w.read(kStore);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '{') << "no byte-order mark";
  // On success the temporary file has become the store under its new name, so nothing may remain
  // under the old one.
  EXPECT_FALSE(w.exists(kTemporary));
  const rt::Handle root = rt::json::decode(w.runtime, text);
  const rt::Handle decks = w.maps.find(root, "default").handle();
  ASSERT_EQ(w.lists.size(decks), 3u);
  EXPECT_TRUE(w.lists.is_map(decks, 0));
  // Element 1 is the protected deck: a JSON string where its neighbours are objects.
  EXPECT_TRUE(w.lists.get(decks, 1).is_string());
  const rt::Handle open = w.lists.get(decks, 0).handle();
  const rt::Handle first_button = w.lists.get(w.maps.find(open, "button_list").handle(), 0).handle();
  // The file keeps the commands; leaving them out applies to the text that is summed. One entry in
  // each list matches the first button of kButtons.
  EXPECT_EQ(w.lists.size(w.maps.find(first_button, "command_list").handle()), 1u);
  EXPECT_EQ(w.lists.size(w.maps.find(first_button, "release_list").handle()), 1u);

  // The protected deck: the whole deck, scrambled, never with its cache.
  const std::string scrambled = w.lists.get(decks, 1).string();
  // The save also puts the scrambled text on the deck in memory as current_encryption, and it must
  // be the very text that went into the file.
  EXPECT_EQ(w.maps.find(w.deck(1), "current_encryption").to_text(), scrambled);
  const std::string unscrambled = model::scr_encrypt_deck(w.runtime.buffers(), scrambled, false);
  EXPECT_THAT(unscrambled, HasSubstr("\"command_list\""));
  // Were the cache part of the scrambled text, each save would wrap the one before it, and the
  // text would grow and change every time.
  EXPECT_THAT(unscrambled, ::testing::Not(HasSubstr("current_encryption")));

  // One checksum per deck, over the deck without its command lists.
  const rt::Handle sums = w.maps.find(root, "crc_list").handle();
  // Each sum is kept twice, in the file and in decks.crc_list. Both must hold the three deck ids
  // and nothing else.
  EXPECT_EQ(w.maps.size(sums), 3u);
  EXPECT_EQ(w.maps.size(w.decks.crc_list), 3u) << "the image sum is gone";
  for (std::size_t i = 0; i < 3; ++i) {
    // The fourth argument chooses whether command lists are written. Recomputing the text after
    // the save must give the sum the save stored, so nothing the save adds to a deck may leak into
    // this text.
    const std::string without = model::deck_store_text(w.runtime, w.deck(i), i, false, true);
    if (i != 1) {
      EXPECT_THAT(without, ::testing::Not(HasSubstr("command_list")));
    }
    const double sum = model::deck_checksum(without);
    const rt::Value id = w.maps.find(w.deck(i), "unique_id");
    EXPECT_EQ(w.maps.find(sums, id).real(), sum) << i;
    EXPECT_EQ(w.maps.find(w.decks.crc_list, id).real(), sum) << i;
  }
  w.maps.destroy(root);

  // The notice: name, id and sum per deck, to every stay-informed client.
  const auto& sent = w.connections.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].socket, 7);
  EXPECT_EQ(sent[1].socket, 8);
  // Both clients get identical bytes, so decoding the first message is enough to check both.
  EXPECT_EQ(sent[0].bytes, sent[1].bytes);
  const rt::Handle notice = rt::json::decode(w.runtime, sent[0].bytes);
  EXPECT_EQ(w.maps.find(notice, "upd").to_text(), "SIDecksUpdated");
  const rt::Handle data = w.maps.find(notice, "Data").handle();
  // Three entries for each of three decks make nine. Deck i starts at 3 * i, so "Locked" at index
  // 1 has its name at 3, its id at 4 and its sum at 5.
  ASSERT_EQ(w.lists.size(data), 9u);
  EXPECT_EQ(w.lists.get(data, 3).to_text(), "Locked");
  EXPECT_EQ(w.lists.get(data, 4).to_text(), "u2");
  EXPECT_EQ(w.lists.get(data, 5).real(), w.maps.find(w.decks.crc_list, "u2").real());
  w.maps.destroy(notice);
}

TEST(DeckStoreTest, EveryShapeOfDeckIsWrittenAsItsTextWithTheSumOfItsTextWithoutCommands) {
  World w;
  w.add_deck("Plain", "u1");
  // Number keys (they sort first), keys and texts that need escapes, and
  // button list elements that are no buttons.
  const rt::Handle odd = rt::json::decode(w.runtime, R"({"deck_name": "a/\"b\"", "unique_id": "u2", "on": 1,
      "button_list": [{"text": "x", "command_list": [{"cmd": 1}]}, 5, [1, "/"], {"k/\"": {}, "release_list": []}]})");
  // Numeric keys have to become texts in JSON: 3 is written as "3" and 0.5 as "0.50", with two
  // decimals. As digits come before letters in byte order, they lead the object.
  w.maps.set(odd, 3, "three");
  w.maps.set(odd, 0.5, true);
  w.maps.set(w.lists.get(w.maps.find(odd, "button_list").handle(), 0).handle(), -1, "minus one");
  w.lists.add(w.decks.main_json, odd);
  w.lists.mark_map(w.decks.main_json, 1);
  w.lists.add(w.decks.main_json, "no deck");
  // A button whose command list is its first member.
  const rt::Handle first = rt::json::decode(w.runtime, R"({"deck_name": "C", "unique_id": "u3",
      "button_list": [{"command_list": [{"cmd": 2}], "release_list": [{"cmd": 3}]}]})");
  // Goes to index 3, because the plain text "no deck" took index 2. With command_list at the front
  // of its button, leaving it out also tests the separators around a missing first member.
  w.lists.add(w.decks.main_json, first);
  w.lists.mark_map(w.decks.main_json, 3);
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));

  const std::string text = w.read(kStore);
  // The commas on both sides show that the plain text was written as an element between its
  // neighbours, neither dropped nor treated as a deck.
  EXPECT_THAT(text, HasSubstr(", \"no deck\", "));
  // Index 2 is left out because it is a text and has no deck handle to pass on.
  for (std::size_t i : {0u, 1u, 3u}) {
    EXPECT_THAT(text, HasSubstr(model::deck_store_text(w.runtime, w.deck(i), i, true, true))) << i;
    const double sum = model::deck_checksum(model::deck_store_text(w.runtime, w.deck(i), i, false, true));
    EXPECT_EQ(w.maps.find(w.decks.crc_list, w.maps.find(w.deck(i), "unique_id")).real(), sum) << i;
  }
  EXPECT_THAT(model::deck_store_text(w.runtime, odd, 1, true, true),
              HasSubstr(R"({ "0.50": true, "3": "three", "button_list": [ { "-1": "minus one", "command_list": )"));
}

TEST(DeckStoreTest, KeysComeOutInUnsignedByteOrder) {
  World w;
  // "é" starts with the byte C3: after every ASCII key, whatever the sign of char.
  const rt::Handle deck = rt::json::decode(w.runtime, "{\"\xC3\xA9t\xC3\xA9\": 1, \"zone\": 2, \"\xC3\xA0\": 3, "
                                                      "\"deck_name\": \"D\", \"unique_id\": \"u1\", \"button_list\": "
                                                      "[{\"\xC3\xA9\": 1, \"z\": 2, \"button_id\": \"b\"}]}");
  // "z" is 7A and both accented letters start with C3, so "zone" comes first. The second byte
  // decides between the other two: A0 sorts before A9. Compared as signed char, C3 would be
  // negative and land before "zone".
  const std::string text = model::deck_store_text(w.runtime, deck, 0, true, true);
  const std::vector<std::string> in_order = {"\"zone\"", "\"\xC3\xA0\"", "\"\xC3\xA9t\xC3\xA9\""};
  for (std::size_t i = 1; i < in_order.size(); ++i)
    EXPECT_LT(text.find(in_order[i - 1]), text.find(in_order[i])) << in_order[i - 1] << " before " << in_order[i];
  EXPECT_LT(text.find("\"z\""), text.find("\"\xC3\xA9\"")) << "in a button too";
  w.maps.destroy(deck);
}

TEST(DeckStoreTest, GenerationsRotateAndAnUnchangedDeckKeepsItsBytesAndSum) {
  World w;
  w.add_deck("S1", "u1");
  w.add_deck("P", "u2", true);
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  const std::string first = w.read(kStore);
  const double open_sum = w.maps.find(w.decks.crc_list, "u1").real();
  const double locked_sum = w.maps.find(w.decks.crc_list, "u2").real();
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  EXPECT_EQ(w.read(kStore), first) << "same decks, same bytes (the scrambled one too)";
  EXPECT_EQ(w.read(kOld), first);
  // The second save had no _old to push further back, so _veryold does not exist yet.
  EXPECT_FALSE(w.exists(kVeryOld));
  EXPECT_EQ(w.maps.find(w.decks.crc_list, "u1").real(), open_sum);
  // The first save put current_encryption on the deck. If that field counted towards the sum, the
  // second save would give a different one for an unchanged deck.
  EXPECT_EQ(w.maps.find(w.decks.crc_list, "u2").real(), locked_sum) << "the protected deck's sum does not change once";

  w.rename_deck(0, "S3");
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  EXPECT_EQ(w.names_in(w.read(kStore))[0], "S3");
  EXPECT_EQ(w.read(kOld), first);
  // The first two saves wrote the same bytes, so after the third both older generations equal
  // first: the second save is now _old and the first is _veryold.
  EXPECT_EQ(w.read(kVeryOld), first);
  EXPECT_NE(w.maps.find(w.decks.crc_list, "u1").real(), open_sum);
  EXPECT_FALSE(w.exists(kTemporary));
}

TEST(DeckStoreTest, AfterAFallbackLoadTheDamagedStoreIsReplacedAndTheGoodGenerationsKept) {
  World w;
  ASSERT_TRUE(w.files.write_file(kStore, "{ damaged"));
  ASSERT_TRUE(w.files.write_file(kOld, "old generation"));
  ASSERT_TRUE(w.files.write_file(kVeryOld, "very old generation"));
  // Set by hand, as after a start that had to load the _old file. It tells the save that the
  // current store is damaged and must not be rotated.
  w.decks.deck_store_fallback = "_old";
  w.add_deck("S1", "u1");
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  EXPECT_EQ(w.names_in(w.read(kStore))[0], "S1");
  // A normal rotation would have put the damaged text here and pushed the good generation back,
  // losing the very old one.
  EXPECT_EQ(w.read(kOld), "old generation");
  EXPECT_EQ(w.read(kVeryOld), "very old generation");
  // The mark covers one save. If it stayed set, the next save would again replace the store
  // without keeping it as _old.
  EXPECT_TRUE(w.decks.deck_store_fallback.empty());

  // From then on the generations rotate as usual.
  const std::string saved = w.read(kStore);
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  EXPECT_EQ(w.read(kOld), saved);
  EXPECT_EQ(w.read(kVeryOld), "old generation");
}

TEST(DeckStoreTest, AProtectedDeckIsScrambledAfreshSoAStaleCacheIsNeverWritten) {
  World w;
  w.add_deck("P", "u1", true);
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  const std::string before = w.maps.find(w.deck(0), "current_encryption").to_text();
  // A change that does not go through the deck editor keeps the old cache.
  const rt::Handle button = w.lists.get(w.maps.find(w.deck(0), "button_list").handle(), 0).handle();
  const rt::Handle command = w.lists.get(w.maps.find(button, "command_list").handle(), 0).handle();
  // Reaches into the command directly, so current_encryption still holds the text from before the
  // change. Writing that cache would silently lose the edit.
  w.maps.set(command, "b0", "changed");
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  const rt::Handle root = rt::json::decode(w.runtime, w.read(kStore));
  const std::string stored = w.lists.get(w.maps.find(root, "default").handle(), 0).to_text();
  w.maps.destroy(root);
  EXPECT_NE(stored, before);
  EXPECT_THAT(model::scr_encrypt_deck(w.runtime.buffers(), stored, false), HasSubstr("changed"));
  // The cache is renewed as well, so file and memory agree again.
  EXPECT_EQ(w.maps.find(w.deck(0), "current_encryption").to_text(), stored);
}

TEST(DeckStoreTest, AProtectedDeckThatDoesNotUnscrambleIsWrittenBackAsItWasRead) {
  // Base64 that unscrambles to bytes that are no deck.
  const std::string unreadable = "bm90IGEgc2NyYW1ibGVkIGRlY2s=";
  const std::string store = R"({"default": [{"deck_name": "Open", "unique_id": "u1", "button_list": []}, ")" +
                            unreadable + R"("], "crc_list": {"u1": 1}})";
  // Needs a full program instead of World, because start-up is what tries to unscramble the stored
  // text. The store is written first so that start finds it.
  test_support::ProgramHarness harness;
  harness.write_file(kStore, store);
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(model::scr_save_project(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, *harness.subsystems().network.stay_informed));
  ASSERT_TRUE(model::scr_save_project(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, *harness.subsystems().network.stay_informed)) << "a second save must not lose it either";

  rt::Runtime& runtime = harness.runtime();
  const rt::Handle root = rt::json::decode(runtime, harness.read_file(kStore));
  ASSERT_NE(root, rt::kNoHandle);
  const rt::Handle decks = runtime.maps().find(root, "default").handle();
  ASSERT_EQ(runtime.lists().size(decks), 2u);
  // The text comes back unchanged as element 1, so a deck this program cannot read is still in the
  // file for later.
  EXPECT_EQ(runtime.lists().get(decks, 1), rt::Value(unreadable));
  runtime.maps().destroy(root);
}

TEST(DeckStoreTest, AFailedSaveLeavesEveryGenerationAndTellsTheUser) {
  const struct {
    const char* what;
    // Runs just before the temporary file is read back, so the save wrote it correctly and finds
    // something else there.
    std::function<void(World&)> spoil;  // before the read-back
  } cases[] = {
      {"the temporary file reads back different", [](World& w) { std::ofstream(w.home + kTemporary) << "{\"default\": []}"; }},
      {"the temporary file reads back empty", [](World& w) { std::ofstream(w.home + kTemporary).close(); }},
      {"the temporary file reads back as long but different",
       [](World& w) {
         std::string text = w.read(kTemporary);
         // Swaps one byte in the middle for a different one: x becomes y, anything else becomes x.
         // The length stays the same, so comparing sizes alone would not notice.
         char& middle = text[text.size() / 2];
         middle = middle == 'x' ? 'y' : 'x';
         std::ofstream(w.home + kTemporary, std::ios::binary) << text;
       }},
      {"the temporary file is gone", [](World& w) { fs::remove(w.home + kTemporary); }},
  };
  for (const auto& c : cases) {
    World w;
    w.add_deck("A", "u1");
    ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
    w.rename_deck(0, "B");
    ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
    const std::string store = w.read(kStore), old = w.read(kOld);
    // Joins after the two good saves, so the one message counted below comes from the failing
    // save.
    w.lists.add(w.stay_informed.stayinformed_list(), 3);
    w.rename_deck(0, "C");
    model::DeckSaveHooks hooks;
    hooks.before_step = [&](model::DeckSaveStep step) {
      // The hook is called before every step, and true lets the save go on. It spoils the file at
      // one step and stops none, so the failure has to come from the save's own check.
      if (step == model::DeckSaveStep::VerifyTemporary) c.spoil(w);
      return true;
    };
    const core::Result<> saved = model::save_deck_store(w.runtime, w.core, w.decks, w.stay_informed, hooks);
    EXPECT_FALSE(saved) << c.what;
    EXPECT_FALSE(saved.reason().empty()) << c.what;
    EXPECT_EQ(w.read(kStore), store) << c.what;
    EXPECT_EQ(w.read(kOld), old) << c.what;
    // With a store and an _old on disk, a rotation would have created _veryold. Its absence shows
    // the save gave up before moving anything.
    EXPECT_FALSE(w.exists(kVeryOld)) << c.what;
    EXPECT_FALSE(w.exists(kTemporary)) << c.what;
    ASSERT_EQ(w.dialogs->asked().size(), 1u) << c.what;
    EXPECT_THAT(w.dialogs->asked()[0].text, HasSubstr("failed to save the deck file")) << c.what;
    EXPECT_EQ(w.connections.sent().size(), 1u) << c.what << ": the notice goes out all the same";
  }
}

TEST(DeckStoreTest, AFolderThatCannotTakeTheFileFailsTheSave) {
  World w;
  w.add_deck("A", "u1");
  fs::remove_all(w.home + "json");
  // A plain file under the folder's name makes every path below it impossible, so not even the
  // temporary file can be created.
  std::ofstream(w.home + "json") << "a file where the folder should be";
  const core::Result<> saved = model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(saved.reason().empty());
  EXPECT_EQ(w.dialogs->asked().size(), 1u);
}

// The last step fails after the rotation was made: the temporary file
// vanished under the rename, or a folder stands where the store was. With
// one, two or three generations on disk, two such saves in a row leave
// every generation as it was, byte for byte, and set nothing aside.
TEST(DeckStoreTest, ASaveWhoseLastRenameFailsLeavesEveryGenerationByteForByte) {
  const struct {
    const char* what;
    // Selects the fault: false removes the temporary file inside the hook, true puts a folder in
    // place of the store before the save.
    bool store_is_folder;
  } faults[] = {{"the temporary file is gone at the rename", false}, {"a folder stands where the store was", true}};
  for (const auto& fault : faults) {
    // One generation is the store alone, two add _old and three add _veryold, so undoing the
    // rotation is tested with each number of files to put back.
    for (int generations = 1; generations <= 3; ++generations) {
      const std::string what = std::string(fault.what) + ", " + std::to_string(generations) + " generation(s)";
      World w;
      w.add_deck("G1", "u1");
      for (int g = 1; g <= generations; ++g) {
        w.rename_deck(0, "G" + std::to_string(g));
        ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed)) << what;
      }
      if (fault.store_is_folder) {
        fs::remove(w.home + kStore);
        // The inner folder keeps the outer one from being empty, since an empty folder could be
        // removed by a plain remove call.
        fs::create_directories(w.home + kStore + "/inside");
      }
      // Records just the files that exist. A name missing from this map must still be missing
      // after the failed saves, so a generation invented by the undo is caught too.
      std::map<std::string, std::string> before;
      for (const char* file : {kStore, kOld, kVeryOld})
        if (w.exists(file) && !fs::is_directory(w.home + file)) before[file] = w.read(file);
      model::DeckSaveHooks hooks;
      hooks.before_step = [&](model::DeckSaveStep step) {
        // At this point the rotation has been made, so the rename fails with the older files
        // already moved and the save must put them back.
        if (step == model::DeckSaveStep::TemporaryToStore && !fault.store_is_folder) fs::remove(w.home + kTemporary);
        return true;
      };
      // Two failures in a row, because leftovers of the first could cost a generation in the
      // second.
      for (const char* name : {"X1", "X2"}) {
        w.rename_deck(0, name);
        const core::Result<> saved = model::save_deck_store(w.runtime, w.core, w.decks, w.stay_informed, hooks);
        EXPECT_FALSE(saved) << what;
        for (const char* file : {kStore, kOld, kVeryOld}) {
          if (fault.store_is_folder && std::string(file) == kStore) {
            EXPECT_TRUE(fs::is_directory(w.home + file)) << what;
          } else if (before.count(file)) {
            EXPECT_EQ(w.read(file), before[file]) << what << ": " << file << " after " << name;
          } else {
            EXPECT_FALSE(w.exists(file)) << what << ": " << file << " after " << name;
          }
        }
        EXPECT_FALSE(w.exists(kTemporary)) << what;
        // The name under which a save sets _veryold aside while it rotates. A file left here would
        // be a generation that was not put back.
        EXPECT_FALSE(w.exists("json/decks_datasave_veryold.json")) << what;
      }
      EXPECT_EQ(w.dialogs->asked().size(), 2u) << what;

      // Once the fault is lifted the save works and rotates as usual.
      if (fault.store_is_folder) fs::remove_all(w.home + kStore);
      // An empty hook stops nothing, so this is an ordinary save.
      hooks.before_step = nullptr;
      ASSERT_TRUE(model::save_deck_store(w.runtime, w.core, w.decks, w.stay_informed, hooks)) << what;
      EXPECT_EQ(w.names_in(w.read(kStore)), std::vector<std::string>{"X2"}) << what;
      if (!fault.store_is_folder) {
        // The store from before the failures moves to _old. With three generations G3, G2 and G1,
        // the result is X2, G3 and G2. In the folder case the newest generation was deleted by the
        // test itself, so there is nothing to compare.
        EXPECT_EQ(w.names_in(w.read(kOld)), std::vector<std::string>{"G" + std::to_string(generations)}) << what;
        if (generations >= 2) {
          EXPECT_EQ(w.names_in(w.read(kVeryOld)), std::vector<std::string>{"G" + std::to_string(generations - 1)})
              << what;
        }
      }
    }
  }
}

// A rename of the rotation itself that fails (here _veryold cannot be set
// aside: a folder holds its place) stops the save before any generation is
// lost.
TEST(DeckStoreTest, ARotationThatCannotBeMadeStopsTheSaveWithEveryGenerationKept) {
  World w;
  w.add_deck("G1", "u1");
  for (const char* name : {"G1", "G2", "G3"}) {
    w.rename_deck(0, name);
    ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  }
  const std::string store = w.read(kStore), old = w.read(kOld), very_old = w.read(kVeryOld);
  // _veryold would be renamed to this name, and a file cannot replace a folder. That rename comes
  // early in the rotation, while the store and _old are still in place.
  fs::create_directories(w.home + "json/decks_datasave_veryold.json/inside");
  w.rename_deck(0, "G4");
  EXPECT_FALSE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  EXPECT_EQ(w.read(kStore), store);
  EXPECT_EQ(w.read(kOld), old);
  EXPECT_EQ(w.read(kVeryOld), very_old);
  EXPECT_FALSE(w.exists(kTemporary));
  EXPECT_EQ(w.dialogs->asked().size(), 1u);
}

// A store made by three saves (G1, G2, G3), then a save of G4 stopped
// before the given step, as if the program were killed there. Whatever the
// step, the next save leaves G3 as _old and G2 as _veryold: a stop after
// the store was linked as _old (one file under both names) or before it
// was (no _old) must not cost the generation before.
TEST(DeckStoreTest, ASaveStoppedAtAnyStepLeavesAStoreThatStartUpLoads) {
  using Step = model::DeckSaveStep;
  // Listed in the order a save goes through them, so each round stops one step later than the one
  // before.
  const Step steps[] = {Step::WriteTemporary, Step::VerifyTemporary, Step::SetVeryOldAside,
                        Step::OldToVeryOld,   Step::StoreToOld,      Step::TemporaryToStore};
  for (const Step stop : steps) {
    const int step = static_cast<int>(stop);
    World w;
    w.add_deck("G1", "u1");
    for (const char* name : {"G1", "G2", "G3"}) {
      w.rename_deck(0, name);
      ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
    }
    w.rename_deck(0, "G4");
    model::DeckSaveHooks hooks;
    // Returning false ends the save at that step and leaves the disk as it stands, which is how
    // the test imitates a killed program.
    hooks.before_step = [&](Step at) { return at != stop; };
    EXPECT_FALSE(model::save_deck_store(w.runtime, w.core, w.decks, w.stay_informed, hooks)) << step;
    // Even a stop before the last step finds G3 here, because the store keeps its own name while
    // it also becomes _old. There is no moment without a store.
    EXPECT_EQ(w.names_in(w.read(kStore)), std::vector<std::string>{"G3"}) << step;

    // Start-up finds the last complete store.
    {
      test_support::ProgramHarness harness;
      for (const char* file : {kStore, kOld, kVeryOld})
        if (w.exists(file)) harness.write_file(file, w.read(file));
      ASSERT_TRUE(harness.start()) << step;
      const rt::Handle decks = harness.subsystems().decks.main_json;
      ASSERT_EQ(harness.runtime().lists().size(decks), 1u) << step;
      EXPECT_EQ(harness.runtime().maps().find(harness.runtime().lists().get(decks, 0).handle(), "deck_name").to_text(),
                "G3")
          << step;
      // The store itself was complete, so start-up had nothing to report to the user.
      EXPECT_TRUE(harness.alerts().empty()) << step;
    }

    // The next save completes the rotation.
    ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed)) << step;
    EXPECT_EQ(w.names_in(w.read(kStore)), std::vector<std::string>{"G4"}) << step;
    EXPECT_EQ(w.names_in(w.read(kOld)), std::vector<std::string>{"G3"}) << step;
    // Stopped before the last step, the disk holds G3, G3 and G2. Rotating that blindly would push
    // G3 into _veryold and lose G2, so the save has to notice that store and _old are the same
    // file.
    EXPECT_EQ(w.names_in(w.read(kVeryOld)), std::vector<std::string>{"G2"}) << step;
    EXPECT_FALSE(w.exists(kTemporary)) << step;

    // And the one after it rotates as usual.
    w.rename_deck(0, "G5");
    ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed)) << step;
    EXPECT_EQ(w.names_in(w.read(kOld)), std::vector<std::string>{"G4"}) << step;
    EXPECT_EQ(w.names_in(w.read(kVeryOld)), std::vector<std::string>{"G3"}) << step;
  }
}

// Sees, at each folder flush, what the generations hold.
class GenerationSync final : public rt::SyncCalls {
 public:
  explicit GenerationSync(World& w) : w_(w) {}
  // Files are flushed for real; just the folder flush is replaced by a record.
  bool sync_file(int fd) override { return rt::SyncCalls::system().sync_file(fd); }
  void sync_folder(const std::string& folder) override {
    // The text is built at the moment of the call, so it shows the disk as it was then and not
    // after the save. Taking element 0 needs a store with at least one deck; a missing file gives
    // "unreadable".
    calls.push_back(folder + ": " + w_.names_in(w_.read(kStore))[0] + " " + w_.names_in(w_.read(kOld))[0] + " " +
                    (w_.exists(kTemporary) ? "and a temporary file" : "alone"));
  }
  std::vector<std::string> calls;

 private:
  // A reference, so the World must outlive this object.
  World& w_;
};

TEST(DeckStoreTest, TheFolderIsFlushedOnceTheRotationIsDone) {
  World w;
  w.add_deck("G1", "u1");
  ASSERT_TRUE(model::scr_save_project(w.runtime, w.core, w.decks, w.stay_informed));
  w.rename_deck(0, "G2");
  GenerationSync sync(w);
  model::DeckSaveHooks hooks;
  // The save borrows this pointer, so sync has to live until the save returns.
  hooks.sync = &sync;
  ASSERT_TRUE(model::save_deck_store(w.runtime, w.core, w.decks, w.stay_informed, hooks));
  // Exactly one entry means one folder flush. Its text shows the new store, the old one behind it
  // and no temporary file, so the flush came after the last rename. An earlier flush could leave
  // the renames unsaved in a power cut.
  EXPECT_EQ(sync.calls, std::vector<std::string>{w.home + "json: G2 G1 alone"});
}

TEST(DeckStoreTest, DecksAndChecksumsSurviveASaveAndAStart) {
  test_support::ProgramHarness first;
  ASSERT_TRUE(first.start());
  app::Subsystems& g = first.subsystems();
  rt::MapStore& maps = first.runtime().maps();
  rt::ListStore& lists = first.runtime().lists();
  for (int d = 0; d < 2; ++d) {
    const rt::Handle deck = model::scr_create_new_deck(first.runtime(), first.program().core_state().date_time, g.decks);
    const rt::Handle buttons = maps.find(deck, "button_list").handle();
    for (int b = 0; b < 3; ++b) {
      lists.add(buttons, model::scr_generate_button(first.runtime(), g.decks, deck));
      lists.mark_map(buttons, b);
    }
    // The second deck is protected, so the round trip covers both forms: an object and a scrambled
    // text.
    if (d == 1) {
      maps.set(deck, "encrypted", true);
      maps.set(deck, "encryption_key", std::string(64, 'b'));
    }
    lists.add(g.decks.main_json, deck);
    lists.mark_map(g.decks.main_json, d);
  }
  model::IndexBuild build;
  build.global_variable = g.runs.global_variable;
  model::scr_setbutton_list(first.runtime(), g.decks, *g.timers, first.program().core_state().dev_log, build);
  ASSERT_TRUE(model::scr_save_project(first.runtime(), first.program().core_state(), g.decks, *g.network.stay_informed));
  // Kept as texts, because handles of the first runtime mean nothing in the second one.
  const std::string crc = rt::json::encode_map(first.runtime(), g.decks.crc_list);
  const std::string decks = model::deck_store_text(first.runtime(), lists.get(g.decks.main_json, 0).handle(), 0, true, false);
  first.abandon();

  // Opens the same folder as first, so this start loads the store that was just saved.
  test_support::ProgramHarness second(test_support::ProgramHarness::SameFolder{}, first);
  ASSERT_TRUE(second.start());
  app::Subsystems& again = second.subsystems();
  ASSERT_EQ(second.runtime().lists().size(again.decks.main_json), 2u);
  const rt::Handle locked = second.runtime().lists().get(again.decks.main_json, 1).handle();
  // The flag lives inside the scrambled text, so finding it shows that the deck was unscrambled on
  // loading.
  EXPECT_TRUE(second.runtime().maps().find(locked, "encrypted").truthy());
  EXPECT_EQ(rt::json::encode_map(second.runtime(), again.decks.crc_list), crc);
  EXPECT_EQ(model::deck_store_text(second.runtime(), second.runtime().lists().get(again.decks.main_json, 0).handle(), 0, true, false), decks);
  // Two decks with three buttons each make six, so the last id shows that the buttons of the
  // protected deck were indexed too.
  EXPECT_TRUE(second.runtime().maps().has(again.decks.button_id_list, "ID6"));
  ASSERT_TRUE(model::scr_save_project(second.runtime(), second.program().core_state(), again.decks, *again.network.stay_informed));
  // A loaded deck must give the same text as a newly made one. Otherwise the sums would change
  // after each restart although no deck was edited.
  EXPECT_EQ(rt::json::encode_map(second.runtime(), again.decks.crc_list), crc) << "the same sums after a reload";
}

}  // namespace
