#include <gtest/gtest.h>

#include "ui/golden.h"
#include "viewer_world.h"

namespace {

using viewer_test::ViewerWorld;

TEST(VariableViewerGolden, ANestedMapWithEveryKindOfRow) {
  ViewerWorld w;
  rt::MapStore& maps = w.maps();
  const rt::Handle settings = maps.create();
  maps.set_map(settings, "colors", maps.create());
  maps.set(settings, "volume", 0.75);
  maps.set(settings, "level", 42);
  maps.set(settings, "title", "Friday stream");
  maps.set(settings, "live", true);
  maps.set(settings, "missing", rt::Value());
  const rt::Handle scores = w.lists().create();
  for (int score : {3, 1, 2}) w.lists().add(scores, score);
  maps.set_list(settings, "scores", scores);
  maps.set_map(w.global_variable, "settings", settings);
  w.open_global();
  w.world.click(ViewerWorld::kEnterX, ViewerWorld::kRowY);
  ASSERT_EQ(w.viewer()->variable_view, "global.settings");
  w.world.move(0, 0);
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "variable_viewer_map", ui_test::Tolerance::GlyphEdges));
}

TEST(VariableViewerGolden, AnExpandedArray) {
  ViewerWorld w;
  const rt::Handle list = w.lists().create();
  w.lists().add(list, 10);
  w.lists().add(list, "two\nlines");
  w.lists().add(list, static_cast<double>(w.maps().create()));
  w.lists().mark_map(list, 2);
  w.lists().add(list, 2.5);
  w.maps().set_list(w.global_variable, "scores", list);
  w.maps().set(w.global_variable, "after", "the next row");
  w.open_global();
  // after, then scores: its expand icon is on the second row.
  w.world.click(ViewerWorld::kEnterX, ViewerWorld::kRowY + 25);
  ASSERT_EQ(w.viewer()->view_array, "scores");
  w.world.move(0, 0);
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "variable_viewer_array", ui_test::Tolerance::GlyphEdges));
}

// Hebrew and Arabic names stand at the right of their values, in their
// type colour; a Latin name before a Hebrew text at the left; a name of
// both scripts in two places, with the number between them.
TEST(VariableViewerGolden, NamesThatReadRightToLeft) {
  ViewerWorld w;
  rt::MapStore& maps = w.maps();
  maps.set(w.global_variable, "ניקוד", 42);
  maps.set(w.global_variable, "النقاط", 7);
  maps.set(w.global_variable, "כותרת", "שלום עולם");
  maps.set(w.global_variable, "title", "שלום");
  maps.set(w.global_variable, "score ניקוד", 5);
  maps.set(w.global_variable, "live", true);
  w.open_global();
  w.world.move(0, 0);
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "variable_viewer_right_to_left", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
