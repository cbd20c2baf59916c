/*
 * Opens the appearance window on button 1 of the fixture deck and checks what it shows, what
 * counts as a change, and what Save or closing leaves behind. The world's hook turns the editor's
 * EditAppearance action into an open window; clicks are given relative to that window, and results
 * are read from the editor's working copy, its undo steps and the toasts. Starting values must be
 * written before the window opens, because it takes its own copy of them then. Edits live in the
 * window until Save stores them as one undo step.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "ui/frame/window.h"
#include "ui/golden.h"
#include "ui/windows/button_appearance/button_appearance.h"
#include "ui/windows/deck_editor/button_window_world.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;
using ui::button_appearance::ObjAppearance;
namespace ba = ui::button_appearance;
namespace fs = std::filesystem;

// The deck editor on the fixture deck, its appearance hook opening the
// window as the program does, button 1 selected.
struct AppearanceWorld : ButtonWindowWorld {
  // The base is built before `appearance` is initialised, so the hook may only be kept there, not
  // called; it first runs when a test dispatches an action.
  AppearanceWorld()
      : ButtonWindowWorld([this](ObjDeckEditor& ed, Action window, const ButtonAddress& button) {
          if (window != Action::EditAppearance) return;
          appearance = ba::open(ui::frame::Opener(ed, ed.allow_click), world.context(),
                                        {decks, ed.target(), button, 256});
        }) {
    // An import enters the picture's name in this map, so it must exist before the window opens.
    decks.crc_list = maps().create();
  }
  // Looked up at each call, so a check after a save or an undo reads the button as the copy holds
  // it then.
  rt::Handle button() { return editor->copy().button(1); }
  // For setting up a test: writes straight into the working copy and adds no undo step, which lets
  // the tests count the window's own steps.
  rt::Handle writable() { return editor->copy().writable_button(1); }
  void open_appearance() { open_on_button(1, Action::EditAppearance); }
  bool appearance_open() { return world.instances().count<ObjAppearance>() == 1; }
  // Offsets from the corner of the 660 x 380 body. The title bar lies above it, so the close icon
  // is at a negative y.
  void click_at(double dx, double dy) { click_in(*appearance, dx, dy); }
  void save() { click_at(554, 348); }
  void cancel() { click_at(554, 308); }
  std::string key_text(const char* key) { return maps().find(button(), key).to_text(); }
  // A picture of one colour, w x h, in image/ and loaded as the program loads it.
  rt::Handle stored_picture(const std::string& name, int width, int height, std::uint32_t colour) {
    // Makes both halves of a stored picture: the file in image/ and the sprite under the same name
    // in loaded_sprites. The window finds its sprite by that name.
    rt::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    EXPECT_TRUE(rt::save_png_file((folder / "image" / name).string(), image, nullptr));
    const rt::Handle sprite = runtime().display().sprite_create(image, 1, 0, 0);
    maps().set(decks.loaded_sprites, name, sprite);
    return sprite;
  }

  ObjAppearance* appearance = nullptr;
};

TEST(ButtonAppearanceWindow, OpensOnTheSelectedButtonAndSavesAllFiveKeysAsOneUndoStep) {
  AppearanceWorld w;
  const rt::Handle b = w.writable();
  // Red is the low byte: red 204, green 102, blue 51.
  w.maps().set(b, keys::color, static_cast<double>(51 << 16 | 102 << 8 | 204));
  w.maps().set(b, keys::functions, static_cast<double>(1 | 16));
  w.open_appearance();
  ASSERT_TRUE(w.appearance_open());
  EXPECT_FALSE(w.editor->allow_click);
  EXPECT_EQ(w.appearance->w_width, 660);
  EXPECT_EQ(w.appearance->w_height, 380);
  EXPECT_EQ(w.appearance->window_name, "Button Appearance");
  const auto& boxes = w.appearance->boxes.text_box;
  // Hue, saturation, value, red, green, blue, then hex with red first. From 204, 102, 51: hue is
  // 20 degrees, 20 / 360 x 255 = 14; saturation is 153 / 204 x 255 = 191; value is the largest
  // part, 204.
  EXPECT_EQ(std::vector<std::string>(boxes.begin(), boxes.begin() + 7),
            (std::vector<std::string>{"14", "191", "204", "204", "102", "51", "CC6633"}));
  EXPECT_EQ(boxes[ba::kTextBox], "Button 1");
  EXPECT_EQ(w.appearance->border, 2);

  w.click_at(300, 100);  // the display text box
  w.world.context().text_cursor = {8, 8};  // the caret after "Button 1"
  w.world.key(rt::vk::kEnter);  // the box's: a line break, the window stays
  ASSERT_TRUE(w.appearance_open());
  w.type("line two");
  w.save();
  EXPECT_FALSE(w.appearance_open());
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_EQ(w.key_text(keys::text), "Button 1\nline two");
  EXPECT_EQ(w.maps().find(w.button(), keys::color).real(), 51 << 16 | 102 << 8 | 204);
  EXPECT_EQ(w.maps().find(w.button(), keys::border).real(), 2);
  EXPECT_TRUE(w.maps().find(w.button(), keys::stretch).is_bool());
  EXPECT_EQ(w.key_text(keys::image), "");
  // The look changes no flag.
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(), 1 | 16);
  EXPECT_TRUE(w.toasts.texts.empty());
  // The editor's flag does not come back in the closing frame; two frames later it is set.
  w.world.step(2);
  EXPECT_TRUE(w.editor->allow_click);
  // One undo takes the whole save back, since the keys were stored as one step.
  w.editor->undo();
  EXPECT_EQ(w.key_text(keys::text), "Button 1");
}

TEST(ButtonAppearanceWindow, SaveStoresStretchToSize) {
  AppearanceWorld w;
  w.maps().set(w.writable(), keys::stretch, false);
  w.open_appearance();
  w.click_at(455, 91);  // the Stretch to Size checkbox
  ASSERT_TRUE(w.appearance->stretch);
  w.save();
  EXPECT_FALSE(w.appearance_open());
  EXPECT_EQ(w.maps().find(w.button(), keys::stretch), rt::Value(true));
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  // And back off again.
  w.world.step(2);
  w.open_appearance();
  w.click_at(455, 91);
  ASSERT_FALSE(w.appearance->stretch);
  w.save();
  EXPECT_EQ(w.maps().find(w.button(), keys::stretch), rt::Value(false));
}

TEST(ButtonAppearanceWindow, WhatCountsAsAChange) {
  struct Case {
    const char* what;
    std::function<void(ObjAppearance&)> edit;
    bool changed;
  };
  // Each edit writes the window's fields directly, so only Save's comparison is tested. The second
  // case differs from the stored border 2 by 0.000001 and must still count as unchanged, while a
  // change of letter case alone counts.
  const Case cases[] = {
      {"nothing", [](ObjAppearance&) {}, false},
      {"a border moved and back", [](ObjAppearance& a) { a.border = 2.000001; }, false},
      {"the border", [](ObjAppearance& a) { a.border = 3; }, true},
      {"the colour", [](ObjAppearance& a) { a.color = 1; }, true},
      {"the text's case", [](ObjAppearance& a) { a.boxes.text_box[ba::kTextBox] = "button 1"; }, true},
      {"the picture", [](ObjAppearance& a) { a.boxes.text_box[ba::kImageBox] = "a.png"; }, true},
      {"stretch", [](ObjAppearance& a) { a.stretch = true; }, true},
  };
  for (const Case& c : cases) {
    // A new world for each case, so the undo steps and toasts counted below come from this save
    // alone.
    AppearanceWorld w;
    // A stored 0 reads as the checkbox's false.
    w.maps().set(w.writable(), keys::stretch, 0.0);
    w.open_appearance();
    c.edit(*w.appearance);
    w.save();
    EXPECT_FALSE(w.appearance_open()) << c.what;
    // A save without a change still closes the window, but it adds no undo step and says so in a
    // toast.
    EXPECT_EQ(w.editor->copy().undo_steps(), c.changed ? 1u : 0u) << c.what;
    EXPECT_EQ(w.toasts.texts, c.changed ? std::vector<std::string>{} : std::vector<std::string>{"No changes detected."})
        << c.what;
  }
}

TEST(ButtonAppearanceWindow, CancelTheCloseIconAndEscapeWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(AppearanceWorld&)> close;
  };
  const Case cases[] = {
      {"Cancel", [](AppearanceWorld& w) { w.cancel(); }},
      {"close icon", [](AppearanceWorld& w) { w.click_at(650, -10); }},
      {"Escape", [](AppearanceWorld& w) { w.world.key(rt::vk::kEscape); }},
  };
  for (const Case& c : cases) {
    AppearanceWorld w;
    w.open_appearance();
    // Gives the window unsaved edits, so that a close that stored them would show up as an undo
    // step.
    w.appearance->color = 255;
    w.appearance->border = 6;
    c.close(w);
    EXPECT_FALSE(w.appearance_open()) << c.what;
    EXPECT_EQ(w.editor->copy().undo_steps(), 0u) << c.what;
    EXPECT_TRUE(w.toasts.texts.empty()) << c.what;
    w.world.step(2);
    EXPECT_TRUE(w.editor->allow_click) << c.what;
  }
}

TEST(ButtonAppearanceWindow, EnterSavesOnlyWhileNoBoxHasTheFocusAndEscapeWaitsForInput) {
  AppearanceWorld w;
  // Selects and dispatches by hand instead of calling open_appearance(), so that Escape arrives
  // while the window is still deaf.
  w.editor->gesture().selected_button = 1;
  w.editor->dispatch(Action::EditAppearance);
  w.world.key(rt::vk::kEscape);  // its first frames: not yet
  EXPECT_TRUE(w.appearance_open());
  w.world.step(2);
  w.click_at(300, 100);  // the display text box takes the focus
  w.type("x");
  // With a box focused, Enter belongs to the box, so the window must stay open.
  w.world.key(rt::vk::kEnter);
  ASSERT_TRUE(w.appearance_open());
  // Escape closes even while a box is being edited, and keeps nothing.
  w.world.key(rt::vk::kEscape);
  EXPECT_FALSE(w.appearance_open());
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);

  w.world.step(2);
  w.open_appearance();
  w.world.key(rt::vk::kEnter);
  EXPECT_FALSE(w.appearance_open());
  // The toast shows that Enter took the path of Save: closing by Cancel or Escape is silent. It
  // also shows that the "x" typed before Escape was not kept.
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"No changes detected."});
}

TEST(ButtonAppearanceWindow, TypingInTheColourBoxesAndTheBorderSlider) {
  AppearanceWorld w;
  w.open_appearance();
  w.click_at(130, 230);  // Red, its whole text selected
  // The two numbers are the ends of the selection: from the text's length back to 0 covers all of
  // it, so typing replaces the old value instead of adding to it.
  w.world.context().text_cursor = {static_cast<double>(w.appearance->boxes.text_box[3].size()), 0};
  w.type("300");
  w.world.step();
  // A number above 255 wraps instead of stopping at 255: 300 - 256 = 44.
  EXPECT_EQ(static_cast<int>(w.appearance->color) & 0xFF, 44);
  // The far ends of the slider give 0 and 8.
  w.click_at(468, 266);
  EXPECT_EQ(w.appearance->border, 0);
  w.click_at(617, 266);
  EXPECT_EQ(w.appearance->border, 8);
  w.save();
  EXPECT_EQ(w.maps().find(w.button(), keys::border).real(), 8);
  EXPECT_EQ(static_cast<int>(w.maps().find(w.button(), keys::color).real()) & 0xFF, 44);
}

TEST(ButtonAppearanceWindow, TheDisplayTextBoxLeavesTheColourAloneAndLeavingItForHueRefreshes) {
  AppearanceWorld w;
  w.maps().set(w.writable(), keys::color, static_cast<double>(0x0000FF));
  w.open_appearance();
  // A held hue and saturation the colour does not have, as a field pick leaves them.
  auto& numbers = w.appearance->boxes.text_box_number;
  // Written straight into the numbers, without touching the colour: pure red has hue 0 and
  // saturation 255, so 100 and 50 can only survive if nothing recomputes them.
  numbers[ui::colour_picker::kHueBox] = 100;
  numbers[ui::colour_picker::kSatBox] = 50;
  w.click_at(300, 100);  // the display text box
  // Digits on purpose: typed into the display text, they must not be taken for a colour value.
  w.type("25");
  w.world.step(3);
  EXPECT_EQ(w.appearance->color, 0x0000FF);
  EXPECT_EQ(numbers[ui::colour_picker::kHueBox], 100);
  // Into Hue from another box of the window (not from none): the held
  // numbers give way to the colour's own.
  w.click_at(20, 230);
  // The numbers of 0x0000FF itself, pure red, in place of the held 100 and 50.
  EXPECT_EQ(numbers[ui::colour_picker::kHueBox], 0);
  EXPECT_EQ(numbers[ui::colour_picker::kSatBox], 255);
  EXPECT_EQ(w.appearance->boxes.text_box[ui::colour_picker::kHueBox], "0");
}

TEST(ButtonAppearanceWindow, RemoveLetsGoOfThePictureButItsFileStays) {
  AppearanceWorld w;
  const rt::Handle sprite = w.stored_picture("logo.png", 8, 8, 0xFF0000FF);
  w.maps().set(w.writable(), keys::image, "logo.png");
  w.open_appearance();
  EXPECT_EQ(w.appearance->sprite, sprite);
  w.click_at(590, 20);  // Remove
  EXPECT_EQ(w.appearance->sprite, -1);
  EXPECT_EQ(w.appearance->boxes.text_box[ba::kImageBox], "");
  w.save();
  EXPECT_EQ(w.key_text(keys::image), "");
  // Remove and Save change only the button: the file and the loaded sprite stay.
  EXPECT_TRUE(fs::exists(w.folder / "image" / "logo.png"));
  EXPECT_TRUE(w.maps().has(w.decks.loaded_sprites, "logo.png"));

  // A name with no loaded picture: Remove leaves it.
  AppearanceWorld v;
  v.maps().set(v.writable(), keys::image, "gone.png");
  v.open_appearance();
  // The name is shown although no sprite is loaded for it. Remove acts on a loaded sprite, so the
  // name survives the click.
  EXPECT_EQ(v.appearance->sprite, -1);
  v.click_at(590, 20);
  EXPECT_EQ(v.appearance->boxes.text_box[ba::kImageBox], "gone.png");
}

TEST(ButtonAppearanceWindow, APressOnTheImageCaptionImportsAPictureTheButtonTakesOnSave) {
  AppearanceWorld w;
  // A folder apart from image/, so the picture has to be brought in by the import.
  fs::create_directories(w.folder / "picked");
  rt::Image picture;
  picture.width = 200;
  picture.height = 100;
  picture.pixels.assign(200 * 100, 0xFF00FF00);
  ASSERT_TRUE(rt::save_png_file((w.folder / "picked" / "wide.png").string(), picture, nullptr));
  w.open_appearance();
  // Its edge is outside.
  w.click_at(444, 20);
  EXPECT_TRUE(w.dialogs->asked().empty());

  // The answer must be queued before the press, which asks the dialog at once.
  w.dialogs->push_answer({true, (w.folder / "picked" / "wide.png").string()});
  w.click_at(460, 20);
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.appearance->boxes.text_box[ba::kImageBox], "wide.png");
  ASSERT_NE(w.appearance->sprite, -1);
  // The 200 x 100 picture is enlarged to a width of 256, the number that the hook hands to open().
  EXPECT_EQ(w.runtime().display().sprite_width(w.appearance->sprite), 256);
  EXPECT_TRUE(w.maps().has(w.decks.crc_list, "wide.png"));
  EXPECT_EQ(w.key_text(keys::image), "");  // not before Save
  // The preview: the longer side 112 px.
  w.world.step();
  // Without this flag the test would pass when the preview is not drawn at all, since the size
  // checks run only on a matching call.
  bool previewed = false;
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "sprite" && call.image == w.appearance->sprite && call.x == w.appearance->x + 489) {
      previewed = true;
      // The 2 : 1 shape is kept: 112 wide gives 112 / 2 = 56 high.
      EXPECT_EQ(call.width, 112);
      EXPECT_EQ(call.height, 56);
    }
  EXPECT_TRUE(previewed);
  w.save();
  EXPECT_EQ(w.key_text(keys::image), "wide.png");
}

TEST(ButtonAppearanceWindow, Golden) {
  AppearanceWorld w;
  w.stored_picture("logo.png", 40, 40, 0xFF3080E0);
  const rt::Handle b = w.writable();
  // Blue 122, green 58, red 28: a dark blue.
  w.maps().set(b, keys::color, static_cast<double>(0x7A3A1C));
  w.maps().set(b, keys::text, "Scene\nOne");
  w.maps().set(b, keys::image, "logo.png");
  w.maps().set(b, keys::border, 4.0);
  w.maps().set(b, keys::stretch, true);
  w.open_appearance();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "button_appearance", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
