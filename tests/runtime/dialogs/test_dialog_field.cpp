/*
 * Feeds key presses, text and clipboard contents through the runtime's input into a dialog's text
 * field, then checks its text, caret, clipboard effects and notes. FieldKeys does the feeding: it
 * injects events, runs frames that hand the input to the field, and remembers whether any frame
 * reported a change or a note. Most editing rules sit in tables of cases, each with a new field
 * and a known clipboard. The remaining tests call the field directly or count single frames, where
 * byte offsets or timing matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/dialogs/dialog_field.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"

namespace {

using rt::DialogField;
namespace vk = rt::vk;

constexpr int kInsert = 45;
// Passed to the field on each frame so that it can turn seconds into frames; at this rate a wait
// of 0.7 s is 42 frames.
constexpr double kFrameRate = 60;

// A field fed by the runtime's input as the dialogs feed it: events go in,
// then frames run until they are all taken.
class FieldKeys {
 public:
  // Keeps a reference, so the field must outlive this object; the tests declare the field first.
  explicit FieldKeys(DialogField& field) : field_(field) {}

  void press(int code) {
    input().inject_key_down(code);
    input().inject_key_up(code);
    settle();
  }
  // `held` goes down first and up last.
  void chord(std::vector<int> held, int code) {
    for (const int each : held) input().inject_key_down(each);
    input().inject_key_down(code);
    input().inject_key_up(code);
    // Releasing in reverse keeps the held keys down for as long as the main key is.
    for (auto it = held.rbegin(); it != held.rend(); ++it) input().inject_key_up(*it);
    settle();
  }
  void type(const std::string& text) {
    input().inject_text(text);
    settle();
  }
  // Runs one frame: the input takes in its events first, then the field reads them. The change
  // flag and the last note are kept here because settle runs several frames and the later, idle
  // ones would report neither.
  DialogField::Keys frame() {
    input().begin_frame();
    DialogField::Keys keys = field_.take_keys(input(), clipboard(), kFrameRate);
    if (keys.changed) changed_ = true;
    if (!keys.note.empty()) note_ = keys.note;
    return keys;
  }
  // Frames enough for every event, and one more with none.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }

  rt::Input& input() { return runtime_.input(); }
  rt::Clipboard& clipboard() { return runtime_.clipboard(); }
  bool changed() const { return changed_; }
  const std::string& note() const { return note_; }

 private:
  rt::Runtime runtime_;
  DialogField& field_;
  bool changed_ = false;
  std::string note_;
};

using Keys = std::function<void(FieldKeys&)>;

TEST(DialogField, KeysEditTheFieldAsTheProgramsTextBoxesDo) {
  const int ctrl = vk::kControl, shift = vk::kShift;
  struct Case {
    const char* name;
    // The expected change flag is also worked out from this, by comparing it with the final text.
    std::string shown_with;  // the default, selected when shown
    Keys keys;
    std::string text;
  };
  const Case cases[] = {
      {"typing replaces the default", "Intro", [](FieldKeys& k) { k.type("scene 2"); }, "scene 2"},
      {"typed over the default key by key", "Intro",
       [](FieldKeys& k) {
         // Each letter gets frames of its own: "a" replaces the selected default, and "b" must
         // then go after it instead of replacing it.
         for (const char c : std::string("ab")) k.type(std::string(1, c));
       },
       "ab"},
      {"End, then typing goes after it", "Intro",
       [](FieldKeys& k) {
         k.press(vk::kEnd);
         k.type(" 2");
       },
       "Intro 2"},
      {"Home, then typing goes before it", "Intro",
       [](FieldKeys& k) {
         k.press(vk::kHome);
         k.type(">");
       },
       ">Intro"},
      {"Right leaves the caret at the end", "Intro",
       [](FieldKeys& k) {
         // With everything selected the caret is already at the end, so Right only drops the
         // selection.
         k.press(vk::kRight);
         k.type("!");
       },
       "Intro!"},
      {"Left moves one character from the caret", "Intro",
       [](FieldKeys& k) {
         // The caret moves from 5 to 4 and does not jump to the start of the selection, so X lands
         // before the "o".
         k.press(vk::kLeft);
         k.type("X");
       },
       "IntrXo"},
      {"Shift does not make Left select", "Intro",
       [=](FieldKeys& k) {
         // Had Shift+Left left text selected, typing X would have replaced it; instead all of
         // "Intro" survives.
         k.chord({shift}, vk::kLeft);
         k.type("X");
       },
       "IntrXo"},
      {"Right after Home", "Intro",
       [](FieldKeys& k) {
         k.press(vk::kHome);
         k.press(vk::kRight);
         k.type("-");
       },
       "I-ntro"},
      {"Backspace takes the selection", "Intro", [](FieldKeys& k) { k.press(vk::kBackspace); }, ""},
      {"Delete takes the selection", "Intro", [](FieldKeys& k) { k.press(vk::kDelete); }, ""},
      {"Backspace without a selection takes one character", "Intro",
       [](FieldKeys& k) {
         // Left drops the selection and puts the caret at 4, so Backspace takes the "r" alone.
         k.press(vk::kLeft);
         k.press(vk::kBackspace);
       },
       "Into"},
      {"Delete without a selection takes the next character", "Intro",
       [](FieldKeys& k) {
         k.press(vk::kHome);
         k.press(vk::kDelete);
       },
       "ntro"},
      {"Backspace at the start and Delete at the end do nothing", "Intro",
       [](FieldKeys& k) {
         // Both keys act at an edge with nothing selected, so the text stays as it was and no
         // change may be reported.
         k.press(vk::kHome);
         k.press(vk::kBackspace);
         k.press(vk::kEnd);
         k.press(vk::kDelete);
       },
       "Intro"},
      {"Ctrl+A selects what was typed", "Intro",
       [=](FieldKeys& k) {
         k.type("abc");
         k.chord({ctrl}, 'A');
         k.type("x");
       },
       "x"},
      {"Ctrl+A, then Delete", "Intro",
       [=](FieldKeys& k) {
         // End drops the initial selection, so an empty result proves that Ctrl+A selected the
         // text again.
         k.press(vk::kEnd);
         k.chord({ctrl}, 'A');
         k.press(vk::kDelete);
       },
       ""},
      {"Ctrl+V pastes over the selection", "Intro", [=](FieldKeys& k) { k.chord({ctrl}, 'V'); }, "Scene 2"},
      {"Shift+Insert pastes", "Intro", [=](FieldKeys& k) { k.chord({shift}, kInsert); }, "Scene 2"},
      {"Insert alone pastes nothing", "Intro", [](FieldKeys& k) { k.press(kInsert); }, "Intro"},
      {"a paste at the caret", "Intro",
       [=](FieldKeys& k) {
         k.press(vk::kEnd);
         k.chord({ctrl}, 'V');
       },
       "IntroScene 2"},
      {"Ctrl+X cuts the selection", "Intro", [=](FieldKeys& k) { k.chord({ctrl}, 'X'); }, ""},
      {"Ctrl+C leaves the text", "Intro", [=](FieldKeys& k) { k.chord({ctrl}, 'C'); }, "Intro"},
      // AltGr is Ctrl with right Alt: it types, and is no shortcut.
      {"AltGr types its character", "Intro",
       [](FieldKeys& k) {
         k.input().inject_key_down(vk::kRightAlt);
         k.input().inject_key_down(vk::kControl);
         // The text is injected between the key downs and ups, since it has to arrive while both
         // keys are held; type would run frames of its own.
         k.input().inject_text("@");
         k.input().inject_key_up(vk::kControl);
         k.input().inject_key_up(vk::kRightAlt);
         k.settle();
       },
       "@"},
      {"AltGr+V does not paste", "Intro", [](FieldKeys& k) { k.chord({vk::kRightAlt, vk::kControl}, 'V'); },
       "Intro"},
      {"Ctrl+Right goes a word on", "one two three",
       [=](FieldKeys& k) {
         // The caret stops at the start of each next word: 0, then 4, then 8, just before "three".
         k.press(vk::kHome);
         k.chord({ctrl}, vk::kRight);
         k.chord({ctrl}, vk::kRight);
         k.type("X");
       },
       "one two Xthree"},
      {"Ctrl+Left goes a word back", "one two three",
       [=](FieldKeys& k) {
         // From the end at 13 the caret goes to 8 and then to 4, the starts of "three" and "two".
         k.chord({ctrl}, vk::kLeft);
         k.chord({ctrl}, vk::kLeft);
         k.type("X");
       },
       "one Xtwo three"},
      {"Left and Backspace take whole characters", "a\xC3\xB1" "b",
       [](FieldKeys& k) {
         // The text is four bytes with a two-byte character in the middle. Left goes from 4 to 3,
         // and Backspace then removes bytes 1 and 2 together.
         k.press(vk::kLeft);
         k.press(vk::kBackspace);
       },
       "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogField field(c.shown_with, false, true);
    FieldKeys keys(field);
    // The clipboard is filled for every case, so the ones that must not paste would show "Scene 2"
    // if they did.
    ASSERT_TRUE(keys.clipboard().set_text("Scene 2"));
    c.keys(keys);
    EXPECT_EQ(field.text(), c.text);
    // A change is expected exactly when the final text differs from the default, so moving the
    // caret or copying must not report one.
    EXPECT_EQ(keys.changed(), c.text != c.shown_with);
    EXPECT_EQ(keys.note(), "");
  }
}

TEST(DialogField, CopyAndCutFillTheClipboardUnlessTheFieldIsMasked) {
  const int ctrl = vk::kControl;
  const struct {
    const char* name;
    bool masked;
    Keys keys;
    // "held" is what the clipboard contains beforehand; finding it afterwards means that nothing
    // was copied.
    std::string text, clipboard;
    bool noted;
  } cases[] = {
      {"Ctrl+C", false, [=](FieldKeys& k) { k.chord({ctrl}, 'C'); }, "Intro", "Intro", false},
      {"Ctrl+X", false, [=](FieldKeys& k) { k.chord({ctrl}, 'X'); }, "", "Intro", false},
      {"Ctrl+A after moving, then Ctrl+C", false,
       [=](FieldKeys& k) {
         k.press(vk::kHome);
         k.chord({ctrl}, 'A');
         k.chord({ctrl}, 'C');
       },
       "Intro", "Intro", false},
      {"Ctrl+C with nothing selected", false,
       [=](FieldKeys& k) {
         // End drops the selection, and a copy of nothing must leave the clipboard as it was
         // instead of emptying it.
         k.press(vk::kEnd);
         k.chord({ctrl}, 'C');
       },
       "Intro", "held", false},
      {"masked Ctrl+C", true, [=](FieldKeys& k) { k.chord({ctrl}, 'C'); }, "Intro", "held", true},
      {"masked Ctrl+X", true, [=](FieldKeys& k) { k.chord({ctrl}, 'X'); }, "Intro", "held", true},
      // Pasting into a masked field is as any other.
      {"masked Ctrl+V", true, [=](FieldKeys& k) { k.chord({ctrl}, 'V'); }, "held", "held", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogField field("Intro", c.masked, true);
    FieldKeys keys(field);
    ASSERT_TRUE(keys.clipboard().set_text("held"));
    c.keys(keys);
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(keys.clipboard().text(), c.clipboard);
    // Only the presence of a note is compared; its wording is printed if the check fails.
    EXPECT_EQ(!keys.note().empty(), c.noted) << keys.note();
  }
}

TEST(DialogField, AMaskedFieldShowsOneStarACharacter) {
  DialogField field("s3cr\xC3\xA9t", true, false);
  EXPECT_EQ(field.shown(), "******");
  // The caret is at byte 7 of the text, but the two-byte character shows as one star, so the
  // offset in the shown text is 6.
  EXPECT_EQ(field.shown_offset(field.caret()), 6u);
  field.left(false);
  field.left(false);
  EXPECT_EQ(field.shown_offset(field.caret()), 4u);
  DialogField plain("s3cr\xC3\xA9t", false, false);
  EXPECT_EQ(plain.shown(), "s3cr\xC3\xA9t");
}

// Bytes that begin no character (a default from a chat message may hold
// any) are characters of their own, and an edit that joins them into one
// leaves the caret before it, never inside.
TEST(DialogField, TheCaretStaysBetweenCharactersOfIllFormedText) {
  DialogField field("\xE2\x82X\xAC", false, false);
  field.left(false);
  EXPECT_EQ(field.caret(), 3u);
  // Removing the X joins the bytes around it into one three-byte character. The caret would then
  // stand at 2, inside that character, so it goes back to 0, and Right crosses all three bytes at
  // once.
  field.backspace();
  EXPECT_EQ(field.text(), "\xE2\x82\xAC");
  EXPECT_EQ(field.caret(), 0u);
  field.right(false);
  EXPECT_EQ(field.caret(), 3u);

  DialogField stray("a\x82", false, false);
  // The stray byte goes alone; treating it as the tail of a longer character would take the "a"
  // too.
  stray.backspace();
  EXPECT_EQ(stray.text(), "a");
}

// A file dialog's path is not selected: typing goes after it.
TEST(DialogField, AFieldShownWithoutASelectionTypesAfterItsText) {
  DialogField field("/home/me/", false, false);
  FieldKeys keys(field);
  keys.type("backup.dvb");
  EXPECT_EQ(field.text(), "/home/me/backup.dvb");
}

// A paste with line ends and tabs is one line; one past the field's bound
// is cut between characters and the field says so.
TEST(DialogField, APasteIsOneLineAndKeptWithinTheBound) {
  DialogField field("Intro", false, true);
  FieldKeys keys(field);
  ASSERT_TRUE(keys.clipboard().set_text("a\r\nb\tc\rd\ne"));
  keys.chord({vk::kControl}, 'V');
  // Line ends and tabs are dropped, not turned into spaces, and dropping them gives no note.
  EXPECT_EQ(field.text(), "abcde");
  EXPECT_EQ(keys.note(), "");

  field.end();
  // Five bytes are in the field already, so this filler brings it to one byte below the bound. The
  // next character needs two bytes, so the paste ends there, and the one-byte letters after it are
  // not used to fill the gap.
  std::string large(DialogField::kMostBytes - field.text().size() - 1, 'x');
  large += "\xC3\xA9more";
  ASSERT_TRUE(keys.clipboard().set_text(large));
  keys.chord({vk::kShift}, kInsert);
  EXPECT_EQ(field.text().size(), DialogField::kMostBytes - 1) << "the cut falls before the two-byte character";
  EXPECT_NE(keys.note().find("1 MiB"), std::string::npos) << keys.note();
}

// A held caret key or Backspace acts on its press and again once held
// 0.7 s, every frame from then on.
TEST(DialogField, AHeldKeyRepeatsAfterAWhile) {
  for (const int code : {vk::kLeft, vk::kBackspace}) {
    SCOPED_TRACE(code);
    DialogField field("abcdefghij", false, false);
    FieldKeys keys(field);
    // The key is put down without press, which would release it at once.
    keys.input().inject_key_down(code);
    // The press, 42 frames of waiting (0.7 s at 60 a second), then 2 more.
    for (int i = 0; i < 45; ++i) keys.frame();
    // Released before settle, whose four frames would otherwise add more repeats.
    keys.input().inject_key_up(code);
    keys.settle();
    if (code == vk::kLeft) {
      // The caret starts at 10 and moves three times, once for the press and twice for the
      // repeats. Backspace likewise takes three characters.
      EXPECT_EQ(field.caret(), 7u);
    } else {
      EXPECT_EQ(field.text(), "abcdefg");
    }
  }
}

}  // namespace
