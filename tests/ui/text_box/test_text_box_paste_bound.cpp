#include <gtest/gtest.h>

#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "text_box_world.h"
#include "ui/widgets/alert.h"

namespace {

using ui_test::TextBoxWorld;
namespace vk = rt::vk;
using ui::text_box::kMaxPasteBytes;

constexpr int kLetterV = 86;
// Frames the view takes to glide onto a caret a megabyte away: it halves the
// distance each frame.
constexpr int kGlide = 40;

ui::text_box::BoxLayout paste_box(int style = 0) {
  ui::text_box::BoxLayout layout;
  layout.x = 10;
  layout.y = 10;
  layout.width = 200;
  layout.height = 30;
  layout.style = style;
  return layout;
}

struct PasteWorld {
  PasteWorld() {
    t.context().set_alerts(alerts);
    t.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
  }
  void paste(const std::string& clipboard) {
    t.world.runtime().clipboard().set_text(clipboard);
    t.chord({vk::kControl, kLetterV});
  }
  // The longest text the last frame drew.
  std::size_t longest_drawn() const {
    std::size_t longest = 0;
    for (const rt::DrawCall& call : t.world.draw_log())
      if (call.call == "text") longest = std::max(longest, call.text.size());
    return longest;
  }
  // The longest text drawn in any frame while the box's scroll glides to the
  // caret: a box composes its look only in the frames that change it.
  std::size_t longest_drawn_while_gliding() {
    std::size_t longest = 0;
    for (int frame = 0; frame < kGlide; ++frame) {
      t.world.step();
      longest = std::max(longest, longest_drawn());
    }
    return longest;
  }
  TextBoxWorld t;
  ui::AlertState alerts;
  core::CoreState core;
};

TEST(TextBoxPasteBound, APasteKeepsAtMostOneMebibyteAndSaysSoOnce) {
  struct Case {
    const char* name;
    std::string before;
    std::string clipboard;
    std::size_t written;
    bool toast;
  };
  // "é" is two bytes; the second would sit just past the bound.
  const std::string split_at_bound = std::string(kMaxPasteBytes - 1, 'a') + "\xC3\xA9" + "tail";
  const Case cases[] = {
      {"small paste", "", "hello", 5, false},
      {"exactly the bound", "", std::string(kMaxPasteBytes, 'x'), kMaxPasteBytes, false},
      {"ten megabytes", "", std::string(10 * kMaxPasteBytes, 'x'), kMaxPasteBytes, true},
      {"never inside a character", "", split_at_bound, kMaxPasteBytes - 1, true},
      {"only the room left", std::string(kMaxPasteBytes - 10, 'b'), std::string(100, 'x'), kMaxPasteBytes, true},
      {"a full box takes nothing", std::string(kMaxPasteBytes, 'b'), "xyz", kMaxPasteBytes, true},
  };
  for (const Case& c : cases) {
    PasteWorld w;
    w.t.focus_box(paste_box(), c.before, static_cast<double>(c.before.size()), static_cast<double>(c.before.size()));
    w.t.world.step();
    w.paste(c.clipboard);
    EXPECT_EQ(w.t.text().size(), c.written) << c.name;
    EXPECT_EQ(w.t.text().compare(0, c.before.size(), c.before), 0) << c.name;
    ASSERT_EQ(w.alerts.alerts.size(), c.toast ? 1u : 0u) << c.name;
    if (c.toast) {
      EXPECT_EQ(w.alerts.alerts[0], "A text box takes at most 1 MiB: the pasted text was cut.") << c.name;
    }
  }
}

TEST(TextBoxPasteBound, TypingIntoABoxHeldFromAFileIsNotCut) {
  PasteWorld w;
  const std::string big(2 * kMaxPasteBytes, 'b');
  w.t.focus_box(paste_box(), big, 0, 0);
  w.t.world.step();
  w.t.type("x");
  EXPECT_EQ(w.t.text().size(), big.size() + 1);
  EXPECT_TRUE(w.alerts.alerts.empty());
}

// A box draws the part of a pasted megabyte it shows, focused at its end or
// at its start, unfocused, masked, in every frame after the paste.
TEST(TextBoxPasteBound, APastedMegabyteDrawsOnlyWhatTheBoxShows) {
  const std::string line(10 * kMaxPasteBytes, 'w');
  const std::string lines = [] {
    std::string text;
    while (text.size() < kMaxPasteBytes) text += std::string(5000, 'q') + "\n";
    return text;
  }();
  struct Case {
    const char* name;
    int style;
    std::string clipboard;
  };
  const Case cases[] = {{"one long line", 0, line}, {"many long lines", 0, lines}, {"masked", 6, line}};
  constexpr std::size_t kShownAtMost = 1000;  // a 200 px box shows far fewer characters
  for (const Case& c : cases) {
    PasteWorld w;
    w.t.focus_box(paste_box(c.style), "", 0, 0);
    w.t.world.step();
    w.paste(c.clipboard);
    ASSERT_EQ(w.t.text().size(), kMaxPasteBytes) << c.name;
    const std::size_t at_end = w.longest_drawn_while_gliding();
    EXPECT_GT(at_end, 0u) << c.name << ": the caret's end shows text";
    EXPECT_LT(at_end, kShownAtMost) << c.name << ": focused at the end";
    w.t.world.key(vk::kHome);
    EXPECT_LT(w.longest_drawn_while_gliding(), kShownAtMost) << c.name << ": focused";
    // The frame that composes the unfocused box's look.
    w.t.context().text_box_id = ui::kNoWidget;
    w.t.world.step();
    EXPECT_GT(w.longest_drawn(), 0u) << c.name;
    EXPECT_LT(w.longest_drawn(), kShownAtMost) << c.name << ": unfocused";
  }
}

// Scrolled to the end of a long line, the box draws the line's last
// characters where the caret stands.
TEST(TextBoxPasteBound, TheEndOfALongLineStandsAtTheCaret) {
  PasteWorld w;
  w.t.focus_box(paste_box(), "", 0, 0);
  w.t.world.step();
  w.paste(std::string(kMaxPasteBytes - 3, 'm') + "END");
  bool end_drawn = false;
  for (int frame = 0; frame < kGlide; ++frame) {
    w.t.world.step();
    for (const rt::DrawCall& call : w.t.world.draw_log())
      if (call.call == "text" && call.text.size() > 3 && call.text.ends_with("END")) end_drawn = true;
  }
  EXPECT_TRUE(end_drawn);
}

}  // namespace
