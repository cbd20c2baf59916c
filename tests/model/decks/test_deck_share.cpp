// Deck share strings: copying a deck (plain and protected, with and without
// images) and importing one, including every way a share string can be
// wrong or hostile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/subsystems.h"
#include "core/hashing/sha256_text.h"
#include "model/decks/deck_cipher.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_share_checks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/system/clipboard.h"
#include "runtime/system/random.h"
#include "support/paths.h"
#include "support/program_harness.h"

namespace {

// scr_install_deck with the program's own services.
void install(test_support::ProgramHarness& harness, std::string_view share, const rt::Value& quiet = rt::Value(),
             model::DeckArrival arrival = model::DeckArrival::SwitchedOff) {
  // An undefined quiet lets the import ask before it replaces a deck; tests that pass true expect
  // no question. The default arrival brings the deck in switched off, with the toast that
  // switched_off spells out.
  model::DeckServices services = harness.deck_services();
  model::scr_install_deck(services, harness.subsystems().decks, share, quiet, arrival);
}

// The toast of a deck that came in switched off.
std::string switched_off(const std::string& deck_name) {
  return "\"" + deck_name + "\" has been added switched off. Look at what its buttons do first, then switch it on.";
}

using test_support::ProgramHarness;
using namespace std::string_literals;

// The unique_id of the fixture's first deck, in the form of a generated one: 14 digits of date and
// time, then nine more.
constexpr const char* kStreamId = "20240101120000123456789";

// The bytes of a PNG of one colour.
std::string png(int width, int height, std::uint32_t rgba) {
  rt::Image image;
  image.width = width;
  image.height = height;
  // One 32-bit value per pixel. The product is taken as int before the cast, which is ample for
  // the sizes used here, 1024x1024 at most.
  image.pixels.assign(static_cast<std::size_t>(width * height), rgba);
  std::vector<std::uint8_t> bytes;
  rt::encode_png(image, bytes, nullptr);
  return std::string(bytes.begin(), bytes.end());
}
// The four pictures differ in size and colour, so comparing a file's bytes shows which of them was
// written there.
const std::string kBg = png(3, 2, 0xFF0000FFu);
const std::string kPic = png(2, 2, 0xFF00FF00u);
const std::string kMod = png(1, 1, 0xFFFF0000u);
const std::string kOk = png(1, 2, 0xFF808080u);

// Most significant byte first, as PNG stores its lengths and sizes: 4097 becomes 00 00 10 01. The
// braces build a string of exactly four characters, zero bytes included.
std::string big_endian(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
// The first bytes of a PNG that claims a size and holds no pixels.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  // Signature, then one IHDR chunk of 13 bytes: width, height, and five bytes for depth 8, colour
  // type 6 and three zeros. The last four zero bytes fill the checksum field. The s suffix
  // matters, because without it the literals would end at their first zero byte.
  return "\x89PNG\r\n\x1a\n"s + big_endian(13) + "IHDR" + big_endian(width) + big_endian(height) + "\x08\x06\0\0\0"s +
         big_endian(0);
}
// A GIF of a 1x1 canvas whose frames each store a 4096x4096 picture, with
// no pixel data.
std::string gif_of_large_frames(int frames) {
  // GIF numbers are little-endian, so 01 00 01 00 is a canvas of 1x1. The 0x80 flag announces a
  // colour table of two entries, the black and white that follow.
  std::string gif = "GIF89a\x01\0\x01\0\x80\0\0"s + "\0\0\0\xff\xff\xff"s;
  // An image descriptor at offset 0,0 with 00 10 twice, which is 4096 by 4096, then the code size
  // and an empty data block. A frame costs 12 bytes however large it claims to be.
  for (int i = 0; i < frames; ++i) gif += "\x2c\0\0\0\0\0\x10\0\x10\0\x02\0"s;
  return gif + "\x3b";
}
std::string fixture_bytes(const std::string& relative) {
  // Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string and
  // no error, so a caller has to check the size.
  std::ifstream in(std::string(test_support::fixture_dir()) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Starts the program on a store of two decks, "Stream" at index 0 and "Other" at index 1.
// GoogleTest builds a new fixture object for each test, so a deck that is new to the store first
// lands at index 2.
class DeckShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pictures are written before the start, so the program finds them in place when it comes
    // up.
    harness.write_file("image/bg.png", kBg);
    harness.write_file("image/pic.png", kPic);
    harness.write_file("image/mod.png", kMod);
    ASSERT_TRUE(harness.start());
  }
  std::string base64(const std::string& bytes) { return model::base64_of(harness.runtime().buffers(), bytes); }

  rt::MapStore& maps() { return harness.runtime().maps(); }
  rt::ListStore& lists() { return harness.runtime().lists(); }
  std::size_t deck_count() { return lists().size(harness.subsystems().decks.main_json); }
  // Looks the deck up afresh on each call. An import can put another record at the same index, so
  // a handle taken before it need not name the deck that stands there afterwards.
  rt::Handle deck(std::size_t i) { return lists().get(harness.subsystems().decks.main_json, i).handle(); }
  std::string deck_text(std::size_t i, const char* key) { return maps().find(deck(i), key).to_text(); }
  std::vector<std::string> button_ids(std::size_t i) {
    std::vector<std::string> ids;
    const rt::Handle buttons = maps().find(deck(i), "button_list").handle();
    for (std::size_t b = 0; b < lists().size(buttons); ++b)
      ids.push_back(maps().find(lists().get(buttons, b).handle(), "button_id").to_text());
    return ids;
  }
  // Compares whole texts and looks through all alerts since the start, not just those of the last
  // import.
  bool alerted(const std::string& text) {
    const auto& alerts = harness.alerts();
    return std::find(alerts.begin(), alerts.end(), text) != alerts.end();
  }
  // The "on" of the deck with this id in the saved deck store.
  rt::Value stored_on(const rt::Value& unique_id) {
    // Reads the file and not the running store, so it shows what a restart would find. The result
    // stays undefined if no stored deck has the id.
    const rt::Handle file = rt::json::decode(harness.runtime(), harness.read_file("json/decks_data.json"));
    const rt::Handle stored = maps().find(file, "default").handle();
    rt::Value on;
    for (std::size_t i = 0; i < lists().size(stored); ++i)
      if (lists().is_map(stored, i) && maps().find(lists().get(stored, i).handle(), "unique_id") == unique_id)
        on = maps().find(lists().get(stored, i).handle(), "on");
    // The decoded copy belongs to this helper and is destroyed once the switch has been read out.
    maps().destroy(file);
    return on;
  }
  // A share string for a deck text, with a matching code.
  std::string share_of(const std::string& deck_json, const std::string& images = "{}") {
    // The deck travels as a JSON text inside a JSON string, so it is encoded a second time here,
    // while the code is taken over the text before that. The images are spliced in as they are and
    // must be valid JSON themselves. The outer "x" is not the id the deck ends up with; that comes
    // from the deck text.
    return R"({"unique_id": "x", "deck_data": )" + rt::json::encode_value(rt::Value(deck_json)) +
           R"(, "deck_verification_code": ")" + model::deck_verification_code(harness.runtime().buffers(), deck_json) +
           R"(", "include_image": )" + images + "}";
  }
  static std::string deck_json(const std::string& unique_id, const std::string& extra = "") {
    // extra goes in just before the closing brace, so it has to begin with a comma. It may repeat
    // a key: tests pass a second "on" or "button_list" and rely on the later one taking effect.
    return R"({"deck_name": "Shared", "unique_id": ")" + unique_id +
           R"(", "background_color": 0, "on": true, "grid_x": 10, "grid_y": 10, "snap_grid": true,)"
           R"( "adaptive_resizing": true, "background_image": "", "kv_version": "2022.4.0.alpha",)"
           R"( "button_list": [{"button_id": "ID1", "text": "a"}])" +
           extra + "}";
  }

  ProgramHarness harness{"deckshare/two_decks"};
};

// Takes a plain deck through copy and import in the same program. The id is already there, so the
// import must ask, keep the deck's place and id, and hand out new button ids.
TEST_F(DeckShare, UnchangedCopyReplacesTheDeckInPlaceAfterAskingWithNewButtonIds) {
  ASSERT_EQ(deck_count(), 2u);
  const std::string share = model::deck_share_string(harness.runtime(), deck(0), false);
  // Answers are queued ahead, because the question comes up and is answered inside the install
  // call.
  harness.dialogs().push_answer({true, "1"});
  const std::size_t asked_before = harness.dialogs().asked().size();
  install(harness, share);

  ASSERT_EQ(harness.dialogs().asked().size(), asked_before + 1);
  // The marks around the name are Unicode isolates, which keep a name in a right-to-left script
  // from reordering the sentence around it.
  EXPECT_EQ(harness.dialogs().asked().back().text,
            "This deck already exists under the name \u2068Stream\u2069.\n\nDo you wish to replace it? This can't be undone.");
  EXPECT_FALSE(alerted("This deck was manually edited."));
  ASSERT_EQ(deck_count(), 2u);
  EXPECT_EQ(deck_text(0, "unique_id"), kStreamId);
  EXPECT_EQ(deck_text(1, "deck_name"), "Other");
  // ID1..ID3 are indexed, so the replaced copy's buttons take ID4 and ID5.
  EXPECT_EQ(button_ids(0), (std::vector<std::string>{"ID4", "ID5"}));
  // The new ids must have reached the saved store as well as the deck in memory.
  EXPECT_NE(harness.read_file("json/decks_data.json").find("ID5"), std::string::npos);
}

// First a No, which must leave both the buttons and the saved file as they were, then the same
// string again with quiet set. The second import gets ID4 and ID5, so the refused one has used up
// no ids.
TEST_F(DeckShare, QuietImportReplacesWithoutAskingAndNoKeepsEverything) {
  const std::string share = model::deck_share_string(harness.runtime(), deck(0), false);
  const std::string store = harness.read_file("json/decks_data.json");
  harness.dialogs().push_answer({false, ""});
  install(harness, share);
  EXPECT_EQ(button_ids(0), (std::vector<std::string>{"ID1", "ID2"}));
  EXPECT_EQ(harness.read_file("json/decks_data.json"), store);

  const std::size_t asked_before = harness.dialogs().asked().size();
  install(harness, share, true);
  EXPECT_EQ(harness.dialogs().asked().size(), asked_before);
  EXPECT_EQ(deck_count(), 2u);
  EXPECT_EQ(button_ids(0), (std::vector<std::string>{"ID4", "ID5"}));
}

// Writes a deck with its pictures into one string and reads it in a second program that starts
// without decks.
TEST_F(DeckShare, ImagesTravelAndLandOnlyWhereNoneIsYet) {
  const std::string share = model::deck_share_string(harness.runtime(), deck(0), true);
  const rt::Handle parsed = rt::json::decode(harness.runtime(), share);
  const rt::Handle images = maps().find(parsed, "include_image").handle();
  // Background first, then the button's image and its Modify Button/Group
  // images (folders stripped); names with no file are left out.
  std::vector<std::string> names;
  // The walk starts at the first key and ends when next gives an undefined value. The order of the
  // names is part of what is checked.
  for (rt::Value k = maps().first(images); !k.is_undefined(); k = maps().next(images, k)) names.push_back(k.string());
  EXPECT_EQ(names, (std::vector<std::string>{"bg.png", "pic.png", "mod.png"}));
  EXPECT_EQ(model::bytes_of_base64(harness.runtime().buffers(), maps().find(images, "pic.png").string()), kPic);
  maps().destroy(parsed);

  ProgramHarness other;
  ASSERT_TRUE(other.start());
  // Not a picture at all, but the name is taken. The import must leave this file alone, although
  // the string carries a pic.png of its own.
  other.write_file("image/pic.png", "theirs");
  install(other, share);
  EXPECT_EQ(other.runtime().lists().size(other.subsystems().decks.main_json), 1u);
  EXPECT_EQ(other.read_file("image/bg.png"), kBg);
  EXPECT_EQ(other.read_file("image/mod.png"), kMod);
  EXPECT_EQ(other.read_file("image/pic.png"), "theirs");
}

TEST_F(DeckShare, ProtectedDeckNeedsItsPasswordAndStaysProtected) {
  maps().set(deck(0), "encrypted", true);
  // The record holds the SHA-256 of the password, not the password, and the copy compares what is
  // typed with that.
  maps().set(deck(0), "encryption_key", core::sha256("hunter2"));
  // A marker, planted to show that copying a deck neither changes this field nor lets it into the
  // string.
  maps().set(deck(0), "current_encryption", "cached");
  harness.runtime().clipboard().set_text("before");

  // A wrong password ends the copy at once: one answer is enough, the question about images isn't
  // reached, and the clipboard keeps its old text.
  harness.dialogs().push_answer({true, "wrong"});
  EXPECT_FALSE(model::copy_deck_to_clipboard(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts, 0));
  EXPECT_EQ(harness.alerts().back(), "You have entered the wrong key.");
  EXPECT_EQ(harness.runtime().clipboard().text(), "before");

  // Notes the first number that seed 77 gives, then sets the seed again. If the copy drew from
  // this generator or left it with another seed, the checks after it would see a different seed or
  // number.
  rt::Random& random = harness.runtime().random();
  random.set_seed(77);
  const double first = random.random_real(1);
  random.set_seed(77);
  // The answers are used in the order they were queued: the password first, then the question
  // about images.
  harness.dialogs().push_answer({true, "hunter2"});
  harness.dialogs().push_answer({false, ""});  // no images
  EXPECT_TRUE(model::copy_deck_to_clipboard(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts, 0));
  EXPECT_EQ(harness.alerts().back(), "Deck's JSON has been copied to clipboard.");
  EXPECT_EQ(random.seed(), 77);
  EXPECT_EQ(random.random_real(1), first);
  EXPECT_EQ(deck_text(0, "current_encryption"), "cached");

  const std::string share = harness.runtime().clipboard().text();
  // Neither word may be readable in the string; the second is the marker planted above.
  EXPECT_EQ(share.find("Intro"), std::string::npos);
  EXPECT_EQ(share.find("cached"), std::string::npos);
  ProgramHarness other;
  ASSERT_TRUE(other.start());
  // No password is queued for the import. The deck still comes in, and it brings its protection
  // with it: the flag and the hashed key are in the new record.
  install(other, share);
  EXPECT_EQ(std::count(other.alerts().begin(), other.alerts().end(), "This deck was manually edited."), 0);
  ASSERT_EQ(other.runtime().lists().size(other.subsystems().decks.main_json), 1u);
  const rt::Handle imported = other.runtime().lists().get(other.subsystems().decks.main_json, 0).handle();
  EXPECT_TRUE(other.runtime().maps().find(imported, "encrypted").truthy());
  EXPECT_EQ(other.runtime().maps().find(imported, "encryption_key").to_text(), core::sha256("hunter2"));
  EXPECT_EQ(other.runtime().maps().find(imported, "deck_name").to_text(), "Stream");
}

// The id has path steps in it. The deck is imported all the same, under a new id of the usual 23
// digits.
TEST_F(DeckShare, AnIdThatCannotNameAFileIsReplaced) {
  install(harness, share_of(deck_json("../../outside")), true);
  ASSERT_EQ(deck_count(), 3u);
  const std::string id = deck_text(2, "unique_id");
  EXPECT_TRUE(model::is_safe_unique_id(id)) << id;
  EXPECT_EQ(id.size(), 23u);
}

// Jump targets that point outside their list are moved to its nearest end. The entry 7 is no
// command and is dropped, so two commands remain and the target 40 becomes 1, the last index. In
// the release list -1 becomes 0.
TEST_F(DeckShare, ImportedCommandListsComeInWithTheirBlocksInsideTheList) {
  std::string text = deck_json("blocks1");
  const std::string plain_button = R"([{"button_id": "ID1", "text": "a"}])";
  // The button text has to match deck_json to the letter. If it does not, find gives npos and
  // replace throws, so a change there shows up here at once.
  text.replace(text.find(plain_button), plain_button.size(),
               R"([{"button_id": "ID1", "text": "a", "command_list": [{"cmd": 9, "v0": 40}, {"cmd": 15}, 7],)"
               R"( "release_list": [{"cmd": 26, "v0": -1}]}])");
  install(harness, share_of(text), true);
  ASSERT_EQ(deck_count(), 3u);
  const rt::Handle button = lists().get(maps().find(deck(2), "button_list").handle(), 0).handle();
  const rt::Handle commands = maps().find(button, "command_list").handle();
  ASSERT_EQ(lists().size(commands), 2u);
  EXPECT_EQ(maps().find(lists().get(commands, 0).handle(), "v0"), rt::Value(1));
  const rt::Handle release = maps().find(button, "release_list").handle();
  EXPECT_EQ(maps().find(lists().get(release, 0).handle(), "v0"), rt::Value(0));
}

TEST_F(DeckShare, WrongAndHostileShareStringsAreRefusedAndNothingIsWritten) {
  std::string many_images = "{";
  // The loop runs up to and including the limit, which makes one image too many.
  for (std::size_t i = 0; i <= model::kMaxShareImages; ++i)
    many_images += (i ? ", " : "") + ("\"i" + std::to_string(i) + ".png\": \"\"");
  many_images += "}";
  const std::string good = deck_json("new1");
  // The toasts are compared as a whole list, so their order and number count too: a deck that
  // lacks two keys gets two toasts. The outer string and the deck text inside it fail with
  // different words.
  const struct {
    const char* what;
    std::string share;
    std::vector<std::string> toasts;
  } cases[] = {
      {"not JSON", "{broken", {"This string is not a properly formatted JSON string."}},
      {"a JSON array", "[1, 2]", {"This string is not a properly formatted JSON string."}},
      {"a plain word", "hello", {"This string is not a properly formatted JSON string."}},
      {"deck data not JSON", share_of("{nope"), {"Incorrect deck data detected."}},
      {"deck data an array", share_of("[]"), {"Incorrect deck data detected."}},
      {"deck keys missing",
       share_of(R"({"deck_name": "a", "unique_id": "b", "on": true, "grid_x": 1, "grid_y": 1, "snap_grid": true,)"
                R"( "adaptive_resizing": true, "background_image": "", "button_list": []})"),
       {"background_color key is missing from your Deck Data.", "kv_version key is missing from your Deck Data."}},
      {"button_list not a list", share_of(deck_json("new1", R"(, "button_list": {"a": 1})")),
       {"button_list is not an array."}},
      {"too many images", share_of(good, many_images), {"Incorrect deck data detected."}},
  };
  // Read once before the loop, so a write by any of the cases shows in that case and in those
  // after it.
  const std::string store = harness.read_file("json/decks_data.json");
  for (const auto& c : cases) {
    const std::size_t before = harness.alerts().size();
    install(harness, c.share, true);
    const std::vector<std::string> shown(harness.alerts().begin() + before, harness.alerts().end());
    EXPECT_EQ(shown, c.toasts) << c.what;
    EXPECT_EQ(deck_count(), 2u) << c.what;
    EXPECT_EQ(harness.read_file("json/decks_data.json"), store) << c.what;
    EXPECT_FALSE(harness.file_exists("evil.png")) << c.what;
    // i0.png is the first of the too many images. It must not exist, so the count is checked
    // before any of them is written.
    EXPECT_FALSE(harness.file_exists("image/i0.png")) << c.what;
  }

  const std::size_t asked_before = harness.dialogs().asked().size();
  // This string lacks the verification code, and the import is not quiet. The user is told in a
  // dialog here and not by a toast, which is why the count of questions is compared.
  install(harness, R"({"deck_data": "{}", "unique_id": "x", "include_image": {}})");
  ASSERT_EQ(harness.dialogs().asked().size(), asked_before + 1);
  EXPECT_EQ(harness.dialogs().asked().back().text, "Missing deck data.");
  EXPECT_EQ(deck_count(), 2u);
}

TEST_F(DeckShare, AWrongVerificationCodeOnlyWarns) {
  const std::string good = deck_json("new1");
  // Put together by hand, because share_of would add a code that fits.
  const std::string tampered = R"({"unique_id": "x", "deck_data": )" + rt::json::encode_value(rt::Value(good)) +
                               R"(, "deck_verification_code": "0000000000000000000000000000000000000000",)"
                               R"( "include_image": {}})";
  install(harness, tampered, true);
  // Compares all alerts since the start, so the start itself must show none. The warning comes
  // before the toast, and the deck is imported in spite of it.
  EXPECT_EQ(harness.alerts(), (std::vector<std::string>{"This deck was manually edited.", switched_off("Shared")}));
  ASSERT_EQ(deck_count(), 3u);
  EXPECT_EQ(deck_text(2, "unique_id"), "new1");
}

// Each case puts the bad image ahead of a good one. An import that stopped at the first bad entry
// would lose ok.png and fail.
TEST_F(DeckShare, AnImageWithABadNameOrDataIsSkippedAndTheRestImported) {
  const std::string ok = base64(kOk);
  const std::string picture = base64(kPic);
  const struct {
    const char* what;
    std::string name;
    std::string data;
  } cases[] = {
      {"name with a path", "../evil.png", picture},
      {"name with a folder", "sub/evil.png", picture},
      {"name with a backslash", "..\\evil.png", picture},
      {"name a parent step", "..", picture},
      {"name with a parent step inside", "a..png", picture},
      {"name empty", "", picture},
      {"name with a drive", "C:evil.png", picture},
      {"name with a stream", "evil.png:hidden", picture},
      {"name with a line break", "evil\n.png", picture},
      {"data not a picture", "evil.png", base64("ABC")},
      {"data not a picture under any name", "evil.sh", base64("#!/bin/sh\n")},
      {"data a picture cut short", "evil.png", base64(kPic.substr(0, kPic.size() / 2))},
      {"data truncated", "evil.png", "QUJ"},
      {"data not Base64", "evil.png", "!!!!"},
  };
  for (const auto& c : cases) {
    // An import does not write over an existing image, so the file of the last case must go.
    // Otherwise it would still be there and the check below would say nothing about this case.
    std::filesystem::remove(harness.path("image/ok.png"));
    // The name goes through the encoder because a backslash or a line break needs escaping in
    // JSON. The data in these cases has no character that does.
    const std::string images = "{" + rt::json::encode_value(rt::Value(c.name)) + ": \"" + c.data + "\", \"ok.png\": \"" +
                               ok + "\"}";
    const std::size_t before = harness.alerts().size();
    // The id is the same in each case: the first adds the deck as the third, the later ones
    // replace it, so the count stays at 3.
    install(harness, share_of(deck_json("new1"), images), true);
    const std::vector<std::string> shown(harness.alerts().begin() + before, harness.alerts().end());
    // A skipped image gets no toast of its own; the one shown is about the deck.
    EXPECT_EQ(shown, std::vector<std::string>{switched_off("Shared")}) << c.what;
    ASSERT_EQ(deck_count(), 3u) << c.what;
    EXPECT_EQ(deck_text(2, "unique_id"), "new1") << c.what;
    EXPECT_EQ(harness.read_file("image/ok.png"), kOk) << c.what;
    EXPECT_FALSE(harness.file_exists("evil.png")) << c.what;
    // The fixture's images and the good one, nothing else, no folder.
    std::set<std::string> in_folder;
    // Lists the folder instead of testing single names, so a file under an unexpected name is
    // noticed too. Folders get a slash, so a "sub" made for "sub/evil.png" would show.
    for (const auto& entry : std::filesystem::directory_iterator(harness.path("image")))
      in_folder.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    EXPECT_EQ(in_folder, (std::set<std::string>{"bg.png", "mod.png", "ok.png", "pic.png"})) << c.what;
  }
  // Not a text at all.
  std::filesystem::remove(harness.path("image/ok.png"));
  install(harness, share_of(deck_json("new1"), R"({"evil.png": 5, "ok.png": ")" + ok + "\"}"), true);
  EXPECT_EQ(harness.read_file("image/ok.png"), kOk);
  EXPECT_FALSE(harness.file_exists("image/evil.png"));
}

// Copies the same protected deck twice. Equal strings mean that nothing in them varies from copy
// to copy, and the generator must be where seed 5 left it.
TEST_F(DeckShare, AProtectedDeckGivesTheSameStringEachTimeAndLeavesTheProgramsGeneratorAlone) {
  maps().set(deck(0), "encrypted", true);
  maps().set(deck(0), "encryption_key", core::sha256("hunter2"));
  rt::Random& random = harness.runtime().random();
  random.set_seed(5);
  const double expected = random.random_real(1);
  random.set_seed(5);
  const std::string first = model::deck_share_string(harness.runtime(), deck(0), false);
  const std::string second = model::deck_share_string(harness.runtime(), deck(0), false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(random.seed(), 5);
  EXPECT_EQ(random.random_real(1), expected);

  // The code covers everything the reader recovers, both paddings included,
  // so a reader of any copy of the program finds the string unchanged.
  const rt::Handle parsed = rt::json::decode(harness.runtime(), first);
  // With false as its last argument the cipher works backwards and gives the text an importer
  // would recover from the string.
  const std::string recovered =
      model::cipher::scr_encrypt_deck(harness.runtime().buffers(), maps().find(parsed, "deck_data").string(), false);
  EXPECT_EQ(maps().find(parsed, "deck_verification_code").string(),
            model::deck_verification_code(harness.runtime().buffers(), recovered));
  // Both paddings are whitespace, so the recovered text reads as the deck.
  EXPECT_EQ(recovered.find_first_not_of(" \t\r\n"), recovered.find('{'));
  maps().destroy(parsed);
}

// A list where a map of names is expected counts as no images; the deck itself is imported.
TEST_F(DeckShare, IncludeImageThatIsAListBringsNoImage) {
  install(harness, share_of(deck_json("new2"), R"(["x.png"])"), true);
  EXPECT_EQ(deck_count(), 3u);
  EXPECT_FALSE(harness.file_exists("image/x.png"));
}

TEST_F(DeckShare, EncryptedFalseReadsTheDeckAsPlainJson) {
  std::string share = share_of(deck_json("new3"));
  // Position 1 is just behind the opening brace, so the key joins the outer object. Its value has
  // to be read: having the key at all must not send the plain deck text through the cipher.
  share.insert(1, R"("encrypted": false, )");
  install(harness, share, true);
  ASSERT_EQ(deck_count(), 3u);
  EXPECT_EQ(deck_text(2, "unique_id"), "new3");
}

// The cases share one program and build on each other, so their order fixes the indexes: new1
// lands at 2, new2 at 3, new3 at 4 and new4 at 5. The last case brings new2 again, which replaces
// the deck at 3 and switches it back on.
TEST_F(DeckShare, AnImportedDeckArrivesSwitchedOffAndSaysSo) {
  // Made before the loop, so the string holds the deck as the fixture has it and not as an earlier
  // case left it.
  const std::string copy_of_stream = model::deck_share_string(harness.runtime(), deck(0), false);
  const struct {
    const char* what;
    std::string share;
    model::DeckArrival arrival;
    std::size_t index;  // where the deck lands
    std::string name;
    bool on;
  } cases[] = {
      {"a new deck", share_of(deck_json("new1")), model::DeckArrival::SwitchedOff, 2, "Shared", false},
      {"a deck replaced in place", copy_of_stream, model::DeckArrival::SwitchedOff, 0, "Stream", false},
      {"a deck switched off in its string", share_of(deck_json("new2", R"(, "on": false)")),
       model::DeckArrival::SwitchedOff, 3, "Shared", false},
      {"a deck the caller takes as it comes", share_of(deck_json("new3")), model::DeckArrival::AsCarried, 4, "Shared",
       true},
      {"a switched-off deck the caller takes as it comes", share_of(deck_json("new4", R"(, "on": false)")),
       model::DeckArrival::AsCarried, 5, "Shared", false},
      {"a deck switched off before, taken as it comes", share_of(deck_json("new2")), model::DeckArrival::AsCarried, 3,
       "Shared", true},
  };
  for (const auto& c : cases) {
    const std::size_t before = harness.alerts().size();
    install(harness, c.share, true, c.arrival);
    ASSERT_GT(deck_count(), c.index) << c.what;
    const rt::Handle imported = deck(c.index);
    EXPECT_EQ(maps().find(imported, "on").truthy(), c.on) << c.what;
    const rt::Value id = maps().find(imported, "unique_id");
    // The list of disabled decks has to agree with the deck's own switch in both directions: an id
    // goes in when the deck is off and must be gone once it arrives switched on.
    EXPECT_EQ(maps().has(harness.subsystems().decks.disabled_deck_list, id), !c.on) << c.what;
    const std::vector<std::string> shown(harness.alerts().begin() + before, harness.alerts().end());
    // The toast belongs to the arrival mode, not to the state: a deck that carries "on": false and
    // is taken as it comes arrives off without a word.
    const bool told = c.arrival == model::DeckArrival::SwitchedOff;
    EXPECT_EQ(shown, told ? std::vector<std::string>{switched_off(c.name)} : std::vector<std::string>{}) << c.what;
    // Saved so: a restart keeps it switched off.
    EXPECT_EQ(stored_on(id), rt::Value(c.on)) << c.what;
  }
  // The other decks keep their switches.
  EXPECT_TRUE(maps().find(deck(1), "on").truthy());

  // A No to the replacement changes nothing and says nothing more.
  const std::size_t before = harness.alerts().size();
  // new3 is at index 4 and switched on. This import would switch it off by default, so finding it
  // still on shows that the No stopped the whole import.
  harness.dialogs().push_answer({false, ""});
  install(harness, share_of(deck_json("new3")));
  EXPECT_EQ(harness.alerts().size(), before);
  EXPECT_TRUE(maps().find(deck(4), "on").truthy());
}

TEST_F(DeckShare, PicturesTravelWhateverTheirNameEnds) {
  // The writer takes them along ...
  harness.write_file("image/x.bmp", kPic);
  // x.bmp holds the bytes of a PNG. A button has to name the file, because the writer collects the
  // pictures that the deck refers to.
  const rt::Handle first_button = lists().get(maps().find(deck(0), "button_list").handle(), 0).handle();
  maps().set(first_button, "image", "x.bmp");
  const std::string share = model::deck_share_string(harness.runtime(), deck(0), true);
  const rt::Handle parsed = rt::json::decode(harness.runtime(), share);
  const rt::Handle carried = maps().find(parsed, "include_image").handle();
  ASSERT_TRUE(maps().has(carried, "x.bmp"));
  EXPECT_EQ(model::bytes_of_base64(harness.runtime().buffers(), maps().find(carried, "x.bmp").string()), kPic);
  maps().destroy(parsed);
  ProgramHarness other;
  ASSERT_TRUE(other.start());
  install(other, share);
  EXPECT_EQ(other.read_file("image/x.bmp"), kPic);

  // ... and the reader writes and loads every picture in image/ by its own name.
  for (const std::string name : {"y.bmp", "evil.sh", "no_extension", ".png", "photo.PNG.txt", "A.GIF"}) {
    const std::string images = "{" + rt::json::encode_value(rt::Value(name)) + ": \"" + base64(kPic) + "\"}";
    install(harness, share_of(deck_json("new1"), images), true);
    EXPECT_EQ(harness.read_file("image/" + name), kPic) << name;
    // Loaded pictures are kept under the file name exactly as it came. A width of 2 is that of
    // kPic, so the sprite is the picture just imported.
    const rt::Value sprite = maps().find(harness.subsystems().decks.loaded_sprites, name);
    ASSERT_TRUE(sprite.is_number()) << name;
    EXPECT_EQ(harness.runtime().display().sprite_width(sprite.handle()), 2) << name;
  }
}

// A picture can be refused for its sides or for the pixels it adds to the deck's total. Refused
// ones take nothing from that total: 8192x8192 is 67,108,864 pixels, yet ok.png still comes in
// after two of them.
TEST_F(DeckShare, PicturesLargerThanTheProgramShowsAreLeftOutAndSaidSo) {
  const std::string black_8192 = fixture_bytes("images/black_8192.png");  // 8 KB that decode to 256 MB
  // Guards against a fixture that could not be read, which would give an empty string and turn the
  // first case into another test.
  ASSERT_GT(black_8192.size(), 1000u);
  const std::string left_out = "image(s) were left out of this deck: DRUVO takes images up to 4096x4096 pixels, 33 "
                               "megapixels in all per deck.";
  // The three GIF frames count 16,777,216 pixels each, 50,331,648 in all, although the canvas is
  // 1x1. In the last case c1 and c2 together claim 33,554,432, which still fits, and the two
  // pixels of ok.png go past it. So one is refused; c1 and c2 are not written either, having no
  // pixels, but the toast does not count them.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> images;  // in the string's order
    std::size_t refused;
    std::vector<std::string> written;
  } cases[] = {
      {"two whole pictures of 8192x8192", {{"a.png", black_8192}, {"b.png", black_8192}, {"ok.png", kOk}}, 2,
       {"ok.png"}},
      {"a picture one pixel too wide", {{"wide.png", png_claiming(4097, 1)}, {"ok.png", kOk}}, 1, {"ok.png"}},
      {"a picture one pixel too high", {{"high.png", png_claiming(1, 4097)}, {"ok.png", kOk}}, 1, {"ok.png"}},
      {"a small canvas over large frames", {{"frames.gif", gif_of_large_frames(3)}, {"ok.png", kOk}}, 1, {"ok.png"}},
      // What a picture claims counts, whether its pixels decode or not.
      {"pictures past what one deck brings in all",
       {{"c1.png", png_claiming(4096, 4096)}, {"c2.png", png_claiming(4096, 4096)}, {"ok.png", kOk}}, 1, {}},
  };
  for (const auto& c : cases) {
    // Clears the files of all cases, since an image that already exists would not be written
    // again.
    for (const char* name : {"a.png", "b.png", "ok.png", "wide.png", "high.png", "frames.gif", "c1.png", "c2.png"})
      std::filesystem::remove(harness.path("image/"s + name));
    // The sprites have to go along with the files, or one loaded by an earlier case would pass for
    // a result of this one.
    maps().clear(harness.subsystems().decks.loaded_sprites);
    std::string images = "{";
    // A size above 1 means that an entry already follows the opening brace, so the comma is left
    // out for the first.
    for (const auto& [name, bytes] : c.images) images += (images.size() > 1 ? ", \"" : "\"") + name + "\": \"" + base64(bytes) + "\"";
    images += "}";
    const std::size_t decks_before = deck_count();
    const std::size_t before = harness.alerts().size();
    // The id is built from the number of decks, big2, then big3 and so on, so each case adds a
    // deck and replaces none.
    install(harness, share_of(deck_json("big" + std::to_string(decks_before)), images), true);

    const std::vector<std::string> shown(harness.alerts().begin() + before, harness.alerts().end());
    EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(c.refused) + " " + left_out, switched_off("Shared")}))
        << c.what;
    EXPECT_EQ(deck_count(), decks_before + 1) << c.what;  // the deck comes in without them
    for (const auto& [name, bytes] : c.images) {
      // File and loaded sprite must agree: a picture that was left out may leave neither behind.
      const bool written = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
      EXPECT_EQ(harness.file_exists("image/" + name), written) << c.what << ": " << name;
      EXPECT_EQ(maps().has(harness.subsystems().decks.loaded_sprites, name), written) << c.what << ": " << name;
    }
  }
}

TEST_F(DeckShare, DecodingAPictureLetsTheFramesNetworkWorkThrough) {
  // 1024x1024 is 1,048,576 pixels, four quarters of a megapixel at 262,144 each, so decoding it
  // has to let the network work run at least four times.
  const std::string picture = png(1024, 1024, 0xFF336699u);
  int network_work = 0;
  // The hook counts through a reference to a local variable, so it has to be removed before the
  // test returns.
  const rt::InstanceSystem::HookId hook =
      harness.runtime().instances().add_hook(rt::FramePoint::SocketPoll, [&network_work] { ++network_work; });
  install(harness, share_of(deck_json("new1"), R"({"wide.png": ")" + base64(picture) + "\"}"), true);
  harness.runtime().instances().remove_hook(hook);
  // The breaks in the decoding must not harm the result: the whole picture arrives, byte for byte.
  EXPECT_EQ(harness.read_file("image/wide.png"), picture);
  // Every quarter of a megapixel decoded, and after each picture.
  EXPECT_GE(network_work, 4);
}

}  // namespace
