/*
 * Runs the deck editor's button actions straight on a working copy, with no editor window, and
 * checks what they leave behind: buttons, undo steps, toasts, questions asked, clipboard text and
 * files. A test builds its own DeckWorld, opens a deck in it and hands the world's services to the
 * actions. A dialog takes its answer from a queue, so the answer is pushed before the call that
 * asks. Refusals are checked by the unchanged deck as well as by their message. The last two tests
 * read the import question's wording directly, from decoded buttons that are never imported.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "model/decks/deck_share_checks.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/system/clipboard.h"
#include "runtime/buffers/buffers.h"
#include "support/paths.h"
#include "ui/windows/deck_editor/deck_world.h"
#include "ui/windows/deck_editor/import_question.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;

// A 2 x 2 picture in one colour; the 4 pixels assigned must match width times height. Different
// colours give different bytes, which is how a test tells whose picture is on disk. The check is
// an EXPECT because gtest's ASSERT macros only work in functions returning void.
std::string png_bytes(std::uint32_t colour) {
  rt::Image image;
  image.width = image.height = 2;
  image.pixels.assign(4, colour);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(rt::encode_png(image, bytes, nullptr));
  return {bytes.begin(), bytes.end()};
}

std::filesystem::path test_fixture(const char* name) {
  return std::filesystem::path(test_support::fixture_dir()) / "images" / name;
}

// Read in binary, so the bytes compare exactly with what was written. A file that can't be opened
// gives an empty string, not an error.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DeckActions, CreateFillsOneFreeCellOnTheGrid) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  ActionServices s = w.services();
  // Snapped: the cell's corner, one cell of the 4 x 3 grid.
  const int made = create_button(s, w.copy, 0.6, 0.4);
  // The fixture's buttons hold positions 0 to 4, so the new one is appended at 5.
  ASSERT_EQ(made, 5);
  // 0.6 * 4 = 2.4 falls in column 2, whose corner is 2 / 4 = 0.5; 0.4 * 3 = 1.2 falls in row 1, at
  // 1/3.
  const Place place = place_of(w.runtime(), w.copy.button(5));
  EXPECT_DOUBLE_EQ(place.x, 0.5);
  EXPECT_DOUBLE_EQ(place.y, 1.0 / 3);
  EXPECT_DOUBLE_EQ(place.width, 0.25);
  EXPECT_DOUBLE_EQ(place.height, 1.0 / 3);
  EXPECT_NE(w.maps().find(w.copy.button(5), keys::button_id).to_text(), "");
  EXPECT_EQ(w.copy.undo_steps(), 1u);

  struct Case {
    double x, y;
    const char* toast;
  };
  // (0.1, 0.1) lies in the first button's cell, which reaches to 0.25 and 1/3. The other two
  // places lie outside the 0 to 1 range of the grid, one to the left and one below.
  const Case refused[] = {
      {0.1, 0.1, "Collision detected. Aborting."},
      {-0.05, 0.5, "Pick a place on the grid first."},  // a press on the toolbar
      {0.5, 1.2, "Pick a place on the grid first."},
  };
  for (const Case& c : refused) {
    w.toasts.texts.clear();
    EXPECT_EQ(create_button(s, w.copy, c.x, c.y), -1);
    EXPECT_EQ(w.toasts.texts, std::vector<std::string>{c.toast});
  }
  EXPECT_EQ(w.copy.button_count(), 6u);
  // The refusals recorded no step, so the single undo below takes back the created button and not
  // an attempt that failed.
  EXPECT_EQ(w.copy.undo_steps(), 1u);
  w.copy.undo();
  EXPECT_EQ(w.copy.button_count(), 5u);
}

TEST(DeckActions, PasteAcrossDecksWithNewIdsAndTheOffGridQuestion) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  ActionServices s = w.services();
  EXPECT_FALSE(paste_button(s, w.copy, 0.6, 0.4));  // nothing copied yet: nothing at all
  EXPECT_TRUE(w.toasts.texts.empty());
  // Set before copying, so that the paste into the other deck can show that the group id travels
  // with the button while the button id does not.
  w.maps().set(w.copy.writable_button(1), keys::group_id, "G");
  copy_button(s, w.copy, 1);
  EXPECT_EQ(w.toasts.texts.back(), "Button Copied");
  // What was copied sits in w.copy_button, outside the deck, and so outlives the closing of the
  // deck it came from.
  w.copy.close();

  // Into the 10 x 10 deck, snapping off: the copied size as it was, a new
  // id each time.
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  w.maps().set(w.copy.deck(), deck_keys::snap_grid, false);
  ASSERT_TRUE(paste_button(s, w.copy, 0, 0));
  // The first paste ends at 0.25, so 0.3 is clear of it.
  ASSERT_TRUE(paste_button(s, w.copy, 0.3, 0));
  ASSERT_EQ(w.copy.button_count(), 2u);
  EXPECT_DOUBLE_EQ(place_of(w.runtime(), w.copy.button(0)).width, 0.25);
  EXPECT_NE(w.maps().find(w.copy.button(0), keys::button_id), w.maps().find(w.copy.button(1), keys::button_id));
  EXPECT_EQ(w.maps().find(w.copy.button(1), keys::group_id).to_text(), "G");
  EXPECT_EQ(w.maps().find(w.copy.button(1), keys::text).to_text(), "Button 1");
  EXPECT_EQ(w.copy.undo_steps(), 2u);

  // Ending exactly on the right edge: no question.
  ASSERT_TRUE(paste_button(s, w.copy, 0.75, 0.4));
  EXPECT_TRUE(w.dialogs->asked().empty());

  w.toasts.texts.clear();
  // Inside the first pasted button, which covers 0 to 0.25 across and 0 to 1/3 down. It is still
  // on the grid (0.1 + 0.25 = 0.35), so a collision is told without a question.
  EXPECT_FALSE(paste_button(s, w.copy, 0.1, 0.1));
  EXPECT_EQ(w.toasts.texts.back(),
            "Cannot paste the button as it collides with another button. Resize the button or paste it elsewhere.");

  // Off the grid: No keeps the deck; Yes pastes 0.1 x 0.1 at the corner.
  w.dialogs->push_answer({false, ""});
  // 0.85 + 0.25 = 1.1 passes the right edge, and that is what brings up the question.
  EXPECT_FALSE(paste_button(s, w.copy, 0.85, 0.85));
  EXPECT_EQ(w.toasts.texts.back(),
            "Button could not be pasted. Resize the button you copied first or paste it elsewhere.");
  EXPECT_EQ(w.dialogs->asked().back().text,
            "Cannot paste the button as it would go off the grid. \nResize the button and paste it?");
  w.dialogs->push_answer({true, ""});
  ASSERT_TRUE(paste_button(s, w.copy, 0.85, 0.85));
  // Shrunk to 0.1 x 0.1 the button ends at 0.95 and fits; it takes position 3, behind the three
  // pasted before.
  EXPECT_EQ(place_of(w.runtime(), w.copy.button(3)), (Place{0.85, 0.85, 0.1, 0.1}));

  // Yes, and the 0.1 x 0.1 button would still pass the edge, or (grown
  // from a copy narrower than 0.1) lie over another button: refused.
  w.dialogs->push_answer({true, ""});
  // Even the smaller size ends at 0.95 + 0.1 = 1.05, so Yes can't help here.
  EXPECT_FALSE(paste_button(s, w.copy, 0.95, 0.05));
  // A tall, narrow copy: at (0.7, 0.6) its height ends at 1.1, so the question comes. Its own
  // width would end at 0.75, just where the third paste begins, but the 0.1 given after Yes ends
  // at 0.8 and overlaps it. The collision therefore has to be looked for again with the new size.
  w.maps().set(w.copy_button, keys::width, 0.05);
  w.maps().set(w.copy_button, keys::height, 0.5);
  w.dialogs->push_answer({true, ""});
  EXPECT_FALSE(paste_button(s, w.copy, 0.7, 0.6));
  EXPECT_EQ(w.toasts.texts.back(),
            "Button could not be pasted. Resize the button you copied first or paste it elsewhere.");
  EXPECT_EQ(w.copy.button_count(), 4u);
  // A paste at a place off the grid (Ctrl+V after a press on the toolbar).
  EXPECT_FALSE(paste_button(s, w.copy, -0.1, 0.5));
  EXPECT_EQ(w.toasts.texts.back(), "Pick a place on the grid first.");
}

TEST(DeckActions, ProtectedButtonsOfAProtectedDeckStayWithTheirDeck) {
  DeckWorld w;
  // Written to the stored deck before open(), so that the working copy starts out as a protected
  // deck.
  w.maps().set(w.stored_deck(0), deck_keys::encrypted, true);
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  ActionServices s = w.services();
  // A direct write to the map, which makes no undo step; the two undos at the end therefore come
  // back to 64 and not to an earlier value.
  w.maps().set(w.copy.writable_button(0), keys::functions, 64.0);
  protect_button(s, w.copy, 0);
  // 4160 is 64 + 4096: protecting adds the bit 4096 and keeps the one already set.
  EXPECT_EQ(w.number(w.copy.button(0), keys::functions), 4160);
  EXPECT_TRUE(w.maps().find(w.copy.button(0), keys::protected_button).truthy());
  protect_button(s, w.copy, 0);  // once more: the bit stays, one more step
  // Adding 4096 a second time would give 8256; setting the bit again leaves 4160.
  EXPECT_EQ(w.number(w.copy.button(0), keys::functions), 4160);
  EXPECT_EQ(w.copy.undo_steps(), 2u);

  // A marker in the clipboard: finding it unchanged below shows that the refused export wrote
  // nothing there.
  w.runtime().clipboard().set_text("before");
  copy_button(s, w.copy, 0);
  export_button(s, w.copy, 0);
  // The two texts differ in one capital letter: "This Button" comes from copying, "This button"
  // from exporting.
  EXPECT_EQ(w.toasts.texts, (std::vector<std::string>{"This Button is protected by its creator.",
                                                      "This button is protected by its creator."}));
  EXPECT_EQ(w.maps().size(w.copy_button), 0u);
  EXPECT_EQ(w.runtime().clipboard().text(), "before");

  w.copy.undo();
  w.copy.undo();
  // The key is gone, not merely false, so undo restores the button's map as it was before the
  // first protection.
  EXPECT_FALSE(w.maps().has(w.copy.button(0), keys::protected_button));
  EXPECT_EQ(w.number(w.copy.button(0), keys::functions), 64);
}

TEST(DeckActions, IdsGoToTheClipboard) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  ActionServices s = w.services();
  copy_group_id(s, w.copy, 2);
  EXPECT_EQ(w.runtime().clipboard().text(), "");
  copy_button_id(s, w.copy, 2);
  EXPECT_EQ(w.runtime().clipboard().text(), "B2");
  EXPECT_EQ(w.toasts.texts.size(), 2u);
  // Copying an id only reads the deck: a toast each time, but no step and no change that would
  // call for saving.
  EXPECT_EQ(w.copy.undo_steps(), 0u);
  EXPECT_FALSE(w.copy.changed());
}

TEST(DeckActions, ExportThenImportBringsTheButtonAndItsPictureBack) {
  DeckWorld w;
  const std::string picture = png_bytes(0xFF0000FF);
  {
    // The braces close the stream, so the picture is fully on disk before the export reads it.
    std::ofstream out(w.folder / "image" / "pic.png", std::ios::binary);
    out << picture;
  }
  ASSERT_TRUE(w.copy.open(w.decks, kFixtureId));
  ActionServices s = w.services();
  const rt::Handle source = w.copy.writable_button(2);
  // A path from some other machine. Only its last part, pic.png, is used to find the picture in
  // the image folder.
  w.maps().set(source, keys::image, "C:\\old\\pic.png");
  // Kept as the text holds them, however they stand to the rest.
  w.maps().set(source, keys::functions, 0.0);
  w.maps().set(source, keys::group_id, "lights");
  w.maps().set(source, keys::protected_button, true);
  export_button(s, w.copy, 2);
  EXPECT_EQ(w.toasts.texts.back(), "Button JSON was copied to clipboard.");
  // The picture's bytes go into the exported text alone; the button in the deck must not gain the
  // key, and exporting counts as no edit.
  EXPECT_FALSE(w.maps().has(w.copy.button(2), "imageb64"));
  EXPECT_EQ(w.copy.undo_steps(), 0u);
  const std::string text = w.runtime().clipboard().text();
  EXPECT_NE(text.find("imageb64"), std::string::npos);

  // Into the other deck, whose image folder lacks the picture.
  std::filesystem::remove(w.folder / "image" / "pic.png");
  w.copy.close();
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  w.dialogs->push_answer({true, ""});
  ASSERT_TRUE(import_button(s, w.copy, 0.33, 0.47));
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  ASSERT_EQ(w.copy.button_count(), 1u);
  const rt::Handle got = w.copy.button(0);
  // 0.33 and 0.47 fall in column 3 and row 4 of the 10 x 10 grid. The button takes one cell of
  // this deck, 0.1 x 0.1, not the 0.25 x 1/3 it had in the other.
  EXPECT_EQ(place_of(w.runtime(), got), (Place{0.3, 0.4, 0.1, 0.1}));
  EXPECT_EQ(w.maps().find(got, keys::text).to_text(), "Button 2");
  EXPECT_FALSE(w.maps().has(got, "imageb64"));
  EXPECT_NE(w.maps().find(got, keys::button_id).to_text(), "B2");
  EXPECT_EQ(w.number(got, keys::functions), 0);
  EXPECT_EQ(w.maps().find(got, keys::group_id).to_text(), "lights");
  EXPECT_EQ(w.maps().find(got, keys::protected_button), rt::Value(true));
  // The button keeps the path as the text gave it, while the file and the loaded sprite go by the
  // bare name pic.png.
  EXPECT_EQ(w.maps().find(got, keys::image).to_text(), "C:\\old\\pic.png");
  EXPECT_EQ(file_text(w.folder / "image" / "pic.png"), picture);
  EXPECT_TRUE(w.maps().has(w.decks.loaded_sprites, "pic.png"));
  EXPECT_EQ(w.copy.undo_steps(), 1u);

  // An existing file is never overwritten, and its picture is loaded afresh.
  const std::string other = png_bytes(0xFF00FF00);
  {
    // Puts a different picture under the same name; the clipboard still holds the first one, so
    // the comparison after the import tells which of the two survived.
    std::ofstream out(w.folder / "image" / "pic.png", std::ios::binary);
    out << other;
  }
  w.dialogs->push_answer({true, ""});
  ASSERT_TRUE(import_button(s, w.copy, 0.55, 0.05));
  EXPECT_EQ(file_text(w.folder / "image" / "pic.png"), other);
  const rt::Value sprite = w.maps().find(w.decks.loaded_sprites, "pic.png");
  // The map must hold the handle of a living sprite, not one left over from a sprite already
  // freed.
  ASSERT_TRUE(w.runtime().display().sprite_exists(sprite.handle()));

  // Onto a taken cell: refused before any question, no step.
  w.toasts.texts.clear();
  // This point lies in the cell at (0.3, 0.4) that the first import filled. No answer is queued,
  // and the count of questions stays at 2.
  EXPECT_FALSE(import_button(s, w.copy, 0.31, 0.41));
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"Collision detected. Aborting."});
  EXPECT_EQ(w.dialogs->asked().size(), 2u);
  EXPECT_EQ(w.copy.undo_steps(), 2u);
}

TEST(DeckActions, ImportTellsEveryMissingKeyInOrder) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  ActionServices s = w.services();
  // Valid JSON with none of the keys: the import goes on past the first missing key and shows one
  // toast for each of the 17, in this order.
  w.runtime().clipboard().set_text("{}");
  EXPECT_FALSE(import_button(s, w.copy, 0.5, 0.5));
  const std::vector<std::string> expected = {
      "No text value.",          "No color value.",        "No overlappable value.", "No persistent value.",
      "No x value.",             "No y value.",            "No width value.",        "No height value.",
      "No image value.",         "No border value.",       "No press_type value.",   "No switch_deck value.",
      "No group_id value.",      "No triggers value.",     "No command_list value.", "No release_list value.",
      "No functions value.",
  };
  EXPECT_EQ(w.toasts.texts, expected);

  w.toasts.texts.clear();
  // Text that doesn't parse gives just the one message, with no list of missing keys after it.
  w.runtime().clipboard().set_text(R"({"text": "cut short)");
  EXPECT_FALSE(import_button(s, w.copy, 0.5, 0.5));
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"This string is not a properly formatted JSON string."});

  w.toasts.texts.clear();
  // Every required key is there, but triggers is a string. The kind of the value is checked as
  // well as its presence, before the question is asked.
  w.runtime().clipboard().set_text(
      R"({"text":"","color":0,"overlappable":false,"persistent":false,"x":0,"y":0,"width":0.1,"height":0.1,)"
      R"("image":"","border":2,"press_type":0,"switch_deck":"","group_id":"","triggers":"none",)"
      R"("command_list":[],"release_list":[],"functions":64})");
  EXPECT_FALSE(import_button(s, w.copy, 0.5, 0.5));
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"Triggers value is not an array list."});
  EXPECT_EQ(w.copy.button_count(), 0u);
  EXPECT_EQ(w.copy.undo_steps(), 0u);
  EXPECT_TRUE(w.dialogs->asked().empty());
}

// The arguments are spliced into the JSON as they are, so the caller escapes them: a backslash in
// the image name has to arrive here as two. A non-empty lists replaces the whole default part and
// must bring triggers, command_list and release_list itself, or the import reports them missing.
std::string button_text(const std::string& image, const std::string& b64, const std::string& lists = "") {
  std::string text = R"({"text":"","color":0,"overlappable":false,"persistent":false,"x":0,"y":0,"width":0.1,)"
                     R"("height":0.1,"image":")" + image + R"(","border":2,"press_type":0,"switch_deck":"",)"
                     R"("group_id":"","functions":64,)" +
                     (lists.empty() ? std::string(R"("triggers":[],"command_list":[],"release_list":[])") : lists);
  // Without picture data the key is left out altogether, not written with an empty value.
  if (!b64.empty()) text += R"(,"imageb64":")" + b64 + "\"";
  return text + "}";
}

TEST(DeckActions, ImportLeavesOutOnlyThePictureItCannotTakeOver) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  ActionServices s = w.services();
  rt::BufferStore& buffers = w.runtime().buffers();
  const std::string good = model::base64_of(buffers, png_bytes(0xFF0000FF));
  const std::string huge = model::base64_of(buffers, file_text(test_fixture("black_8192.png")));
  struct Case {
    std::string image, b64;
    const char* toast;    // null: the picture is taken over
    const char* written;  // the file that must exist afterwards, in image/
  };
  // The C++ literal's four backslashes put two into the JSON text, which reads as one. Both kinds
  // of slash separate folders here, so evil.png and up.png are what remains of the first two
  // names.
  const Case cases[] = {
      // The file-name part names the picture, inside image/.
      {"..\\\\..\\\\evil.png", good, nullptr, "evil.png"},
      {"../../up.png", good, nullptr, "up.png"},
      // Whatever its extension or content.
      {"script.sh", good, nullptr, "script.sh"},
      {"words.png", model::base64_of(buffers, "no picture"), nullptr, "words.png"},
      // No bare file name: never written.
      {"folder/", good, "The button's picture was left out: its file name can't be used.", nullptr},
      {"a/..", good, "The button's picture was left out: its file name can't be used.", nullptr},
      {"c:stream.png", good, "The button's picture was left out: its file name can't be used.", nullptr},
      {"bad.png", "@@not base64@@", "The button's picture was left out: it could not be read.", nullptr},
      // Past the share string's limits, weighed from the header.
      {"huge.png", huge, "The button's picture was left out: DRUVO takes pictures up to 4096x4096 pixels.", nullptr},
  };
  // Starts in the middle of the first cell and moves on by one cell per case, so nine imports fill
  // nine free cells of the ten in the row. Staying near the middle keeps the rounding of repeated
  // additions from mattering.
  double column = 0.05;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    w.toasts.texts.clear();
    w.runtime().clipboard().set_text(button_text(c.image, c.b64));
    // The count before the import is also the position the new button will get.
    const std::size_t before = w.copy.button_count();
    w.dialogs->push_answer({true, ""});
    ASSERT_TRUE(import_button(s, w.copy, column, 0.05));
    column += 0.1;
    // The button arrives in all nine cases; a picture that can't be used costs only the picture
    // and one toast.
    ASSERT_EQ(w.copy.button_count(), before + 1);
    // As the text holds it, its JSON escapes read.
    std::string kept = c.image;
    // Turns each pair of backslashes into one, as reading the JSON does. The search goes on at at
    // + 1, past the backslash that was kept, so that it isn't paired with a following one.
    for (std::size_t at = kept.find("\\\\"); at != std::string::npos; at = kept.find("\\\\", at + 1))
      kept.erase(at, 1);
    EXPECT_EQ(w.maps().find(w.copy.button(before), keys::image).to_text(), kept);
    if (c.toast) {
      EXPECT_EQ(w.toasts.texts, std::vector<std::string>{c.toast});
    } else {
      EXPECT_TRUE(w.toasts.texts.empty());
      EXPECT_TRUE(std::filesystem::exists(w.folder / "image" / c.written));
    }
  }
  // The bytes are stored as they came, whatever the name says and even where they are no picture.
  EXPECT_EQ(file_text(w.folder / "image" / "script.sh"), png_bytes(0xFF0000FF));
  EXPECT_EQ(file_text(w.folder / "image" / "words.png"), "no picture");
  // Nothing was written outside the image folder, nor a refused picture in it.
  EXPECT_FALSE(std::filesystem::exists(w.folder / "evil.png"));
  // Followed from the image folder, ../../up.png would end beside the world's folder, so that is
  // the place to look.
  EXPECT_FALSE(std::filesystem::exists(w.folder.parent_path() / "up.png"));
  EXPECT_FALSE(std::filesystem::exists(w.folder / "image" / "huge.png"));
  EXPECT_FALSE(std::filesystem::exists(w.folder / "image" / "bad.png"));
  // A refused picture must not be registered as loaded either.
  EXPECT_FALSE(w.maps().has(w.decks.loaded_sprites, "huge.png"));
}

// A stranger's button: a one-second timer and a Deck Reload trigger, each
// running a Command Line.
const std::string kStrangersButton = button_text(
    "", "",
    R"("triggers":[{"trg":8,"timer":1000},{"trg":10,"type":"DRUVO Deck Reload"}],)"
    R"("command_list":[{"pos":0,"cmd":135,"ms":0,"b0":"touch ran"}],"release_list":[])");

TEST(DeckActions, ImportAsksWhatStartsTheButtonAndWhatItReachesAndNoImportsNothing) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  ActionServices s = w.services();
  w.runtime().clipboard().set_text(kStrangersButton);
  // The same text is imported twice at the same place, first with No and then with Yes. The second
  // can only succeed if the first left the cell free.
  w.dialogs->push_answer({false, ""});
  EXPECT_FALSE(import_button(s, w.copy, 0.05, 0.05));
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.dialogs->asked()[0].text,
            "Import this button into the deck?\n\n"
            "It starts on its triggers: Repeat Interval (every 1000 ms), "
            "DRUVO Trigger (\u2068DRUVO Deck Reload\u2069).\n"
            "Its commands reach outside the program:\n- run programs or shell commands (Command Line)");
  EXPECT_EQ(w.copy.button_count(), 0u);
  EXPECT_EQ(w.copy.undo_steps(), 0u);
  EXPECT_FALSE(w.copy.changed());
  // No is a choice, not a failure, so no toast follows it.
  EXPECT_TRUE(w.toasts.texts.empty());

  w.dialogs->push_answer({true, ""});
  EXPECT_TRUE(import_button(s, w.copy, 0.05, 0.05));
  EXPECT_EQ(w.copy.button_count(), 1u);
}

TEST(DeckActions, TheImportQuestionNamesEachKindOfTrigger) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  struct Case {
    const char* lists;
    const char* question_end;  // after the first line and the blank one
  };
  // Odd input has fixed results here: the second Hotkey is not repeated, the \n in the message
  // shows as a space, 169.0000001 still counts as 169, an unknown trigger type shows as "?", and
  // an entry that is no map is passed over. Commands in release_list count like those in
  // command_list.
  const Case cases[] = {
      {R"("triggers":[],"command_list":[{"cmd":20}],"release_list":[])",
       "It has no triggers: it runs when pressed.\n"
       "Its commands reach nothing outside the program and read no account's token or key."},
      {R"("triggers":[],"command_list":[{"cmd":1}],"release_list":[])",
       "It has no triggers: it runs when pressed.\n"
       "Its commands reach outside the program:\n- send any request to OBS, which can read the stream key "
       "(OBS Custom Packet)"},
      // A text in "cmd" runs as type 0, Send to Extension.
      {R"("triggers":[{"trg":7,"key":65},{"trg":0,"message":"!go\nnow"},{"trg":7}],)"
       R"("command_list":[],"release_list":[{"cmd":169.0000001},{"cmd":"x"}])",
       "It starts on its triggers: Hotkey, Twitch Chat (\u2068!go now\u2069).\n"
       "Its commands reach outside the program:\n- send HTTP requests (HTTP request)\n"
       "- send commands to extensions (Send to Extension)"},
      {R"("triggers":[{"trg":9,"updatetype":"SceneChanged"},{"trg":99},"not a trigger",{"trg":18}],)"
       R"("command_list":[{"cmd":134},{"cmd":126}],"release_list":[])",
       "It starts on its triggers: OBS Trigger (\u2068SceneChanged\u2069), trigger type ?, YouTube Chat.\n"
       "Its commands reach outside the program:\n- run programs or shell commands (Execute Program)\n"
       "- write, copy or delete files (File: Save Text)"},
  };
  for (const Case& c : cases) {
    const rt::Handle button = rt::json::decode(w.runtime(), button_text("", "", c.lists));
    // Stops the test when the case's own JSON is malformed, before the missing button is used.
    ASSERT_NE(button, rt::kNoHandle);
    EXPECT_EQ(import_question(w.world.context(), button),
              std::string("Import this button into the deck?\n\n") + c.question_end)
        << c.lists;
    // The decoded button belongs to no deck, so the test has to destroy it itself.
    w.maps().destroy(button);
  }
  // A thousand distinct triggers: eight named, the rest counted.
  std::string many = R"("triggers":[)";
  // The timers 0 to 999 make every trigger's description different, so none is dropped as a
  // repeat. The comma goes before each entry except the first.
  for (int i = 0; i < 1000; ++i) many += (i ? "," : "") + std::string(R"({"trg":8,"timer":)") + std::to_string(i) + "}";
  many += R"(],"command_list":[],"release_list":[])";
  const rt::Handle button = rt::json::decode(w.runtime(), button_text("", "", many));
  const std::string question = import_question(w.world.context(), button);
  // Eight are named, timers 0 to 7, which leaves 1000 - 8 = 992 to be counted; the next check
  // makes sure that the ninth, 8 ms, is not named.
  EXPECT_NE(question.find("Repeat Interval (every 7 ms) and 992 more."), std::string::npos) << question;
  EXPECT_EQ(question.find("every 8 ms"), std::string::npos);
  w.maps().destroy(button);
}

// A trigger's text is shown up to 48 characters, as they are shown (a
// letter of two bytes is one); a longer one is cut there, "..." saying so.
TEST(DeckActions, TheImportQuestionCutsATriggersTextAfter48Characters) {
  DeckWorld w;
  ASSERT_TRUE(w.copy.open(w.decks, kEmptyId));
  auto letters = [](std::size_t count, const std::string& letter = "a") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += letter;
    return text;
  };
  struct Case {
    std::string trigger;
    std::string shown;  // between the isolate's marks
  };
  // The lengths sit around the limit: 47 and 48 pass whole, 49 and 60 are cut to 48 with "..."
  // added on top. With the break, 24 + 1 + 23 = 48 still fits, while 24 + 1 + 24 = 49 loses its
  // last letter.
  const Case cases[] = {
      {R"({"trg":0,"message":")" + letters(47) + "\"}", letters(47)},
      {R"({"trg":0,"message":")" + letters(48) + "\"}", letters(48)},
      {R"({"trg":0,"message":")" + letters(49) + "\"}", letters(48) + "..."},
      {R"({"trg":0,"message":")" + letters(60) + "\"}", letters(48) + "..."},
      {R"({"trg":0,"message":")" + letters(48, "\u00e9") + "\"}", letters(48, "\u00e9")},
      {R"({"trg":0,"message":")" + letters(49, "\u00e9") + "\"}", letters(48, "\u00e9") + "..."},
      // A line break shown as a space counts as the character it shows.
      {R"({"trg":0,"message":")" + letters(24) + "\\n" + letters(23) + "\"}", letters(24) + " " + letters(23)},
      {R"({"trg":0,"message":")" + letters(24) + "\\n" + letters(24) + "\"}",
       letters(24) + " " + letters(23) + "..."},
  };
  for (const Case& c : cases) {
    // Empty command lists keep the rest of the question fixed, so the whole text can be compared
    // and only the trigger's part varies.
    const std::string lists = R"("triggers":[)" + c.trigger + R"(],"command_list":[],"release_list":[])";
    const rt::Handle button = rt::json::decode(w.runtime(), button_text("", "", lists));
    ASSERT_NE(button, rt::kNoHandle) << c.trigger;
    EXPECT_EQ(import_question(w.world.context(), button),
              "Import this button into the deck?\n\nIt starts on its triggers: Twitch Chat (\u2068" + c.shown +
                  "\u2069).\nIts commands reach nothing outside the program and read no account's token or key.")
        << c.trigger;
    w.maps().destroy(button);
  }
  // The texts of the other kinds of trigger are cut the same way.
  const std::string lists = R"("triggers":[{"trg":9,"updatetype":")" + letters(60) + R"("},{"trg":10,"type":")" +
                            letters(49, "b") + R"("}],"command_list":[],"release_list":[])";
  const rt::Handle button = rt::json::decode(w.runtime(), button_text("", "", lists));
  ASSERT_NE(button, rt::kNoHandle);
  // Reads the list of descriptions behind the question, one string per trigger in the order of the
  // triggers. The 60 and 49 letters are both cut to 48, and the closing mark comes after the dots,
  // so the isolate is still closed.
  EXPECT_EQ(trigger_descriptions(w.runtime(), button),
            (std::vector<std::string>{"OBS Trigger (\u2068" + letters(48) + "...\u2069)",
                                      "DRUVO Trigger (\u2068" + letters(48, "b") + "...\u2069)"}));
  w.maps().destroy(button);
}

}  // namespace
