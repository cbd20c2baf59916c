// The looks the unfocused boxes keep between frames: only boxes in view
// are composed, the kept looks stay within their bound of bytes, and the
// least recently drawn make room first.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "runtime/graphics/display.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;

ui::text_box::BoxLayout kept_box(int index, double x, double y) {
  ui::text_box::BoxLayout layout;
  layout.box_index = index;
  layout.x = x;
  layout.y = y;
  layout.width = 100;
  layout.height = 30;
  return layout;
}

// A 100 x 30 box's surface (its inside and a margin) and a text of 4 bytes.
constexpr std::size_t kLookBytes = 4 * 106 * 36 + 4;

int texts_composed(TextBoxWorld& t) {
  int count = 0;
  for (const rt::DrawCall& call : t.world.draw_log()) count += call.call == "text" ? 1 : 0;
  return count;
}

// The boxes of the window, one a row, each showing "box" and its index.
void show_boxes(TextBoxWorld& t, std::initializer_list<int> indexes) {
  t.window->boxes.clear();
  t.window->owner.text_box.assign(10, "");
  for (int index : indexes) {
    t.window->boxes.push_back(kept_box(index, 10, 5 + 15.0 * static_cast<double>(t.window->boxes.size())));
    t.window->owner.text_box[static_cast<std::size_t>(index)] = "box" + std::to_string(index);
  }
}

TEST(TextBoxKeptLooks, ABoxOutOfViewIsComposedOnlyOnceItComesIntoView) {
  TextBoxWorld t;  // 300 x 200
  t.window->boxes.assign(1, kept_box(0, 10, 230));
  t.window->owner.text_box.assign(1, "below");
  t.world.step();
  EXPECT_EQ(texts_composed(t), 0);
  EXPECT_EQ(ui::text_box::shared_state(t.context()).kept_looks.size(), 0u);
  t.window->owner.text_box[0] = "changed below";
  t.world.step();
  EXPECT_EQ(texts_composed(t), 0);

  // Back in view it shows its text as it stands, as a box drawn there from the start does.
  t.window->boxes[0].y = 150;
  t.world.step();
  EXPECT_EQ(texts_composed(t), 1);
  TextBoxWorld fresh;
  fresh.window->boxes.assign(1, kept_box(0, 10, 150));
  fresh.window->owner.text_box.assign(1, "changed below");
  fresh.world.step();
  EXPECT_EQ(t.world.screen().pixels, fresh.world.screen().pixels);
}

TEST(TextBoxKeptLooks, ABoxReachingIntoViewByAnEdgeIsComposed) {
  struct Case {
    double x, y;
    bool composed;
  };
  const Case cases[] = {{10, 195, true}, {10, -25, true}, {295, 10, true}, {-95, 10, true},
                        {10, 205, false}, {10, -40, false}, {310, 10, false}, {-110, 10, false}};
  for (const Case& c : cases) {
    TextBoxWorld t;
    t.window->boxes.assign(1, kept_box(0, c.x, c.y));
    t.window->owner.text_box.assign(1, "edge");
    t.world.step();
    EXPECT_EQ(texts_composed(t), c.composed ? 1 : 0) << c.x << "," << c.y;
  }
}

TEST(TextBoxKeptLooks, TheKeptLooksStayWithinTheirBoundAndFreeWhatTheyLetGo) {
  TextBoxWorld t(300, 200);
  ui::text_box::shared_state(t.context()).kept_looks = ui::text_box::KeptLooks(3 * kLookBytes);
  show_boxes(t, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  std::set<rt::Handle> surfaces;
  for (int frame = 0; frame < 3; ++frame) {
    t.world.step();
    const ui::text_box::KeptLooks& looks = ui::text_box::shared_state(t.context()).kept_looks;
    EXPECT_EQ(looks.size(), 3u);
    EXPECT_LE(looks.bytes(), 3 * kLookBytes);
    // Ten looks cycling through room for three: each is composed afresh.
    EXPECT_EQ(texts_composed(t), 10);
    for (const rt::DrawCall& call : t.world.draw_log())
      if (call.call == "surface part") surfaces.insert(call.image);
  }
  EXPECT_EQ(surfaces.size(), 30u) << "a new surface for each look composed";
  std::size_t alive = 0;
  for (rt::Handle surface : surfaces) alive += t.world.display().surface_exists(surface) ? 1 : 0;
  EXPECT_EQ(alive, 3u);
}

TEST(TextBoxKeptLooks, TheLeastRecentlyDrawnLookMakesRoomFirst) {
  TextBoxWorld t;
  ui::text_box::shared_state(t.context()).kept_looks = ui::text_box::KeptLooks(3 * kLookBytes);
  show_boxes(t, {0, 1, 2});
  t.world.step();
  EXPECT_EQ(texts_composed(t), 3);
  show_boxes(t, {2, 1, 0});  // box 2 is now the least recently drawn, though kept last
  t.world.step();
  EXPECT_EQ(texts_composed(t), 0);
  show_boxes(t, {0, 1, 3});
  t.world.step();
  EXPECT_EQ(texts_composed(t), 1);
  t.world.step();
  EXPECT_EQ(texts_composed(t), 0) << "boxes 0, 1 and 3 are all kept";
  show_boxes(t, {2});
  t.world.step();
  EXPECT_EQ(texts_composed(t), 1) << "box 2 made room for box 3";
}

TEST(TextBoxKeptLooks, ALookLargerThanTheBoundIsStillKeptWhileItIsTheLastDrawn) {
  TextBoxWorld t;
  ui::text_box::shared_state(t.context()).kept_looks = ui::text_box::KeptLooks(1);
  show_boxes(t, {0});
  t.world.step();
  EXPECT_EQ(texts_composed(t), 1);
  t.world.step();
  EXPECT_EQ(texts_composed(t), 0);
  EXPECT_EQ(ui::text_box::shared_state(t.context()).kept_looks.size(), 1u);
}

}  // namespace
