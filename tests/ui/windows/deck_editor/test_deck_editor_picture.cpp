// The deck editor keeps its picture: a frame in which nothing it shows
// changed runs no drawing pass, and every kind of change, from the mouse or
// from anything that writes the working copy or what it shows, draws it anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/graphics/image.h"
#include "runtime/system/clipboard.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/colour_picker/colour_picker.h"
#include "ui/windows/deck_editor/button_window_world.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;

struct PictureWorld : ButtonWindowWorld {
  explicit PictureWorld(bool dev_mode = false) : ButtonWindowWorld([](ObjDeckEditor&, Action, const ButtonAddress&) {}, dev_mode) {}

  long long passes() const { return editor->picture_passes(); }
  std::vector<std::uint32_t> pixels() { return world.screen().pixels; }
  std::uint32_t pixel(int x, int y) {
    const rt::Image shown = world.screen();
    return shown.pixels[static_cast<std::size_t>(y * shown.width + x)];
  }
  // A one-colour picture.
  static rt::Image plain(std::uint32_t colour, int side = 8) {
    rt::Image image;
    image.width = image.height = side;
    image.pixels.assign(static_cast<std::size_t>(side * side), colour);
    return image;
  }
  // Button 1 shows the picture "pic.png", loaded as this sprite.
  rt::Handle give_button_a_picture() {
    const rt::Handle sprite = world.display().sprite_create(plain(rt::pack_rgba(255, 0, 0, 255)));
    maps().set(decks.loaded_sprites, "pic.png", sprite);
    maps().set(editor->copy().writable_button(1), keys::image, "pic.png");
    return sprite;
  }
  void select(int button) { editor->gesture().selected_button = button; }
  // The next place an action acts on: the free cell at column 3, row 1.
  void aim_at_free_cell() {
    editor->gesture().click_x = column(3);
    editor->gesture().click_y = row(1);
  }
};

// A free cell's middle (column 1, row 2): the canvas's background shows there.
constexpr int kFreeX = 500, kFreeY = 600;

TEST(DeckEditorPicture, AnUnchangedEditorRunsNoPassAndLooksTheSame) {
  PictureWorld w;
  w.world.step(3);
  const long long passes = w.passes();
  const std::vector<std::string> lines = w.world.draw_lines();
  const std::vector<std::uint32_t> shown = w.pixels();
  w.world.step(20);
  EXPECT_EQ(w.passes(), passes);
  EXPECT_EQ(w.world.draw_lines(), lines);
  EXPECT_EQ(w.pixels(), shown);
}

TEST(DeckEditorPicture, EachKindOfChangeDrawsItAnewAndShowsIt) {
  struct Case {
    const char* change;
    std::function<void(PictureWorld&)> before;  // made, then settled, before the change
    std::function<void(PictureWorld&)> make;
    // A pass builds the editor anew; else only the screen shows the change.
    bool builds = true;
  };
  const auto none = [](PictureWorld&) {};
  const std::vector<Case> cases = {
      // The mouse and the gestures.
      {"a drag held over a free cell", none,
       [](PictureWorld& w) {
         w.world.press(800, 200);
         w.world.move(820, 380);
       }},
      {"the pointer over Save", none, [](PictureWorld& w) { w.world.move(1280 - 80, 45); }},
      {"a selection made by the program", none, [](PictureWorld& w) { w.select(2); }},
      // Every way into the working copy.
      {"a button window's write-back",
       none,
       [](PictureWorld& w) {
         ASSERT_TRUE(w.editor->target().write({kFixtureId, rt::Value("B1")}, [&w](rt::Handle button) {
           w.maps().set(button, keys::text, "Written");
         }));
       }},
      {"undo", [](PictureWorld& w) { w.world.press(400, 200), w.world.move(705, 393), w.world.release(); },
       [](PictureWorld& w) { w.editor->undo(); }},
      {"redo",
       [](PictureWorld& w) {
         w.world.press(400, 200), w.world.move(705, 393), w.world.release();
         w.editor->undo();
       },
       [](PictureWorld& w) { w.editor->redo(); }},
      {"delete", [](PictureWorld& w) { w.select(2); }, [](PictureWorld& w) { w.editor->dispatch(Action::DeleteButton); }},
      {"create", [](PictureWorld& w) { w.aim_at_free_cell(); },
       [](PictureWorld& w) { w.editor->dispatch(Action::CreateButton); }},
      {"paste",
       [](PictureWorld& w) {
         w.select(2);
         w.editor->dispatch(Action::CopyButton);
         w.select(-1);
         w.aim_at_free_cell();
       },
       [](PictureWorld& w) { w.editor->dispatch(Action::PasteButton); }},
      {"import",
       [](PictureWorld& w) {
         w.select(2);
         w.editor->dispatch(Action::ExportJson);
         w.select(-1);
         w.aim_at_free_cell();
       },
       [](PictureWorld& w) {
         w.dialogs->push_answer({true, ""});  // the import's question
         w.editor->dispatch(Action::ImportJson);
       }},
      {"protect", [](PictureWorld& w) { w.select(2); },
       [](PictureWorld& w) { w.editor->dispatch(Action::ProtectButton); }},
      {"a rename from outside",
       none,
       [](PictureWorld& w) {
         ASSERT_TRUE(w.decks.editor_decks);
         w.decks.editor_decks([&w](rt::Handle deck) {
           const rt::Handle buttons = w.maps().find(deck, deck_keys::button_list).handle();
           w.maps().set(w.runtime().lists().get(buttons, 0).handle(), keys::text, "Renamed");
         });
       }},
      {"a grid size in its box", none, [](PictureWorld& w) { w.editor->boxes.text_box_number[kColumnsBox] = 8; }},
      {"the name in its box", none, [](PictureWorld& w) { w.editor->boxes.text_box[kNameBox] = "Another name"; }},
      // What the copy shows from outside it.
      {"a modified mark",
       [](PictureWorld& w) { w.decks.modified_button_list = w.maps().create(); },
       [](PictureWorld& w) { w.maps().set(w.decks.modified_button_list, "B2", true); }},
      {"a button's picture refilled in place", [](PictureWorld& w) { w.give_button_a_picture(); },
       [](PictureWorld& w) {
         const rt::Handle sprite = w.maps().find(w.decks.loaded_sprites, "pic.png").handle();
         w.world.display().sprite_replace(sprite, PictureWorld::plain(rt::pack_rgba(0, 0, 255, 255)));
       }},
      {"a button's picture deleted", [](PictureWorld& w) { w.give_button_a_picture(); },
       [](PictureWorld& w) {
         w.world.display().sprite_delete(w.maps().find(w.decks.loaded_sprites, "pic.png").handle());
       }},
      {"a button's picture loaded again under its name", [](PictureWorld& w) { w.give_button_a_picture(); },
       [](PictureWorld& w) {
         w.maps().set(w.decks.loaded_sprites, "pic.png",
                      w.world.display().sprite_create(PictureWorld::plain(rt::pack_rgba(0, 255, 0, 255))));
       }},
      {"the background picture refilled in place",
       [](PictureWorld& w) {
         w.maps().set(w.decks.loaded_sprites, "back.png",
                      w.world.display().sprite_create(PictureWorld::plain(rt::pack_rgba(255, 0, 0, 255))));
         w.editor->copy().set_deck_key(deck_keys::background_image, "back.png");
       },
       [](PictureWorld& w) {
         const rt::Handle sprite = w.maps().find(w.decks.loaded_sprites, "back.png").handle();
         w.world.display().sprite_replace(sprite, PictureWorld::plain(rt::pack_rgba(0, 0, 255, 255)));
       }},
      {"the background picture's file arriving",
       [](PictureWorld& w) { w.editor->copy().set_deck_key(deck_keys::background_image, "late.png"); },
       [](PictureWorld& w) {
         ASSERT_TRUE(rt::save_png_file((w.folder / "image" / "late.png").string(),
                                       PictureWorld::plain(rt::pack_rgba(0, 255, 0, 255)), nullptr));
       }},
      {"the texts of another language", none,
       [](PictureWorld& w) {
         auto texts = w.world.context().texts;
         w.world.context().texts = [texts](std::string_view section, std::string_view key) {
           if (section == "language" && key == "code") return std::string("xx");
           if (section == "Menu" && key == "save") return std::string("Keep");
           return texts(section, key);
         };
       }},
      {"the window's size", none, [](PictureWorld& w) { w.world.display().set_window_size(1100, 700); }},
      // Repainted by the clock alone: the editor is not built again.
      {"the caret's blink",
       [](PictureWorld& w) { w.world.click(200, 35); },  // the name box
       [](PictureWorld& w) {
         const bool shown = ui::text_box::caret_shown(w.world.context());
         for (int i = 0; i < 120 && ui::text_box::caret_shown(w.world.context()) == shown; ++i) w.world.step();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    PictureWorld w;
    c.before(w);
    w.world.step(12);
    const long long passes = w.passes();
    const std::vector<std::uint32_t> shown = w.pixels();
    c.make(w);
    w.world.step(2);
    if (c.builds) {
      EXPECT_GT(w.passes(), passes);
    } else {
      EXPECT_EQ(w.passes(), passes);
    }
    EXPECT_NE(w.pixels(), shown);
    w.world.step(12);
    const long long settled = w.passes();
    w.world.step(3);
    EXPECT_EQ(w.passes(), settled);
  }
}

TEST(DeckEditorPicture, AFreeMovesPreviewDrawsInEachFrameItStepsAndNoMoreOnceItStops) {
  PictureWorld w;
  w.world.click(35, 58);  // snapping off
  w.world.step();
  w.world.press(800, 200);
  // Over button 3, far from button 2's place: the preview walks there at
  // most 100 px a frame until a button stops it.
  w.world.move(260, 440);
  const Gesture& g = w.editor->gesture();
  std::vector<bool> moved, drawn;
  for (int frame = 0; frame < 15; ++frame) {
    const double x = g.last_landing_x, y = g.last_landing_y;
    const long long passes = w.passes();
    const std::vector<std::uint32_t> shown = w.pixels();
    w.world.step();
    moved.push_back(g.last_landing_x != x || g.last_landing_y != y);
    drawn.push_back(w.passes() > passes);
    if (moved.back()) {
      EXPECT_NE(w.pixels(), shown) << frame;
    }
  }
  ASSERT_TRUE(moved[0] && moved[1] && moved[2]);
  EXPECT_FALSE(moved.back());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (moved[i]) {
      EXPECT_TRUE(drawn[i]) << i;
    }
    // Stopped in the frame before: nothing left to draw.
    if (i > 0 && !moved[i - 1] && !moved[i]) {
      EXPECT_FALSE(drawn[i]) << i;
    }
  }
}

TEST(DeckEditorPicture, TheLockAndThePasswordInDeveloperModeDrawAnew) {
  const auto lock = [](PictureWorld& w) {
    w.editor->copy().set_deck_key(deck_keys::encryption_key, "secret");
    w.editor->lock_deck = true;
  };
  const struct {
    const char* change;
    std::function<void(PictureWorld&)> before, make;
  } cases[] = {
      {"the lock", [](PictureWorld&) {}, lock},
      {"the password unmasked", lock, [](PictureWorld& w) { w.editor->show_password = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    PictureWorld w(true);
    c.before(w);
    w.world.step(3);
    const long long passes = w.passes();
    const std::vector<std::uint32_t> shown = w.pixels();
    c.make(w);
    w.world.step();
    EXPECT_GT(w.passes(), passes);
    EXPECT_NE(w.pixels(), shown);
  }
}

TEST(DeckEditorPicture, ABackgroundColourFromThePickerShowsOnceItCloses) {
  PictureWorld w;
  const std::uint32_t before = w.pixel(kFreeX, kFreeY);
  w.world.click(410, 80);  // the swatch
  w.world.step(3);
  auto* picker = w.world.instances().first<ui::colour_picker::ObjColorPicker>();
  ASSERT_NE(picker, nullptr);
  picker->color = 255;
  picker->save_and_close();
  w.world.step(5);
  EXPECT_NE(w.pixel(kFreeX, kFreeY), before);
  EXPECT_EQ(w.pixel(kFreeX, kFreeY), rt::pack_rgba(255, 0, 0, 255));
}

// The caret blinks on the screen, in the name box alone, while the editor
// is not built again.
TEST(DeckEditorPicture, WhileABoxHasTheFocusOnlyTheCaretBlinksOnScreen) {
  PictureWorld w;
  w.world.click(200, 35);  // the name box
  w.world.step(2);
  const long long passes = w.passes();
  bool shown = ui::text_box::caret_shown(w.world.context());
  const rt::Image first = w.world.screen();
  std::vector<std::uint32_t> pixels = first.pixels;
  int blinks = 0, lit = 0, dark = 0;
  for (int frame = 0; frame < 150; ++frame) {
    w.world.step();
    const bool now = ui::text_box::caret_shown(w.world.context());
    const std::vector<std::uint32_t> after = w.pixels();
    EXPECT_EQ(after != pixels, now != shown) << frame;
    // Only the caret's few pixels change, in the name box's band (the box
    // stands right of its label, whose width the font decides).
    int changed = 0, outside = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] == pixels[i]) continue;
      const int x = static_cast<int>(i % static_cast<std::size_t>(first.width));
      const int y = static_cast<int>(i / static_cast<std::size_t>(first.width));
      ++changed;
      outside += !(x > 35 && x < 35 + 300 + 200 && y >= 24 && y < 24 + 24);
    }
    EXPECT_EQ(outside, 0) << frame;
    EXPECT_LT(changed, 300) << frame;
    if (now != shown) {
      ++blinks;
      (now ? lit : dark)++;
    }
    shown = now;
    pixels = after;
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(dark, 0);
  EXPECT_GT(blinks, 1);
  EXPECT_EQ(w.passes(), passes);
}

// A key held in a box repeats its action frame after frame, each the same
// as the last: every one of them must reach the box.
TEST(DeckEditorPicture, AKeyHeldInABoxActsInEveryFrameItRepeats) {
  PictureWorld w;
  w.editor->boxes.text_box[kNameBox] = "Fixture deck name";
  w.world.step();
  w.world.click(200, 35);  // the name box
  w.world.key(rt::vk::kEnd);
  w.world.step();
  const double at_end = w.world.context().text_cursor[0];
  w.world.input().inject_key_down(rt::vk::kLeft);
  w.world.step(70);  // past the 0.7 s before the repeat, then a frame a step
  w.world.input().inject_key_up(rt::vk::kLeft);
  w.world.step();
  EXPECT_EQ(w.world.context().text_cursor[0], 0) << "from " << at_end;
}

// Import from the popup menu asks its question at the next frame, once the
// frame the menu closed in has been drawn without it, so the question never
// stands over the menu.
TEST(DeckEditorPicture, ImportFromTheMenuAsksOnceTheMenuIsGoneFromTheScreen) {
  PictureWorld w;
  w.world.step(2);
  w.select(2);
  w.editor->dispatch(Action::ExportJson);
  w.select(-1);
  w.aim_at_free_cell();
  const std::size_t buttons = w.editor->copy().button_count();
  w.dialogs->push_answer({true, ""});
  w.world.context().show_menu_option = static_cast<double>(Action::ImportJson);
  w.world.instances().user_event(*w.editor, ui::menus::kMenuAnswerEvent);
  EXPECT_TRUE(w.dialogs->asked().empty()) << "not where the menu answers";
  // The answer came between frames: one frame is drawn first.
  w.world.step();
  EXPECT_TRUE(w.dialogs->asked().empty()) << "not before a frame without the menu is drawn";
  w.world.step();
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.editor->copy().button_count(), buttons + 1);
}

}  // namespace
