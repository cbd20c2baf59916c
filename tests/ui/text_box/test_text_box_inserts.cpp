/*
 * Checks what a text box adds on its own when a "$" follows a "/", and when it warns about such an
 * insert. The first test runs a table of typed and pasted input against array and map-backed
 * boxes, counting warnings through a callback in the shared state. The second leaves that callback
 * unset and finds the warning in the dialog backend instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;
namespace vk = rt::vk;

enum class Backing { Array, Map };

// The caret and anchor are the offsets before the input, and a selection lies between them when
// they differ. The offset caret_after is expected of both, so every case must end with nothing
// selected.
struct InsertCase {
  const char* name;
  Backing backing;
  int style;
  bool auto_wrap;
  std::string_view forbidden;
  int max_chars;
  std::string text;
  double caret, anchor;
  std::string input;
  bool pasted;
  std::string written;
  double caret_after;
  int warnings;
};

// A "$" typed after "/" is completed with "$/" if the text's end, a space or a line break follows,
// and the caret stays between the dollars: "/" gives "/$$/" with the caret at 2. With "a/bc" and
// "bc" selected, the selection goes first, so the "$" stands at the end and is completed. A
// warning needs both the map backing and style 5.
TEST(TextBoxInserts, ValueBoxesWarnAndADollarAfterASlashCompletesTheInsert) {
  const InsertCase cases[] = {
      {"completes at the end", Backing::Array, 0, true, "", 0, "/", 1, 1, "$", false, "/$$/", 2, 0},
      {"completes before a space", Backing::Array, 0, true, "", 0, "a/ b", 2, 2, "$", false, "a/$$/ b", 3, 0},
      {"completes before a line break", Backing::Array, 0, true, "", 0, "/\nb", 1, 1, "$", false, "/$$/\nb", 2, 0},
      {"not before a letter", Backing::Array, 0, true, "", 0, "/x", 1, 1, "$", false, "/$x", 2, 0},
      {"autoWrap off", Backing::Array, 0, false, "", 0, "/", 1, 1, "$", false, "/$", 2, 0},
      {"a forbidden dollar", Backing::Array, 0, true, "$", 0, "/", 1, 1, "$", false, "/", 1, 0},
      {"over a selection to the end", Backing::Array, 0, true, "", 0, "a/bc", 4, 2, "$", false, "a/$$/", 3, 0},
      {"the limit cuts the completion", Backing::Array, 0, true, "", 3, "a/", 2, 2, "$", false, "a/$", 3, 0},
      {"value box: opening", Backing::Map, 5, true, "", 0, "/", 1, 1, "$", false, "/$$/", 2, 1},
      {"value box: closing", Backing::Map, 5, true, "", 0, "a$", 2, 2, "/", false, "a$/", 3, 1},
      {"value box: slash alone", Backing::Map, 5, true, "", 0, "ab", 2, 2, "/", false, "ab/", 3, 0},
      // A pasted "$" and name: no warning, and only "$$/" goes in.
      {"value box: pasted", Backing::Map, 5, true, "", 0, "/", 1, 1, "$ab", true, "/$$/", 4, 0},
      {"map box of another style", Backing::Map, 0, true, "", 0, "/", 1, 1, "$", false, "/$$/", 2, 0},
      {"array box of the value style", Backing::Array, 5, true, "", 0, "/", 1, 1, "$", false, "/$$/", 2, 0},
  };
  for (const InsertCase& c : cases) {
    TextBoxWorld t;
    ui::text_box::BoxLayout layout;
    layout.x = 10;
    layout.y = 10;
    layout.width = 200;
    layout.height = 30;
    layout.style = c.style;
    layout.forbidden_chars = c.forbidden;
    layout.max_chars = c.max_chars;
    t.focus_box(layout, c.text, c.caret, c.anchor);
    rt::MapStore& maps = t.world.runtime().maps();
    const rt::Handle map = maps.create();
    // A map-backed box is judged by its map entry, so the entry gets the starting text before any
    // input arrives.
    if (c.backing == Backing::Map) {
      maps.set(map, "value", c.text);
      t.window->maps.assign(1, {map, "value", ui::text_box::MapForm::Text});
    }
    int warnings = 0;
    ui::text_box::shared_state(t.context()).warn_insert_not_allowed = [&warnings] { ++warnings; };
    ui::text_box::shared_state(t.context()).auto_wrap = c.auto_wrap;
    if (c.pasted) {
      t.world.runtime().clipboard().set_text(c.input);
      // Control and V, so that the text arrives as a paste and not as typed characters, which
      // would warn in a value box.
      t.chord({vk::kControl, 86});
    } else {
      t.type(c.input);
    }
    t.world.step();
    const std::string written = c.backing == Backing::Map ? maps.find(map, "value").string() : t.text();
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(t.caret(), c.caret_after) << c.name;
    EXPECT_EQ(t.anchor(), c.caret_after) << c.name;
    EXPECT_EQ(warnings, c.warnings) << c.name;
  }
}

TEST(TextBoxInserts, WithoutAHandedInWarningTheBoxTellsTheUserInAMessage) {
  TextBoxWorld t;
  ui::text_box::BoxLayout layout;
  layout.width = 200;
  layout.height = 30;
  layout.style = 5;
  rt::MapStore& maps = t.world.runtime().maps();
  const rt::Handle map = maps.create();
  maps.set(map, "value", std::string("/"));
  // The caret offset 1 refers to the "/" in the map entry, which is attached on the next line, not
  // to the empty array text.
  t.focus_box(layout, "", 1, 1);
  t.window->maps.assign(1, {map, "value", ui::text_box::MapForm::Text});
  auto backend = std::make_unique<rt::ScriptedDialogBackend>();
  // Taken before the move, which empties the pointer; the object lives on under its new owner.
  const rt::ScriptedDialogBackend& dialogs = *backend;
  t.world.runtime().dialogs().set_backend(std::move(backend));
  t.type("$");
  t.world.step(2);
  // The message does not hold the insert back: the completed text is written as well.
  EXPECT_EQ(maps.find(map, "value").string(), "/$$/");
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_NE(dialogs.asked()[0].text.find("not allowed"), std::string::npos);
}

}  // namespace
