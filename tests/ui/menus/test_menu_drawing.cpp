// What a menu draws: its layers' panels, rows, marks and the results.
#include <gtest/gtest.h>

#include <string>

#include "../golden.h"
#include "menu_world.h"

namespace {

using ui::menus::MenuList;
using ui_test::items;
using ui_test::MenuWorld;

// Layer 0 scrolls and starts with a label; "more" opens a layer with a
// separator and "deeper", which opens a third.
MenuList three_layers() {
  MenuList deeper;
  deeper.add("one", 1.0).add("only", 2.0).add("other", 3.0);
  MenuList more;
  more.add("first", 1.0).separator().label("group").add("second", 2.0);
  more.sub_menu("deeper", std::move(deeper));
  MenuList list;
  list.label("Actions").add("open", 1.0).sub_menu("more", std::move(more)).separator();
  for (int i = 0; i < 22; ++i) list.add("entry " + std::to_string(i), static_cast<double>(i));
  return list;
}

const rt::DrawCall* find_call(MenuWorld& world, const std::string& call, double x, double y) {
  for (const rt::DrawCall& c : world.draw_log())
    if (c.call == call && c.x == x && c.y == y) return &c;
  return nullptr;
}

TEST(MenuDrawing, PanelsRowsAndMarks) {
  MenuWorld world;
  world.open_at(120, 60, three_layers());
  world.point_at_row(0, 2);
  const ui::menus::Layer layer = world.state().layers[0];
  const double x = layer.xx, y = layer.yy;
  ASSERT_TRUE(layer.scrollable);
  const struct {
    const char* name;
    const char* call;
    double x, y;
    rt::Colour colour;
    rt::BlendMode blend;
  } cases[] = {
      {"shadow ring", "rectangle", x - 10, y - 10, 0x777777, rt::BlendMode::Subtractive},
      {"border", "outline", x - 10, y - 10, 0x888888, rt::BlendMode::Normal},
      {"body", "rectangle", x, y, 0x333333, rt::BlendMode::Normal},
      {"gradient", "gradient", x + 3, y + 3, 0x444444, rt::BlendMode::Normal},
      // Rows start below the up mark's strip: 21 + 2 px; label 18, item 21.
      {"hovered sub-menu row", "rectangle", x, y + 21 + 2 + 18 + 21, 0x556633, rt::BlendMode::Normal},
      {"sub-menu mark", "sprite", x - 1, y + 21 + 2 + 18 + 21, 0xFFFFFF, rt::BlendMode::Normal},
  };
  for (const auto& c : cases) {
    const rt::DrawCall* call = find_call(world, c.call, c.x, c.y);
    ASSERT_TRUE(call) << c.name;
    EXPECT_EQ(call->colour, c.colour) << c.name;
    EXPECT_EQ(call->blend, c.blend) << c.name;
  }
  EXPECT_EQ(find_call(world, "sprite", x - 1, y + 21 + 2 + 18 + 21)->frame, 22);
  EXPECT_EQ(world.state().clickable, 2);
}

TEST(MenuDrawing, OuterLayersAreDimmedAndKeepTheirOpenedRow) {
  MenuWorld world;
  world.open_at(120, 60, three_layers());
  world.point_at_row(0, 2);
  world.click_here();
  world.step(5);
  world.move(600, 500);
  const ui::menus::Layer outer = world.state().layers[0];
  const rt::DrawCall* dimming = find_call(world, "rectangle", outer.xx, outer.yy);
  bool dimmed = false;
  for (const rt::DrawCall& c : world.draw_log())
    if (c.call == "rectangle" && c.x == outer.xx && c.y == outer.yy && c.alpha == 0.3) dimmed = true;
  EXPECT_TRUE(dimming);
  EXPECT_TRUE(dimmed);
  const rt::DrawCall* kept = find_call(world, "rectangle", outer.xx, outer.yy + 21 + 2 + 18 + 21);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->colour, 0x556633u);
  EXPECT_EQ(world.state().clickable, -1);
}

// The main window under the menu, for the shadows to darken.
class Backdrop final : public rt::Instance {
 protected:
  void on_draw() override {
    runtime().display().set_colour(0x6A5A4A);
    runtime().display().draw_rectangle(0, 0, 600, 600, false);
  }
};

// Three layers, a label, separators, the sub-menu marks, the scroll marks
// (the upper one dim), and the results of a search over the innermost layer.
TEST(MenuDrawing, GoldenThreeLayersWithSearch) {
  MenuWorld world(520, 520);
  world.instances().create<Backdrop>();
  world.open_at(250, 60, three_layers());
  world.point_at_row(0, 2);
  world.click_here();
  world.step(5);
  world.point_at_row(1, 4);
  world.click_here();
  world.step(5);
  world.type_text("o");
  world.move(5, 5);
  world.step();
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "menu_three_layers_search", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
