/*
 * Plays both halves of the gallery edit on the headless bench and checks the widgets, the
 * clipboard and finally the golden. InjectedInput turns each step of the edit into key state, text
 * and frames of the bench it refers to.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/golden.h"
#include "gallery.h"

namespace {

using ui_test::GalleryWindow;

// The gallery's input as the system would deliver it, one frame per event.
class InjectedInput final : public ui_test::GalleryInput {
 public:
  explicit InjectedInput(ui_test::UiWorld& world) : world_(world) {}

  void click(int x, int y) override {
    world_.move(x, y);
    world_.click(x, y);
  }
  void type(const std::string& text) override {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool altgr = c == '@';
      // Letters take their upper-case code, so 'm' is sent as 'M', while digits and space stay as
      // they are. '@' is Q with the right Alt held around it.
      const int code = altgr ? 'Q' : c == '.' ? 190 : std::toupper(static_cast<unsigned char>(c));
      if (altgr) world_.input().inject_key_down(rt::vk::kRightAlt);
      world_.input().inject_key_down(code);
      world_.type(std::string(1, c));
      // A doubled character: the key's auto-repeat, a second down without an up.
      if (i + 1 < text.size() && text[i + 1] == c) {
        world_.input().inject_key_down(code);
        world_.type(std::string(1, c));
        // The second character has been sent already: "zz" makes two downs, two texts and one up.
        ++i;
      }
      world_.input().inject_key_up(code);
      if (altgr) world_.input().inject_key_up(rt::vk::kRightAlt);
      world_.step();
    }
  }
  void ctrl(char letter) override {
    world_.input().inject_key_down(rt::vk::kLeftControl);
    // Control gets a frame of its own before the letter and is let go only after it.
    world_.step();
    world_.key(letter);
    world_.input().inject_key_up(rt::vk::kLeftControl);
    world_.step();
  }
  void key(int code) override { world_.key(code); }
  // Replaces what the edit copied, so the next paste inserts this text.
  void another_program_copies(const std::string& text) override { world_.runtime().clipboard().set_text(text); }

 private:
  ui_test::UiWorld& world_;
};

TEST(Gallery, TheEditClicksTypesCopiesAndPastesThenMatchesItsGolden) {
  ui_test::GalleryWorld g;
  InjectedInput input(g.world);
  g.world.step();
  ui_test::gallery_edit_until_copy(input);
  // Checked between the halves, because the second one overwrites the clipboard.
  EXPECT_EQ(g.window->clicks, 1);
  EXPECT_TRUE(g.window->checked);
  EXPECT_EQ(g.window->text(), ui_test::kGalleryCopied);
  EXPECT_EQ(g.world.runtime().clipboard().text(), ui_test::kGalleryCopied);
  ui_test::gallery_edit_after_copy(input);
  // The box holds the typed text, a space, the pasted copy and the other program's text, which
  // brings its own leading space.
  EXPECT_EQ(g.window->text(), ui_test::kGalleryFinalText);
  EXPECT_FALSE(g.window->box_focused());
  EXPECT_TRUE(ui_test::matches_golden(g.world.screen(), ui_test::kGalleryGolden, ui_test::Tolerance::GlyphEdges));
}

}  // namespace
