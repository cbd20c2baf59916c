/*
 * Drives a focused text box with injected keys, typed text and clicks, then checks the stored
 * text, the caret, the anchor and the clipboard. Small factories turn an input into a function
 * that is run later on a fresh world, which lets one table hold many edits. The typing and key
 * helpers run frames themselves, so results can be read right after them; tests that count frames
 * inject key changes and step by hand. Caret and anchor count characters, not bytes, and are equal
 * when nothing is selected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;
namespace vk = rt::vk;

constexpr int kA = 65, kC = 67, kV = 86, kX = 88, kZ = 90;

// The common one-line layout. A max_chars of 0 sets no limit: the held-key test puts 200
// characters into such a box.
ui::text_box::BoxLayout box(std::string_view allowed = "", std::string_view forbidden = "", int max_chars = 0) {
  ui::text_box::BoxLayout layout;
  layout.x = 10;
  layout.y = 10;
  layout.width = 200;
  layout.height = 30;
  layout.allowed_chars = allowed;
  layout.forbidden_chars = forbidden;
  layout.max_chars = max_chars;
  return layout;
}

using Keys = std::function<void(TextBoxWorld&)>;
Keys type(std::string text) {
  // Captured by copy, as in the other factories: the function runs long after this parameter is
  // gone.
  return [text](TextBoxWorld& t) { t.type(text); };
}
Keys key(int code) {
  return [code](TextBoxWorld& t) { t.world.key(code); };
}
Keys chord(std::vector<int> codes) {
  return [codes](TextBoxWorld& t) { t.chord(codes); };
}
Keys paste(std::string clipboard) {
  return [clipboard](TextBoxWorld& t) {
    // The clipboard is filled when the input runs, not when the table is built, because it belongs
    // to that case's own world.
    t.world.runtime().clipboard().set_text(clipboard);
    t.chord({vk::kControl, kV});
  };
}
Keys keys(std::vector<Keys> all) {
  return [all](TextBoxWorld& t) {
    // Runs the inputs in order on the same world, so a later one starts from the state the earlier
    // one left, as two Ups must to show that the column is kept.
    for (const Keys& k : all) k(t);
  };
}

// Word jumps, one frame each, with the caret after every one of them.
Keys jumps(int arrow, std::vector<double> visits) {
  // Checks the caret after each jump, since the table sees only the last place: two spaces skipped
  // at once could still end at the right character.
  return [arrow, visits](TextBoxWorld& t) {
    for (const double at : visits) {
      t.chord({vk::kControl, arrow});
      EXPECT_EQ(t.caret(), at) << "a jump on the way";
    }
  };
}

// One row: the box and its state before the input, then the state expected after it.
struct EditCase {
  const char* name;
  ui::text_box::BoxLayout layout;
  std::string text;
  // The selection lies between the two, whichever comes first: caret 2 and anchor 1 in "abc"
  // select "b", and the caret may also stand before the anchor.
  double caret, anchor;
  Keys input;
  std::string written;
  double caret_after, anchor_after;
};

TEST(TextBoxEditing, KeysChangeTextCaretAndAnchorAsTheTableSays) {
  // The lines start at characters 0, 7 and 10 and end at 6, 9 and 16. Page up from 15, column 5 of
  // the last line, aims at column 5 of "xy" and stops at its end, 9.
  const std::string lines = "abcdef\nxy\nmnopqr";
  ui::text_box::BoxLayout tall = box();
  // High enough for Page Up to move by four lines instead of one. From 12, column 2 of the last
  // line, that runs past the top and ends in the first line at column 2.
  tall.height = 100;
  // Some rows need their numbers read with care. A limit cuts the text's tail while the caret
  // still counts what was typed: "X" at 2 in "abcde" with limit 5 gives "abXcd" and caret 3, and
  // "X" at the end leaves the text alone but gives caret 6. Typing "$" at the end of "ab/" writes
  // "$$/" and leaves the caret after the first "$", at 4; before a letter only the "$" itself goes
  // in.
  const EditCase cases[] = {
      {"type at the end", box(), "abc", 3, 3, type("d"), "abcd", 4, 4},
      {"type over a selection", box(), "abc", 2, 1, type("X"), "aXc", 2, 2},
      {"backspace a selection", box(), "abc", 2, 1, key(vk::kBackspace), "ac", 1, 1},
      {"delete a selection", box(), "abc", 2, 1, key(vk::kDelete), "ac", 1, 1},
      {"backspace at the start", box(), "abc", 0, 0, key(vk::kBackspace), "abc", 0, 0},
      {"delete at the end", box(), "abc", 3, 3, key(vk::kDelete), "abc", 3, 3},
      {"backspace in the middle", box(), "abc", 2, 2, key(vk::kBackspace), "ac", 1, 1},
      {"delete in the middle", box(), "abc", 2, 2, key(vk::kDelete), "ab", 2, 2},
      {"enter refused", box("", "\n"), "abc", 2, 1, key(vk::kEnter), "abc", 2, 1},
      {"paste without line breaks", box("", "\n"), "", 0, 0, paste("a\nb"), "ab", 2, 2},
      {"refused letter keeps the selection", box("0123456789"), "123", 2, 1, type("a"), "123", 2, 1},
      {"paste through allowed", box("0123456789"), "", 0, 0, paste("1a2"), "12", 2, 2},
      {"forbidden wins over allowed", box("ab", "b"), "", 0, 0, type("b"), "", 0, 0},
      {"limit keeps the head", box("", "", 5), "abcde", 2, 2, type("X"), "abXcd", 3, 3},
      {"limit at the end", box("", "", 5), "abcde", 5, 5, type("X"), "abcde", 6, 6},
      {"limit cuts on backspace", box("", "", 3), "abcdef", 6, 6, key(vk::kBackspace), "abc", 5, 5},
      {"pasted line ends", box(), "", 0, 0, paste("a\r\nb\rc"), "a\nb\nc", 5, 5},
      {"insert completion", box(), "ab/", 3, 3, type("$"), "ab/$$/", 4, 4},
      {"no completion before a letter", box(), "/x", 1, 1, type("$"), "/$x", 2, 2},
      {"right by one", box(), "abcdefgh", 6, 2, key(vk::kRight), "abcdefgh", 7, 7},
      {"left by one", box(), "abcdefgh", 6, 2, key(vk::kLeft), "abcdefgh", 5, 5},
      {"left at the start", box(), "ab", 0, 0, key(vk::kLeft), "ab", 0, 0},
      {"word right", box(), "one two three", 0, 0, chord({vk::kControl, vk::kRight}), "one two three", 4, 4},
      {"word right to the end", box(), "one two three", 8, 8, chord({vk::kControl, vk::kRight}), "one two three", 13, 13},
      {"word left", box(), "one two three", 13, 13, chord({vk::kControl, vk::kLeft}), "one two three", 8, 8},
      {"word left after a space", box(), "one two three", 8, 8, chord({vk::kControl, vk::kLeft}), "one two three", 4, 4},
      // Every space of a run takes a jump of its own.
      {"word right across a run of spaces", box(), "a   b", 0, 0, jumps(vk::kRight, {2, 3, 4, 5}), "a   b", 5, 5},
      {"word left across a run of spaces", box(), "a   b", 5, 5, jumps(vk::kLeft, {4, 3, 2, 0}), "a   b", 0, 0},
      {"word right over a line end", box(), "abc\ndef", 0, 0, chord({vk::kControl, vk::kRight}), "abc\ndef", 7, 7},
      {"word right after a selection", box(), "ab cd ef", 0, 6, chord({vk::kControl, vk::kRight}), "ab cd ef", 2, 2},
      {"home", box(), lines, 14, 14, key(vk::kHome), lines, 10, 10},
      {"end", box(), lines, 8, 8, key(vk::kEnd), lines, 9, 9},
      {"end empties a selection", box(), lines, 3, 0, key(vk::kEnd), lines, 6, 6},
      {"page up to a shorter line", box(), lines, 15, 15, key(vk::kPageUp), lines, 9, 9},
      {"page up from a line start", box(), lines, 10, 10, key(vk::kPageUp), lines, 7, 7},
      {"page down to a shorter line", box(), lines, 5, 5, key(vk::kPageDown), lines, 9, 9},
      {"page down on the last line", box(), lines, 12, 12, key(vk::kPageDown), lines, 16, 16},
      {"page up by four lines", tall, lines, 12, 12, key(vk::kPageUp), lines, 2, 2},
      {"up keeps the column", tall, "abcdef\nxy\nabcdef", 15, 15, keys({key(vk::kUp), key(vk::kUp)}), "abcdef\nxy\nabcdef", 5, 5},
      {"down on the last line", tall, lines, 12, 10, key(vk::kDown), lines, 12, 12},
      {"select all", box(), "abc", 1, 1, chord({vk::kControl, kA}), "abc", 3, 0},
      {"cut", box(), "abcd", 3, 1, chord({vk::kControl, kX}), "ad", 1, 1},
      {"paste over a selection", box(), "abcd", 3, 1, paste("XY"), "aXYd", 3, 3},
      // Carets count characters: an edit never leaves half of one behind.
      {"backspace a two-byte character", box(), "a\u00e9b", 2, 2, key(vk::kBackspace), "ab", 1, 1},
      {"delete a four-byte character", box(), "a\U0001F600b", 1, 1, key(vk::kDelete), "ab", 1, 1},
      {"type between wide characters", box(), "\u20ac\u20ac", 1, 1, type("\u00fc"), "\u20ac\u00fc\u20ac", 2, 2},
      {"cut a selection of wide characters", box(), "\u00e9\u20ac\U0001F600x", 3, 1, chord({vk::kControl, kX}),
       "\u00e9x", 1, 1},
      {"limit keeps whole characters", box("", "", 3), "\u00e9\u00e9", 2, 2, paste("\u20ac\U0001F600"),
       "\u00e9\u00e9\u20ac", 4, 4},
      {"word right over wide characters", box(), "\u00e9\u00e9 \u20ac", 0, 0, chord({vk::kControl, vk::kRight}),
       "\u00e9\u00e9 \u20ac", 3, 3},
      {"AltGr types", box(), "a", 1, 1, [](TextBoxWorld& t) {
         // Ctrl together with the right Alt is how AltGr arrives on Windows, so typing must go on
         // although Ctrl is down.
         t.world.input().inject_key_down(vk::kControl);
         t.world.input().inject_key_down(vk::kRightAlt);
         t.type("@");
         // With AltGr held, A must not select all: that would leave the anchor at 0, not at 2.
         t.chord({kA});
       }, "a@", 2, 2},
  };
  for (const EditCase& c : cases) {
    // A new world for each row, so no held key, clipboard text or undo step reaches the next one.
    TextBoxWorld t;
    t.focus_box(c.layout, c.text, c.caret, c.anchor);
    c.input(t);
    // One more frame without a new key: the result has to stay as the input left it.
    t.world.step();
    EXPECT_EQ(t.text(), c.written) << c.name;
    EXPECT_EQ(t.caret(), c.caret_after) << c.name;
    EXPECT_EQ(t.anchor(), c.anchor_after) << c.name;
  }
}

// Keys going down or up before a frame.
struct KeyChange {
  int frame;
  int code;
  bool down;
};

// A script of key changes and the exact frames in which the caret has to move because of them.
struct HeldKeyCase {
  const char* name;
  double caret;
  std::vector<KeyChange> changes;
  int frames;
  std::vector<int> moves;  // the frames in which the caret moved
};

// `first` followed by every frame from `from` to `to`.
std::vector<int> then_every(std::vector<int> first, int from, int to) {
  // Both ends are included: {0} from 43 to 45 gives 0, 43, 44, 45.
  for (int frame = from; frame <= to; ++frame) first.push_back(frame);
  return first;
}

TEST(TextBoxEditing, AHeldCaretKeyActsOnItsPressThenAfterTheRepeatDelayEveryFrame) {
  // At 60 frames a second the delay is 0.7 s: a held key acts again from
  // the 43rd frame after the last press of any key, then in every frame.
  const HeldKeyCase cases[] = {
      {"held right", 0, {{0, vk::kRight, true}}, 130, then_every({0}, 43, 129)},
      {"held left", 100, {{0, vk::kLeft, true}}, 46, {0, 43, 44, 45}},
      {"let go before the delay", 0, {{0, vk::kRight, true}, {30, vk::kRight, false}}, 46, {0}},
      {"pressed again", 0, {{0, vk::kRight, true}, {10, vk::kRight, false}, {20, vk::kRight, true}}, 66,
       {0, 20, 63, 64, 65}},
      // Any key pressed restarts the delay of the keys held, and acts in
      // its own frame.
      {"a second key", 0, {{0, vk::kRight, true}, {20, vk::kShift, true}}, 66, {0, 20, 63, 64, 65}},
      {"a second key after the delay", 0, {{0, vk::kRight, true}, {50, vk::kShift, true}}, 96,
       then_every(then_every({0}, 43, 50), 93, 95)},
  };
  for (const HeldKeyCase& c : cases) {
    TextBoxWorld t;
    // The frame numbers in the table hold only at this rate: 0.7 s are 42 frames, so a press in
    // frame 0 repeats from 43 and one in frame 20 from 63.
    ASSERT_EQ(t.world.instances().frame_rate(), 60.0);
    // Long enough that the caret never meets an end of the text, where a repeat would leave no
    // trace: the longest row makes 88 moves from 0, and the one to the left starts at 100.
    t.focus_box(box(), std::string(200, 'a'), c.caret, c.caret);
    std::vector<int> moves;
    double before = c.caret;
    for (int frame = 0; frame < c.frames; ++frame) {
      // Changes go in before the step, so a key pressed in frame 20 can already act in frame 20.
      for (const KeyChange& change : c.changes) {
        if (change.frame != frame) continue;
        if (change.down) t.world.input().inject_key_down(change.code);
        else t.world.input().inject_key_up(change.code);
      }
      t.world.step();
      // Compared with the frame before, not with the start, so each frame that moves the caret is
      // recorded once.
      if (t.caret() != before) moves.push_back(frame);
      before = t.caret();
    }
    EXPECT_EQ(moves, c.moves) << c.name;
    // One character a move.
    EXPECT_EQ(std::fabs(t.caret() - c.caret), static_cast<double>(moves.size())) << c.name;
  }
}

// The caret's place is kept between frames while text and caret stay; a
// text changed under a resting caret (its owner wrote another value) is
// placed afresh, by characters, not by the bytes of the text before.
TEST(TextBoxEditing, ATextChangedUnderARestingCaretIsTypedIntoAtTheCaretsCharacter) {
  TextBoxWorld t;
  // Six bytes for three characters, and the text that replaces it has six bytes too. A byte offset
  // kept from here would be 6 and put the "!" at the end of "abcdef" instead of after "abc".
  t.focus_box(box(), "\u00e9\u00e9\u00e9", 3, 3);
  t.world.step(2);
  t.window->owner.text_box[0] = "abcdef";
  // The box meets the new text in a frame of its own, with no key that would move the caret.
  t.world.step();
  t.type("!");
  EXPECT_EQ(t.text(), "abc!def");
  EXPECT_EQ(t.caret(), 4);
}

TEST(TextBoxEditing, CopyAndCutPutTheSelectionOnTheClipboard) {
  TextBoxWorld t;
  // Characters 1 to 3 are selected: "b", the line break and "c".
  t.focus_box(box(), "ab\ncd", 4, 1);
  t.chord({vk::kControl, kC});
  EXPECT_EQ(t.world.runtime().clipboard().text(), "b\nc");
  // Works on the same selection, so this also shows that copying left it in place.
  t.chord({vk::kControl, kX});
  EXPECT_EQ(t.text(), "ad");
}

// What Enter does depends on whether the box forbids the line break: if so, the focus goes; if
// not, the break is typed and the focus stays.
TEST(TextBoxEditing, EnterLeavesAOneLineBoxButNotABoxThatTakesLineBreaks) {
  TextBoxWorld t;
  t.focus_box(box("", "\n"), "abc", 3, 3);
  t.world.key(vk::kEnter);
  EXPECT_EQ(t.context().text_box_id, ui::kNoWidget);
  t.focus_box(box(), "abc", 3, 3);
  t.world.key(vk::kEnter);
  EXPECT_EQ(t.text(), "abc\n");
  EXPECT_NE(t.context().text_box_id, ui::kNoWidget);
}

TEST(TextBoxEditing, ANumberBoxTakesItsValueFromTheTextAfterTheEdit) {
  TextBoxWorld t;
  ui::text_box::BoxLayout layout = box();
  layout.number_box = true;
  t.focus_box(layout, "12", 2, 2);
  t.type("3");
  EXPECT_EQ(t.text(), "123");
  // ASSERT, because the next line reads the first element and must not do so on an empty list.
  ASSERT_EQ(t.window->owner.text_box_number.size(), 1u);
  EXPECT_EQ(t.window->owner.text_box_number[0], 123);
  // Deleting updates the number as typing does, from 123 to 12.
  t.world.key(vk::kBackspace);
  EXPECT_EQ(t.window->owner.text_box_number[0], 12);
}

TEST(TextBoxEditing, MaskedBoxesGiveNothingAwayWhateverTheirBacking) {
  for (int style : {6, 10}) {
    TextBoxWorld t;
    ui::text_box::BoxLayout layout = box();
    layout.style = style;
    // A marker: if either copying or cutting wrote to the clipboard, it would be gone.
    t.world.runtime().clipboard().set_text("before");
    // The whole text is selected, so the keys below have something to take.
    t.focus_box(layout, "secret", 6, 0);
    t.chord({vk::kControl, kC});
    // Cutting must neither fill the clipboard nor remove the selected text.
    t.chord({vk::kControl, kX});
    EXPECT_EQ(t.world.runtime().clipboard().text(), "before") << style;
    EXPECT_EQ(t.text(), "secret") << style;
  }
}

TEST(TextBoxEditing, AReadOnlyBoxFocusedByItsScrollBarsIsNeitherCutNorUndone) {
  TextBoxWorld t;
  ui::text_box::BoxLayout layout = box();
  layout.editable = false;
  layout.scroll_bars = 1;
  // Set up by hand without focus, because the click below has to give it.
  t.window->boxes.assign(1, layout);
  t.window->owner.text_box.assign(1, "read only");
  t.click(20, 20);  // focuses it and takes the undo history over
  // Without the focus the keys below would reach no box, and the unchanged text would prove
  // nothing.
  ASSERT_EQ(t.context().text_box_id, ui::text_box::box_key(7, 0));
  t.chord({vk::kControl, kA});
  t.chord({vk::kControl, kX});
  t.chord({vk::kControl, kZ});
  t.type("typed");
  EXPECT_EQ(t.text(), "read only");
}

// The history grows from "abc" to "abcd" to "abcde", one step for each recorded key release; each
// undo goes back one step and restores that step's caret as well.
TEST(TextBoxEditing, UndoTakesBackTheNewestRecordedChangeWithItsCaret) {
  TextBoxWorld t;
  t.window->boxes.assign(1, box());
  t.window->owner.text_box.assign(1, "abc");
  t.click(150, 20);  // right of the text: caret at the end
  ASSERT_EQ(t.caret(), 3);
  t.type("d");
  t.world.key(vk::kShift);  // a key release records
  t.type("e");
  t.world.key(vk::kShift);
  EXPECT_EQ(t.text(), "abcde");
  t.chord({vk::kControl, kZ});
  EXPECT_EQ(t.text(), "abcd");
  EXPECT_EQ(t.caret(), 4);
  // Has to go one step further back, so the first undo and the release of its keys must not have
  // become a step that is undone here.
  t.chord({vk::kControl, kZ});
  EXPECT_EQ(t.text(), "abc");
  EXPECT_EQ(t.caret(), 3);
  // Nothing older is left, so the text stays as it was when the box took the focus.
  t.chord({vk::kControl, kZ});
  EXPECT_EQ(t.text(), "abc");
}

// An input method's commit, an on-screen keyboard or a compose result
// comes as text with no key of the program's: the box shows it in that
// frame, and an Enter after it neither loses it nor types it again.
TEST(TextBoxEditing, TextThatComesWithoutAKeyIsTypedInItsOwnFrame) {
  constexpr int kF5 = 116;
  struct Case {
    const char* name;
    ui::text_box::BoxLayout layout;
    std::vector<int> held;  // keys down before the text comes, and through it
    std::string committed;
    std::string shown;  // the box's text in the frame of the commit
    std::string after_enter;
  };
  // In the Ctrl row the text is dropped, not put off: after the release, Enter adds only its line
  // break. In the one-line box Enter adds nothing, so both texts are the same.
  const Case cases[] = {
      {"a committed word", box(), {}, "\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd",
       "\u05e9\u05dc\u05d5\u05dd\n"},
      {"a compose result", box(), {}, "\u00e9", "\u00e9", "\u00e9\n"},
      {"a one-line box", box("", "\n"), {}, "\u00e9", "\u00e9", "\u00e9"},
      {"a hotkey held meanwhile", box(), {kF5}, "x", "x", "x\n"},
      {"Ctrl held: no typing", box(), {vk::kControl}, "x", "", "\n"},
  };
  for (const Case& c : cases) {
    TextBoxWorld t;
    t.focus_box(c.layout, "", 0, 0);
    for (int code : c.held) t.world.input().inject_key_down(code);
    // The held keys get a frame to themselves, so the text arrives while they are down and not in
    // the frame of their press.
    t.world.step();
    t.world.type(c.committed);
    EXPECT_EQ(t.text(), c.shown) << c.name;
    // Where no text is expected there is no draw call to look for, so the check starts out
    // fulfilled.
    bool drawn = c.shown.empty();
    for (const rt::DrawCall& call : t.world.draw_log()) drawn = drawn || (call.call == "text" && call.text == c.shown);
    EXPECT_TRUE(drawn) << c.name << ": not drawn in the frame it came";
    // Let go in a frame before Enter, so that Enter comes without Ctrl or the hotkey.
    for (int code : c.held) t.world.input().inject_key_up(code);
    t.world.step();
    t.world.key(vk::kEnter);
    EXPECT_EQ(t.text(), c.after_enter) << c.name;
  }
}

// Text that comes while no box has the focus goes nowhere: not into the
// box focused afterwards.
TEST(TextBoxEditing, TextThatComesWithoutAFocusedBoxGoesNowhere) {
  TextBoxWorld t;
  t.focus_box(box(), "", 0, 0);
  // Takes away the focus alone; the box, its text and its caret stay, so the same box can be
  // focused again below.
  t.context().text_box_id = ui::kNoWidget;
  t.world.type("lost");
  t.context().text_box_id = ui::text_box::box_key(7, 0);
  // Had the earlier text been kept waiting, it would appear now along with the "x".
  t.type("x");
  EXPECT_EQ(t.text(), "x");
}

}  // namespace
