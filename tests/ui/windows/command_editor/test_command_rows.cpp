// The command editor's rows: their colours and field widths, the controls
// of the row box, notes, Case values, conditions, the OBS chooser,
// extension rows, moved rows sliding, and the goldens of
// notes and extension rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "ui/golden.h"
#include "ui/menus/menu_world.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/command_world.h"

namespace {

using namespace command_test;
namespace ce = ui::command_editor;

// The colours are packed with red in the low byte. From 3355443 (51 in each channel), an odd index
// adds 11 per channel (62, giving 4079166), selection takes 32 off each channel (19, giving
// 1250067) and disabling adds 32 to red alone (3355475). The last case stacks all three: 51 + 11 -
// 32 = 30 per channel, then red 62, which is 1973822.
TEST(CommandRowColours, OddRowsAreLighterSelectedDarkerDisabledRedder) {
  const struct {
    std::size_t index;
    bool selected, disabled;
    std::uint32_t colour;
  } cases[] = {{0, false, false, 3355443}, {1, false, false, 4079166}, {0, true, false, 1250067},
               {1, true, false, 1973790},  {0, false, true, 3355475},  {1, true, true, 1973822}};
  for (const auto& c : cases)
    EXPECT_EQ(ce::row_colour(3355443, c.index, c.selected, c.disabled).bgr_value(), c.colour)
        << c.index << c.selected << c.disabled;
}

// The expected numbers follow from keeping 109 px free at the right and cutting the cell to a
// whole number. For width 500, offset 154 and three fields, (500 - 154 - 109) / 3 = 79, and 79 *
// 1.6 = 126.4 gives 126. For two fields 237 / 2 = 118.5 becomes 118, so the weight 0.6 gives 70;
// an uncut cell would give 71.
TEST(CommandRowGrid, FieldsShareTheSpaceBeforeTheDelayColumnByTheirWeights) {
  const struct {
    double width, offset;
    std::vector<double> weights;
    std::vector<double> lefts, widths;  // from the row's x
  } cases[] = {
      {500, 154, {1.6, 0.6, 0.8}, {154, 280, 327}, {126, 47, 63}},
      {800, 154, {1.6, 0.6, 0.8}, {154, 440, 547}, {286, 107, 143}},
      {500, 252, {1}, {252}, {139}},
      {800, 154, {1.4, 0.6}, {154, 529}, {375, 160}},
      {500, 154, {1.4, 0.6}, {154, 319}, {165, 70}},
  };
  for (const auto& c : cases) {
    const double cell = ce::grid_cell_width(c.width, c.offset, static_cast<double>(c.weights.size()));
    // The running left edge adds up the floored widths, not the exact ones, so neighbouring fields
    // meet without a gap or an overlap. In the first case 154 + 126 = 280 and 280 + 47 = 327.
    double left = c.offset;
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      const double width = std::floor(cell * c.weights[i]);
      EXPECT_EQ(left, c.lefts[i]) << c.width << " field " << i;
      EXPECT_EQ(width, c.widths[i]) << c.width << " field " << i;
      left += width;
    }
  }
  // A row without fields must give a cell width of 0 instead of dividing by the field count.
  EXPECT_EQ(ce::grid_cell_width(500, 154, 0), 0);
}

// The editor on button 4 holding only these rows.
ObjEditCommands* open_with(CommandWorld& w,
                           std::initializer_list<std::initializer_list<std::pair<const char*, rt::Value>>> rows) {
  // Returns null when the window does not open, so callers assert on the result before they use
  // it. The order matters: the snapshot comes before the list is emptied, the recount after the
  // last row is in, and two frames run before a caller reads the draw log or content_height.
  ObjEditCommands* window = w.open_on(4);
  if (!window) return nullptr;
  window->snapshot();
  w.runtime().lists().clear(window->commands());
  append_rows(w, *window, rows);
  window->recount();
  w.world.step(2);
  return window;
}

// Looks the row up by its present position. After an insert, a move or an undo the same index can
// name another record, so tests ask again instead of keeping an old handle.
rt::Handle row_at(CommandWorld& w, ObjEditCommands& window, std::size_t i) {
  return w.runtime().lists().get(window.commands(), i).handle();
}

// Compares whole strings, so a shortened or longer text does not count as a match. Tests that
// change a row run a frame first, because the log only tells what has been drawn.
bool drew_text(CommandWorld& w, const std::string& text) {
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.text == text) return true;
  return false;
}

// The clicks build on one another: the type expected after a click is the one an earlier click
// left, unless this click hits a square. That is why a miss shows up as an unchanged number, such
// as 4 at height 49 right after the click at 15 brought 4 back.
TEST(CommandRows, ANoteSquareTurnsTheNoteIntoAnotherKindAndKeepsItsBlock) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 4.0}, {"v0", 1.0}, {"vis", 1.0}, {"b0", "remember"}, {"xpan", 40.0}},
                                          {{"cmd", 15.0}, {"b0", "inside"}}});
  ASSERT_NE(window, nullptr);
  // Rows start 40 px right of and 100 px below the window's corner. The offsets in the table count
  // from the first row's corner, and the other tests use the same origin.
  const double x = window->x + 40, y = window->y + 100;
  // The handle is taken once and read after each click, which also proves that changing the kind
  // edits the record in place and does not put a new one in the list.
  const rt::Handle note = row_at(w, *window, 0);
  // Edges of the squares and of their column change nothing.
  const struct {
    double dx, dy;
    double type;
  } clicks[] = {{169, 27, 4}, {169, 37, 5}, {169, 48, 5}, {169, 60, 6}, {158, 15, 6},
                {181, 15, 6}, {169, 70, 6}, {169, 15, 4}, {169, 49, 4}, {169, 105, 4}};
  for (const auto& c : clicks) {
    w.click(x + c.dx, y + c.dy);
    EXPECT_EQ(w.maps().find(note, "cmd").real(), c.type) << c.dx << ", " << c.dy;
  }
  // Text, block size and extra height must outlive the three changes of kind. Were "v0" lost, the
  // row below would drop out of the note's block.
  EXPECT_EQ(w.maps().find(note, "b0").to_text(), "remember");
  EXPECT_EQ(w.maps().find(note, "v0").real(), 1);
  EXPECT_EQ(w.maps().find(note, "xpan").real(), 40);
  EXPECT_EQ(w.runtime().lists().size(window->commands()), 2u);
  EXPECT_TRUE(window->changed());
}

// With "v0" 2 and "v1" 1 the If owns the next three rows: two in its first part and one after
// "Else". Row 4 lies outside, which shows where the block must stop.
TEST(CommandRows, AnIfsSelectBoxTakesItsWholeBlockAndItsToggleHidesBothParts) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 7.0}, {"v0", 2.0}, {"v1", 1.0}, {"v2", 1.0}, {"vis", 1.0}},
                                          {{"cmd", 15.0}},
                                          {{"cmd", 15.0}, {"sel", 1.0}},
                                          {{"cmd", 15.0}},
                                          {{"cmd", 15.0}}});
  ASSERT_NE(window, nullptr);
  const double x = window->x + 40, y = window->y + 100;
  // The select box sits at (3, 30) in the row; the added 5 px put the pointer inside it, as with
  // the other small icons in these tests.
  w.click(x + 3 + 5, y + 30 + 5);
  const double expected_selected[] = {1, 1, 1, 1, 0};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(w.maps().find(row_at(w, *window, i), "sel").real(), expected_selected[i]) << i;
  // The If and its three rows make 4. Row 2 was selected beforehand and must not be counted twice,
  // which would give 5.
  EXPECT_EQ(window->any_selected, 4);
  // Deselecting clears the block, rows selected one by one included.
  w.click(x + 3 + 5, y + 30 + 5);
  EXPECT_EQ(window->any_selected, 0);

  // Collapsed: a strip for each part on either side of "Else", H + 66 high.
  model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
  // Both heights are measured before the collapse. The sum checked later then also proves that the
  // header keeps its own height when its block is hidden.
  const double if_height = ce::list_row_height(w.runtime(), sources, row_at(w, *window, 0));
  const double last = ce::list_row_height(w.runtime(), sources, row_at(w, *window, 4));
  w.click(x + 106 + 5, y + 1 + 5);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 0), "vis").real(), 0);
  w.world.step();
  EXPECT_TRUE(drew_text(w, "Hiding 2 command(s)."));
  EXPECT_TRUE(drew_text(w, "Hiding 1 command(s)."));
  EXPECT_TRUE(drew_text(w, "Else"));
  EXPECT_EQ(window->content_height, if_height + 66 + last + 30);
  // Disabled, both strips say so whatever "vis" holds.
  w.maps().set(row_at(w, *window, 0), "dis", 1.0);
  w.world.step();
  EXPECT_TRUE(drew_text(w, "2 command(s) disabled."));
  EXPECT_TRUE(drew_text(w, "1 command(s) disabled."));
}

TEST(CommandRows, ABlockShownCollapsedOrDisabledTakesItsRowsOrAStrip) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 9.0}, {"v0", 2.0}, {"vis", 1.0}}, {{"cmd", 15.0}}, {{"cmd", 15.0}}});
  ASSERT_NE(window, nullptr);
  model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
  const double header = ce::list_row_height(w.runtime(), sources, row_at(w, *window, 0));
  const double member = ce::list_row_height(w.runtime(), sources, row_at(w, *window, 1));
  // Below the last member a shown block takes 18 px to close, and the list ends with 30 px more.
  // The same two numbers return in the other height and position sums.
  EXPECT_EQ(window->content_height, header + 2 * member + 18 + 30);
  w.maps().set(row_at(w, *window, 0), "vis", 0.0);
  w.world.step();
  // A strip of 34 px stands in for both the members and the 18 px that close the block, so the
  // hidden rows add nothing of their own.
  EXPECT_EQ(window->content_height, header + 34 + 30);
  EXPECT_TRUE(drew_text(w, "Hiding 2 command(s)."));
  w.maps().set(row_at(w, *window, 0), "vis", 1.0);
  w.maps().set(row_at(w, *window, 0), "dis", 1.0);
  w.world.step();
  EXPECT_EQ(window->content_height, header + 34 + 30);
  // The wording differs from an If's strips, which lack "are". As drew_text compares whole
  // strings, the two texts cannot stand in for each other.
  EXPECT_TRUE(drew_text(w, "2 command(s) are disabled."));
  // A size past the end of the list stops at its last row.
  w.maps().set(row_at(w, *window, 0), "dis", 0.0);
  w.maps().set(row_at(w, *window, 0), "v0", 50.0);
  w.world.step();
  EXPECT_EQ(window->content_height, header + 2 * member + 18 + 30);
}

// A Case grows by 25 px for each value after the first, so three values come with "xpan" 50.
// Count, extra height and the numbered texts have to change together, or the row's height and its
// fields no longer agree.
TEST(CommandRows, CaseValuesAreAddedAndRemovedByTheirIcons) {
  CommandWorld w;
  ObjEditCommands* window =
      open_with(w, {{{"cmd", 24.0}, {"v0", 1.0}, {"vis", 1.0}},
                    {{"cmd", 26.0}, {"v0", 0.0}, {"vis", 1.0}, {"v2", 3.0}, {"xpan", 50.0}, {"b0", "a"}, {"b1", "b"},
                     {"b2", "c"}}});
  ASSERT_NE(window, nullptr);
  // The Case is nested in the row above it: it starts 18 px further right and, with the header
  // above being 50 px high, 50 px lower.
  const double x = window->x + 40 + 18, y = window->y + 100 + 50;
  // A nested row loses the 18 px of its indent from its width as well. Without that subtraction
  // the icon's place, half a field along, would be off by 9 px.
  const double field = (window->w_width - 69 - 18) - 154 - 139;
  // The remove icon of the second value.
  w.click(x + 154 + 34 + field * 0.5 + 5, y + 24 + 25 + 5);
  const rt::Handle case_row = row_at(w, *window, 1);
  EXPECT_EQ(w.maps().find(case_row, "v2").real(), 2);
  EXPECT_EQ(w.maps().find(case_row, "xpan").real(), 25);
  EXPECT_EQ(w.maps().find(case_row, "b0").to_text(), "a");
  EXPECT_EQ(w.maps().find(case_row, "b1").to_text(), "c");
  // Removing is one undo step.
  window->undo();
  EXPECT_EQ(w.maps().find(row_at(w, *window, 1), "v2").real(), 3);
  // The add icon: an empty last value, 25 px more.
  w.click(x + 152 + 5, y + 22 + 5);
  // Fetched again because case_row was taken before the undo, which may have put another record in
  // its place. The undo brought the count back to 3, so adding leads to 4 values and 3 * 25 = 75
  // px.
  const rt::Handle now = row_at(w, *window, 1);
  EXPECT_EQ(w.maps().find(now, "v2").real(), 4);
  EXPECT_EQ(w.maps().find(now, "xpan").real(), 75);
  EXPECT_EQ(w.maps().find(now, "b3").to_text(), "");
  EXPECT_TRUE(window->changed());
}

// Picking a connector is what creates the condition: "v4" stores it as 2 for Or or 1 for And, and
// "b4" starts as "==". Like a Case value, the second condition makes the row 25 px taller.
TEST(CommandRows, TheAddConditionIconOffersAndOrAndThePickAddsACondition) {
  CommandWorld w;
  ObjEditCommands* window =
      open_with(w, {{{"cmd", 7.0}, {"v0", 0.0}, {"v1", 0.0}, {"v2", 1.0}, {"vis", 1.0}, {"b0", "x"}}});
  ASSERT_NE(window, nullptr);
  const double x = window->x + 40, y = window->y + 100;
  w.click(x + 136 + 5, y + 1 + 5);
  ui::menus::ObjShowMenu* menu = w.world.instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  // While the menu is open the window must not take clicks, or the click that picks an entry would
  // also act on the row below the menu.
  EXPECT_FALSE(window->allow_click);
  w.world.step(2);
  // Entries are counted from 0, so index 1 is "Or"; the later pick of index 0 is "And". The
  // pointer moves there and a frame runs before the click, so that the menu has seen which entry
  // it is over.
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 1);
  w.world.move(mx, my);
  w.world.step();
  w.click(mx, my);
  w.world.step(2);
  const rt::Handle row = row_at(w, *window, 0);
  EXPECT_EQ(w.maps().find(row, "v2").real(), 2);
  EXPECT_EQ(w.maps().find(row, "xpan").real(), 25);
  EXPECT_EQ(w.maps().find(row, "v4").real(), 2) << "the second condition joins with Or";
  EXPECT_EQ(w.maps().find(row, "b4").to_text(), "==");
  w.world.step();
  EXPECT_TRUE(drew_text(w, "Or"));
  EXPECT_TRUE(drew_text(w, "If"));
  // The second condition's word opens the connector menu: "And" joins it.
  w.click(x + 154 + 19, y + 28 + 25 + 10);
  menu = w.world.instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  // The window remembers which question the menu answers and which box of the row it was opened
  // from. Both must be set before the pick, since the pick is applied from them.
  EXPECT_EQ(window->show_menu_expect, model::CommandMenu::ConditionConnector);
  EXPECT_EQ(window->modify_box, 7);
  w.world.step(2);
  const auto [and_x, and_y] = ui_test::menu_row_point(menu->state(), 0, 0);
  w.world.move(and_x, and_y);
  w.world.step();
  w.click(and_x, and_y);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 0), "v4").real(), 1);
  w.world.step();
  EXPECT_TRUE(drew_text(w, "And"));
  // The remove icon of the second condition takes it away again.
  const double u = std::trunc(((window->w_width - 69) - 154 - 139) / 3);
  w.click(x + 154 + 42 + 2.6 * u + 5, y + 25 + 25 + 5);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 0), "v2").real(), 1);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 0), "xpan").real(), 0);
}

// Copying the Repeat takes its one member along, so the clipboard holds 2 rows and the list grows
// from 3 to 5. Were the member left behind, the pasted Repeat with "v0" 1 would claim the row
// after it as its own.
TEST(CommandRows, ARowsCopyIconTakesItsBlockAndAPasteIconPutsTheClipboardBeforeItsRow) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 9.0}, {"v0", 1.0}, {"vis", 1.0}, {"b0", "2"}},
                                          {{"cmd", 15.0}, {"b0", "inside"}},
                                          {{"cmd", 15.0}, {"b0", "after"}}});
  ASSERT_NE(window, nullptr);
  const double x = window->x + 40, y = window->y + 100;
  w.click(x + 29 + 5, y + 1 + 5);
  ASSERT_EQ(w.runtime().lists().size(w.clipboard), 2u);
  EXPECT_EQ(w.toasts.texts.back(), "Command was copied.");
  model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
  // The third row begins after the header, the member and the 18 px that close the block. Its
  // paste icon puts the rows before it but outside the block above.
  const double after_top = y + ce::list_row_height(w.runtime(), sources, row_at(w, *window, 0)) +
                           ce::list_row_height(w.runtime(), sources, row_at(w, *window, 1)) + 18;
  w.click(x + 52 + 5, after_top + 1 + 5);
  rt::ListStore& lists = w.runtime().lists();
  ASSERT_EQ(lists.size(window->commands()), 5u);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 2), "cmd").real(), 9);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 3), "b0").to_text(), "inside");
  EXPECT_EQ(w.maps().find(row_at(w, *window, 4), "b0").to_text(), "after");
  EXPECT_EQ(w.toasts.texts.back(), "Command(s) were pasted.");
  // One undo takes both pasted rows away, so a paste of several rows counts as a single step.
  window->undo();
  EXPECT_EQ(lists.size(window->commands()), 3u);
}

// The record's type changes from 15 to 160 while "ms" stays 250. The list still holding 2 rows
// shows that the pick replaces the command and does not insert one beside it.
TEST(CommandRows, TheNameFieldOffersTheAddMenuAndThePickReplacesTheCommandKeepingItsDelay) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 15.0}, {"ms", 250.0}, {"b0", "x"}}, {{"cmd", 15.0}}});
  ASSERT_NE(window, nullptr);
  const double x = window->x + 40, y = window->y + 100;
  w.click(x + 18 + 20, y + 24 + 10);
  EXPECT_EQ(window->show_menu_expect, model::CommandMenu::ChangeType);
  pick_first_found(w, "Set Button", "Set Button Variable");
  const rt::Handle row = row_at(w, *window, 0);
  EXPECT_EQ(w.maps().find(row, "cmd").real(), 160);
  EXPECT_EQ(w.maps().find(row, "ms").real(), 250);
  EXPECT_EQ(w.runtime().lists().size(window->commands()), 2u);
}

TEST(CommandRows, AnElsePartsZoneOpensAfterItsWaitAndItsAddIconAddsTheCommandThere) {
  CommandWorld w;
  // "v1" is 0, so the part after "Else" has no rows. It still needs a zone of its own, or there
  // would be no place to add its first command by hovering.
  ObjEditCommands* window =
      open_with(w, {{{"cmd", 7.0}, {"v0", 1.0}, {"v1", 0.0}, {"v2", 1.0}, {"vis", 1.0}}, {{"cmd", 15.0}, {"b0", "then"}}});
  ASSERT_NE(window, nullptr);
  model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
  const double x = window->x + 40, y = window->y + 100, width = window->w_width - 69;
  // The else part starts below the then row and the "Else" bar.
  const double else_top = y + ce::list_row_height(w.runtime(), sources, row_at(w, *window, 0)) +
                          ce::list_row_height(w.runtime(), sources, row_at(w, *window, 1)) + 16;
  w.world.move(static_cast<int>(x + 300), static_cast<int>(else_top + 8));
  EXPECT_EQ(window->hovering_id, 0);
  // Statement 2 is the part after "Else" of the row in hovering_id, whereas the zone above a row
  // reports 0. Both are known right after the move, before the wait has passed.
  EXPECT_EQ(window->hovering_statement, 2);
  w.world.step(10);
  // After 10 frames the gap is still shut and after 30 more it is 22 px high. The wait keeps a
  // pointer that merely passes over from pushing the rows apart.
  EXPECT_EQ(window->hovering_y, 0) << "still waiting";
  w.world.step(30);
  EXPECT_EQ(window->hovering_y, 22);
  w.click(x + std::floor(width / 2) + 8 + 11, else_top + 2 + 11);
  EXPECT_EQ(window->show_menu_expect, model::CommandMenu::EndOfElse);
  pick_first_found(w, "Set Local", "Set Local Variable");
  const rt::Handle if_row = row_at(w, *window, 0);
  // The new row sits last in the list in either case, so the counts alone tell where it belongs:
  // "v0" stays 1 and "v1" goes from 0 to 1.
  EXPECT_EQ(w.maps().find(if_row, "v0").real(), 1);
  EXPECT_EQ(w.maps().find(if_row, "v1").real(), 1);
  ASSERT_EQ(w.runtime().lists().size(window->commands()), 3u);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 2), "cmd").real(), 15);
}

TEST(CommandRows, OnAProtectedButtonNotesCannotBeDeletedOrCollapsedOtherRowsCan) {
  // Each check runs with and without protection, so that a refusal can be put down to the
  // protection and not to a click that missed its icon.
  for (const bool protect : {true, false}) {
    SCOPED_TRACE(protect);
    // The argument is the protected button: 4 is the one open_with opens, and -1 matches none.
    CommandWorld w(protect ? 4 : -1);
    ObjEditCommands* window = open_with(w, {{{"cmd", 5.0}, {"v0", 0.0}, {"vis", 1.0}, {"b0", "how to"}},
                                            {{"cmd", 9.0}, {"v0", 0.0}, {"vis", 1.0}}});
    ASSERT_NE(window, nullptr);
    model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
    const double x = window->x + 40, y = window->y + 100;
    // Even an empty block takes its closing 18 px when shown, so the Repeat starts that much below
    // the note's header.
    const double repeat_top = y + ce::list_row_height(w.runtime(), sources, row_at(w, *window, 0)) + 18;
    // The note's block toggle, then its delete icon.
    w.click(x + 106 + 5, y + 1 + 5);
    EXPECT_EQ(w.maps().find(row_at(w, *window, 0), "vis").real(), protect ? 1 : 0);
    if (protect) {
      EXPECT_EQ(w.toasts.texts.back(), "This Deck is protected by its creator.");
    }
    // The unprotected run has just collapsed the note. Setting "vis" back lets both runs reach the
    // delete icon with the same row on screen.
    w.maps().set(row_at(w, *window, 0), "vis", 1.0);
    w.world.step();
    w.click(x + 79 + 5, y + 1 + 5);
    ASSERT_EQ(w.runtime().lists().size(window->commands()), protect ? 2u : 1u);
    // Without protection the note is gone by now, and repeat_top, measured below it, no longer
    // points at the Repeat.
    if (!protect) continue;
    EXPECT_EQ(w.toasts.texts.back(), "This Deck is protected by its creator.");
    // The Repeat's toggle and delete work as anywhere.
    w.click(x + 106 + 5, repeat_top + 1 + 5);
    EXPECT_EQ(w.maps().find(row_at(w, *window, 1), "vis").real(), 0);
    w.click(x + 79 + 5, repeat_top + 1 + 5);
    EXPECT_EQ(w.runtime().lists().size(window->commands()), 1u);
  }
}

TEST(CommandRows, ARowsTopZoneShowsItsWaitThenOpensAGapWhoseAddIconInsertsBeforeTheRow) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 15.0}, {"b0", "first"}}, {{"cmd", 15.0}, {"b0", "second"}}});
  ASSERT_NE(window, nullptr);
  model::CommandSources sources{w.catalogue, rt::kNoHandle, rt::kNoHandle};
  const double x = window->x + 40, width = window->w_width - 69;
  const double second_top = window->y + 100 + ce::list_row_height(w.runtime(), sources, row_at(w, *window, 0));
  const double before = window->content_height;
  // Right of the row box's controls, on the row's top strip.
  w.world.move(static_cast<int>(x + 400), static_cast<int>(second_top + 5));
  w.world.step(5);
  EXPECT_EQ(window->hovering_id, 1);
  EXPECT_EQ(window->hovering_statement, 0);
  // The bar is recognised by its additive blending and by lying above the middle of the gap to
  // come. Five frames are enough for it to show but too few to open the gap.
  bool progress = false;
  for (const rt::DrawCall& call : w.world.draw_log())
    progress = progress || (call.call == "rectangle" && call.blend == rt::BlendMode::Additive && call.y < second_top + 11);
  EXPECT_TRUE(progress) << "the wait shows as a rising bar";
  EXPECT_EQ(window->hovering_y, 0);
  w.world.step(60);
  EXPECT_EQ(window->hovering_y, 22);
  // The opened gap counts towards the list's height, so scrolling still reaches the last row while
  // it is open.
  EXPECT_EQ(window->content_height, before + 22);
  // The gap is 22 px high and opens at the row's old top, so 11 px down is its middle; "second"
  // now lies below it.
  w.click(x + std::floor(width / 2) + 8 + 11, second_top + 11);
  EXPECT_EQ(window->show_menu_expect, model::CommandMenu::AtPosition);
  pick_first_found(w, "Set Local", "Set Local Variable");
  ASSERT_EQ(w.runtime().lists().size(window->commands()), 3u);
  // The empty text marks the new row at index 1, between "first" and "second", which has moved on
  // to index 2.
  EXPECT_EQ(w.maps().find(row_at(w, *window, 1), "b0").to_text(), "");
  EXPECT_EQ(w.maps().find(row_at(w, *window, 2), "b0").to_text(), "second");
}

// A stored count can be any number, so drawing must be bounded by something other than that count.
// A loop up to 1e9 would keep the frame from ending in useful time; the last row covers the other
// end with a count below zero.
TEST(CommandRows, ABillionStoredConditionsOrCaseValuesLeaveTheFrameItsUsualWork) {
  CommandWorld w;
  // A billion conditions and case values: the frame draws what the
  // catalogue can show and goes on.
  ObjEditCommands* window = open_with(w, {{{"cmd", 7.0}, {"v0", 0.0}, {"v1", 0.0}, {"v2", 1e9}, {"vis", 1.0}},
                                          {{"cmd", 24.0}, {"v0", 1.0}, {"vis", 1.0}},
                                          {{"cmd", 26.0}, {"v0", 0.0}, {"vis", 1.0}, {"v2", 1e9}},
                                          {{"cmd", 11.0}, {"v2", -5.0}}});
  ASSERT_NE(window, nullptr);
  w.world.step();
  EXPECT_TRUE(drew_text(w, "Compare"));
  EXPECT_TRUE(drew_text(w, "Text (Inserts not allowed)"));
}

// The leftmost place a text is drawn at (its shadow lies one pixel right).
std::optional<double> text_x(CommandWorld& w, const std::string& text) {
  std::optional<double> found;
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.text == text) found = found ? std::min(*found, call.x) : call.x;
  return found;
}

TEST(CommandRows, AReEnableHeaderSharesItsFieldSpaceInThirdsAfterTheContentOffset) {
  CommandWorld w;
  ObjEditCommands* window =
      open_with(w, {{{"cmd", 8.0}, {"v0", 0.0}, {"vis", 1.0}, {"b0", "1000"}, {"b1", "-1"}, {"ms", 0.0}}});
  ASSERT_NE(window, nullptr);
  const double x = window->x + 40, width = window->w_width - 69;
  // The fields begin 30 px after the 154 px offset, and 139 is the 109 px of the delay column plus
  // those same 30. The cut to whole pixels comes before the division and again after it.
  const double third = std::floor(std::trunc(width - 154 - 139) / 3);
  const std::optional<double> interval = text_x(w, "Repeat Interval (ms)");
  const std::optional<double> amount = text_x(w, "Amount (-1 for unlimited)");
  ASSERT_TRUE(interval && amount);
  EXPECT_GE(*interval, x + 154 + 30);
  EXPECT_LT(*interval, x + 154 + 30 + 10);
  // Both labels stand equally far inside their fields, so the distance between them is exactly one
  // field's width, whatever that inset is.
  EXPECT_EQ(*amount - *interval, third);
  // The delay column stands at the row's right end.
  EXPECT_EQ(text_x(w, "Delay (ms)       Off"), x + width - 109);
}

TEST(CommandRows, TheObsChooserOffersTheConnectionsByNameAndThePickSetsTheRowsConnection) {
  CommandWorld w;
  for (const char* name : {"Main", "Second", "Third"}) {
    const rt::Handle connection = w.maps().create();
    w.maps().set(connection, "name", name);
    // The list keeps a handle as a plain number; mark_map then flags that entry as a map. It has
    // to follow the add, because it takes the index of the entry just added.
    w.runtime().lists().add(w.obs_connections, static_cast<double>(connection));
    w.runtime().lists().mark_map(w.obs_connections,
                                 static_cast<std::ptrdiff_t>(w.runtime().lists().size(w.obs_connections)) - 1);
  }
  // The first type whose row offers the choice.
  rt::ListStore& lists = w.runtime().lists();
  // Searching the catalogue keeps the test free of a fixed type number. -1 means none found, and
  // the assertion after the loop stops the test before a row of type -1 is made.
  double obs_type = -1;
  for (std::size_t t = 0; t < lists.size(w.catalogue) && obs_type < 0; ++t)
    if (lists.is_map(w.catalogue, t) && w.maps().find(lists.get(w.catalogue, t).handle(), "allow_obs_id").truthy())
      obs_type = static_cast<double>(t);
  ASSERT_GE(obs_type, 0);
  ObjEditCommands* window = open_with(w, {{{"cmd", obs_type}, {"obsid", "Main"}}});
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(drew_text(w, "OBS"));
  const double x = window->x + 40, y = window->y + 100;
  w.click(x + 226 + 5, y + 25 + 5);
  ui::menus::ObjShowMenu* menu = w.world.instances().first<ui::menus::ObjShowMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(window->show_menu_expect, model::CommandMenu::ObsConnection);
  EXPECT_EQ(window->modify_command, 0);
  w.world.step(2);
  // Counted after the menu has opened, so the comparison at the end measures the pick alone:
  // changing the connection is one undo step.
  const std::size_t steps = window->history().undo_steps();
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 2);
  w.world.move(mx, my);
  w.world.step();
  w.click(mx, my);
  EXPECT_EQ(w.maps().find(row_at(w, *window, 0), "obsid").to_text(), "Third");
  EXPECT_EQ(window->history().undo_steps(), steps + 1);
}

// The DRUVO Bridge announcing one command of two parameters, the second
// added after the record was made.
rt::Handle announce(CommandWorld& w, const rt::Value& height) {
  rt::MapStore& maps = w.maps();
  const rt::Handle bridge = maps.create();
  const rt::Handle offered = maps.create();
  const rt::Handle entry = maps.create();
  // Keys ending in the same digit describe one parameter. For the second, "ud_n1" is the label
  // drawn, "ud_t1" names the row's key and "ud_d1" the default put there when the row lacks it.
  const std::pair<const char*, rt::Value> keys[] = {
      {"name", "Show Alert"}, {"color", "FF8000"}, {"height", height}, {"amount", 2.0},  {"ud0", 13.0},
      {"ud_n0", "Title"},     {"ud_t0", "b0"},     {"ud_m0", 1.4},     {"ud_d0", "Hi"}, {"ud1", 13.0},
      {"ud_n1", "Seconds"},   {"ud_t1", "b1"},     {"ud_m1", 0.6},     {"ud_d1", "10"}};
  for (const auto& [key, value] : keys) maps.set(entry, key, value);
  maps.set_map(offered, "Show Alert", entry);
  maps.set_map(bridge, "commands", offered);
  maps.set_map(w.clients, "DRUVO Bridge", bridge);
  return entry;
}

TEST(CommandRows, AnExtensionRowTakesItsDefinitionOrSaysTheBridgeIsMissing) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 0.0}, {"ext", "DRUVO Bridge"}, {"extcmd", "Show Alert"}, {"b0", "Go"}}});
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(drew_text(w, "DRUVO Bridge is not connected or the extension is not properly installed."));
  EXPECT_FALSE(w.maps().has(row_at(w, *window, 0), "b1")) << "no definition, no defaults";
  // A row without a definition has no announced height to go by and takes 60 px; the 30 px are the
  // end of the list.
  EXPECT_EQ(window->content_height, 60 + 30);

  const rt::Handle entry = announce(w, 120.0);
  w.world.step();
  const rt::Handle row = row_at(w, *window, 0);
  EXPECT_EQ(w.maps().find(row, "b1").to_text(), "10") << "a parameter added later gets its default";
  EXPECT_EQ(w.maps().find(row, "b0").to_text(), "Go") << "a value the record has stays";
  // The colour was announced as the text "FF8000" and is now a number in the definition itself:
  // 255 * 65536 + 128 * 256 = 16744448.
  EXPECT_EQ(w.maps().find(entry, "color").real(), 16744448);
  EXPECT_TRUE(drew_text(w, "Seconds"));
  EXPECT_FALSE(drew_text(w, "DRUVO Bridge is not connected or the extension is not properly installed."));
  EXPECT_EQ(window->content_height, 120 + 30);
}

// The list changes order on the press; what follows is only drawn movement. moving_command
// therefore names the row's new index, 1, while moving_offset shrinks to 0 and clicks stay off
// until it gets there.
TEST(CommandRows, AMovedRowSlidesIntoPlaceWithInputWaitingUntilItIsThere) {
  CommandWorld w;
  ObjEditCommands* window = open_with(w, {{{"cmd", 15.0}, {"b0", "first"}}, {{"cmd", 15.0}, {"b0", "second"}}});
  ASSERT_NE(window, nullptr);
  const double x = window->x + 40, y = window->y + 100;
  w.world.press(static_cast<int>(x + 129 + 5), static_cast<int>(y + 1 + 5));
  EXPECT_EQ(w.maps().find(row_at(w, *window, 1), "b0").to_text(), "first");
  EXPECT_EQ(window->moving_command, 1);
  EXPECT_NE(window->moving_offset, 0);
  EXPECT_FALSE(window->allow_click);
  w.world.release();
  // Limited to 20 frames, so a slide that does not end fails the check below instead of hanging
  // the run.
  for (int i = 0; i < 20 && window->moving_offset != 0; ++i) w.world.step();
  EXPECT_EQ(window->moving_offset, 0);
  EXPECT_TRUE(window->allow_click);
}

TEST(CommandRows, EveryRowsDisableBoxShowsWhollyInsideTheRow) {
  CommandWorld w;
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  window->snapshot();
  w.runtime().lists().clear(window->commands());
  // An ordinary row, a Repeat with a row nested in it, a note, an If.
  append_rows(w, *window,
              {{{"cmd", 15.0}},
               {{"cmd", 9.0}, {"v0", 1.0}, {"vis", 1.0}},
               {{"cmd", 15.0}},
               {{"cmd", 6.0}, {"v0", 0.0}, {"vis", 1.0}},
               {{"cmd", 7.0}, {"v0", 0.0}, {"v1", 0.0}, {"v2", 1.0}, {"vis", 1.0}}});
  window->recount();
  w.world.step(2);
  const rt::Handle checkbox = w.world.assets().sprite(ui::SpriteId::checkbox);
  // Each row's box outline (black, over the row's fill), and the boxes in it.
  std::vector<rt::DrawCall> rows;
  std::vector<rt::DrawCall> boxes;
  for (const rt::DrawCall& call : w.world.draw_log()) {
    // Black outlines are used elsewhere too, so the row boxes are picked out by place and by a
    // height of at least 40 px.
    if (call.call == "outline" && call.colour == 0 && call.x >= window->x + 40 &&
        call.y >= window->y + ce::kListTop && call.height >= 40)
      rows.push_back(call);
    if (call.call == "sprite" && call.image == checkbox && call.y > window->y + ce::kListTop) boxes.push_back(call);
  }
  // Without this the loop below would pass without checking anything if no outline matched.
  ASSERT_EQ(rows.size(), 5u);
  for (const rt::DrawCall& row : rows) {
    const double right = row.x + row.width - 1;  // the outline's last column
    const rt::DrawCall* disable = nullptr;
    // A row's disable box lies 23 px below its top and within 40 px of its right end. This leaves
    // out the other checkboxes, such as the select box at the row's left.
    for (const rt::DrawCall& box : boxes)
      if (box.y == row.y + 23 && box.x > right - 40) disable = &box;
    ASSERT_NE(disable, nullptr) << "row at " << row.y;
    // right is the outline's own column, so the box must end at right - 2 or earlier. Column right
    // - 1 then still shows the row's colour between the box and the outline.
    EXPECT_LT(disable->x + disable->width - 1, right - 1) << "row at " << row.y << ": row colour shows right of the box";
    EXPECT_GT(disable->x, right - 40) << "row at " << row.y << ": the box stays at the row's end";
  }
}

TEST(CommandRows, ALongCommandNameIsCutAfterAWholeWordWithAnEllipsis) {
  CommandWorld w;
  rt::Display& d = w.world.context().display();
  // Text width depends on the font in use, so the label font must be set before fit_name and
  // string_width measure anything.
  d.set_font(w.world.assets().font(ui::FontId::label));
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"Set Local Variable", "Set Local Variable"},
      {"Twitch: Send Chat Message", "Twitch: Send Chat\u2026"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string shown = ce::fit_name(d, c.name, ce::kNameTextWidth);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_LE(d.string_width(shown), ce::kNameTextWidth) << c.name;
  }
  // One word too long for the field keeps as many whole letters as fit,
  // and a letter of two bytes is never split.
  for (const char* letter : {"W", "\u00C4"}) {
    // The second letter takes two bytes in UTF-8, so cutting by bytes could leave half of it at
    // the end.
    std::string word;
    for (int i = 0; i < 40; ++i) word += letter;
    const std::string shown = ce::fit_name(d, word, ce::kNameTextWidth);
    // The ellipsis is 3 bytes long, so more than 6 means that over 3 bytes of the word were kept.
    // It also makes the subtraction on the next line valid.
    ASSERT_GT(shown.size(), 6u) << letter;
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(shown.substr(kept.size()), "\u2026") << letter;
    EXPECT_LE(d.string_width(shown), ce::kNameTextWidth) << letter;
    // What is kept must be the start of the word, unchanged, and its length a multiple of the
    // letter's. For the two-byte letter an odd length would mean a split one.
    EXPECT_EQ(word.compare(0, kept.size(), kept), 0) << letter;
    EXPECT_EQ(kept.size() % std::string(letter).size(), 0u) << letter;
  }

  // In the editor: the chat message row's name field shows the fitted name.
  ObjEditCommands* window = w.open_on(0);
  ASSERT_NE(window, nullptr);
  window->snapshot();
  w.runtime().lists().clear(window->commands());
  append_rows(w, *window, {{{"cmd", 148.0}}});
  window->recount();
  // The frame that first draws the field composes its text; later ones copy it.
  w.world.step();
  bool shown = false;
  for (const rt::DrawCall& call : w.world.draw_log()) {
    if (call.call != "text") continue;
    EXPECT_NE(call.text, "Twitch: Send Chat Message") << "drawn whole past its field";
    if (call.text == "Twitch: Send Chat\u2026") shown = true;
  }
  EXPECT_TRUE(shown);
}

TEST(CommandEditorGolden, TheThreeNotesCollapsedAndDisabledBlocksAndExtensionRows) {
  CommandWorld w;
  // Announced before the window opens, so the first frame already finds the definition of "Show
  // Alert". "Gone" is not among the Bridge's commands, which puts both kinds of extension row in
  // one picture.
  announce(w, 80.0);
  ObjEditCommands* window =
      open_with(w, {{{"cmd", 4.0}, {"v0", 0.0}, {"vis", 1.0}, {"b0", "Read this first"}},
                    {{"cmd", 5.0}, {"v0", 1.0}, {"vis", 0.0}, {"b0", "Steps"}},
                    {{"cmd", 15.0}, {"b0", "hidden"}},
                    {{"cmd", 6.0}, {"v0", 0.0}, {"vis", 1.0}, {"b0", "Note"}},
                    {{"cmd", 9.0}, {"v0", 1.0}, {"vis", 1.0}, {"dis", 1.0}, {"b0", "3"}},
                    {{"cmd", 15.0}, {"dis", 1.0}},
                    {{"cmd", 0.0}, {"ext", "DRUVO Bridge"}, {"extcmd", "Show Alert"}, {"b0", "Hello"}},
                    {{"cmd", 0.0}, {"ext", "DRUVO Bridge"}, {"extcmd", "Gone"}}});
  ASSERT_NE(window, nullptr);
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "command_editor_notes", ui_test::Tolerance::GlyphEdges));
}

// The rows' heights as the list works them out now, summed.
double rows_height(CommandWorld& w, ObjEditCommands& window) {
  const model::CommandSources sources{w.catalogue, w.clients, w.obs_connections};
  double sum = 0;
  for (std::size_t i = 0; i < w.runtime().lists().size(window.commands()); ++i)
    sum += ce::list_row_height(w.runtime(), sources, row_at(w, window, i));
  return sum;
}

// Compares the change in the window's height with the change in the rows' sum, so the fixed end of
// the list cancels out. A height the window kept from before the change would make the two differ.
// The case "nothing" shows that frames alone move neither number.
TEST(CommandRows, TheListTakesEachRowAtItsHeightAsTheRowChanges) {
  struct Case {
    const char* change;
    std::function<void(CommandWorld&, ObjEditCommands&)> make;
  };
  const std::vector<Case> cases = {
      {"nothing", [](CommandWorld&, ObjEditCommands&) {}},
      {"a row made taller", [](CommandWorld& w, ObjEditCommands& o) { w.maps().set(row_at(w, o, 1), "xpan", 40.0); }},
      {"a row of another type", [](CommandWorld& w, ObjEditCommands& o) { w.maps().set(row_at(w, o, 0), "cmd", 126.0); }},
      {"a row put before the others, each then at another place",
       [](CommandWorld& w, ObjEditCommands& o) {
         const rt::Handle tall = w.maps().create();
         w.maps().set(tall, "cmd", 15.0);
         w.maps().set(tall, "xpan", 70.0);
         // The insert comes first, since mark_map flags whatever entry is at index 0 at that
         // moment.
         w.runtime().lists().insert(o.commands(), 0, tall);
         w.runtime().lists().mark_map(o.commands(), 0);
       }},
      // The record stays as it was: the Bridge announces another height.
      {"an extension row's announced height",
       [](CommandWorld& w, ObjEditCommands& o) {
         const rt::Handle bridge = w.maps().find(w.clients, "DRUVO Bridge").handle();
         const rt::Handle offered = w.maps().find(bridge, "commands").handle();
         w.maps().set(w.maps().find(offered, "Tall").handle(), "height", 300.0);
         (void)o;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    CommandWorld w;
    const rt::Handle bridge = w.maps().create(), offered = w.maps().create(), tall = w.maps().create();
    w.maps().set(tall, "height", 120.0);
    w.maps().set_map(offered, "Tall", tall);
    w.maps().set_map(bridge, "commands", offered);
    w.maps().set_map(w.clients, "DRUVO Bridge", bridge);
    ObjEditCommands* window = open_with(w, {{{"cmd", 15.0}, {"b0", "first"}},
                                            {{"cmd", 190.0}, {"b0", "250"}},
                                            {{"cmd", 0.0}, {"extcmd", "Tall"}},
                                            {{"cmd", 148.0}, {"b0", "last"}}});
    ASSERT_NE(window, nullptr);
    w.world.step(2);
    const double before = window->content_height, rows_before = rows_height(w, *window);
    c.make(w, *window);
    // The window works out content_height in its frames, so it has to run again before the new
    // value can be compared with the rows.
    w.world.step(2);
    EXPECT_EQ(window->content_height - before, rows_height(w, *window) - rows_before);
  }
}

}  // namespace
