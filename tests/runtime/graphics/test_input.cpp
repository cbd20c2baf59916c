/*
 * Drives rt::Input through its inject calls and checks what a program can read back from it.
 * Injected keys, buttons, moves, wheel steps and text wait in order until begin_frame takes them,
 * so the tests inject, start a frame, then query. One begin_frame need not empty the queue: a
 * change that would hide an earlier one stays behind for a later frame, along with what follows
 * it. Small helpers turn a frame's state into a value or a short string that can be compared
 * whole. The later tests cover text, a dialog holding the keyboard, and the counters that tell
 * whether a frame differs from the one before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/graphics/input.h"
#include "runtime/runtime.h"

namespace {

using rt::MouseButton;
namespace vk = rt::vk;

// GoogleTest builds a new fixture for each test, so no key, text or pointer position carries over
// from one test to the next. Inside a test the state does carry over.
class InputTest : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  // Has to stay declared after runtime: members are initialised in declaration order, and this
  // reference is taken from the finished runtime.
  rt::Input& input = runtime.input();
};

// The three answers about one key or button, compared together through the defaulted operator==.
// {true, true, false} means it went down in this frame, {true, false, false} that it is still
// held, {false, false, true} that it went up in this frame.
struct KeyState {
  bool down, pressed, released;
  bool operator==(const KeyState&) const = default;
};

// Asks all three questions in the same frame, so an expectation also catches a flag that should
// have been off.
KeyState key(const rt::Input& input, int code) {
  return {input.key_down(code), input.key_pressed(code), input.key_released(code)};
}

KeyState button(const rt::Input& input, MouseButton b) {
  return {input.mouse_down(b), input.mouse_pressed(b), input.mouse_released(b)};
}

TEST_F(InputTest, KeyEdgesLastOneFrame) {
  input.inject_key_down('A');
  // No begin_frame has run since the injection, so the event is still waiting and the state is the
  // old one.
  EXPECT_EQ(key(input, 'A'), (KeyState{false, false, false})) << "nothing before the frame takes it";
  input.begin_frame();
  EXPECT_EQ(key(input, 'A'), (KeyState{true, true, false}));
  input.begin_frame();
  EXPECT_EQ(key(input, 'A'), (KeyState{true, false, false}));
  input.inject_key_up('A');
  input.begin_frame();
  EXPECT_EQ(key(input, 'A'), (KeyState{false, false, true}));
  input.begin_frame();
  EXPECT_EQ(key(input, 'A'), (KeyState{false, false, false}));
}

// What a frame shows of the edges: "L+" a left press, "R-" a right release,
// "L2" a double click, "+78" key 78 pressed, "-17" released, "@x,y" the
// pointer once it has moved; "" for a frame without any.
std::string edges(const rt::Input& input) {
  // The words come in a fixed order: left button, right button, keys pressed, keys released,
  // pointer. Expected strings must follow it, as in "L- -17 -162". Buttons other than left and
  // right leave no word.
  std::string seen;
  // Puts a space before a word unless it is the first, so a frame without edges yields exactly "".
  auto add = [&seen](const std::string& word) { seen += (seen.empty() ? "" : " ") + word; };
  const std::pair<MouseButton, const char*> buttons[] = {{MouseButton::Left, "L"}, {MouseButton::Right, "R"}};
  for (const auto& [b, name] : buttons) {
    if (input.mouse_pressed(b)) add(std::string(name) + (input.mouse_double_clicked(b) ? "2" : "+"));
    if (input.mouse_released(b)) add(std::string(name) + "-");
  }
  // Codes appear in the order the list returns them. The expected strings have them ascending, as
  // in "+17 +78 +162", whatever order the keys were injected in.
  for (const int code : input.keys_pressed()) add("+" + std::to_string(code));
  for (const int code : input.keys_released()) add("-" + std::to_string(code));
  // The position outlasts the frame that moved it, so the word repeats in later frames. A pointer
  // at 0,0 counts as not moved and shows nothing.
  if (input.mouse_x() != 0 || input.mouse_y() != 0)
    add("@" + std::to_string(input.mouse_x()) + "," + std::to_string(input.mouse_y()));
  return seen;
}

// Presses can share a frame, and so can releases, but a release that comes after a press waits for
// the next frame. Down Ctrl, down N, up N, up Ctrl therefore splits into two frames, and N's press
// is seen with Ctrl still down. A button pressed again after its own release waits as well, which
// spreads a double click over four frames.
TEST_F(InputTest, WhatCameBetweenTwoFramesShowsEachButtonAndKeyChangeInAFrameOfItsOwn) {
  // Being constexpr lets the lambdas below use both without capturing them. In the expected
  // strings N is 78 and Ctrl is 162; the generic Control code, 17, comes and goes with it.
  constexpr int N = 'N', Ctrl = vk::kLeftControl;
  struct Case {
    const char* what;
    std::function<void(rt::Input&)> events;  // all between two frames
    // One string per frame, and its length sets how many frames are run. The last entry checks
    // that nothing is left waiting: it is "", or just the pointer's position where that has moved.
    std::vector<std::string> frames;
  };
  const std::vector<Case> cases = {
      {"a click",
       [](rt::Input& in) {
         in.inject_mouse_button(MouseButton::Left, true);
         in.inject_mouse_button(MouseButton::Left, false);
       },
       {"L+", "L-", ""}},
      {"a press where the pointer went, a release where it went next",
       [](rt::Input& in) {
         in.inject_mouse_move(10, 10);
         in.inject_mouse_button(MouseButton::Left, true);
         // This move comes after the press, so it waits too: the press frame must still report
         // 10,10, the place where the button went down.
         in.inject_mouse_move(50, 60);
         in.inject_mouse_button(MouseButton::Left, false);
       },
       {"L+ @10,10", "L- @50,60", "@50,60"}},
      {"a double click",
       [](rt::Input& in) {
         in.inject_mouse_button(MouseButton::Left, true);
         in.inject_mouse_button(MouseButton::Left, false);
         // The click count of 2 marks this press as a double click, so its frame reads "L2" in
         // place of "L+".
         in.inject_mouse_button(MouseButton::Left, true, 2);
         in.inject_mouse_button(MouseButton::Left, false);
       },
       {"L+", "L-", "L2", "L-", ""}},
      {"two buttons change together",
       [](rt::Input& in) {
         in.inject_mouse_button(MouseButton::Left, true);
         in.inject_mouse_button(MouseButton::Right, true);
         in.inject_mouse_button(MouseButton::Right, false);
         in.inject_mouse_button(MouseButton::Left, false);
       },
       {"L+ R+", "L- R-", ""}},
      {"a key tapped",
       [](rt::Input& in) {
         in.inject_key_down(vk::kF1);
         in.inject_key_up(vk::kF1);
       },
       {"+112", "-112", ""}},
      {"Ctrl+N as quick as a script types it",
       [](rt::Input& in) {
         in.inject_key_down(vk::kControl);
         in.inject_key_down(N);
         in.inject_key_up(N);
         in.inject_key_up(vk::kControl);
       },
       {"+17 +78 +162", "-17 -78 -162", ""}},
      {"Ctrl+N as a script types it, letting go of Ctrl first",
       [](rt::Input& in) {
         in.inject_key_down(vk::kControl);
         in.inject_key_down(N);
         in.inject_key_up(vk::kControl);
         in.inject_key_up(N);
       },
       {"+17 +78 +162", "-17 -78 -162", ""}},
      {"Ctrl went down a frame before N, and up with it",
       [](rt::Input& in) {
         in.inject_key_down(vk::kControl);
         // Takes the Ctrl press in a frame that is not recorded. Ctrl is then merely held, yet its
         // release still waits behind N's press, so the first recorded frame is "+78" alone.
         in.begin_frame();
         in.inject_key_down(N);
         in.inject_key_up(vk::kControl);
         in.inject_key_up(N);
       },
       {"+78", "-17 -78 -162", ""}},
      {"a key let go with a click",
       [](rt::Input& in) {
         in.inject_key_down(Ctrl);
         in.begin_frame();
         in.inject_mouse_button(MouseButton::Left, true);
         // The release of Ctrl follows the button press, so it moves to the second frame: a
         // Ctrl+click is still seen with Ctrl down.
         in.inject_key_up(Ctrl);
         in.inject_mouse_button(MouseButton::Left, false);
       },
       {"L+", "L- -17 -162", ""}},
      {"auto-repeat of a held key is no change",
       [](rt::Input& in) {
         in.inject_key_down(N);
         in.inject_key_down(N);
         in.inject_key_down(N);
       },
       {"+78", ""}},
      {"a key held while clicking",
       [](rt::Input& in) {
         in.inject_key_down(Ctrl);
         in.inject_mouse_button(MouseButton::Left, true);
         in.inject_mouse_button(MouseButton::Left, false);
         in.inject_key_up(Ctrl);
       },
       {"L+ +17 +162", "L- -17 -162", ""}},
  };
  for (const Case& c : cases) {
    // Each case gets its own runtime, since a key left down or a moved pointer would show up in
    // the next case's strings.
    rt::Runtime fresh;
    rt::Input& in = fresh.input();
    c.events(in);
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      in.begin_frame();
      frames.push_back(edges(in));
    }
    EXPECT_EQ(frames, c.frames) << c.what;
  }
}

// Once one event has to wait, later ones queue behind it, text included. Frame one takes "a" and
// the press; frame two the release, "b" and "c"; frame three the second press. The typed text ends
// as "abc", in the order of injection.
TEST_F(InputTest, WhatWaitsForTheNextFrameStaysBeforeWhatCameLater) {
  input.inject_text("a");
  input.inject_mouse_button(MouseButton::Left, true);
  input.inject_mouse_button(MouseButton::Left, false);
  input.inject_text("b");
  input.begin_frame();
  EXPECT_EQ(input.frame_text(), "a");
  input.inject_text("c");
  input.inject_mouse_button(MouseButton::Left, true);
  input.begin_frame();
  EXPECT_TRUE(input.mouse_released(MouseButton::Left));
  EXPECT_FALSE(input.mouse_pressed(MouseButton::Left));
  EXPECT_EQ(input.frame_text(), "bc");
  input.begin_frame();
  EXPECT_TRUE(input.mouse_pressed(MouseButton::Left));
  EXPECT_EQ(input.typed_text(), "abc");
}

TEST_F(InputTest, AutoRepeatIsNoNewPressButUpdatesTheLastKey) {
  input.inject_key_down(vk::kRight);
  input.begin_frame();
  input.inject_key_down(vk::kRight);
  input.inject_key_down(vk::kRight);
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kRight), (KeyState{true, false, false}));
  // Clears the last key while the arrow is still held, so that the value read below can only come
  // from the repeat.
  input.set_last_key(0);
  input.inject_key_down(vk::kRight);
  input.begin_frame();
  EXPECT_EQ(input.last_key(), vk::kRight);
}

TEST_F(InputTest, AnyKeyAndNoKey) {
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kAnyKey), (KeyState{false, false, false}));
  // In the states checked here the no-key code is the opposite of the any-key code, field by
  // field. In a quiet frame no key is down, none was pressed and none released, so all three read
  // true.
  EXPECT_EQ(key(input, vk::kNoKey), (KeyState{true, true, true}));
  input.inject_key_down('Z');
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kAnyKey), (KeyState{true, true, false}));
  EXPECT_EQ(key(input, vk::kNoKey), (KeyState{false, false, true}));
  input.inject_key_up('Z');
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kAnyKey), (KeyState{false, false, true}));
  // The last key is remembered after its release.
  EXPECT_EQ(input.last_key(), 'Z');
}

TEST_F(InputTest, ShiftCtrlAndAltFollowEitherOfTheirKeys) {
  input.inject_key_down(vk::kLeftShift);
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kShift), (KeyState{true, true, false}));
  input.inject_key_down(vk::kRightShift);
  input.begin_frame();
  // The right Shift is still down, so the generic code stays held and shows no release, while the
  // left code does show one. Any-key then reads both down and released, as one key remains while
  // another went up.
  input.inject_key_up(vk::kLeftShift);
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kShift), (KeyState{true, false, false}));
  EXPECT_EQ(key(input, vk::kLeftShift), (KeyState{false, false, true}));
  EXPECT_EQ(key(input, vk::kAnyKey), (KeyState{true, false, true}));
  input.inject_key_up(vk::kRightShift);
  // Only when the second Shift goes up does the generic code report its release.
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kShift), (KeyState{false, false, true}));
  EXPECT_EQ(input.last_key(), vk::kShift) << "as Windows names it";
  // With both keys up no key is down, the generic one included.
  EXPECT_EQ(key(input, vk::kAnyKey), (KeyState{false, false, true}));
  input.begin_frame();
  EXPECT_EQ(key(input, vk::kNoKey), (KeyState{true, true, true}));

  // The generic codes stand for the left keys when injected.
  input.inject_key_down(vk::kControl);
  // A code that names a side presses that side alone: the generic Alt follows it, but the left Alt
  // stays up.
  input.inject_key_down(vk::kRightAlt);
  input.begin_frame();
  EXPECT_TRUE(input.key_down(vk::kLeftControl));
  EXPECT_TRUE(input.key_down(vk::kControl));
  EXPECT_TRUE(input.key_down(vk::kAlt));
  EXPECT_FALSE(input.key_down(vk::kLeftAlt));
  // The list holds the generic codes beside the sided ones, so two injected keys give four
  // entries.
  EXPECT_EQ(input.keys_down(), (std::vector<int>{vk::kControl, vk::kAlt, vk::kLeftControl, vk::kRightAlt}));
}

TEST_F(InputTest, TypedTextCollectsPrintableCharacters) {
  input.inject_text("ab");
  // One character in two UTF-8 bytes. The last character must be both of them, and Backspace below
  // must remove both, leaving "ab".
  input.inject_text("\xC3\xA9");  // é
  input.begin_frame();
  EXPECT_EQ(input.frame_text(), "ab\xC3\xA9");
  EXPECT_EQ(input.typed_text(), "ab\xC3\xA9");
  EXPECT_EQ(input.last_char(), "\xC3\xA9");

  // Backspace takes off one whole character and is the last character typed.
  input.inject_key_down(vk::kBackspace);
  input.begin_frame();
  // Backspace adds nothing to the frame's own text; it only shortens the collected buffer.
  EXPECT_EQ(input.frame_text(), "");
  EXPECT_EQ(input.typed_text(), "ab");
  EXPECT_EQ(input.last_char(), "\b");

  input.set_typed_text("");
  input.set_last_char("");
  input.inject_text("x\x01\ty");  // control characters never reach the buffer
  input.begin_frame();
  EXPECT_EQ(input.typed_text(), "xy");
}

// Held by a dialog, the keyboard is the dialog's alone: the program reads
// no key and no typing, and finds its typed-text buffer as it left it once
// the keyboard is given back, from the frame after the one that gave it.
TEST_F(InputTest, AKeyboardHeldByADialogIsTheDialogsUntilTheFrameAfterItIsGivenBack) {
  input.inject_text("ab");
  input.begin_frame();
  input.hold_keyboard();
  input.inject_key_down('X');
  input.inject_text("x");
  input.begin_frame();
  // The any-key and no-key codes answer as if nothing were touched, although X is down. The
  // collected text and last character keep their values from before the hold.
  const auto program_sees_nothing = [&] {
    EXPECT_EQ(key(input, 'X'), (KeyState{false, false, false}));
    EXPECT_TRUE(input.key_down(vk::kNoKey));
    EXPECT_FALSE(input.key_pressed(vk::kAnyKey));
    EXPECT_TRUE(input.keys_pressed().empty());
    EXPECT_TRUE(input.keys_down().empty());
    EXPECT_EQ(input.frame_text(), "");
    EXPECT_EQ(input.last_key(), vk::kNoKey);
    EXPECT_EQ(input.typed_text(), "ab");
    EXPECT_EQ(input.last_char(), "b");
  };
  program_sees_nothing();
  {
    // While this object lives, the same queries answer with the dialog's keyboard, whose text
    // starts empty: "x", not "abx". The closing brace ends that, and the program's view is back.
    const rt::Input::DialogKeys dialog(input);
    EXPECT_EQ(key(input, 'X'), (KeyState{true, true, false}));
    EXPECT_EQ(input.frame_text(), "x");
    EXPECT_EQ(input.typed_text(), "x");
    EXPECT_EQ(input.last_key(), 'X');
  }
  // What the program does with its buffer meanwhile is kept for it.
  input.set_typed_text("a");
  // Takes effect at the next begin_frame. Until then the keyboard still counts as held and X,
  // though physically down, stays hidden.
  input.give_back_keyboard();
  EXPECT_TRUE(input.keyboard_held());
  EXPECT_EQ(input.typed_text(), "a");
  EXPECT_FALSE(input.key_down('X'));

  input.inject_key_up('X');
  input.begin_frame();
  EXPECT_FALSE(input.keyboard_held());
  // The program sees X go up without ever having seen it go down, so code that reacts to releases
  // must not assume a press came first.
  EXPECT_EQ(key(input, 'X'), (KeyState{false, false, true}));
  EXPECT_EQ(input.typed_text(), "a");
  EXPECT_EQ(input.last_char(), "b");
  input.inject_text("c");
  input.begin_frame();
  EXPECT_EQ(input.typed_text(), "ac");
}

// Ctrl with a letter gives the letter's place in the alphabet: C is 3, V is 22, or 0x16. The
// modifiers come first in each list because the keys are injected in that order.
TEST_F(InputTest, ControlKeysGiveTheirCharacterCodes) {
  struct Case {
    std::vector<int> keys;
    std::string last_char;
  } cases[] = {
      {{vk::kEnter}, "\r"},
      {{vk::kTab}, "\t"},
      {{vk::kEscape}, "\x1b"},
      {{vk::kControl, 'C'}, "\x03"},
      {{vk::kControl, 'V'}, "\x16"},
      {{vk::kDelete}, ""},  // Delete types no character
      {{vk::kControl, vk::kRightAlt, 'Q'}, ""},  // AltGr combinations type through text input
  };
  for (const auto& c : cases) {
    // Without this, the cases that expect no character would read the one left by the case before.
    input.set_last_char("");
    for (int k : c.keys) input.inject_key_down(k);
    input.begin_frame();
    EXPECT_EQ(input.last_char(), c.last_char) << "first key " << c.keys[0];
    // Lets go of the keys and takes a frame, so that a held Ctrl does not turn the next case's key
    // into a combination.
    for (int k : c.keys) input.inject_key_up(k);
    input.begin_frame();
  }
}

// The limit counts characters, not bytes. The text alternates one-byte and two-byte characters,
// 1100 in 1650 bytes. The last 1024 are 512 pairs of 3 bytes, 1536 in all, so the first 114 bytes,
// 76 characters, are dropped.
TEST_F(InputTest, TypedTextKeepsTheLast1024Characters) {
  std::string typed;
  for (int i = 0; i < 1100; ++i) typed += (i % 2 ? "\xC3\xA9" : "z");
  input.inject_text(typed);
  input.begin_frame();
  EXPECT_EQ(input.typed_text(), typed.substr(typed.size() - 512 * 3));
}

TEST_F(InputTest, MouseButtonsPositionWheelAndDoubleClick) {
  input.inject_mouse_move(10, 20);
  input.inject_mouse_button(MouseButton::Right, true);
  input.inject_wheel(2);
  input.begin_frame();
  EXPECT_EQ(input.mouse_x(), 10);
  EXPECT_EQ(input.mouse_y(), 20);
  EXPECT_EQ(button(input, MouseButton::Right), (KeyState{true, true, false}));
  EXPECT_EQ(button(input, MouseButton::Left), (KeyState{false, false, false}));
  EXPECT_TRUE(input.mouse_down(MouseButton::Any));
  EXPECT_FALSE(input.mouse_down(MouseButton::None));
  EXPECT_EQ(input.last_mouse_button(), MouseButton::Right);
  EXPECT_TRUE(input.wheel_up());
  EXPECT_FALSE(input.wheel_down());

  input.inject_mouse_button(MouseButton::Right, false);
  input.inject_wheel(-1);
  // A press of one button after the release of another does not wait: both edges show in the frame
  // below.
  input.inject_mouse_button(MouseButton::Side2, true, 2);
  input.begin_frame();
  EXPECT_EQ(button(input, MouseButton::Right), (KeyState{false, false, true}));
  EXPECT_FALSE(input.wheel_up());
  EXPECT_TRUE(input.wheel_down());
  EXPECT_TRUE(input.mouse_double_clicked(MouseButton::Side2));
  EXPECT_FALSE(input.mouse_double_clicked(MouseButton::Left));

  // The wheel and the double click last one frame, while the button itself stays down until it is
  // released.
  input.begin_frame();
  EXPECT_FALSE(input.wheel_down());
  EXPECT_FALSE(input.mouse_double_clicked(MouseButton::Side2));
  EXPECT_TRUE(input.mouse_down(MouseButton::Side2));
  EXPECT_EQ(input.mouse_x(), 10) << "the pointer stays where it was last seen";
}

TEST_F(InputTest, CloseRequestStaysUntilCleared) {
  EXPECT_FALSE(input.close_requested());
  input.inject_close_request();
  input.begin_frame();
  // A second frame shows that the request, unlike a key edge, does not expire; clearing it works
  // at once, without a frame.
  input.begin_frame();
  EXPECT_TRUE(input.close_requested());
  input.clear_close_request();
  EXPECT_FALSE(input.close_requested());
}

// Quiet frames skip their input work; whatever comes after them still
// shows in the next frame, for that frame only.
TEST_F(InputTest, InputAfterQuietFramesShowsInTheNextFrameOnly) {
  struct Case {
    const char* name;
    std::function<void()> inject;
    std::function<bool()> shows;
  };
  // The order matters, since the cases share one input: each "up" needs the key or button that the
  // case before it left down.
  const Case cases[] = {
      {"key", [&] { input.inject_key_down('K'); }, [&] { return input.key_pressed('K'); }},
      {"key up", [&] { input.inject_key_up('K'); }, [&] { return input.key_released('K'); }},
      {"button", [&] { input.inject_mouse_button(MouseButton::Right, true); },
       [&] { return input.mouse_pressed(MouseButton::Right); }},
      {"button up", [&] { input.inject_mouse_button(MouseButton::Right, false); },
       [&] { return input.mouse_released(MouseButton::Right); }},
      {"wheel", [&] { input.inject_wheel(-1); }, [&] { return input.wheel_down(); }},
      {"text", [&] { input.inject_text("q"); }, [&] { return input.frame_text() == "q"; }},
  };
  for (const Case& c : cases) {
    // Runs enough frames for the edges of the previous case to fade, so that the input is quiet
    // before the next event.
    for (int quiet = 0; quiet < 3; ++quiet) input.begin_frame();
    EXPECT_FALSE(input.had_events()) << c.name;
    c.inject();
    input.begin_frame();
    EXPECT_TRUE(input.had_events()) << c.name;
    EXPECT_TRUE(c.shows()) << c.name;
    input.begin_frame();
    EXPECT_FALSE(input.had_events()) << c.name;
    EXPECT_FALSE(c.shows()) << c.name;
  }
  input.inject_mouse_move(7, 8);
  input.begin_frame();
  input.begin_frame();
  EXPECT_EQ(edges(input), "@7,8") << "the pointer stays where it went";
}

// Traced from the quiet count: the move makes 1, Enter going down 2, Enter turning from pressed to
// held 3, and a further frame with Enter held adds nothing.
TEST_F(InputTest, ChangesCountTheFramesWhoseInputDiffersFromTheFrameBefore) {
  input.begin_frame();
  const std::uint64_t quiet = input.changes();
  input.begin_frame();
  EXPECT_EQ(input.changes(), quiet);
  input.inject_mouse_move(10, 10);
  input.begin_frame();
  EXPECT_EQ(input.changes(), quiet + 1);
  // The next frame loses the last one's edges: it differs too.
  input.inject_key_down(rt::vk::kEnter);
  input.begin_frame();
  EXPECT_EQ(input.changes(), quiet + 2);
  input.begin_frame();  // Enter is held, no longer pressed
  EXPECT_EQ(input.changes(), quiet + 3);
  input.begin_frame();
  EXPECT_EQ(input.changes(), quiet + 3);
  input.set_typed_text("abc");
  // Setting the text and losing the focus count one each, without waiting for a frame: 3 becomes
  // 5.
  input.inject_focus(false);
  EXPECT_EQ(input.changes(), quiet + 5);
}

TEST_F(InputTest, PointerChangesCountThePointerAndTheFocusButNoKey) {
  // A move, button change or wheel step counts twice, once when it shows and once when the next
  // frame no longer has it. Losing the focus is a lasting state and counts once.
  struct Case {
    const char* name;
    std::function<void(rt::Input&)> inject;
    // Counted in the frame that takes the events and in the one after.
    int pointer_then, pointer_after;
  };
  // The cases run in order on one input, so the releases rely on the presses before them, and the
  // second move goes to a new position to be a change at all.
  const std::vector<Case> cases = {
      {"a key pressed", [](rt::Input& i) { i.inject_key_down('A'); }, 0, 0},
      {"a key let go", [](rt::Input& i) { i.inject_key_up('A'); }, 0, 0},
      {"text typed", [](rt::Input& i) { i.inject_text("x"); }, 0, 0},
      {"Backspace", [](rt::Input& i) { i.inject_key_down(rt::vk::kBackspace); }, 0, 0},
      {"a move", [](rt::Input& i) { i.inject_mouse_move(30, 40); }, 1, 1},
      {"a press", [](rt::Input& i) { i.inject_mouse_button(rt::MouseButton::Left, true); }, 1, 1},
      {"a release", [](rt::Input& i) { i.inject_mouse_button(rt::MouseButton::Left, false); }, 1, 1},
      {"the wheel", [](rt::Input& i) { i.inject_wheel(1); }, 1, 1},
      {"a key and a move", [](rt::Input& i) { i.inject_key_down('B'); i.inject_mouse_move(31, 41); }, 1, 1},
      {"the window's focus", [](rt::Input& i) { i.inject_focus(false); }, 1, 0},
  };
  for (const Case& c : cases) {
    input.begin_frame();
    // The second frame absorbs the fading edges of the case before, which would otherwise be
    // counted in this one.
    input.begin_frame();
    const std::uint64_t pointer = input.pointer_changes(), all = input.changes();
    c.inject(input);
    input.begin_frame();
    EXPECT_EQ(input.pointer_changes(), pointer + c.pointer_then) << c.name;
    input.begin_frame();
    EXPECT_EQ(input.pointer_changes(), pointer + c.pointer_then + c.pointer_after) << c.name;
    // Whatever the pointer did, the count of every change moved.
    EXPECT_GT(input.changes(), all) << c.name;
  }
}

}  // namespace
