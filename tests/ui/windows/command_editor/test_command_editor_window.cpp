// The command editor window over a real deck editor: opening on a copy of
// one button's list, Save, Run, Save and Close, Cancel and Escape, the add
// menu, the rows view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/catalogue/command_list.h"
#include "model/decks/deck_edit.h"
#include "model/command_lists/command_blocks.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/sound/sound.h"
#include "ui/golden.h"
#include "ui/text_box/text_box.h"
#include "ui/text_box/text_input.h"
#include "ui/paint/palette.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/row_actions.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/deck_editor/deck_world.h"
#include "ui/windows/command_editor/command_world.h"
#include "support/ogg_writer.h"

namespace {

using namespace command_test;

// Adds "Set Local Variable" at the end through the menu's search.
void add_set_local(CommandWorld& w, ObjEditCommands& window) {
  // The button has to be pressed first, because the search runs in the menu it opens.
  w.press_add(window);
  pick_first_found(w, "Set Local", "Set Local Variable");
}

TEST(CommandEditorWindow, OpensOnACopyOfTheButtonsListAndFreezesTheDeckEditor) {
  CommandWorld w;
  // The list as text before anything opens; the same text at the end shows that opening and
  // closing both editors wrote nothing back.
  const std::string before = w.copy_list(1);
  ObjEditCommands* window = w.open_on(1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->window_name, "Commands");
  EXPECT_FALSE(w.editor->allow_click);
  EXPECT_TRUE(window->allow_click);
  // Different handles mean that edits in the window do not reach the deck editor's list until they
  // are saved.
  EXPECT_NE(window->commands(), w.maps().find(w.editor->copy().button(1), "command_list").handle());
  EXPECT_EQ(w.runtime().lists().size(window->commands()), 3u);
  EXPECT_FALSE(window->changed());
  // The release list opens under its own title.
  window->close();
  w.world.step(2);
  ObjEditCommands* release = w.open_on(1, Action::EditReleaseCommands);
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->window_name, "Release Commands");
  EXPECT_EQ(w.runtime().lists().size(release->commands()), 0u);
  EXPECT_EQ(w.copy_list(1), before);
}

TEST(CommandEditorWindow, SaveAndCloseAfterAddingFromTheMenuLeavesOneStepInTheDeckEditor) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(2);
  ASSERT_NE(window, nullptr);
  // Button 0 serves as a control: its list must read the same after button 2 is saved.
  const std::string other = w.copy_list(0);
  const std::size_t steps = w.editor->copy().undo_steps();
  add_set_local(w, *window);
  ASSERT_EQ(w.runtime().lists().size(window->commands()), 4u);
  EXPECT_EQ(w.maps().find(model::command_at(w.runtime().lists(), window->commands(), 3), "cmd").real(), 15);
  EXPECT_TRUE(window->changed());
  w.footer(*window, "close", true);
  EXPECT_EQ(w.commands_window(), nullptr);
  // Each item starts with the command type, so the added 15 stands in fourth place after the three
  // rows of type 1 that the button had.
  EXPECT_EQ(w.copy_rows(2), "1@0 1@1 1@2 15@3");
  EXPECT_EQ(w.copy_list(0), other);
  // However many edits were made in the window, the deck editor gets a single step, which is why
  // one undo below goes from four rows back to three.
  EXPECT_EQ(w.editor->copy().undo_steps(), steps + 1);
  EXPECT_EQ(w.deck_saves, 0);
  EXPECT_TRUE(w.stored.empty()) << "Save and Close reaches the working copy alone";
  ASSERT_FALSE(w.toasts.texts.empty());
  EXPECT_EQ(w.toasts.texts.back(), "Deck has been saved.");
  // One undo in the deck editor takes the whole list back.
  w.world.step(2);
  w.editor->undo();
  EXPECT_EQ(w.runtime().lists().size(w.maps().find(w.editor->copy().button(2), "command_list").handle()), 3u);
}

TEST(CommandEditorWindow, SaveStoresTheWholeWorkingCopyAsTheDeckAndKeepsTheWindowOpen) {
  CommandWorld w;
  // The deck editor's copy holds an unsaved change to another button.
  w.maps().set(w.editor->copy().writable_button(0), "text", "Renamed");
  ObjEditCommands* window = w.open_on(3);
  ASSERT_NE(window, nullptr);
  // The rows are changed directly in the list instead of through the window's controls, so the
  // test takes the undo snapshot itself, before the first change.
  window->snapshot();
  w.runtime().lists().remove(window->commands(), 0);
  w.maps().set(w.runtime().lists().get(window->commands(), 0).handle(), "sel", 1.0);
  // The selection flag was written straight into the row, past the window's own click handling, so
  // the window is told to count again before any_selected is checked.
  window->recount();
  w.footer(*window, "save", true);
  ASSERT_NE(w.commands_window(), nullptr);
  const rt::Handle saved = w.maps().find(w.editor->copy().button(3), "command_list").handle();
  EXPECT_EQ(w.runtime().lists().size(saved), 2u);
  // The window's list and the saved one differ on purpose here: the selection belongs to the
  // editor and must not end up in the deck.
  EXPECT_FALSE(w.maps().find(w.runtime().lists().get(saved, 0).handle(), "sel").truthy()) << "stored unselected";
  EXPECT_EQ(window->any_selected, 1) << "the editor keeps its selection";
  EXPECT_EQ(w.maps().find(w.editor->copy().button(0), "text").to_text(), "Renamed");
  // The whole working copy goes to the deck list, the other button's change too.
  ASSERT_EQ(w.stored.size(), 1u);
  // Comparing with the encoded working copy proves that the stored deck and the deck editor's copy
  // agree in full, not just in the button that was saved.
  EXPECT_EQ(w.stored[0], rt::json::encode_map(w.runtime(), w.editor->copy().deck()));
  EXPECT_NE(w.stored[0].find("Renamed"), std::string::npos);
  EXPECT_EQ(w.toasts.texts.back(), "Button has been saved");
  EXPECT_TRUE(w.runs.empty());
  // Still changed against the list it opened with: Cancel asks.
  w.dialogs->push_answer({false, ""});
  w.footer(*window, "cancel", false);
  EXPECT_NE(w.commands_window(), nullptr);
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.dialogs->asked()[0].text, "Quit without saving changes?\nThis cannot be undone.");
}

TEST(CommandEditorWindow, RunStoresTheDeckFirstAndThenStartsTheStoredButtonWithoutAToast) {
  CommandWorld w;
  // Both kinds of list go through one world, so the stores and runs add up over the two passes and
  // are compared with counts taken at the start of each.
  for (const Action action : {Action::EditCommands, Action::EditReleaseCommands}) {
    ObjEditCommands* window = w.open_on(1, action);
    ASSERT_NE(window, nullptr);
    const std::size_t toasts = w.toasts.texts.size();
    const std::size_t stores = w.stored.size();
    w.footer(*window, "run", false);
    ASSERT_FALSE(w.runs.empty());
    EXPECT_EQ(w.runs.back().button, "B1");
    EXPECT_EQ(w.runs.back().release, action == Action::EditReleaseCommands);
    // In the first pass nothing is stored yet, so the run must find 1 stored deck. A run started
    // before the store would find 0 and use the old commands.
    EXPECT_EQ(w.runs.back().decks_stored_before, stores + 1) << "the run starts from the stored deck";
    EXPECT_EQ(w.toasts.texts.size(), toasts);
    window->close();
    w.world.step(2);
  }
  EXPECT_EQ(w.runs.size(), 2u);
}

TEST(CommandEditorWindow, TheCaptionNamesTheButtonOnOneLineAndItsId) {
  CommandWorld w;
  // A line break in a button's text would split the caption's first line, so it is expected as a
  // space.
  w.maps().set(w.editor->copy().writable_button(2), "text", "Play\nIntro");
  ObjEditCommands* window = w.open_on(2);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->b_id, "Button Name: Play Intro\nButton ID: B2");
  w.world.step();
  bool drawn = false;
  // The member alone would not prove that the caption is shown, so the frame's draw log is
  // searched for the same text at its exact place, 10 right of and 30 below the window's origin.
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.text == window->b_id && call.x == window->x + 10 && call.y == window->y + 30)
      drawn = true;
  EXPECT_TRUE(drawn) << "at the top of the editor";
}

TEST(CommandEditorWindow, GetUserInfoWithoutTheEmailScopeIsStoredButNotRunAndSaysWhy) {
  CommandWorld w;
  // The missing scope is set before the window opens and is turned on again further down, so one
  // list is tried under both conditions.
  w.email_scope = false;
  ObjEditCommands* window = w.open_on(1);
  ASSERT_NE(window, nullptr);
  window->snapshot();
  const rt::Handle info = w.maps().create();
  w.maps().set(info, "cmd", 171.0);
  w.runtime().lists().add(window->commands(), info);
  // The button starts with rows 0 to 2, so the row just added has index 3. It is marked as a map,
  // like the other rows the tests build by hand.
  w.runtime().lists().mark_map(window->commands(), 3);
  // Both buttons store the list and then ask, which gives two stores and two dialogs in total. Run
  // shows the save toast here, although a Run that does start shows none.
  for (const char* button : {"run", "save"}) {
    w.footer(*window, button, std::string(button) == "save");
    EXPECT_TRUE(w.runs.empty()) << button;
    EXPECT_EQ(w.copy_rows(1), "1@0 1@1 1@2 171@3") << button;
    EXPECT_EQ(w.toasts.texts.back(), "Button has been saved");
  }
  EXPECT_EQ(w.stored.size(), 2u) << "stored both times";
  ASSERT_EQ(w.dialogs->asked().size(), 2u);
  EXPECT_EQ(w.dialogs->asked()[0].text,
            "You have a Twitch: Get User Info command but haven't got the email scope set.\n\nHead to Twitch "
            "Connections and Edit the Scopes to include View Email Address.");
  // With the scope the same list runs.
  w.email_scope = true;
  // The same unchanged list now starts, and the dialog count stays at 2, so the scope alone
  // decided the outcome.
  w.footer(*window, "run", false);
  EXPECT_EQ(w.runs.size(), 1u);
  EXPECT_EQ(w.dialogs->asked().size(), 2u);
}

TEST(CommandEditorWindow, ASwitchWithARowOutsideACaseIsNotApplied) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  const std::string before = w.copy_list(0);
  // A Switch owning the row after it, which is no Case.
  window->snapshot();
  const rt::Handle sw = w.maps().create();
  w.maps().set(sw, "cmd", 24.0);
  // In a block row v0 counts the rows that belong to it. With 1, the first text row becomes the
  // body of the Switch, and that row is not a Case.
  w.maps().set(sw, "v0", 1.0);
  w.runtime().lists().insert(window->commands(), 0, sw);
  w.runtime().lists().mark_map(window->commands(), 0);
  w.footer(*window, "close", true);
  // The check comes before the list is handed over: the window stays open, the deck editor's list
  // is untouched and the message is shown once.
  ASSERT_NE(w.commands_window(), nullptr);
  EXPECT_EQ(w.copy_list(0), before);
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.dialogs->asked()[0].text,
            "Commands outside of the Case Statement inside Switch Statements are not allowed.");
}

TEST(CommandEditorWindow, EscapeAndTheCloseIconAskOnlyWhenChanged) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // The first Escape meets an unchanged list. No answer is queued for it, since no question may
  // come up.
  w.world.key(rt::vk::kEscape);
  w.world.step();
  EXPECT_EQ(w.commands_window(), nullptr) << "unchanged: no question";
  EXPECT_TRUE(w.dialogs->asked().empty());
  w.world.step(2);

  window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // Disabling every row takes no undo step but still counts as a change:
  // the rows are stored disabled.
  w.click(window->x + window->w_width - 45 + 5, window->y + 79 + 5);
  EXPECT_EQ(window->dis_selected, 1);
  // Two rounds on the same change: a no keeps the window, a yes closes it. The dialog count goes
  // from 1 to 2, so the first no is not remembered.
  w.dialogs->push_answer({false, ""});
  w.world.key(rt::vk::kEscape);
  w.world.step();
  ASSERT_NE(w.commands_window(), nullptr);
  EXPECT_EQ(w.dialogs->asked().size(), 1u);
  w.dialogs->push_answer({true, ""});
  w.world.key(rt::vk::kEscape);
  w.world.step();
  EXPECT_EQ(w.commands_window(), nullptr);
  EXPECT_EQ(w.dialogs->asked().size(), 2u);
  // The row count alone shows that closing removed nothing from the button's list; disabling does
  // not change the count in either list.
  EXPECT_EQ(w.runtime().lists().size(w.maps().find(w.editor->copy().button(0), "command_list").handle()), 3u);
  // The deck editor may take clicks again at once or one frame later. The comma expression steps
  // the world just when the first check fails, then looks again.
  EXPECT_TRUE(w.editor->allow_click || (w.world.step(), w.editor->allow_click));
}

// Check All and Copy Selected pick and copy rows for another button: the
// list is the one the window opened with, so Cancel closes without a question.
TEST(CommandEditorWindow, CheckAllAndCopySelectedAreNoChangeToCancel) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  w.world.step(2);
  // The box above the list selects every row, which is 3 for this button.
  w.click(window->x + 43 + 8, window->y + 79 + 8);
  ASSERT_EQ(window->any_selected, 3);
  // Copy Selected sits in the lower left of the window, 35 above its bottom edge. It fills the
  // shared clipboard and leaves the window's list as it was.
  w.click(window->x + 39 + 10, window->y + window->w_height - 35 + 15);
  ASSERT_EQ(w.toasts.texts.back(), "Commands were copied.");
  EXPECT_EQ(w.runtime().lists().size(w.clipboard), 3u);
  EXPECT_FALSE(window->changed());
  w.footer(*window, "cancel", false);
  EXPECT_EQ(w.commands_window(), nullptr);
  EXPECT_TRUE(w.dialogs->asked().empty());
}

TEST(CommandEditorWindow, TheCloseIconClosesAsCancelDoes) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // The icon lies above the window's top edge, hence the negative offset. The lambda captures the
  // pointer by reference, so it clicks on the second window too once window has been reassigned.
  const auto close_icon = [&] { w.click(window->x + window->w_width - 10 + 5, window->y - 17 + 5); };
  close_icon();
  EXPECT_EQ(w.commands_window(), nullptr) << "unchanged: closed at once";
  EXPECT_TRUE(w.dialogs->asked().empty());
  w.world.step(2);

  window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // A removed row makes the list differ from the one it opened with, so from here on the icon has
  // to ask.
  window->snapshot();
  w.runtime().lists().remove(window->commands(), 0);
  w.dialogs->push_answer({false, ""});
  close_icon();
  ASSERT_NE(w.commands_window(), nullptr) << "no: the window stays";
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.dialogs->asked()[0].text, "Quit without saving changes?\nThis cannot be undone.");
  // Answering no must also leave the edit in place: the window still shows 2 rows, not the 3 it
  // opened with.
  EXPECT_EQ(w.runtime().lists().size(window->commands()), 2u);
  w.dialogs->push_answer({true, ""});
  close_icon();
  EXPECT_EQ(w.commands_window(), nullptr);
  EXPECT_EQ(w.dialogs->asked().size(), 2u);
  EXPECT_EQ(w.runtime().lists().size(w.maps().find(w.editor->copy().button(0), "command_list").handle()), 3u)
      << "nothing stored";
}

// The first text of each row, in list order.
std::string first_texts(CommandWorld& w, rt::Handle list) {
  std::string out;
  // Texts are joined by single spaces, so rows "aaa" and "bbb" give "aaa bbb". An empty text at
  // the start leaves no separator behind it, so the tests give every row a text.
  for (std::size_t i = 0; i < w.runtime().lists().size(list); ++i)
    out += (out.empty() ? "" : " ") + w.maps().find(w.runtime().lists().get(list, i).handle(), "b0").to_text();
  return out;
}

TEST(CommandEditorWindow, CtrlZInAFocusedBoxUndoesTheTypingAloneAndNeverWritesIntoAnotherRow) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // The button's own rows are replaced by two known ones, so that each text tells which row it
  // belongs to.
  w.runtime().lists().clear(window->commands());
  append_rows(w, *window, {{{"cmd", 15.0}, {"b0", "aaa"}}, {{"cmd", 15.0}, {"b0", "bbb"}}});
  window->recount();
  w.world.step();
  const double row_x = window->x + 40, first = window->y + ui::command_editor::kListTop;
  // A's delete icon, then B (now the first row) takes the focus in its first box.
  w.click(row_x + 79 + 11, first + 1 + 11);
  ASSERT_EQ(first_texts(w, window->commands()), "bbb");
  w.click(row_x + 154 + 2 + 30, first + 20 + 8);
  // Typed as the system delivers it: with a key down in the same frame.
  w.world.input().inject_key_down('Z');
  w.world.type("Z");
  w.world.input().inject_key_up('Z');
  w.world.step();
  ASSERT_EQ(first_texts(w, window->commands()), "bbbZ");
  // Ctrl is held for the whole key press and let go only afterwards; otherwise the Z would arrive
  // as a plain letter.
  w.world.input().inject_key_down(rt::vk::kControl);
  w.world.key('Z');
  w.world.input().inject_key_up(rt::vk::kControl);
  w.world.step();
  // Had the editor's undo run as well, row A would be back and the list would read "aaa bbb".
  EXPECT_EQ(first_texts(w, window->commands()), "bbb") << "the box's own undo, and no other";
  // The toolbar's undo brings A back, each text where it was.
  w.click(window->x + 137 + 5, window->y + 4 + 5);
  EXPECT_EQ(first_texts(w, window->commands()), "aaa bbb");
  w.footer(*window, "close", true);
  ASSERT_EQ(w.commands_window(), nullptr);
  EXPECT_EQ(first_texts(w, w.maps().find(w.editor->copy().button(0), "command_list").handle()), "aaa bbb");
}

TEST(CommandEditorWindow, ABoxsUndoNeverReachesBackIntoAnEditorThatClosed) {
  CommandWorld w;
  // Puts the focus in the first row's first box and types with a key held down, as the system
  // delivers it. The offsets are those of the list's left edge, the box within the row and its
  // line.
  const auto type_into_first_box = [&](ObjEditCommands& window, const std::string& text) {
    w.click(window.x + 40 + 154 + 2 + 30, window.y + ui::command_editor::kListTop + 20 + 8);
    w.world.input().inject_key_down('Q');
    w.world.type(text);
    w.world.input().inject_key_up('Q');
    w.world.step();
  };
  // The first pass leaves a box with typing to undo and closes its editor; the second opens
  // another button and presses Ctrl+Z in the box at the same place.
  for (int button : {0, 1}) {
    ObjEditCommands* window = w.open_on(button);
    ASSERT_NE(window, nullptr);
    w.runtime().lists().clear(window->commands());
    append_rows(w, *window, {{{"cmd", 15.0}, {"b0", button == 0 ? "first" : "second"}}});
    w.world.step();
    if (button == 0) {
      type_into_first_box(*window, "Q");
      ASSERT_EQ(first_texts(w, window->commands()), "firstQ");
      // The yes is queued first because the typing changed the list and cancel() asks about it.
      // Its true result confirms that the window really closes before the next one opens.
      w.dialogs->push_answer({true, ""});
      ASSERT_TRUE(window->cancel());
      w.world.step(2);
      continue;
    }
    // The same box of the next editor, which may have the same window number.
    w.click(window->x + 40 + 154 + 2 + 30, window->y + ui::command_editor::kListTop + 20 + 8);
    w.world.input().inject_key_down(rt::vk::kControl);
    w.world.key('Z');
    w.world.input().inject_key_up(rt::vk::kControl);
    w.world.step();
    // Nothing was typed in this editor, so there is nothing to undo. A history kept from the first
    // one would put its text here.
    EXPECT_EQ(first_texts(w, window->commands()), "second");
  }
}

TEST(CommandEditorWindow, ClosingWithATestSoundStopsEverySoundOfTheProgram) {
  // Set before the world is built, since SDL picks its audio driver from the environment when
  // audio starts. The dummy driver lets the test run without a sound device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  CommandWorld w;
  ASSERT_TRUE(test_support::write_tone_ogg(w.folder / "tone.ogg", {.seconds = 1, .rate = 8000, .channels = 1}));
  rt::Sound& sound = w.runtime().sound();
  const rt::SoundStreamId stream = sound.create_stream((w.folder / "tone.ogg").string()).value_or(0);
  const rt::SoundId running_button = sound.play(stream, 0, true).value_or(0);
  const rt::SoundId test_sound = sound.play(stream, 0, true).value_or(0);
  // Both sounds must be running before the close, or the checks at the end would pass without
  // anything having been stopped.
  ASSERT_TRUE(sound.playing(running_button));
  ASSERT_TRUE(sound.playing(test_sound));
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // The window is given one of the two sounds. The other stands for a sound that was started
  // elsewhere, and it has to stop as well.
  window->test_audio = test_sound;
  window->close();
  w.world.step();
  EXPECT_EQ(w.commands_window(), nullptr);
  EXPECT_FALSE(sound.playing(test_sound));
  EXPECT_FALSE(sound.playing(running_button)) << "a running button's sound stops too";
  sound.destroy_stream(stream);
}

TEST(CommandEditorWindow, TheWheelScrollsByThirtyWithinTheRange) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // Enough rows to scroll.
  window->snapshot();
  for (int i = 0; i < 60; ++i) {
    const rt::Handle row = w.maps().create();
    w.maps().set(row, "cmd", 6.0);
    w.runtime().lists().add(window->commands(), row);
    // The new row is the last one, so its index is the size less one, taken after the add.
    w.runtime().lists().mark_map(window->commands(), static_cast<std::ptrdiff_t>(w.runtime().lists().size(window->commands())) - 1);
  }
  w.world.step();
  // The bar hands the place back as a fraction of the range.
  w.world.input().inject_wheel(-1);
  w.world.step();
  // One notch down moves from 0 to 30.
  EXPECT_DOUBLE_EQ(window->scroll_y, 30);
  w.world.input().inject_wheel(2);
  w.world.step();
  // Scrolling up ends at the top and not at a negative place. The comparison allows a tiny error
  // because the place has gone through a fraction.
  EXPECT_NEAR(window->scroll_y, 0, 1e-9);
}

// The frame a notch lands in already shows the rows within the range: a
// list that fits does not move, nor one scrolled to its end.
TEST(CommandEditorWindow, TheFrameTheWheelLandsInShowsTheRowsWithinTheRange) {
  // An empty list, one that fits and one that overflows: the first two must not move in either
  // direction, the third must stop at its end.
  for (const int rows : {0, 3, 60}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    CommandWorld w;
    ObjEditCommands* window = w.open_on(0);
    ASSERT_NE(window, nullptr);
    window->snapshot();
    w.runtime().lists().clear(window->commands());
    for (int i = 0; i < rows; ++i) {
      const rt::Handle row = w.maps().create();
      w.maps().set(row, "cmd", 6.0);
      w.runtime().lists().add(window->commands(), row);
      w.runtime().lists().mark_map(window->commands(),
                                   static_cast<std::ptrdiff_t>(w.runtime().lists().size(window->commands())) - 1);
    }
    w.world.step();
    // The end of the list, as this frame drew it.
    const auto end_slot = [&] {
      double top = -1;
      for (const rt::DrawCall& call : w.world.draw_log())
        if (call.call == "rectangle" && call.x == window->x + 40 && call.colour == ui::palette::kPanel.runtime())
          top = call.y;
      return top;
    };
    if (rows == 60) {
      // Scrolls to the end notch by notch. The limit of 1000 ends the loop with a failed assertion
      // below, not a hang, if the range is never reached.
      for (int i = 0; i < 1000 && window->scroll_y < window->scroll_range; ++i) {
        w.world.input().inject_wheel(-1);
        w.world.step();
      }
      ASSERT_GT(window->scroll_range, 0.5);
      ASSERT_DOUBLE_EQ(window->scroll_y, window->scroll_range);
    }
    const double resting = end_slot();
    // Also catches the -1 for no rectangle found, with which the comparisons below would agree
    // without having measured anything.
    ASSERT_GT(resting, window->y + ui::command_editor::kListTop - 1);
    // Down past the end; on a list that fits, up as well.
    const std::vector<int> notches = rows == 60 ? std::vector<int>{-1, -1} : std::vector<int>{-1, 1, -1};
    for (const int notch : notches) {
      w.world.input().inject_wheel(notch);
      w.world.step();
      // One step per notch, so this looks at the very frame in which the wheel arrived. A frame
      // that overshot and was put right in the next one would fail here.
      EXPECT_EQ(end_slot(), resting) << "notch " << notch;
    }
    if (rows < 60) {
      EXPECT_EQ(window->scroll_y, 0);
    }
  }
}

}  // namespace

namespace {

using namespace command_test;

TEST(CommandEditorRows, AnExtensionRowTakesItsAnnouncedHeightBeforeCulling) {
  CommandWorld w;
  rt::MapStore& maps = w.maps();
  const rt::Handle clients = maps.create();
  const rt::Handle bridge = maps.create();
  const rt::Handle offered = maps.create();
  const rt::Handle entry = maps.create();
  maps.set_map(offered, "Tall", entry);
  maps.set_map(bridge, "commands", offered);
  maps.set_map(clients, "DRUVO Bridge", bridge);
  // The clients map goes in with the catalogue, so the height announced by the extension can be
  // looked up for the row.
  model::CommandSources sources{w.catalogue, clients, rt::kNoHandle};
  const rt::Handle record = maps.create();
  // The row names its extension command in extcmd, which must match the key "Tall" under the
  // Bridge's commands.
  maps.set(record, "cmd", 0.0);
  maps.set(record, "extcmd", "Tall");
  // Numbers from 52 to 500 are taken as announced, both ends included. 51, 501 and the text "80"
  // fall back to 60. The row's own xpan is added on top: 120 and 30 give 150.
  const struct {
    rt::Value height;
    double xpan;
    double row;
  } cases[] = {{52.0, 0, 52}, {51.0, 0, 60}, {501.0, 0, 60}, {500.0, 0, 500}, {"80", 0, 60}, {120.0, 30, 150}};
  for (const auto& c : cases) {
    // The entry is changed in place after it was nested, so each case shows that the height is
    // read at the time of the call.
    maps.set(entry, "height", c.height);
    maps.set(record, "xpan", c.xpan);
    EXPECT_EQ(ui::command_editor::list_row_height(w.runtime(), sources, record), c.row) << c.height.to_text();
  }
  // A command the Bridge does not know keeps the catalogue's height.
  maps.set(record, "extcmd", "Other");
  maps.set(record, "xpan", 0.0);
  EXPECT_EQ(ui::command_editor::list_row_height(w.runtime(), sources, record), 60);
  // Two roots are destroyed here; the Bridge, its commands and the entry were nested under clients
  // with set_map.
  maps.destroy(record);
  maps.destroy(clients);
}

}  // namespace

namespace {

// Writes each row as type, text and v0 with a space after it. A key the row lacks reads as
// "undefined", so a text row without v0 gives "1:text 2:undefined ". Order and block sizes can
// then be compared in one string.
std::string texts_of(CommandWorld& w, rt::Handle list) {
  std::string out;
  for (std::size_t i = 0; i < w.runtime().lists().size(list); ++i) {
    const rt::Handle row = w.runtime().lists().get(list, i).handle();
    out += w.maps().find(row, "cmd").to_text() + ":" + w.maps().find(row, "ud0").to_text() + ":" +
           w.maps().find(row, "v0").to_text() + " ";
  }
  return out;
}

TEST(CommandEditorRows, DraggingARowOntoABlocksEndMovesItIntoTheBlockAndUndoTakesItBack) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  // An empty Repeat first: Repeat, text 0, text 1, text 2.
  window->snapshot();
  const rt::Handle repeat = w.maps().create();
  w.maps().set(repeat, "cmd", 9.0);
  // A v0 of 0 makes the Repeat empty: its closing bar follows its header directly, and the three
  // text rows lie outside it.
  w.maps().set(repeat, "v0", 0.0);
  w.maps().set(repeat, "vis", 1.0);
  w.runtime().lists().insert(window->commands(), 0, repeat);
  w.runtime().lists().mark_map(window->commands(), 0);
  w.world.step();
  const std::string before = texts_of(w, window->commands());
  // The services are filled just far enough to ask for row heights; the catalogue is what the
  // height needs for these rows.
  ui::command_editor::CommandEditorServices none;
  none.sources.command_list = w.catalogue;
  const auto height = [&](std::size_t i) {
    return ui::command_editor::list_row_height(w.runtime(), none.sources,
                                               w.runtime().lists().get(window->commands(), i).handle());
  };
  const double left = window->x + 40, first = window->y + ui::command_editor::kListTop;
  const double bar_top = first + height(0);
  // The last row is at index 3. Above it lie the Repeat's header, its closing bar of 18 and the
  // rows at 1 and 2, so their heights are added up in that order.
  const double last_top = bar_top + 18 + height(1) + height(2);
  // Grab the last row by its handle and hold it over the Repeat's closing bar.
  w.world.press(static_cast<int>(left + 6), static_cast<int>(last_top + 6));
  w.world.step();
  ASSERT_TRUE(window->dragging_rows());
  w.world.move(static_cast<int>(left + 200), static_cast<int>(bar_top + 8));
  // The pointer is held still for 20 frames, because the gap opens over time and hovering_y grows
  // with it.
  w.world.step(20);
  EXPECT_EQ(window->hovering_id, 0);
  // With hovering_id 0 this tells a drop inside the Repeat at index 0 from a drop in front of it.
  EXPECT_EQ(window->hovering_statement, 1);
  EXPECT_GT(window->hovering_y, 6);
  w.world.release();
  w.world.step();
  EXPECT_FALSE(window->dragging_rows());
  // "text 2" now follows the Repeat directly, and the Repeat's v0 went from 0 to 1 to take it in.
  // Moving the row without raising the count would leave it outside the block.
  EXPECT_EQ(texts_of(w, window->commands()), "9:undefined:1 1:text 2:undefined 1:text 0:undefined 1:text 1:undefined ");
  // The drop is one undo step.
  window->undo();
  // Order and count must come back together: v0 is 0 again and "text 2" is last.
  EXPECT_EQ(texts_of(w, window->commands()), before);
}

}  // namespace

namespace {

using namespace command_test;

TEST(CommandEditorGolden, AnIfWithConditionsASwitchWithCasesAndAnOpenInsertionZone) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(4);
  ASSERT_NE(window, nullptr);
  window->snapshot();
  w.runtime().lists().clear(window->commands());
  // The list is flat, and blocks are told by their counts. The If has one row in each branch (v0
  // and v1), and the Switch owns four: two Cases with one row each. The xpan values fit v2 at 25
  // for each entry past the first: three conditions give 50, and two Case values give 25.
  append_rows(w, *window,
              {{{"cmd", 7.0}, {"v0", 1.0}, {"v1", 1.0}, {"v2", 3.0}, {"xpan", 50.0}, {"vis", 1.0}, {"v3", 0.0},
                {"v4", 1.0}, {"v5", 2.0}, {"b0", "$count$"}, {"b1", ">"}, {"b2", "3"}, {"b3", "a"}, {"b4", "=="},
                {"b5", "b"}, {"b6", "on"}, {"b7", "!="}, {"b8", "off"}},
               {{"cmd", 15.0}, {"b0", "then"}},
               {{"cmd", 15.0}, {"b0", "else"}},
               {{"cmd", 24.0}, {"v0", 4.0}, {"vis", 1.0}, {"b0", "$mode$"}},
               {{"cmd", 26.0}, {"v0", 1.0}, {"vis", 1.0}, {"v2", 2.0}, {"xpan", 25.0}, {"b0", "1"}, {"b1", "one"}},
               {{"cmd", 15.0}, {"b0", "one"}},
               {{"cmd", 26.0}, {"v0", 1.0}, {"vis", 1.0}, {"v2", 1.0}, {"b0", "2"}},
               {{"cmd", 15.0}, {"b0", "two"}}});
  window->recount();
  w.world.step(2);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "command_editor_blocks", ui_test::Tolerance::GlyphEdges));

  // The If's then row dragged over the top of the Switch: the gap opens
  // once the hover time has passed on the manual clock.
  model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
  const auto height = [&](std::size_t i) {
    return ui::command_editor::list_row_height(w.runtime(), sources,
                                               w.runtime().lists().get(window->commands(), i).handle());
  };
  const double first = window->y + ui::command_editor::kListTop;
  const double then_top = first + height(0);
  // Below the dragged row come the bar between the branches, 16 high, the else row and the If's
  // closing bar of 18; then the Switch starts.
  const double switch_top = then_top + height(1) + 16 + height(2) + 18;
  // Rows inside a block are indented by 18, so the handle is looked for from 58 and not from the
  // 40 of the outer rows.
  w.world.press(static_cast<int>(window->x + 58 + 6), static_cast<int>(then_top + 6));
  w.world.step();
  w.world.move(static_cast<int>(window->x + 300), static_cast<int>(switch_top + 5));
  w.world.step(30);
  EXPECT_EQ(window->hovering_id, 3);
  // The gap has reached 22 after 30 frames. The picture is taken after this check, since a gap
  // still opening would not match the stored image.
  EXPECT_EQ(window->hovering_y, 22);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "command_editor_insertion_zone", ui_test::Tolerance::GlyphEdges));
  w.world.release();
  w.world.step();
  // The then branch gave up its one row, so the If's v0 falls from 1 to 0. A count left at 1 would
  // pull the else row into the then branch.
  EXPECT_EQ(w.maps().find(w.runtime().lists().get(window->commands(), 0).handle(), "v0").real(), 0);
}

}  // namespace

namespace {

using namespace command_test;

TEST(CommandEditorRows, TheChatRowNamesTheDefaultAccountWithoutRewritingTheCatalogue) {
  CommandWorld w;
  rt::MapStore& maps = w.maps();
  rt::ListStore& lists = w.runtime().lists();
  // The catalogue is indexed by command type, so position 148 is the entry for the row built
  // below.
  const rt::Handle entry = lists.get(w.catalogue, 148).handle();
  const std::string catalogue_label = maps.find(entry, "ud_n1").to_text();
  const rt::Handle record = maps.create();
  maps.set(record, "cmd", 148.0);
  const rt::Handle globals = maps.create();
  const ui::Context& ui = w.world.context();
  // The label is tried with no account list, with an empty one and then with two names. The first
  // two must both give the plain label.
  EXPECT_EQ(ui::command_editor::parameter_label(ui, entry, record, 1, globals), "Channel Name");
  const rt::Handle accounts = lists.create();
  maps.set_list(globals, "twitch_accounts", accounts);
  EXPECT_EQ(ui::command_editor::parameter_label(ui, entry, record, 1, globals), "Channel Name");
  lists.add(accounts, "beta");
  lists.add(accounts, "alpha");
  // The first account in the list is the default. "beta" was added before "alpha", so the order of
  // adding counts and not the alphabet.
  EXPECT_EQ(ui::command_editor::parameter_label(ui, entry, record, 1, globals), "Channel (default: beta)");
  EXPECT_EQ(ui::command_editor::parameter_label(ui, entry, record, 0, globals), maps.find(entry, "ud_n0").to_text());
  // The shared catalogue keeps its own label; another command's parameter 1 reads it.
  EXPECT_EQ(maps.find(entry, "ud_n1").to_text(), catalogue_label);
  maps.destroy(globals);
  maps.destroy(record);
}

}  // namespace

namespace {

using namespace command_test;

TEST(CommandEditorToolbar, CopyDisableAllAndTheUndoIcons) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  rt::ListStore& lists = w.runtime().lists();
  // Select rows 0 and 2 by their boxes, then copy them.
  const double left = window->x + 40, first = window->y + ui::command_editor::kListTop;
  ui::command_editor::CommandEditorServices none;
  none.sources.command_list = w.catalogue;
  // One height serves for both clicks: 2 * h reaches row 2 because rows 0 and 1 are equally high.
  const double h = ui::command_editor::list_row_height(w.runtime(), none.sources, lists.get(window->commands(), 0).handle());
  w.click(left + 3 + 5, first + 30 + 5);
  w.click(left + 3 + 5, first + 2 * h + 30 + 5);
  EXPECT_EQ(window->any_selected, 2);
  EXPECT_FALSE(window->changed()) << "selecting rows is no edit";
  w.dialogs->push_answer({true, ""});
  rt::Display& d = w.world.context().display();
  // Both buttons are as wide as the longer caption plus the room for a count, so half this width
  // hits either of them near the middle.
  const double width = std::max(d.string_width("Copy Selected"), d.string_width("Delete selected")) + d.string_width("(1)");
  w.click(window->x + 39 + width / 2, window->y + window->w_height - 35 + 15);
  ASSERT_EQ(lists.size(w.clipboard), 2u);
  EXPECT_EQ(w.maps().find(lists.get(w.clipboard, 1).handle(), "ud0").to_text(), "text 2");
  // Copies are numbered anew for the clipboard: "text 2" was the third row of the list but is the
  // second one copied, so its position is 1.
  EXPECT_EQ(w.maps().find(lists.get(w.clipboard, 1).handle(), "pos").real(), 1);
  EXPECT_EQ(w.toasts.texts.back(), "Commands were copied.");

  // Disable all, then the undo icon is live and the redo icon is not.
  EXPECT_FALSE(window->dis_selected);
  w.click(window->x + window->w_width - 45 + 5, window->y + 79 + 5);
  EXPECT_TRUE(window->dis_selected);
  // Delete the selection: one undo step; the undo icon takes it back.
  w.click(window->x + 39 + width / 2, window->y + window->w_height - 70 + 15);
  EXPECT_EQ(lists.size(window->commands()), 1u);
  w.click(window->x + 137 + 5, window->y + 4 + 5);
  EXPECT_EQ(lists.size(window->commands()), 3u);
  // The redo icon lies 26 to the right of the undo icon. It repeats the deletion, so the list goes
  // from 3 rows back to 1.
  w.click(window->x + 163 + 5, window->y + 4 + 5);
  EXPECT_EQ(lists.size(window->commands()), 1u);
}

}  // namespace

namespace {

using namespace command_test;

TEST(CommandEditorToolbar, TheVariableWindowOpensForThisButtonByItsButtonAndCtrlTab) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(3);
  ASSERT_NE(window, nullptr);
  rt::Display& d = w.world.context().display();
  // Text width depends on the font that is set, so the font is chosen before measuring; another
  // one would move the computed place of the button.
  d.set_font(w.world.context().assets()->font(ui::FontId::normal));
  const double width = std::max(d.string_width("Copy Selected"), d.string_width("Delete selected")) + d.string_width("(1)");
  w.click(window->x + width + 90 + 75, window->y + window->w_height - 35 + 15);
  w.world.input().inject_key_down(rt::vk::kControl);
  w.world.key(rt::vk::kTab);
  w.world.input().inject_key_up(rt::vk::kControl);
  w.world.step();
  // One entry from the click and one from Ctrl+Tab, both with the ID of the button being edited. A
  // key press handled twice would show up as a third.
  EXPECT_EQ(w.viewer_asks, (std::vector<std::string>{"B3", "B3"}));
}

}  // namespace

// A press elsewhere takes the focus from a box drawn in that frame, so the
// rows are moved here as the arrows' action does it, the focus kept.
TEST(CommandEditorWindow, AFocusedBoxStaysWithItsRowWhenTheRowMovesDownOrUp) {
  namespace ce = ui::command_editor;
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  w.runtime().lists().clear(window->commands());
  append_rows(w, *window, {{{"cmd", 15.0}, {"b0", "aaa"}}, {{"cmd", 15.0}, {"b0", "bbb"}}});
  window->recount();
  w.world.step();
  // Types into whichever box has the focus, without clicking first, so the text shows where the
  // focus went after a move.
  const auto type = [&](const std::string& text) {
    w.world.input().inject_key_down('Q');
    w.world.type(text);
    w.world.input().inject_key_up('Q');
    w.world.step();
  };
  // Runs the action on the window's own history and list without a mouse press, then steps once so
  // that the rows are drawn in their new places before the next typing.
  const auto move = [&](ce::RowAction action, std::ptrdiff_t row) {
    ce::RowRequest request;
    request.click_action = static_cast<int>(action);
    request.modify_command = row;
    ce::perform_row_action(w.runtime(), window->history(), w.catalogue, w.clipboard, request);
    w.world.step();
  };
  // A's first box takes the focus; A moves down and back up.
  w.click(window->x + 40 + 154 + 2 + 30, window->y + ce::kListTop + 20 + 8);
  type("1");
  // The typing lands behind the existing text, so each further digit shows in which row and in
  // which order it arrived.
  ASSERT_EQ(first_texts(w, window->commands()), "aaa1 bbb");
  move(ce::RowAction::StepDown, 0);
  ASSERT_EQ(first_texts(w, window->commands()), "bbb aaa1");
  type("2");
  EXPECT_EQ(first_texts(w, window->commands()), "bbb aaa12") << "the typing follows the row moved down";
  move(ce::RowAction::StepUp, 1);
  ASSERT_EQ(first_texts(w, window->commands()), "aaa12 bbb");
  type("3");
  EXPECT_EQ(first_texts(w, window->commands()), "aaa123 bbb") << "the typing follows the row moved up";
  // Moved with no box focused, the rows' boxes are numbered by their places
  // again, so Tab goes down the list: the first row's first field is box 10.
  w.click(window->x + 5, window->y + ce::kListTop + 5);
  ASSERT_EQ(w.world.context().text_box_id, ui::kNoWidget);
  move(ce::RowAction::StepDown, 0);
  ASSERT_EQ(first_texts(w, window->commands()), "bbb aaa123");
  w.click(window->x + 40 + 154 + 2 + 30, window->y + ce::kListTop + 20 + 8);
  // The clicked box now belongs to "bbb", the row that moved up. It has the first row's key again,
  // not one it brought along from its old place.
  EXPECT_EQ(w.world.context().text_box_id, ui::text_box::box_key(window->box_window_id(), 10));
}

// An unchanged editor shows its last draws again; whatever it shows
// changing builds it afresh.
TEST(CommandEditorWindow, AnUnchangedEditorShowsItsLastDrawsAndAnyChangeItShowsBuildsItAgain) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  w.runtime().lists().clear(window->commands());
  append_rows(w, *window, {{{"cmd", 15.0}, {"b0", "aaa"}}, {{"cmd", 148.0}, {"b0", "hello"}}});
  window->recount();
  // The pointer is parked and three frames go by, so that the first passes and the move itself are
  // over before the counts are taken.
  w.world.input().inject_mouse_move(5, 5);
  w.world.step(3);
  const auto row = [&](std::size_t i) { return w.runtime().lists().get(window->commands(), i).handle(); };
  // Turns a frame's draw calls into one text of names and strings, without their positions.
  const auto logged = [&] {
    std::string out;
    for (const rt::DrawCall& call : w.world.draw_log()) out += call.call + " " + call.text + "\n";
    return out;
  };
  const long long settled = window->picture_passes();
  const std::string drawn = logged();
  w.world.step(3);
  // The pass count must stand still while the log stays the same: the frame is still drawn, but
  // from the kept draws.
  EXPECT_EQ(window->picture_passes(), settled) << "nothing changed: no pass";
  EXPECT_EQ(logged(), drawn) << "the kept draws are the same draws";
  // The cases run in this order on one window, and each starts from what the one before left
  // behind. The count is therefore taken afresh for each case.
  const struct {
    const char* change;
    std::function<void()> make;
  } cases[] = {
      {"a row's value", [&] { w.maps().set(row(0), "b0", "bbb"); }},
      {"a row added", [&] { append_rows(w, *window, {{{"cmd", 15.0}, {"b0", "ccc"}}}); }},
      {"the scroll", [&] { window->scroll_y = 10; }},
      {"the pointer", [&] { w.world.input().inject_mouse_move(7, 9); }},
      {"the Bridge's commands",
       [&] {
         const rt::Handle bridge = w.maps().create();
         w.maps().set_map(bridge, "commands", w.maps().create());
         w.maps().set_map(w.clients, "DRUVO Bridge", bridge);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const long long before = window->picture_passes();
    c.make();
    // The pass may leave what the next frame reads (the scroll bounded, the
    // cursor asked for) changed once.
    w.world.step(3);
    EXPECT_GT(window->picture_passes(), before);
    const long long after = window->picture_passes();
    w.world.step(2);
    // The second half guards against an editor that, once changed, goes on building its picture in
    // every frame.
    EXPECT_EQ(window->picture_passes(), after) << "kept again once unchanged";
  }
}
