/*
 * Checks how the JSON text of a button's initial variables is sorted, refused or stored, first
 * through plain functions and then through the window opened over the deck editor. InitWorld
 * prepares button 1 in the working copy, opens the window on it and keeps a pointer to that
 * window. The tests put text straight into the box and click at fixed points, then read the
 * button, the undo steps and the last message. A save that is accepted closes the window, so a
 * test that goes on has to open it again and gets a new pointer.
 */
#include <gtest/gtest.h>

#include "model/decks/deck_edit.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/input.h"
#include "ui/frame/window.h"
#include "ui/golden.h"
#include "ui/text_box/text_input.h"
#include "ui/window_world.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/deck_editor/button_window_world.h"
#include "ui/windows/initial_variables/init_text.h"
#include "ui/windows/initial_variables/initial_variables.h"

namespace {

using namespace deck_test;
using namespace ui::deck_editor;
using namespace ui::initial_variables;
namespace flag = model::button_flag;

TEST(InitVariablesText, FiveClassesAndWhatEachActionSays) {
  ui_test::UiWorld world(100, 100);
  // Each row gives a text, its class, the message for validating it and the one for refusing a
  // save. A null refusal lets the save go ahead, so "{}" is reported as empty and can still be
  // saved. The reserved names are matched by case: "global" is refused and "Global" is valid.
  const struct {
    const char* text;
    InitClass kind;
    const char* validate;
    const char* refusal;
  } cases[] = {
      {"", InitClass::NotObject, "invalidFormat", "invalidFormat"},
      {"{}", InitClass::Empty, "jsonEmpty", nullptr},
      {"{\n\n}", InitClass::Empty, "jsonEmpty", nullptr},
      {"[1]", InitClass::NotObject, "invalidFormat", "invalidFormat"},
      {"5", InitClass::NotObject, "invalidFormat", "invalidFormat"},
      {"word", InitClass::NotObject, "invalidFormat", "invalidFormat"},
      {"{\"default\":1}", InitClass::NotObject, "invalidFormat", "invalidFormat"},
      {"{\"default\":1,\"b\":2}", InitClass::Valid, "jsonValid", nullptr},
      {"{\"global\":1}", InitClass::Reserved, "notGlobalLocal", "notGlobalLocal"},
      {"{\"a\":1,\"local\":2}", InitClass::Reserved, "notGlobalLocal", "notGlobalLocal"},
      {"{\"Global\":1}", InitClass::Valid, "jsonValid", nullptr},
      {"{\"a\":{\"b\":[1,2]}}", InitClass::Valid, "jsonValid", nullptr},
      {"{\"a\": \"x", InitClass::Unreadable, "invalidFormat", "invalidFormat"},
  };
  for (const auto& c : cases) {
    const InitClass kind = classify(world.runtime(), c.text);
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_STREQ(validate_message(kind), c.validate) << c.text;
    if (c.refusal)
      EXPECT_STREQ(refusal_message(kind), c.refusal) << c.text;
    else
      EXPECT_EQ(refusal_message(kind), nullptr) << c.text;
  }
  EXPECT_EQ(world.runtime().maps().count(), 0u);  // every decoded map freed
  // An empty object is stored as no text at all, whatever its spacing, while a valid text is kept
  // exactly as typed, including the final line break.
  EXPECT_EQ(stored_text(InitClass::Empty, "{\n\n}"), "");
  EXPECT_EQ(stored_text(InitClass::Valid, "{ \"a\" : 1 }\n"), "{ \"a\" : 1 }\n");
}

TEST(InitVariablesSave, OnlyTheTextCountsAsAChange) {
  // The two texts are compared character by character, not as JSON: an added line break is a
  // change although the variables are the same.
  const struct {
    InitSave save;
    bool changes;
  } cases[] = {
      {{"", ""}, false},
      {{"{\"a\":1}", "{\"a\":1}"}, false},
      {{"{\"a\":1}", "{\"a\":2}"}, true},
      {{"{\"a\":1}", ""}, true},
      {{"{\"a\":1}", "{\"a\":1}\n"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(init_save_changes(c.save), c.changes) << c.save.text;
  // An empty text takes the 2048 bit away and leaves the others: 1 + 128 + 2048 becomes 129. A
  // text adds it, so 1 becomes 2049, and the last argument adds 64 as well: 16 becomes 16 + 64 +
  // 2048 = 2128.
  EXPECT_EQ(init_functions(1 | 2048 | 128, "", false), 1 | 128);
  EXPECT_EQ(init_functions(1, "{\"a\":1}", false), 1 | 2048);
  EXPECT_EQ(init_functions(16, "{\"a\":1}", true), 16 | 64 | 2048);
}

// The base class is built before the members here, so the callback given to it must not run until
// construction is over; init would be reset to null afterwards.
struct InitWorld : ButtonWindowWorld {
  InitWorld()
      : ButtonWindowWorld([this](ObjDeckEditor& ed, Action window, const ButtonAddress& button) {
          if (window != Action::EditInitVariables) return;
          init = ui::initial_variables::open(ui::frame::Opener(ed, ed.allow_click), world.context(),
                                             {ed.target(), button, &decks, global_variable, {}});
        }) {}
  // Looks the button up anew at every call, because a step or an undo can put another handle in
  // its place.
  rt::Handle button() { return editor->copy().button(1); }
  void open_init(bool persistent, const std::string& stored) {
    // Written without push(), so the setup adds no undo step and a test can count the save's own.
    const rt::Handle b = editor->copy().writable_button(1);
    maps().set(b, keys::persistent, persistent);
    maps().set(b, keys::init_variable, stored);
    // Set to the commands flag alone, even when the button is persistent or has a stored text. A
    // flag found later therefore comes from the save.
    maps().set(b, keys::functions, static_cast<double>(flag::kHasCommands));
    open_on_button(1, Action::EditInitVariables);
  }
  bool init_open() { return world.instances().count<ObjInitVariable>() == 1; }
  void click_at(double dx, double dy) { click_in(*init, dx, dy); }
  void save() { click_at(450, 536); }
  void validate() { click_at(230, 536); }
  void enable() { click_at(250, 313); }
  // The latest message stays here until another is asked, so an unchanged text does not prove that
  // an action was silent.
  std::string last_message() { return dialogs->asked().empty() ? "" : dialogs->asked().back().text; }

  // Searches what was drawn, not the window's fields, so a frame has to run before a change can
  // show.
  bool reinit_caption() {
    for (const rt::DrawCall& call : world.draw_log())
      if (call.text == "Reinitialize Button's Variables") return true;
    return false;
  }
  // The kept variables of the button under an id, or kNoHandle.
  rt::Handle kept(const std::string& id) {
    // The entry is tested for being a map first, so that an id without variables gives kNoHandle
    // and not a number taken for a handle.
    return maps().is_map(decks.persistent_local, id) ? maps().find(decks.persistent_local, id).handle() : rt::kNoHandle;
  }

  // Set each time the window opens. Nothing here clears it on closing, so use it only while
  // init_open() holds.
  ObjInitVariable* init = nullptr;
  rt::Handle global_variable = maps().create();
};

TEST(InitVariablesWindow, OpensWithAnEmptyObjectAndSavesATypedTextAsOneStep) {
  InitWorld w;
  w.open_init(true, "");
  ASSERT_TRUE(w.init_open());
  EXPECT_EQ(w.init->boxes.text_box[kJsonBox], "{\n\n}");
  w.validate();
  EXPECT_EQ(w.last_message(), "Your JSON input is empty.");
  // Saved unchanged: the empty object is no initial variables, as stored.
  w.save();
  EXPECT_FALSE(w.init_open());
  // The box shows "{\n\n}" for a stored empty text, and saving turns that back into an empty text.
  // The two are equal, so no step is taken.
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);

  w.world.step(2);
  w.open_init(true, "");
  w.init->boxes.text_box[kJsonBox] = "{\"a\": 1,\n \"b\": [1]}";
  w.save();
  EXPECT_FALSE(w.init_open());
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_EQ(w.maps().find(w.button(), keys::init_variable).to_text(), "{\"a\": 1,\n \"b\": [1]}");
  // The button is persistent, yet the persistent flag is absent: open_init() left it out, and this
  // save had no request to turn persistence on.
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(), flag::kHasCommands | flag::kInitVariables);
}

TEST(InitVariablesWindow, RefusedTextKeepsTheWindowOpen) {
  InitWorld w;
  w.open_init(true, "{\"a\":1}");
  w.init->boxes.text_box[kJsonBox] = "{\"local\":1}";
  w.save();
  EXPECT_TRUE(w.init_open());
  EXPECT_EQ(w.last_message(), "'Global' and 'local' are reserved words and can't be used as variable names.");
  // A box with nothing in it is no object and is refused, unlike "{}", which is how the variables
  // are cleared.
  w.init->boxes.text_box[kJsonBox] = "";
  w.save();
  EXPECT_TRUE(w.init_open());
  EXPECT_EQ(w.last_message(), "Invalid format. Proper JSON syntax is required.");
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
}

TEST(InitVariablesWindow, EnablingPersistenceWithTheTextUnchangedWritesNothing) {
  InitWorld w;
  w.open_init(false, "{\"a\":1}");
  EXPECT_FALSE(w.init->persist);
  w.enable();
  // The click just sets a mark in the window; the button is not written before a save.
  EXPECT_TRUE(w.init->force_on);
  w.save();
  EXPECT_FALSE(w.init_open());
  // The text decides whether there is anything to save, so with the same text the request for
  // persistence is dropped along with the window.
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
  EXPECT_FALSE(w.maps().find(w.button(), keys::persistent).truthy());
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(), flag::kHasCommands);

  // With the text changed, the same save makes the button persistent.
  w.world.step(2);
  w.open_init(false, "{\"a\":1}");
  w.enable();
  w.init->boxes.text_box[kJsonBox] = "{\"a\":2}";
  w.save();
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_TRUE(w.maps().find(w.button(), keys::persistent).truthy());
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(),
            flag::kHasCommands | flag::kPersistent | flag::kInitVariables);
  // The step undoes both together.
  w.editor->undo();
  // Persistence and text were written within one step; if they had a step each, one undo would
  // leave the button half changed.
  EXPECT_FALSE(w.maps().find(w.button(), keys::persistent).truthy());
  EXPECT_EQ(w.maps().find(w.button(), keys::init_variable).to_text(), "{\"a\":1}");
}

// The control is there for every persistent button, also one the run-time
// index does not know yet; a button with no kept variables gets a map of
// them with its "global" and "local" entries.
TEST(InitVariablesWindow, ReinitializeIsOfferedForEveryPersistentButton) {
  InitWorld w;
  // Starts with an empty index, so the button has no kept variables until the click on the control
  // makes them.
  w.decks.persistent_local = w.maps().create();
  w.open_init(true, "{\"a\":1}");
  EXPECT_TRUE(w.reinit_caption());
  w.click_at(320, 16);
  const rt::Handle vars = w.kept("B1");
  ASSERT_NE(vars, rt::kNoHandle);
  EXPECT_EQ(w.maps().find(vars, "a").real(), 1);
  // The two entries hold map handles as numbers: "global" the shared variables, and "local" the
  // very map it stands in.
  EXPECT_EQ(w.maps().find(vars, "global").real(), static_cast<double>(w.global_variable));
  EXPECT_EQ(w.maps().find(vars, "local").real(), static_cast<double>(vars));
  EXPECT_TRUE(w.maps().users(vars)) << "a variable map a run's commands may change";
  w.click_at(60, 536);  // Cancel: the kept variables stay as reinitialized
  w.world.step(2);
  EXPECT_EQ(w.kept("B1"), vars);

  // A button given a new id in the editor keeps its variables under that id.
  w.maps().set(w.editor->copy().writable_button(1), keys::button_id, "RENAMED");
  w.open_init(true, "{\n\n}");
  EXPECT_TRUE(w.reinit_caption());
  w.click_at(320, 16);
  const rt::Handle renamed = w.kept("RENAMED");
  ASSERT_NE(renamed, rt::kNoHandle);
  // The text is an empty object, so nothing joins the two fixed entries; with {"a":1} above, "a"
  // was there as well.
  EXPECT_EQ(w.maps().size(renamed), 2u);  // "global" and "local" only
  w.click_at(60, 536);
  w.world.step(2);

  // Not persistent: no control, also once persistence was asked for.
  w.open_init(false, "{\"a\":1}");
  EXPECT_FALSE(w.reinit_caption());
  w.enable();
  // Draws a frame after the click. The caption must still be absent, since the button itself stays
  // unpersistent until a save.
  w.world.step();
  EXPECT_FALSE(w.reinit_caption());
}

TEST(InitVariablesWindow, Golden) {
  InitWorld w;
  // Opened as not persistent, so the picture shows the window without the control for
  // reinitializing.
  w.open_init(false, "{\n  \"score\": 0,\n  \"names\": [\"a\", \"b\"]\n}");
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "initial_variables", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
