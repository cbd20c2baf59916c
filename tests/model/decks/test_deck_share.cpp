// Deck share strings: copying a deck (plain and protected, with and without
// images) and importing one, including every way a share string can be
// wrong or hostile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/system/clipboard.h"
#include "runtime/system/random.h"
#include "support/program_harness.h"

namespace {

// scr_install_deck with the program's own services.
void install(test_support::ProgramHarness& harness, std::string_view share, const rt::Value& quiet = rt::Value()) {
  model::DeckServices services = harness.deck_services();
  model::scr_install_deck(services, harness.subsystems().decks, share, quiet);
}

using test_support::ProgramHarness;
using namespace std::string_literals;

constexpr const char* kStreamId = "20240101120000123456789";

// The bytes of a PNG of one colour.
std::string png(int width, int height, std::uint32_t rgba) {
  rt::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width * height), rgba);
  std::vector<std::uint8_t> bytes;
  rt::encode_png(image, bytes, nullptr);
  return std::string(bytes.begin(), bytes.end());
}
const std::string kBg = png(3, 2, 0xFF0000FFu);
const std::string kPic = png(2, 2, 0xFF00FF00u);
const std::string kMod = png(1, 1, 0xFFFF0000u);
const std::string kOk = png(1, 2, 0xFF808080u);

class DeckShare : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.write_file("image/bg.png", kBg);
    harness.write_file("image/pic.png", kPic);
    harness.write_file("image/mod.png", kMod);
    ASSERT_TRUE(harness.start());
  }
  std::string base64(const std::string& bytes) { return model::base64_of(harness.runtime().buffers(), bytes); }

  rt::MapStore& maps() { return harness.runtime().maps(); }
  rt::ListStore& lists() { return harness.runtime().lists(); }
  std::size_t deck_count() { return lists().size(harness.subsystems().decks.main_json); }
  rt::Handle deck(std::size_t i) { return lists().get(harness.subsystems().decks.main_json, i).handle(); }
  std::string deck_text(std::size_t i, const char* key) { return maps().find(deck(i), key).to_text(); }
  std::vector<std::string> button_ids(std::size_t i) {
    std::vector<std::string> ids;
    const rt::Handle buttons = maps().find(deck(i), "button_list").handle();
    for (std::size_t b = 0; b < lists().size(buttons); ++b)
      ids.push_back(maps().find(lists().get(buttons, b).handle(), "button_id").to_text());
    return ids;
  }
  bool alerted(const std::string& text) {
    const auto& alerts = harness.alerts();
    return std::find(alerts.begin(), alerts.end(), text) != alerts.end();
  }
  // A share string for a deck text, with a matching code.
  std::string share_of(const std::string& deck_json, const std::string& images = "{}") {
    return R"({"unique_id": "x", "deck_data": )" + rt::json::encode_value(rt::Value(deck_json)) +
           R"(, "deck_verification_code": ")" + model::deck_verification_code(harness.runtime().buffers(), deck_json) +
           R"(", "include_image": )" + images + "}";
  }
  static std::string deck_json(const std::string& unique_id, const std::string& extra = "") {
    return R"({"deck_name": "Shared", "unique_id": ")" + unique_id +
           R"(", "background_color": 0, "on": true, "grid_x": 10, "grid_y": 10, "snap_grid": true,)"
           R"( "adaptive_resizing": true, "background_image": "", "kv_version": "2022.4.0.alpha",)"
           R"( "button_list": [{"button_id": "ID1", "text": "a"}])" +
           extra + "}";
  }

  ProgramHarness harness{"deckshare/two_decks"};
};

TEST_F(DeckShare, UnchangedCopyReplacesTheDeckInPlaceAfterAskingWithNewButtonIds) {
  ASSERT_EQ(deck_count(), 2u);
  const std::string share = model::deck_share_string(harness.runtime(), deck(0), false);
  harness.dialogs().push_answer({true, "1"});
  const std::size_t asked_before = harness.dialogs().asked().size();
  install(harness, share);

  ASSERT_EQ(harness.dialogs().asked().size(), asked_before + 1);
  EXPECT_EQ(harness.dialogs().asked().back().text,
            "This deck already exists under the name Stream.\n\nDo you wish to replace it? This can't be undone.");
  EXPECT_FALSE(alerted("This deck was manually edited."));
  ASSERT_EQ(deck_count(), 2u);
  EXPECT_EQ(deck_text(0, "unique_id"), kStreamId);
  EXPECT_EQ(deck_text(1, "deck_name"), "Other");
  // ID1..ID3 are indexed, so the replaced copy's buttons take ID4 and ID5.
  EXPECT_EQ(button_ids(0), (std::vector<std::string>{"ID4", "ID5"}));
  EXPECT_NE(harness.read_file("json/decks_data.json").find("ID5"), std::string::npos);
}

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

TEST_F(DeckShare, ImagesTravelAndLandOnlyWhereNoneIsYet) {
  const std::string share = model::deck_share_string(harness.runtime(), deck(0), true);
  const rt::Handle parsed = rt::json::decode(harness.runtime(), share);
  const rt::Handle images = maps().find(parsed, "include_image").handle();
  // Background first, then the button's image and its Modify Button/Group
  // images (folders stripped); names with no file are left out.
  std::vector<std::string> names;
  for (rt::Value k = maps().first(images); !k.is_undefined(); k = maps().next(images, k)) names.push_back(k.string());
  EXPECT_EQ(names, (std::vector<std::string>{"bg.png", "pic.png", "mod.png"}));
  EXPECT_EQ(model::bytes_of_base64(harness.runtime().buffers(), maps().find(images, "pic.png").string()), kPic);
  maps().destroy(parsed);

  ProgramHarness other;
  ASSERT_TRUE(other.start());
  other.write_file("image/pic.png", "theirs");
  install(other, share);
  EXPECT_EQ(other.runtime().lists().size(other.subsystems().decks.main_json), 1u);
  EXPECT_EQ(other.read_file("image/bg.png"), kBg);
  EXPECT_EQ(other.read_file("image/mod.png"), kMod);
  EXPECT_EQ(other.read_file("image/pic.png"), "theirs");
}

TEST_F(DeckShare, ProtectedDeckNeedsItsPasswordAndStaysProtected) {
  maps().set(deck(0), "encrypted", true);
  maps().set(deck(0), "encryption_key", core::sha256("hunter2"));
  maps().set(deck(0), "current_encryption", "cached");
  harness.runtime().clipboard().set_text("before");

  harness.dialogs().push_answer({true, "wrong"});
  EXPECT_FALSE(model::copy_deck_to_clipboard(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts, 0));
  EXPECT_EQ(harness.alerts().back(), "You have entered the wrong key.");
  EXPECT_EQ(harness.runtime().clipboard().text(), "before");

  rt::Random& random = harness.runtime().random();
  random.set_seed(77);
  const double first = random.random_real(1);
  random.set_seed(77);
  harness.dialogs().push_answer({true, "hunter2"});
  harness.dialogs().push_answer({false, ""});  // no images
  EXPECT_TRUE(model::copy_deck_to_clipboard(harness.runtime(), harness.program().core_state(), harness.subsystems().decks, harness.subsystems().interface.alerts, 0));
  EXPECT_EQ(harness.alerts().back(), "Deck's JSON has been copied to clipboard.");
  EXPECT_EQ(random.seed(), 77);
  EXPECT_EQ(random.random_real(1), first);
  EXPECT_EQ(deck_text(0, "current_encryption"), "cached");

  const std::string share = harness.runtime().clipboard().text();
  EXPECT_EQ(share.find("Intro"), std::string::npos);
  EXPECT_EQ(share.find("cached"), std::string::npos);
  ProgramHarness other;
  ASSERT_TRUE(other.start());
  install(other, share);
  EXPECT_EQ(std::count(other.alerts().begin(), other.alerts().end(), "This deck was manually edited."), 0);
  ASSERT_EQ(other.runtime().lists().size(other.subsystems().decks.main_json), 1u);
  const rt::Handle imported = other.runtime().lists().get(other.subsystems().decks.main_json, 0).handle();
  EXPECT_TRUE(other.runtime().maps().find(imported, "encrypted").truthy());
  EXPECT_EQ(other.runtime().maps().find(imported, "encryption_key").to_text(), core::sha256("hunter2"));
  EXPECT_EQ(other.runtime().maps().find(imported, "deck_name").to_text(), "Stream");
}

TEST_F(DeckShare, AnIdThatCannotNameAFileIsReplaced) {
  install(harness, share_of(deck_json("../../outside")), true);
  ASSERT_EQ(deck_count(), 3u);
  const std::string id = deck_text(2, "unique_id");
  EXPECT_TRUE(model::is_safe_unique_id(id)) << id;
  EXPECT_EQ(id.size(), 23u);
}

TEST_F(DeckShare, WrongAndHostileShareStringsAreRefusedAndNothingIsWritten) {
  std::string many_images = "{";
  for (std::size_t i = 0; i <= model::kMaxShareImages; ++i)
    many_images += (i ? ", " : "") + ("\"i" + std::to_string(i) + ".png\": \"\"");
  many_images += "}";
  const std::string good = deck_json("new1");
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
  const std::string store = harness.read_file("json/decks_data.json");
  for (const auto& c : cases) {
    const std::size_t before = harness.alerts().size();
    install(harness, c.share, true);
    const std::vector<std::string> shown(harness.alerts().begin() + before, harness.alerts().end());
    EXPECT_EQ(shown, c.toasts) << c.what;
    EXPECT_EQ(deck_count(), 2u) << c.what;
    EXPECT_EQ(harness.read_file("json/decks_data.json"), store) << c.what;
    EXPECT_FALSE(harness.file_exists("evil.png")) << c.what;
    EXPECT_FALSE(harness.file_exists("image/i0.png")) << c.what;
  }

  const std::size_t asked_before = harness.dialogs().asked().size();
  install(harness, R"({"deck_data": "{}", "unique_id": "x", "include_image": {}})");
  ASSERT_EQ(harness.dialogs().asked().size(), asked_before + 1);
  EXPECT_EQ(harness.dialogs().asked().back().text, "Missing deck data.");
  EXPECT_EQ(deck_count(), 2u);
}

TEST_F(DeckShare, AWrongVerificationCodeOnlyWarns) {
  const std::string good = deck_json("new1");
  const std::string tampered = R"({"unique_id": "x", "deck_data": )" + rt::json::encode_value(rt::Value(good)) +
                               R"(, "deck_verification_code": "0000000000000000000000000000000000000000",)"
                               R"( "include_image": {}})";
  install(harness, tampered, true);
  EXPECT_EQ(harness.alerts(), std::vector<std::string>{"This deck was manually edited."});
  ASSERT_EQ(deck_count(), 3u);
  EXPECT_EQ(deck_text(2, "unique_id"), "new1");
}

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
      {"name without an image extension", "evil.sh", picture},
      {"name without any extension", "evil", picture},
      {"name only an extension", ".png", picture},
      {"data not a picture", "evil.png", base64("ABC")},
      {"data a picture cut short", "evil.png", base64(kPic.substr(0, kPic.size() / 2))},
      {"data truncated", "evil.png", "QUJ"},
      {"data not Base64", "evil.png", "!!!!"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(harness.path("image/ok.png"));
    const std::string images = "{" + rt::json::encode_value(rt::Value(c.name)) + ": \"" + c.data + "\", \"ok.png\": \"" +
                               ok + "\"}";
    install(harness, share_of(deck_json("new1"), images), true);
    EXPECT_TRUE(harness.alerts().empty()) << c.what;
    ASSERT_EQ(deck_count(), 3u) << c.what;
    EXPECT_EQ(deck_text(2, "unique_id"), "new1") << c.what;
    EXPECT_EQ(harness.read_file("image/ok.png"), kOk) << c.what;
    EXPECT_FALSE(harness.file_exists("evil.png")) << c.what;
    // The fixture's images and the good one, nothing else, no folder.
    std::set<std::string> in_folder;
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
  const std::string recovered =
      model::cipher::scr_encrypt_deck(harness.runtime().buffers(), maps().find(parsed, "deck_data").string(), false);
  EXPECT_EQ(maps().find(parsed, "deck_verification_code").string(),
            model::deck_verification_code(harness.runtime().buffers(), recovered));
  // Both paddings are whitespace, so the recovered text reads as the deck.
  EXPECT_EQ(recovered.find_first_not_of(" \t\r\n"), recovered.find('{'));
  maps().destroy(parsed);
}

TEST_F(DeckShare, IncludeImageThatIsAListBringsNoImage) {
  install(harness, share_of(deck_json("new2"), R"(["x.png"])"), true);
  EXPECT_EQ(deck_count(), 3u);
  EXPECT_FALSE(harness.file_exists("image/x.png"));
}

TEST_F(DeckShare, EncryptedFalseReadsTheDeckAsPlainJson) {
  std::string share = share_of(deck_json("new3"));
  share.insert(1, R"("encrypted": false, )");
  install(harness, share, true);
  ASSERT_EQ(deck_count(), 3u);
  EXPECT_EQ(deck_text(2, "unique_id"), "new3");
}

}  // namespace
