#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "model/decks/deck_edit.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "ui/golden.h"
#include "ui/image_import/image_import.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"
#include "ui/windows/colour_picker/colour_picker.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;

// The main window's part: it opens the editor and hears again when it closes.
class Opener final : public rt::Instance {
 public:
  std::string object_name() const override { return "obj_main"; }
  bool allow_click = true;

 protected:
  void on_alarm(int index) override {
    if (index == ui::frame::kInputAlarm) allow_click = true;
  }
};

struct EditorWorld : DeckWorld {
  explicit EditorWorld(bool dev_mode = false) {
    // What the text boxes and the toolbar's widgets read of the mouse.
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    opener = &world.instances().create<Opener>();
    DeckEditorServices services{decks, copy_button, dev_mode, {}, {}, {}};
    services.save_deck = [this](model::DeckEditorState& state) {
      saved_text = rt::json::encode_map(runtime(), state.deck_json);
      saved_changed = state.deck_json != state.changes;
      saved_name = state.typed_name;
      if (maps().exists(state.deck_json)) maps().destroy(state.deck_json);
      ++saves;
    };
    services.open_button_window = [this](ObjDeckEditor&, Action window, const ButtonAddress& button) {
      opened.push_back(std::to_string(static_cast<int>(window)) + " " + button.button_id.to_text());
    };
    services.toggle_variable_viewer = [this](ObjDeckEditor&) { ++viewer_toggles; };
    editor = open_deck_editor(ui::frame::Opener(*opener, opener->allow_click), world.context(), std::move(services),
                              kFixtureId);
    world.step(3);
  }
  bool open() { return world.instances().count<ObjDeckEditor>() == 1; }
  void ctrl(int letter, bool shift = false) {
    rt::Input& input = world.input();
    input.inject_key_down(rt::vk::kControl);
    if (shift) input.inject_key_down(rt::vk::kShift);
    world.key(letter);
    if (shift) input.inject_key_up(rt::vk::kShift);
    input.inject_key_up(rt::vk::kControl);
    world.step();
  }
  // Drags from one window point to another in a few frames.
  void drag(int x1, int y1, int x2, int y2) {
    world.press(x1, y1);
    world.move((x1 + x2) / 2, (y1 + y2) / 2);
    world.move(x2, y2);
    world.release();
  }
  Place place(std::size_t i) { return place_of(runtime(), editor->copy().button(i)); }

  Opener* opener = nullptr;
  ObjDeckEditor* editor = nullptr;
  std::string saved_text, saved_name;
  bool saved_changed = false;
  int saves = 0;
  int viewer_toggles = 0;
  std::vector<std::string> opened;
};

TEST(DeckEditorWindow, OpensOnItsDeckAndFreezesTheOpener) {
  EditorWorld w;
  ASSERT_TRUE(w.editor);
  EXPECT_TRUE(w.open());
  EXPECT_FALSE(w.opener->allow_click);
  EXPECT_EQ(w.toasts.texts.front(), "Hotkey Triggers are disabled while editing a deck.");
  EXPECT_EQ(w.editor->copy().unique_id(), kFixtureId);
  // A deck that is gone opens nothing and leaves the opener as it was.
  Opener& other = w.world.instances().create<Opener>();
  EXPECT_EQ(open_deck_editor(ui::frame::Opener(other, other.allow_click), w.world.context(),
                             DeckEditorServices{w.decks, w.copy_button, false, {}, {}, {}}, "gone"),
            nullptr);
  EXPECT_TRUE(other.allow_click);
}

TEST(DeckEditorWindow, DragResizeUndoAndSave) {
  EditorWorld w;
  // Button 1 (column 1, row 0) to column 2, row 1.
  w.drag(400, 200, 705, 393);
  EXPECT_EQ(w.place(1), (Place{0.5, 1.0 / 3, 0.25, 1.0 / 3}));
  // Its right edge to the grid's end (the zone shows once the mouse rests there).
  w.world.move(943, 450);
  w.drag(943, 450, 1300, 450);
  EXPECT_NEAR(w.place(1).width, 0.5, 1e-9);
  EXPECT_EQ(w.editor->copy().undo_steps(), 2u);
  w.ctrl('Z');
  EXPECT_NEAR(w.place(1).width, 0.25, 1e-9);
  w.ctrl('Z', true);  // Ctrl+Shift+Z redoes
  EXPECT_NEAR(w.place(1).width, 0.5, 1e-9);
  w.ctrl('S');
  EXPECT_FALSE(w.open());
  EXPECT_EQ(w.saves, 1);
  EXPECT_TRUE(w.saved_changed);
  EXPECT_NE(w.saved_text.find("\"width\": 0.5,"), std::string::npos) << w.saved_text;
  w.world.step(2);
  EXPECT_TRUE(w.opener->allow_click);
}

TEST(DeckEditorWindow, SaveAfterOnlyAToolbarEditStoresIt) {
  EditorWorld w;
  // The grid snapping checkbox at (30, 53): an edit without an undo step.
  w.world.click(35, 58);
  w.world.step();
  EXPECT_TRUE(w.editor->copy().changed());
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
  w.ctrl('S');
  EXPECT_TRUE(w.saved_changed);
  EXPECT_NE(w.saved_text.find("\"snap_grid\": false"), std::string::npos);
}

TEST(DeckEditorWindow, EscapeAsksOnlyWhenSomethingChanged) {
  EditorWorld w;
  w.drag(400, 200, 705, 393);
  w.dialogs->push_answer({false, ""});
  w.world.key(rt::vk::kEscape);
  EXPECT_TRUE(w.open());
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.dialogs->asked()[0].text, "Quit without saving any changes?\nCan't be undone.");
  w.ctrl('Z');  // back to the state it opened with
  w.world.key(rt::vk::kEscape);
  EXPECT_FALSE(w.open());
  EXPECT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.saves, 0);
}

TEST(DeckEditorWindow, MenusShortcutsAndButtonWindows) {
  EditorWorld w;
  // A right press on button 2 opens its menu; its Delete entry removes it.
  w.world.press(800, 200, rt::MouseButton::Right);
  w.world.release(rt::MouseButton::Right);
  EXPECT_EQ(w.editor->gesture().selected_button, 2);
  EXPECT_EQ(w.world.instances().count<ui::menus::ObjShowMenu>(), 1u);
  w.world.click(100, 650);  // a press beside the menu closes it without a pick
  w.world.step(2);
  // Ctrl+C copies the selected button; Ctrl+V on an empty cell pastes it.
  w.world.click(800, 200);
  w.ctrl('C');
  EXPECT_EQ(w.toasts.texts.back(), "Button Copied");
  w.world.click(1000, 350);  // the empty cell at column 3, row 1
  w.ctrl('V');
  EXPECT_EQ(w.editor->copy().button_count(), 6u);
  // The button windows are hooks until they exist; with no modifier a
  // double click on the selected button asks for the command editor.
  w.world.click(800, 200);
  w.world.context().LMBDoubleTap = false;
  w.editor->dispatch(Action::EditTriggers);
  EXPECT_EQ(w.opened, std::vector<std::string>{"2 B2"});
  // Delete removes the selected button.
  w.world.key(rt::vk::kDelete);
  EXPECT_EQ(w.editor->copy().button_count(), 5u);
  EXPECT_EQ(w.editor->copy().find_button(rt::Value("B2")), -1);
}

TEST(DeckEditorWindow, CtrlCAndCtrlVActOnButtonsWhileATextBoxHasTheFocus) {
  EditorWorld w;
  w.world.click(120, 30);  // the deck name box
  w.world.step();
  const std::int64_t name_box = w.world.context().text_box_id;
  ASSERT_NE(name_box, ui::kNoWidget);
  // A press on the grid takes the focus away; the box keeps it here as
  // when it was given the focus after the press.
  auto focus_box = [&] {
    w.world.context().text_box_id = name_box;
    w.world.step();
    ASSERT_EQ(w.world.context().text_box_id, name_box);
  };
  w.world.click(800, 200);  // button 2
  focus_box();
  ASSERT_EQ(w.editor->gesture().selected_button, 2);
  w.ctrl('C');
  EXPECT_EQ(w.toasts.texts.back(), "Button Copied");
  EXPECT_EQ(w.maps().find(w.copy_button, keys::button_id).to_text(), "B2");

  w.world.click(1000, 350);  // the empty cell at column 3, row 1
  focus_box();
  ASSERT_EQ(w.editor->gesture().selected_button, -1);
  w.ctrl('V');
  ASSERT_EQ(w.editor->copy().button_count(), 6u);
  EXPECT_EQ(place_of(w.runtime(), w.editor->copy().button(5)).x, 0.75);
  // Undo still gives way to the box's own.
  focus_box();
  w.ctrl('Z');
  EXPECT_EQ(w.editor->copy().button_count(), 6u);
}

TEST(DeckEditorWindow, DeletingAButtonIsAnUndoStepAndAChange) {
  EditorWorld w;
  w.world.click(800, 200);
  w.world.key(rt::vk::kDelete);
  ASSERT_EQ(w.editor->copy().button_count(), 4u);
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_TRUE(w.editor->copy().changed());
  // Escape asks before the deletion is thrown away.
  w.dialogs->push_answer({false, ""});
  w.world.key(rt::vk::kEscape);
  EXPECT_TRUE(w.open());
  EXPECT_EQ(w.dialogs->asked().size(), 1u);
  // Undo brings it back, redo takes it again, and Save stores the deletion.
  w.ctrl('Z');
  EXPECT_EQ(w.editor->copy().find_button(rt::Value("B2")), 2);
  w.ctrl('Y');
  EXPECT_EQ(w.editor->copy().find_button(rt::Value("B2")), -1);
  w.ctrl('S');
  EXPECT_EQ(w.saves, 1);
  EXPECT_TRUE(w.saved_changed);
  EXPECT_EQ(w.saved_text.find("\"B2\""), std::string::npos);
  EXPECT_NE(w.saved_text.find("\"B3\""), std::string::npos);
}

TEST(DeckEditorWindow, RenamesFromOutsideReachTheCopyAndItsHistoryWhileOpen) {
  EditorWorld w;
  w.drag(400, 200, 705, 393);
  w.ctrl('Z');
  int decks = 0;
  ASSERT_TRUE(w.decks.editor_decks);
  w.decks.editor_decks([&decks](rt::Handle) { ++decks; });
  EXPECT_EQ(decks, 2);  // the copy and the undone step
  w.world.key(rt::vk::kEscape);
  EXPECT_FALSE(w.open());
  EXPECT_FALSE(w.decks.editor_decks);
}

TEST(DeckEditorWindow, APasswordTakenBackNeverReachesTheStoreInClear) {
  EditorWorld w(true);
  w.world.click(545, 30);  // the lock on
  w.world.step();
  w.world.click(600, 35);
  w.world.input().inject_key_down('S');
  w.world.type("secret");
  w.world.input().inject_key_up('S');
  w.world.step();
  w.drag(400, 200, 705, 393);  // a step that keeps the typed password
  w.world.click(545, 30);      // the lock off
  w.world.step();
  w.ctrl('Z');  // the copy with the password comes back, the lock stays off
  EXPECT_FALSE(w.editor->lock_deck);
  EXPECT_EQ(w.maps().find(w.editor->copy().deck(), deck_keys::encryption_key).to_text(), "secret");
  w.ctrl('S');
  EXPECT_EQ(w.saves, 1);
  EXPECT_EQ(w.saved_text.find("secret"), std::string::npos);
  EXPECT_EQ(w.saved_text.find("encryption_key"), std::string::npos);
}

TEST(DeckEditorWindow, TheSwatchPicksTheBackgroundColourAsOneStep) {
  EditorWorld w;
  w.world.click(410, 80);
  w.world.step(3);
  auto* picker = w.world.instances().first<ui::colour_picker::ObjColorPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(w.editor->allow_click);
  picker->color = 255;
  picker->save_and_close();
  w.world.step(3);
  EXPECT_EQ(w.number(w.editor->copy().deck(), deck_keys::background_color), 255);
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_TRUE(w.editor->allow_click);
  w.ctrl('Z');
  EXPECT_EQ(w.number(w.editor->copy().deck(), deck_keys::background_color), 4210752);
}

TEST(DeckEditorWindow, ABackgroundPictureOfAStoredNameReplacesThatPicture) {
  EditorWorld w;
  auto write = [](const std::filesystem::path& path, std::uint32_t colour) {
    rt::Image image;
    image.width = image.height = 2;
    image.pixels.assign(4, colour);
    ASSERT_TRUE(rt::save_png_file(path.string(), image, nullptr));
  };
  std::filesystem::create_directories(w.folder / "elsewhere");
  write(w.folder / "image" / "back.png", 0xFF0000FF);  // another deck's picture
  write(w.folder / "elsewhere" / "back.png", 0xFF00FF00);
  // A button of this deck shows the stored picture under that name.
  w.maps().set(w.editor->copy().writable_button(0), keys::image, "back.png");
  rt::Image red;
  ASSERT_TRUE(rt::load_image_file((w.folder / "image" / "back.png").string(), red, nullptr));
  const rt::Handle shown = w.runtime().display().sprite_create(red, 1, 0, 0);
  w.maps().set(w.decks.loaded_sprites, "back.png", shown);
  const std::uint64_t shown_before = w.runtime().display().sprite_content(shown);

  w.dialogs->push_answer({true, (w.folder / "elsewhere" / "back.png").string()});
  w.world.click(660, 80);  // the open-picture icon
  w.world.step();
  std::ifstream picked_in(w.folder / "elsewhere" / "back.png", std::ios::binary);
  const std::string picked{std::istreambuf_iterator<char>(picked_in), std::istreambuf_iterator<char>()};
  std::ifstream after_in(w.folder / "image" / "back.png", std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(after_in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(after, picked);
  EXPECT_FALSE(std::filesystem::exists(w.folder / "image" / "back_1.png"));
  EXPECT_EQ(w.maps().find(w.editor->copy().deck(), deck_keys::background_image).to_text(), "back.png");
  EXPECT_EQ(w.maps().find(w.decks.loaded_sprites, "back.png").handle(), shown);
  EXPECT_NE(w.runtime().display().sprite_content(shown), shown_before);
  EXPECT_EQ(w.maps().find(w.decks.crc_list, "back.png").real(), ui::image_import::checksum(picked));
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_EQ(w.toasts.texts.back(), "Background image was changed.");
}

TEST(DeckEditorWindow, ABackgroundPictureHasItsChecksumInTheListAndANonPictureIsRefused) {
  EditorWorld w;
  std::filesystem::create_directories(w.folder / "elsewhere");
  rt::Image image;
  image.width = 3;
  image.height = 2;
  image.pixels.assign(6, 0xFF336699);
  ASSERT_TRUE(rt::save_png_file((w.folder / "elsewhere" / "sky.png").string(), image, nullptr));
  w.dialogs->push_answer({true, (w.folder / "elsewhere" / "sky.png").string()});
  w.world.click(660, 80);
  w.world.step();
  std::ifstream in(w.folder / "image" / "sky.png", std::ios::binary);
  const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(stored.empty());
  ASSERT_TRUE(w.maps().exists(w.decks.crc_list));
  EXPECT_EQ(w.maps().find(w.decks.crc_list, "sky.png").real(), ui::image_import::checksum(stored));
  EXPECT_TRUE(w.maps().has(w.decks.loaded_sprites, "sky.png"));

  // Bytes that are no picture: told, and the deck keeps its picture.
  { std::ofstream(w.folder / "elsewhere" / "note.png") << "just text"; }
  w.dialogs->push_answer({true, (w.folder / "elsewhere" / "note.png").string()});
  w.world.click(660, 80);
  w.world.step();
  EXPECT_EQ(w.toasts.texts.back(), "Invalid format detected.");
  EXPECT_EQ(w.maps().find(w.editor->copy().deck(), deck_keys::background_image).to_text(), "sky.png");
  EXPECT_FALSE(w.maps().has(w.decks.crc_list, "note.png"));
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
}

TEST(DeckEditorWindow, CtrlTabTogglesTheVariableViewer) {
  EditorWorld w;
  w.world.key(rt::vk::kTab);
  EXPECT_EQ(w.viewer_toggles, 0);
  w.ctrl(rt::vk::kTab);
  EXPECT_EQ(w.viewer_toggles, 1);
}

TEST(DeckEditorWindow, AGridSizeAboveFiftyOrZeroIsRefused) {
  EditorWorld w;
  auto& boxes = w.editor->boxes;
  for (double columns : {60.0, 0.0}) {
    boxes.text_box_number[kColumnsBox] = columns;
    w.world.step();
    EXPECT_EQ(w.editor->copy().grid().columns, 4) << columns;
    EXPECT_EQ(boxes.text_box[kColumnsBox], "4") << columns;
  }
  EXPECT_EQ(w.toasts.texts[w.toasts.texts.size() - 2], "Grid size can't be larger than 50.");
  EXPECT_EQ(w.toasts.texts.back(), "Grid size must be at least 1.");
  // 8 columns with adaptive resizing: every button keeps its cells, one step.
  boxes.text_box_number[kColumnsBox] = 8;
  w.world.step();
  EXPECT_EQ(w.editor->copy().grid().columns, 8);
  EXPECT_NEAR(w.place(1).x, 0.125, 1e-9);
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
}

// What a person sees: the fixture deck with its markers and a selection,
// the previews of a move with snapping on and off and of a resize, and the
// lock of a deck in developer mode.
TEST(DeckEditorDraw, TheSelectionFrameIsThreeNestedOutlines) {
  struct Outline {
    double x, y, width, height;  // as the draw log keeps a rectangle
  };
  const struct {
    const char* what;
    double x1, y1, x2, y2;
    Outline outlines[3];
  } cases[] = {
      // (10, 20) to (110, 69), (11, 21) to (109, 68), (12, 22) to (108, 67).
      {"a button", 10, 20, 110, 70, {{10, 20, 101, 50}, {11, 21, 99, 48}, {12, 22, 97, 46}}},
      // Too narrow and too low: the innermost corners cross, drawn as they come.
      {"a sliver", 10, 20, 13, 24, {{10, 20, 4, 4}, {11, 21, 2, 2}, {11, 21, 2, 2}}},
      {"fractions", 10.5, 20.25, 60.5, 40.25, {{10.5, 20.25, 51, 20}, {11.5, 21.25, 49, 18}, {12.5, 22.25, 47, 16}}},
  };
  DeckWorld w;
  rt::Display& d = w.world.display();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<rt::DrawCall> log;
    d.set_alpha(0.5);
    d.set_draw_log(&log);
    draw_button_selected(d, c.x1, c.y1, c.x2, c.y2, ui::Colour::bgr(128));
    d.set_draw_log(nullptr);
    ASSERT_EQ(log.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(log[i].call, "outline") << i;
      EXPECT_EQ(log[i].x, c.outlines[i].x) << i;
      EXPECT_EQ(log[i].y, c.outlines[i].y) << i;
      EXPECT_EQ(log[i].width, c.outlines[i].width) << i;
      EXPECT_EQ(log[i].height, c.outlines[i].height) << i;
      EXPECT_EQ(log[i].colour, ui::Colour::bgr(128).runtime()) << i;
      EXPECT_EQ(log[i].alpha, 0.5) << i;  // the caller's alpha
    }
    // What is drawn next keeps the frame's colour.
    EXPECT_EQ(d.colour(), ui::Colour::bgr(128).runtime());
  }
  d.set_alpha(1);
}

TEST(DeckEditorGolden, FixtureMovesResizeAndLock) {
  EditorWorld w;
  rt::MapStore& maps = w.maps();
  w.decks.modified_button_list = maps.create();
  maps.set(w.decks.modified_button_list, "B2", true);
  maps.set(w.editor->copy().writable_button(2), keys::functions, 81.0);
  w.world.click(800, 200);
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "deck_editor_fixture", ui_test::Tolerance::GlyphEdges));

  // A move held over the free cell at column 2, row 1, snapped.
  w.world.press(800, 200);
  w.world.move(820, 380);
  w.world.move(860, 420);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "deck_editor_drag_snapped", ui_test::Tolerance::GlyphEdges));
  w.world.release();
  w.ctrl('Z');

  // Snapping off: the grid boxes grey, no lines, the move follows the pixel
  // and stops before button 3.
  w.world.click(35, 58);
  w.world.step();
  w.world.press(800, 200);
  w.world.move(700, 330);
  w.world.move(600, 380);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "deck_editor_drag_free", ui_test::Tolerance::GlyphEdges));
  w.world.release();
  w.ctrl('Z');

  // The right edge of button 2 dragged toward the grid's end.
  w.world.click(800, 200);
  w.world.move(942, 200);
  w.world.press(942, 200);
  w.world.move(1100, 220);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "deck_editor_resize", ui_test::Tolerance::GlyphEdges));
  w.world.release();
}

TEST(DeckEditorGolden, ALockedDeckInDeveloperMode) {
  EditorWorld w(true);
  w.world.click(545, 30);  // the lock
  w.world.step();
  w.world.click(600, 35);  // the password box
  // Typed text comes with a key held, as a keyboard sends it.
  w.world.input().inject_key_down('S');
  w.world.type("secret");
  w.world.input().inject_key_up('S');
  w.world.step();
  EXPECT_TRUE(w.editor->lock_deck);
  EXPECT_EQ(w.maps().find(w.editor->copy().deck(), deck_keys::encryption_key).to_text(), "secret");
  EXPECT_TRUE(w.editor->copy().changed());
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "deck_editor_locked", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
