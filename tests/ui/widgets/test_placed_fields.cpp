/*
 * Checks how a table of field descriptions becomes working text boxes. The first tests convert
 * single entries with placed_box and compare the layout, which merges the window origin, the entry
 * and a look shared by the fields. The later ones put the whole table in a window, type into its
 * boxes and compare the drawn result with a golden image.
 */
#include "ui/widgets/placed_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../golden.h"
#include "../ui_world.h"
#include "ui/text_box/text_input.h"

namespace {

using ui::PlacedField;
using ui::TextRule;

// Positions are relative to the window. The tests use the entry's index as the box index and as
// the index into the stored texts, so reordering entries changes which field a case means.
constexpr std::array<PlacedField, 3> kFields{{
    {.x = 10, .y = 10, .width = 50, .label_key = "port", .label_x = 66, .label_y = 12, .rule = TextRule::Digits,
     .max_chars = 5},
    {.x = 10, .y = 40, .width = 80, .label_key = "hex", .label_x = 96, .label_y = 42, .rule = TextRule::Hex,
     .max_chars = 6},
    {.x = 10, .y = 70, .width = 120, .label_key = "", .rule = TextRule::Any},
}};

TEST(PlacedFields, AFieldsBoxFollowsItsPlaceAndRule) {
  const struct {
    std::size_t field;
    const char* allowed;
    bool number_box;
    int max_chars;
  } cases[] = {
      {0, "0123456789", true, 5},
      {1, "0123456789ABCDEFabcdef", false, 6},
      {2, "", false, 0},
  };
  const ui::FieldLook look{.height = 23, .style = 1, .forbidden_chars = "\n "};
  for (const auto& c : cases) {
    // The origin is added to the entry's place: 100 + 10 = 110 across, and 200 + 40 = 240 down for
    // the second field.
    const ui::text_box::BoxLayout box = ui::placed_box(kFields[c.field], static_cast<int>(c.field), 100, 200, look);
    EXPECT_EQ(box.box_index, static_cast<int>(c.field));
    EXPECT_EQ(box.x, 110);
    EXPECT_EQ(box.y, 200 + kFields[c.field].y);
    EXPECT_EQ(box.width, kFields[c.field].width);
    EXPECT_EQ(box.height, 23);
    EXPECT_EQ(box.style, 1);
    EXPECT_EQ(box.forbidden_chars, "\n ");
    EXPECT_EQ(box.allowed_chars, c.allowed) << c.field;
    EXPECT_EQ(box.number_box, c.number_box) << c.field;
    EXPECT_EQ(box.max_chars, c.max_chars) << c.field;
  }
}

// Height, forbidden characters and allowed characters come from the entry if it sets them,
// otherwise from the look or the rule. An explicit "ab" replaces the hex set rather than adding to
// it, and keeps_number = false turns off the number box while the digits rule still filters.
TEST(PlacedFields, AFieldsOwnHeightCharactersAndBarStandOverTheLook) {
  const ui::FieldLook look{.height = 23, .style = 4, .forbidden_chars = "\n", .editable = false};
  const struct {
    PlacedField field;
    double height;
    const char* allowed;
    const char* forbidden;
    int scroll_bars;
    bool number_box;
  } cases[] = {
      {{.x = 1, .rule = TextRule::Digits}, 23, "0123456789", "\n", 0, true},
      {{.x = 1, .height = 130, .forbidden_chars = "\t", .scroll_bars = 1}, 130, "", "\t", 1, false},
      // An empty set of its own forbids nothing, where the look's would forbid a line feed.
      {{.x = 1, .rule = TextRule::Digits, .forbidden_chars = "", .keeps_number = false}, 23, "0123456789", "", 0,
       false},
      {{.x = 1, .rule = TextRule::Hex, .allowed_chars = "ab"}, 23, "ab", "\n", 0, false},
  };
  // Looped by index so that a failing check can name its row.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const ui::text_box::BoxLayout box = ui::placed_box(c.field, 7, 100, 200, look);
    EXPECT_EQ(box.x, 101) << i;
    EXPECT_EQ(box.height, c.height) << i;
    EXPECT_EQ(box.allowed_chars, c.allowed) << i;
    EXPECT_EQ(box.forbidden_chars, c.forbidden) << i;
    EXPECT_EQ(box.scroll_bars, c.scroll_bars) << i;
    EXPECT_EQ(box.number_box, c.number_box) << i;
    EXPECT_FALSE(box.editable) << "the look's, as it is this frame";
    EXPECT_EQ(box.style, 4) << i;
  }
}

// A window of the three fields at (20, 10).
class FieldsWindow final : public rt::Instance {
 public:
  explicit FieldsWindow(ui::Context& ui) : ui_(ui) {
    boxes.window_id = 3;
    // Both lists need one slot for each table entry before the first draw, because the boxes store
    // their contents by index.
    boxes.text_box.assign(kFields.size(), "");
    boxes.text_box_number.assign(kFields.size(), 0);
  }
  ui::text_box::BoxOwner boxes;

 protected:
  void on_draw() override {
    // Labels and boxes get the same origin; changing one alone would pull the labels away from
    // their fields.
    ui::draw_field_labels(ui_, kFields, 20, 10, ui::Colour::bgr(0xBBBBBB),
                          [](std::string_view key) { return "Label " + std::string(key); });
    ui::draw_placed_fields(ui_, boxes, kFields, 20, 10, {});
  }

 private:
  ui::Context& ui_;
};

struct FieldsWorld : ui_test::UiWorld {
  FieldsWorld() : UiWorld(220, 120) {
    // The input manager is created before the window, and one frame runs so the boxes have been
    // drawn before a test clicks them.
    instances().create<ui::text_box::TextInputManager>(context());
    window = &instances().create<FieldsWindow>(context());
    step();
  }
  void type_into(std::size_t field, const std::string& typed) {
    // Clicks five pixels inside the box: for the second field, 20 + 10 + 5 = 35 across and 10 + 40
    // + 5 = 55 down.
    click(static_cast<int>(20 + kFields[field].x + 5), static_cast<int>(10 + kFields[field].y + 5));
    // A key is held down while the text arrives and let go afterwards, and one more frame runs
    // before the caller reads the result.
    input().inject_key_down(75);
    type(typed);
    input().inject_key_up(75);
    step();
  }
  FieldsWindow* window = nullptr;
};

// A refused character is dropped by itself and the rest of the input goes on: 80a8 keeps 808.
// Input beyond the limit is cut at the end, so 4455123 keeps its first five digits.
TEST(PlacedFields, EachFieldTakesWhatItsRuleAllows) {
  const struct {
    std::size_t field;
    const char* typed;
    const char* kept;
  } cases[] = {
      {0, "80a8", "808"},         // digits only
      {0, "4455123", "44551"},    // five at most
      {1, "fF9g0z", "fF90"},      // hex digits of either case
      {2, "any text!", "any text!"},
  };
  for (const auto& c : cases) {
    // A new world for each case, so text typed earlier cannot count towards the limit.
    FieldsWorld world;
    world.type_into(c.field, c.typed);
    EXPECT_EQ(world.window->boxes.text_box[c.field], c.kept) << c.typed;
  }
  FieldsWorld world;
  world.type_into(0, "4455");
  EXPECT_EQ(world.window->boxes.text_box_number[0], 4455) << "a digits field keeps its number";
}

TEST(PlacedFields, GoldenLabelsAndBoxes) {
  FieldsWorld world;
  world.window->boxes.text_box = {"4455", "FF8000", "any text"};
  // The pointer waits in the bottom left corner, left of the boxes that start at x 30, so no hover
  // gets into the image.
  world.move(0, 119);
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "placed_fields", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
