// A frame's inputs are compared with the kept picture's as they are added:
// a window is built again exactly when they differ anywhere, in a value, in
// a text or in how many there are, and is kept again from the next frame.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "frame_world.h"
#include "ui/context.h"

// Named: the files of a folder compile together.
namespace picture_inputs {
namespace {

using Fill = std::function<void(ui::frame::PictureInputs&)>;

class FilledWindow final : public ui_test::TestWindow {
 public:
  explicit FilledWindow(ui::Context& ui) : TestWindow(ui, 200, 120) {}
  Fill fill;

 protected:
  bool picture_inputs(ui::frame::PictureInputs& inputs) const override {
    fill(inputs);
    return true;
  }
};

// What a window filled with `now` after `kept` should do: built again or not.
struct Case {
  const char* what;
  Fill now;
  bool builds;
};

// Kept over frames with `kept`, then each case's inputs: built once when
// they differ, kept from then on, and built again when they go back.
void expect_builds(const Fill& kept, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_test::UiWorld world(400, 300);
    world.count_every_pass();
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    FilledWindow& window = world.instances().create<FilledWindow>(world.context());
    window.fill = kept;
    world.move(5, 5);
    world.step(4);
    const int drawn = window.tally->contents_drawn;
    world.step(2);
    ASSERT_EQ(window.tally->contents_drawn, drawn);
    window.fill = c.now;
    world.step();
    EXPECT_EQ(window.tally->contents_drawn, drawn + (c.builds ? 1 : 0));
    world.step(3);
    EXPECT_EQ(window.tally->contents_drawn, drawn + (c.builds ? 1 : 0));
    window.fill = kept;
    world.step(3);
    EXPECT_EQ(window.tally->contents_drawn, drawn + (c.builds ? 2 : 0));
  }
}

TEST(PictureInputsKept, AWindowIsBuiltAgainExactlyWhenItsInputsDifferFromTheKeptOnes) {
  const std::string long_text(300, 'x');
  const Fill kept = [&](ui::frame::PictureInputs& in) {
    in.add(1).add("deck").add(2.5, 7, true).add(long_text).add(std::int64_t{9});
  };
  const std::vector<Case> cases = {
      {"the same", kept, false},
      {"the same, added one by one",
       [&](ui::frame::PictureInputs& in) {
         in.add(1).add("deck").add(2.5).add(7).add(true).add(long_text).add(std::int64_t{9});
       },
       false},
      {"the first value",
       [&](ui::frame::PictureInputs& in) {
         in.add(2).add("deck").add(2.5, 7, true).add(long_text).add(std::int64_t{9});
       },
       true},
      {"the last value",
       [&](ui::frame::PictureInputs& in) {
         in.add(1).add("deck").add(2.5, 7, true).add(long_text).add(std::int64_t{8});
       },
       true},
      {"one of several compared as one",
       [&](ui::frame::PictureInputs& in) {
         in.add(1).add("deck").add(2.5, 7, false).add(long_text).add(std::int64_t{9});
       },
       true},
      {"a text's last letter",
       [&](ui::frame::PictureInputs& in) {
         in.add(1).add("decK").add(2.5, 7, true).add(long_text).add(std::int64_t{9});
       },
       true},
      {"a longer text",
       [&](ui::frame::PictureInputs& in) {
         in.add(1).add("decks").add(2.5, 7, true).add(long_text).add(std::int64_t{9});
       },
       true},
      {"one fewer at the end",
       [&](ui::frame::PictureInputs& in) { in.add(1).add("deck").add(2.5, 7, true).add(long_text); }, true},
      {"one more at the end",
       [&](ui::frame::PictureInputs& in) {
         in.add(1).add("deck").add(2.5, 7, true).add(long_text).add(std::int64_t{9}).add(0);
       },
       true},
      {"a value of another type",
       [&](ui::frame::PictureInputs& in) {
         in.add(1.0).add("deck").add(2.5, 7, true).add(long_text).add(std::int64_t{9});
       },
       true},
      {"nothing", [](ui::frame::PictureInputs&) {}, true},
  };
  expect_builds(kept, cases);
}

// An array reads as its elements added one by one, and a text as its
// length and its bytes: the same bytes in other texts are other inputs.
TEST(PictureInputsKept, ArraysAreTheirElementsAndTextsKeepTheirBounds) {
  using Labels = std::array<std::string, 4>;
  const Labels labels{"Edit", "", std::string(30, 'l'), "Ok"};
  const Fill kept = [labels](ui::frame::PictureInputs& in) {
    in.add(std::array<int, 3>{4, 5, 6}).add("deck").add(std::string(40, 'y')).add(labels).add(1);
  };
  const auto with_labels = [](Labels row) {
    return [row](ui::frame::PictureInputs& in) {
      in.add(std::array<int, 3>{4, 5, 6}).add("deck").add(std::string(40, 'y')).add(row).add(1);
    };
  };
  const std::vector<Case> cases = {
      {"the elements one by one",
       [labels](ui::frame::PictureInputs& in) {
         in.add(4).add(5).add(6).add("deck").add(std::string(40, 'y'));
         for (const std::string& label : labels) in.add(label);
         in.add(1);
       },
       false},
      {"a label of the row", with_labels({"Edit", "", std::string(30, 'l'), "OK"}), true},
      {"the first label of the row", with_labels({"edit", "", std::string(30, 'l'), "Ok"}), true},
      {"two labels of the row split otherwise", with_labels({"Ed", "it", std::string(30, 'l'), "Ok"}), true},
      {"a label of the row longer", with_labels({"Edit", "", std::string(31, 'l'), "Ok"}), true},
      {"an element",
       [labels](ui::frame::PictureInputs& in) {
         in.add(std::array<int, 3>{4, 5, 7}).add("deck").add(std::string(40, 'y')).add(labels).add(1);
       },
       true},
      {"one text split in two",
       [labels](ui::frame::PictureInputs& in) {
         in.add(std::array<int, 3>{4, 5, 6}).add("de").add("ck").add(std::string(40, 'y')).add(labels).add(1);
       },
       true},
      {"a long text's middle byte",
       [labels](ui::frame::PictureInputs& in) {
         std::string text(40, 'y');
         text[20] = 'z';
         in.add(std::array<int, 3>{4, 5, 6}).add("deck").add(text).add(labels).add(1);
       },
       true},
  };
  expect_builds(kept, cases);
}

// Short inputs are compared a word or two at a time, longer texts with their
// length in one step while the kept inputs go on that far: a text of any
// length that differs in any one byte is told apart, one that does not is kept.
TEST(PictureInputsKept, ATextDifferingInAnyOneByteIsToldApart) {
  ui_test::UiWorld world(400, 300);
  world.count_every_pass();
  world.instances().create<ui::text_box::TextInputManager>(world.context());
  FilledWindow& window = world.instances().create<FilledWindow>(world.context());
  std::string shown;
  window.fill = [&shown](ui::frame::PictureInputs& in) { in.add(shown).add(7); };
  world.move(5, 5);
  world.step(4);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 33; ++length) lengths.push_back(length);
  lengths.insert(lengths.end(), {39, 40, 41, 47, 48, 63, 64, 65, 100});
  for (const std::size_t length : lengths) {
    std::string base(length, 'a');
    for (std::size_t i = 0; i < length; ++i) base[i] = static_cast<char>('a' + i % 26);
    shown = base;
    world.step();
    int drawn = window.tally->contents_drawn;
    world.step();
    EXPECT_EQ(window.tally->contents_drawn, drawn) << length;
    for (std::size_t at = 0; at < length; ++at) {
      shown = base;
      shown[at] = '#';
      world.step();
      EXPECT_EQ(window.tally->contents_drawn, drawn + 1) << length << " at " << at;
      shown = base;
      world.step();
      EXPECT_EQ(window.tally->contents_drawn, drawn + 2) << length << " at " << at;
      drawn += 2;
    }
  }
}

}  // namespace
}  // namespace picture_inputs
