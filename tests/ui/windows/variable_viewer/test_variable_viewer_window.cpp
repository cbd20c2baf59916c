/*
 * Drives the variable viewer with injected keys and mouse clicks, then checks its state, the texts
 * of the last frame, the clipboard, the toasts and the maps and lists behind it. Test and viewer
 * work on the same stores, so an edit through w.maps() or w.lists() is what a later frame has to
 * show. The world must be stepped between an edit and a check, because drew reads the last frame's
 * draw log. open steps three frames until the viewer takes input, while toggle returns it in its
 * first frames. Clicks go to fixed pixels of an 800 x 600 window, so they depend on the layout and
 * on which row stands first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "viewer_world.h"

namespace {

using viewer_test::ViewerWorld;
using W = ViewerWorld;

TEST(VariableViewerWindow, CtrlTabOpensItInFrontOfTheOpenerAndCloses) {
  ViewerWorld w;
  // The key reaches the viewer through the world's CtrlTabKey instance, which calls toggle when
  // Tab is pressed while Control is held; key releases Control again before its last step.
  w.key(rt::vk::kTab, true);
  ui::variable_viewer::ObjVariableWindow* viewer = w.viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->depth(), -500);
  EXPECT_EQ(viewer->master_id, w.opener->id());
  EXPECT_EQ(viewer->x, 50);
  EXPECT_EQ(viewer->y, 50);
  EXPECT_EQ(viewer->w_width, 700);
  EXPECT_EQ(viewer->w_height, 500);
  EXPECT_FALSE(w.opener->allow_click);
  w.world.step(2);
  w.key(rt::vk::kTab, true);
  EXPECT_EQ(w.viewer(), nullptr) << "the same keys close it";
  w.world.step();
  EXPECT_TRUE(w.opener->allow_click) << "the opener hears again a frame after";
  // The viewer is already gone here, so the null that toggle returns next means a refusal to open
  // and not the closing of an open window.
  w.opener->allow_click = false;
  EXPECT_EQ(w.toggle(), nullptr) << "an opener that takes no input opens nothing";
}

TEST(VariableViewerWindow, TheMainMenuOpensOneViewerBehindKeyOpenedWindows) {
  ViewerWorld w;
  const ui::frame::Opener opener = w.opener->opener();
  ui::variable_viewer::ObjVariableWindow* viewer = ui::variable_viewer::open_from_menu(opener, w.world.context(), w.services());
  ASSERT_NE(viewer, nullptr);
  // The lower depth is in front: -100 puts this viewer behind one opened by key, which has -500.
  EXPECT_EQ(viewer->depth(), -100);
  EXPECT_EQ(viewer->master_id, w.opener->id());
  EXPECT_EQ(ui::variable_viewer::open_from_menu(opener, w.world.context(), w.services()), nullptr);
  // The count shows that the null of the second call left the first viewer alone and made no
  // other.
  EXPECT_EQ(w.world.instances().count<ui::variable_viewer::ObjVariableWindow>(), 1u);
}

TEST(VariableViewerWindow, EscapeClosesOnceItTakesInputAndTabOnlyWithoutAFocusedBox) {
  ViewerWorld w;
  // toggle is used in place of open because open steps three frames, and the Escape below has to
  // arrive before the viewer takes input.
  ASSERT_NE(w.toggle(), nullptr);
  w.key(rt::vk::kEscape);
  EXPECT_NE(w.viewer(), nullptr) << "the first frames take no keys";
  w.world.step(2);
  // Tab without Control passes CtrlTabKey by, so this tests the viewer's own handling of the key.
  w.key(rt::vk::kTab);
  EXPECT_NE(w.viewer(), nullptr) << "the search box has the keys";
  // Takes the focus from the search box, after which the same Tab closes the window.
  w.world.context().text_box_id = ui::kNoWidget;
  w.key(rt::vk::kTab);
  EXPECT_EQ(w.viewer(), nullptr);
  // Escape gets a viewer of its own, and here the focus is not cleared first as it was for Tab.
  w.open();
  w.key(rt::vk::kEscape);
  EXPECT_EQ(w.viewer(), nullptr);
}

TEST(VariableViewerWindow, TheSortOrderComesFromSettingsAndGoesBackWhenClosed) {
  ViewerWorld w;
  // The file has to exist before the viewer opens, as that is when the order is taken from it.
  w.write_settings("[settings]\r\nsort_variables_type=1\r\n");
  w.maps().set(w.global_variable, "b", "text");
  w.maps().set(w.global_variable, "a", true);
  w.maps().set(w.global_variable, "c", 3);
  auto& viewer = w.open_global();
  EXPECT_TRUE(viewer.sortByType);
  ASSERT_EQ(viewer.variable_list.size(), 3u);
  // By type the order is a (boolean), c (number), b (text); by name it is a, b, c. Index 0 is the
  // same in both, so index 1 is the one that tells them apart.
  EXPECT_EQ(viewer.variable_list[1].string(), "c");  // boolean, number, text
  // The button names the order a click would switch to, not the one in force.
  EXPECT_TRUE(w.drew("Sort Alphabetically"));
  w.world.click(555, 76);
  EXPECT_FALSE(viewer.sortByType);
  EXPECT_EQ(viewer.variable_list[1].string(), "b");
  EXPECT_TRUE(w.drew("Sort by Type"));
  w.world.click(693, 509);  // Done
  EXPECT_EQ(w.viewer(), nullptr);
  // The second viewer starts alphabetical although the file began with 1, so the click's choice
  // was stored when the first one closed.
  EXPECT_FALSE(w.open().sortByType);
}

TEST(VariableViewerWindow, ValuesFollowTheRunningProgramFrameByFrame) {
  ViewerWorld w;
  w.maps().set(w.global_variable, "score", 5);
  auto& viewer = w.open_global();
  EXPECT_EQ(viewer.variable_view, "global");
  EXPECT_TRUE(w.drew("score : 5"));
  w.maps().set(w.global_variable, "score", 6);
  w.world.step();
  EXPECT_TRUE(w.drew("score : 6"));
  w.maps().set(w.global_variable, "added", "x");
  w.world.step();
  // The value change above kept the number of keys; this one raises it from one to two, and the
  // row list has to be built again.
  EXPECT_EQ(viewer.variable_list.size(), 2u) << "a new key is listed from the first frame it counts";
  EXPECT_TRUE(w.drew("added : \"x\""));
}

// Left open beside a running program, the viewer shows its last picture
// again while nothing it shows changed (a number out of sight may change),
// and draws anew from the frame anything it shows does: a value, a list a
// row shows, the expanded array.
TEST(VariableViewerWindow, AnUnchangedViewerShowsItsLastPictureUntilWhatItShowsChanges) {
  ViewerWorld w;
  w.maps().set(w.global_variable, "score", 5);
  w.maps().set(w.global_variable, "name", "a");
  const rt::Handle list = w.lists().create(rt::Owner::User);
  w.lists().add(list, 1);
  w.maps().set_list(w.global_variable, "list", list);
  const rt::Handle expanded = w.lists().create(rt::Owner::User);
  w.lists().add(expanded, "a");
  w.maps().set_list(w.global_variable, "open", expanded);
  // Rows enough to reach far below the band, listed after the others.
  for (int i = 0; i < 40; ++i) w.maps().set(w.global_variable, "zz" + std::to_string(100 + i), i);
  auto& viewer = w.open_global();
  // Expands the array by setting the field, without a click on its icon; the two steps after it
  // let the picture settle before passes are counted.
  viewer.view_array = "open";
  w.world.step(2);
  struct Change {
    const char* what;
    std::function<void()> make;
    const char* then_drawn;  // null: nothing changed
  };
  // The changes add up on one viewer, so their order matters. The two that expect no new picture
  // must come before the one that sets score to 6, since they check that "score : 5" is still
  // drawn.
  const Change changes[] = {
      {"nothing, over two seconds of caret blinks", [] {}, nullptr},
      {"a number far below the band, as the program's clock in every frame",
       [&] { w.maps().set(w.global_variable, "zz139", 0.5); }, nullptr},
      {"a number", [&] { w.maps().set_real_if_exists(w.global_variable, "score", 6, true); }, "score : 6"},
      {"a text", [&] { w.maps().set(w.global_variable, "name", "b"); }, "name : \"b\""},
      {"a list a row shows", [&] { w.lists().add(list, 2); }, "list : Array (2) [Content is hidden]"},
      {"an element of the expanded array", [&] { w.lists().set(expanded, 0, "b"); },
       "open : Array (1) [\n   \"b\"\n]"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Read before the change, so that a pass made in the very next frame counts as a difference.
    const long long passes = viewer.picture_passes();
    change.make();
    w.world.step();
    if (!change.then_drawn) {
      // With the step above this makes 120 frames, the two seconds named in the table.
      w.world.step(119);
      EXPECT_EQ(viewer.picture_passes(), passes);
      EXPECT_TRUE(w.drew("score : 5")) << "the kept picture is drawn";
      continue;
    }
    EXPECT_TRUE(w.drew(change.then_drawn));
    EXPECT_GT(viewer.picture_passes(), passes) << "drawn anew";
    w.world.step(3);
    // A change may cost one or two passes over these four frames; a viewer that drew anew in each
    // of them would reach four and fail.
    EXPECT_LE(viewer.picture_passes(), passes + 2) << "and kept again once it holds still";
    EXPECT_TRUE(w.drew(change.then_drawn));
  }
}

// The program's clock in sight changes in every frame: once a number or a
// boolean has changed between two passes, each frame shows its new value
// without the window being built again, while the rows that hold still
// are kept as they were drawn.
TEST(VariableViewerWindow, ANumberInSightThatKeepsChangingIsDrawnAnewWithoutAPass) {
  ViewerWorld w;
  // The key has to be in the map already, because set_reals_if_exists in next_frame writes to
  // existing keys and adds none.
  w.maps().set(w.global_variable, "elapsed_time", 1.0);
  w.maps().set(w.global_variable, "on air", true);
  w.maps().set(w.global_variable, "score", 5);
  auto& viewer = w.open_global();
  w.world.step(2);
  const rt::FixedKey elapsed("elapsed_time");
  double t = 1;
  bool on_air = true;
  const auto next_frame = [&] {
    t += 0.5;
    on_air = !on_air;
    const rt::MapStore::RealStore clock[] = {{elapsed, t, true}};
    w.maps().set_reals_if_exists(w.global_variable, clock);
    w.maps().set(w.global_variable, "on air", rt::Value::boolean(on_air ? 1 : 0));
    w.world.step();
  };
  // Two frames of change come before the count is read, since a row is treated as moving once it
  // has changed between two passes. They bring t from 1 to 2 and on_air back to true.
  next_frame();
  next_frame();
  const long long passes = viewer.picture_passes();
  for (int frame = 0; frame < 10; ++frame) {
    SCOPED_TRACE(frame);
    next_frame();
    // t runs from 2.5 to 7 over the loop, giving whole and fractional numbers; number_text
    // supplies the viewer's own format, so the test does not repeat its rules.
    EXPECT_TRUE(w.drew("elapsed_time : " + ui::variable_viewer::number_text(rt::Value(t))));
    EXPECT_TRUE(w.drew(on_air ? "on air : true" : "on air : false"));
    EXPECT_TRUE(w.drew("score : 5"));
  }
  EXPECT_EQ(viewer.picture_passes(), passes) << "only the moving rows' texts are made again";
  w.maps().set(w.global_variable, "score", 6);
  w.world.step();
  EXPECT_TRUE(w.drew("score : 6")) << "a row that held still is an input of the picture";
  EXPECT_GT(viewer.picture_passes(), passes);
}

// Rows outside the list's band are placed by their heights alone, which
// for a text row is its wrapped text measured: a long text far below the
// band still moves the bar's range, and one scrolled into view shows.
TEST(VariableViewerWindow, RowsBelowTheBandCountTheirWrappedHeights) {
  ViewerWorld w;
  // The offset of 100 gives the names equal length, so n100 to n139 sort by number and z comes
  // after them.
  for (int i = 0; i < 40; ++i) w.maps().set(w.global_variable, "n" + std::to_string(100 + i), i);
  w.maps().set(w.global_variable, "z", std::string(390, 'x') + "\n\n\nend");
  auto& viewer = w.open_global();
  const auto bottom = [&] {
    // Any value past the end would do: the position read back after the steps is the furthest the
    // bar allows for the current rows.
    viewer.position_y = 1e9;  // the bar bounds it when it is next drawn
    w.world.step(2);
    return viewer.position_y;
  };
  const double with_text = bottom();
  EXPECT_TRUE(w.drew("n139 : 39"));
  w.maps().set(w.global_variable, "z", "short");
  const double with_short = bottom();
  // Both positions are the bottom of the same band, so the band's height cancels out and the
  // difference is that of the row heights, which must exceed 63 px. If rows out of sight got one
  // fixed height, the two would be equal.
  EXPECT_GT(with_text, with_short + 3 * 21) << "the long text wraps and breaks over more lines";
  EXPECT_TRUE(w.drew("z : \"short\""));
}

TEST(VariableViewerWindow, MapsAreEnteredAndLeftByBackAndBackspace) {
  ViewerWorld w;
  const rt::Handle settings = w.maps().create();
  const rt::Handle colors = w.maps().create();
  w.maps().set(colors, "red", 1);
  w.maps().set_map(settings, "colors", colors);
  w.maps().set_map(w.global_variable, "settings", settings);
  auto& viewer = w.open_global();
  // One click position serves both levels, because each map holds a single entry and its icon is
  // on the first row.
  w.world.click(W::kEnterX, W::kRowY);
  EXPECT_EQ(viewer.variable_view, "global.settings");
  w.world.click(W::kEnterX, W::kRowY);
  EXPECT_EQ(viewer.variable_view, "global.settings.colors");
  // The level counts the parts of the path: 0 is the top level, global is 1, settings 2 and colors
  // 3.
  EXPECT_EQ(viewer.variable_level, 3);
  EXPECT_TRUE(w.drew("red : 1"));

  w.key(rt::vk::kBackspace);
  EXPECT_EQ(viewer.variable_view, "global.settings");
  EXPECT_EQ(viewer.object, settings);
  // With text in the search box Backspace edits that text and must not leave the map. The box is
  // emptied afterwards so the Back button is tested from a plain state.
  viewer.boxes.text_box[0] = "x";  // typed into the search box
  w.key(rt::vk::kBackspace);
  EXPECT_EQ(viewer.variable_level, 2) << "the key belonged to the search text";
  viewer.boxes.text_box[0] = "";
  w.world.click(289, 509);  // Back
  EXPECT_EQ(viewer.variable_view, "global");
  EXPECT_EQ(viewer.search(), "");
  w.world.click(289, 509);
  EXPECT_EQ(viewer.variable_level, 0);
  EXPECT_EQ(viewer.variable_view, "");
  EXPECT_TRUE(w.drew("Global Variable"));
}

TEST(VariableViewerWindow, TheTopLevelListsButtonsOnDecksThatAreOnAndFilters) {
  ViewerWorld w;
  auto& viewer = w.open();
  EXPECT_TRUE(w.drew("Global Variable"));
  EXPECT_TRUE(w.drew("btn7"));
  // ViewerWorld puts btn7 on deck 0, which is on, and off1 on deck 1, which is off.
  EXPECT_FALSE(w.drew("off1")) << "its deck is off";
  viewer.boxes.text_box[0] = "zz";
  w.world.step();
  // The global entry stays although "zz" does not occur in its name; the filter takes away the
  // button.
  EXPECT_TRUE(w.drew("Global Variable"));
  EXPECT_FALSE(w.drew("btn7"));
}

TEST(VariableViewerWindow, OpenedFromTheCommandEditorItShowsThatButtonsMap) {
  ViewerWorld w;
  auto& viewer = w.open(rt::Value("btn7"));
  EXPECT_EQ(viewer.variable_view, "btn7");
  EXPECT_EQ(viewer.variable_level, 1);
  // The button's map does hold the keys global and local, set by add_button as plain handles, so
  // an empty list proves they are skipped.
  EXPECT_TRUE(viewer.variable_list.empty()) << "local and global are not listed at the root";
  w.world.click(289, 509);
  // The extra frames would show a viewer that went back into btn7 because it was opened from that
  // button.
  w.world.step(2);
  EXPECT_EQ(viewer.variable_level, 0) << "back at the top level, it stays there";
}

// A run that ends, or a reset, frees the map on screen: the viewer leaves it
// before reading it (reading a freed map is a runtime error).
TEST(VariableViewerWindow, AMapFreedWhileShownIsLeftAtOnce) {
  ViewerWorld w;
  const rt::Handle variables = w.maps().find(w.persistent_local, "btn7").handle();
  // Gives the map a row, so that a viewer still reading it in the next frame would touch freed
  // data.
  w.maps().set(variables, "hp", 3);
  auto& viewer = w.open(rt::Value("btn7"));
  ASSERT_EQ(viewer.object, variables);
  w.maps().remove(w.persistent_local, "btn7");
  EXPECT_NO_THROW(w.world.step());
  EXPECT_EQ(viewer.variable_level, 0);
  EXPECT_EQ(viewer.object, rt::kNoHandle);
  EXPECT_EQ(viewer.variable_view, "");
}

TEST(VariableViewerWindow, ALevelAboveThatIsGoneSendsBackToTheTopLevel) {
  ViewerWorld w;
  const rt::Handle settings = w.maps().create();
  w.maps().set(settings, "a", 1);
  w.maps().set_map(w.global_variable, "settings", settings);
  auto& viewer = w.open_global();
  w.world.click(W::kEnterX, W::kRowY);
  ASSERT_EQ(viewer.object, settings);
  // The shown map lives on; the one above it goes.
  ASSERT_EQ(w.maps().take(w.global_variable, "settings"), settings);
  // Services points at global_variable, which keeps its old handle, so Back meets a handle whose
  // map no longer exists.
  w.maps().destroy(w.global_variable);
  w.world.step();
  EXPECT_NO_THROW(w.world.click(289, 509));
  EXPECT_EQ(viewer.variable_level, 0);
  EXPECT_EQ(viewer.object, rt::kNoHandle);
  // After take no other map owns settings, so the test has to free it.
  w.maps().destroy(settings);
}

// A delete asks nothing: the frame loop never waits on it.
TEST(VariableViewerWindow, DeletingTakesTheKeyAtOnceAndFreesNestedListsWithIt) {
  ViewerWorld w;
  const rt::Handle outer = w.lists().create();
  const rt::Handle inner = w.lists().create();
  w.lists().add(outer, static_cast<double>(inner));
  // The list stores the inner handle as a number; the mark is what makes it a nested list that is
  // freed along with outer.
  w.lists().mark_list(outer, 0);
  w.maps().set_list(w.global_variable, "lists", outer);
  // Other lists live in the world, such as main_json, so the check is on a difference of two and
  // not on a total.
  const std::size_t lists_before = w.lists().count();
  w.open_global();
  w.world.click(W::kDeleteX, W::kRowY);
  EXPECT_TRUE(w.dialogs->asked().empty());
  EXPECT_FALSE(w.maps().has(w.global_variable, "lists"));
  EXPECT_FALSE(w.lists().exists(outer));
  EXPECT_FALSE(w.lists().exists(inner));
  EXPECT_EQ(w.lists().count(), lists_before - 2);
}

// The program's own globals that are plain values may go (the program
// writes them again); the lists it keeps there may not.
TEST(VariableViewerWindow, TheProgramsPlainGlobalsAreDeletedItsListsRefused) {
  const struct {
    const char* key;
    bool list;
    bool deleted;
  } cases[] = {
      {"main_directory", false, true},
      {"mouse_x", false, true},
      {"elapsed_time", false, true},
      {"twitch_accounts", true, false},
      {"trigger_type", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A new world for each case keeps the key on the first row and the toast log free of earlier
    // refusals.
    ViewerWorld w;
    if (c.list)
      w.maps().set_list(w.global_variable, c.key, w.lists().create());
    else
      w.maps().set(w.global_variable, c.key, 12);
    w.open_global();
    w.world.click(W::kDeleteX, W::kRowY);
    EXPECT_TRUE(w.dialogs->asked().empty());
    EXPECT_EQ(w.maps().has(w.global_variable, c.key), !c.deleted);
    if (c.deleted) {
      EXPECT_TRUE(w.toasts.texts.empty());
    } else {
      // Must stop the test on failure, since back() on an empty vector is undefined.
      ASSERT_FALSE(w.toasts.texts.empty());
      EXPECT_EQ(w.toasts.texts.back(), std::string(c.key) + " is kept by the program and cannot be deleted.");
    }
  }
}

TEST(VariableViewerWindow, CopiesAPathAValueAndTheMapAsJson) {
  ViewerWorld w;
  w.maps().set(w.global_variable, "score", 1.5);
  w.open_global();
  w.world.click(W::kCopyValueX, W::kRowY);
  // The copied value has the display format with two decimals, while the JSON below writes the
  // same number as 1.5.
  EXPECT_EQ(w.clipboard(), "1.50");
  EXPECT_EQ(w.toasts.texts.back(), "Variable value has been copied to clipboard.");
  w.world.click(W::kCopyPathX, W::kRowY);
  EXPECT_EQ(w.clipboard(), "global.score");
  w.world.click(173, 76);  // Copy, after the path
  EXPECT_EQ(w.clipboard(), "global");
  w.world.click(149, 509);  // Copy JSON
  EXPECT_EQ(w.clipboard(), "{ \"score\": 1.5 }");
}

TEST(VariableViewerWindow, ArraysExpandTheirElementsAreDeletedAndTheirMapsEntered) {
  ViewerWorld w;
  const rt::Handle list = w.lists().create();
  const rt::Handle element = w.maps().create();
  w.maps().set(element, "name", "n");
  w.lists().add(list, 5);
  w.lists().add(list, static_cast<double>(element));
  w.lists().mark_map(list, 1);
  w.maps().set_list(w.global_variable, "list", list);
  auto& viewer = w.open_global();
  EXPECT_TRUE(w.drew("list : Array (2) [Content is hidden]"));
  w.world.click(W::kEnterX, W::kRowY);
  EXPECT_EQ(viewer.view_array, "list");
  // An expanded array is drawn as one text with line breaks, so the whole block is compared; a map
  // element appears as Object.
  EXPECT_TRUE(w.drew("list : Array (2) [\n   5,\n   Object\n]"));
  w.world.click(90 + 11, 118 + 11);  // the first element's delete mark, no question
  EXPECT_EQ(w.lists().size(list), 1u);
  EXPECT_TRUE(w.dialogs->asked().empty());
  // Deleting the 5 moved the map from index 1 to 0, so the path below reads list[0]. A stale index
  // would point past the end of a list of one.
  w.world.click(W::kEnterX, 117 + 11);  // the map, now first
  EXPECT_EQ(viewer.variable_view, "global.list[0]");
  EXPECT_EQ(viewer.object, element);
  w.world.click(W::kCopyPathX, W::kRowY);
  EXPECT_EQ(w.clipboard(), "global.list[0].name");
}

TEST(VariableViewerWindow, DeletingAnElementThatHoldsAListFreesThatList) {
  ViewerWorld w;
  const rt::Handle list = w.lists().create();
  const rt::Handle nested = w.lists().create();
  w.lists().add(nested, 1);
  w.lists().add(list, static_cast<double>(nested));
  w.lists().mark_list(list, 0);
  w.maps().set_list(w.global_variable, "list", list);
  w.open_global();
  w.world.click(W::kEnterX, W::kRowY);
  w.world.click(90 + 11, 118 + 11);
  // Size 0 shows that the element went and the outer list stayed; the nested list is freed
  // although it was reachable just through that element.
  EXPECT_EQ(w.lists().size(list), 0u);
  EXPECT_FALSE(w.lists().exists(nested));
}

TEST(VariableViewerWindow, ExpandingAStringOfMoreThan50000CharactersAsksFirst) {
  ViewerWorld w;
  w.maps().set(w.global_variable, "big", std::string(50001, 'x'));
  auto& viewer = w.open_global();
  // Answers are queued ahead of the click, because the dialog is answered from the script while
  // the click is handled.
  w.answer(false);
  w.world.click(W::kEnterX, W::kRowY);
  EXPECT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(viewer.view_string, "") << "No leaves it cut";
  w.answer(true);
  w.world.click(W::kEnterX, W::kRowY);
  EXPECT_EQ(viewer.view_string, "big");
  w.maps().set(w.global_variable, "big", std::string(50000, 'x'));
  // view_string still names big after its value was replaced, so the first click collapses it and
  // the second expands it. No answer is queued for either, and the count stays at the two earlier
  // questions.
  w.world.click(W::kEnterX, W::kRowY);  // collapse
  w.world.click(W::kEnterX, W::kRowY);
  EXPECT_EQ(w.dialogs->asked().size(), 2u) << "50000 characters expand without a question";
  EXPECT_EQ(viewer.view_string, "big");
}

}  // namespace
