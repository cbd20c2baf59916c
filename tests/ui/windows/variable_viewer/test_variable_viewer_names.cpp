// A row's name, drawn again in its type colour, lands on the name's own
// pixels wherever its line puts it: at the left of a line read left to
// right, at the right of one read right to left (a Hebrew or Arabic name
// before its value), in two places for a name of both scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "ui/paint/palette.h"
#include "ui/windows/variable_viewer/value_text.h"
#include "viewer_world.h"

namespace {

using viewer_test::ViewerWorld;
namespace colour = ui::variable_viewer::colour;

enum class Anchor { Left, Right };

struct NamePiece {
  const char* text;
  Anchor anchor;       // the end of the row's line it is placed from
  const char* margin;  // what stands between it and that end
};

struct NamedRow {
  const char* what;
  const char* name;
  rt::Value value;
  std::uint32_t colour;
  std::vector<NamePiece> pieces;
};

bool is_ink_of(const rt::Rgba& p, std::uint32_t type_colour) {
  const int r = static_cast<int>(type_colour & 0xFF), g = static_cast<int>(type_colour >> 8 & 0xFF),
            b = static_cast<int>(type_colour >> 16 & 0xFF);
  // The channel the type colour leads with stands out as far.
  const int lead = std::max({r, g, b});
  const int rest = r + g + b - lead - std::min({r, g, b});
  const int pr = p.r, pg = p.g, pb = p.b;
  const int p_lead = lead == r ? pr : lead == g ? pg : pb;
  const int p_rest = lead == r ? std::max(pg, pb) : lead == g ? std::max(pr, pb) : std::max(pr, pg);
  return p_lead - p_rest > (lead - rest) / 2;
}

bool is_grey_ink(const rt::Rgba& p) {
  return p.r >= 200 && p.g >= 200 && p.b >= 200 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 24;
}

TEST(VariableViewerNames, TheColouredNameLandsOnTheNamesOwnPixels) {
  const NamedRow rows[] = {
      {"a Hebrew name", "ניקוד", rt::Value(42), colour::kNumber, {{"ניקוד :", Anchor::Right, ""}}},
      {"an Arabic name", "النقاط", rt::Value(7), colour::kNumber, {{"النقاط :", Anchor::Right, ""}}},
      {"a Hebrew name with a Hebrew text", "כותרת", rt::Value("שלום"), colour::kString,
       {{"כותרת :", Anchor::Right, ""}}},
      {"a Latin name with a Hebrew text", "title", rt::Value("שלום"), colour::kString,
       {{"title :", Anchor::Left, ""}}},
      // The value stands between the two scripts of the name.
      {"a name Latin, then Hebrew", "score ניקוד", rt::Value(5), colour::kNumber,
       {{"score ", Anchor::Left, ""}, {"ניקוד :", Anchor::Right, ""}}},
      {"a name Latin, then Hebrew, with a Hebrew text", "score ניקוד", rt::Value("שלום"), colour::kString,
       {{"score ", Anchor::Left, ""}, {"ניקוד :", Anchor::Right, "\""}}},
      // The number takes the direction of the Latin before it.
      {"a name Hebrew, then Latin", "ניקוד abc", rt::Value(5), colour::kNumber,
       {{"abc :", Anchor::Left, ""}, {"ניקוד ", Anchor::Right, ""}}},
      {"a name Hebrew, then Latin, with a Hebrew text", "ניקוד abc", rt::Value("שלום"), colour::kString,
       {{"ניקוד abc :", Anchor::Right, ""}}},
  };
  for (const NamedRow& row : rows) {
    SCOPED_TRACE(row.what);
    ViewerWorld w;
    w.maps().set(w.global_variable, row.name, row.value);
    w.open_global();
    w.world.move(0, 0);
    w.world.step();
    const std::string start = std::string(row.name) + " : ";
    const rt::DrawCall* line = nullptr;
    std::vector<const rt::DrawCall*> coloured;
    for (const rt::DrawCall& call : w.world.draw_log()) {
      if (call.call != "text") continue;
      if (call.colour == ui::palette::kBrightText.runtime() && call.text.rfind(start, 0) == 0) line = &call;
      if (call.colour == row.colour) coloured.push_back(&call);
    }
    ASSERT_NE(line, nullptr);
    // Where the coloured drawings show: the text as far as its clip lets it.
    std::vector<std::pair<double, double>> spans;
    for (const rt::DrawCall* call : coloured) {
      EXPECT_EQ(call->y, line->y);
      double from = call->x, to = call->x + call->width;
      if (call->clipped) {
        from = std::max(from, call->clip_x);
        to = std::min(to, call->clip_x + call->clip_width);
      }
      if (to > from) spans.emplace_back(from, to);
    }
    std::sort(spans.begin(), spans.end());
    rt::Display& d = w.world.context().display();
    d.set_font(line->font);
    std::vector<std::pair<double, double>> expected;
    for (const NamePiece& piece : row.pieces) {
      const double width = d.string_width(piece.text), margin = d.string_width(piece.margin);
      const double from = piece.anchor == Anchor::Left ? line->x + margin : line->x + line->width - margin - width;
      expected.emplace_back(from, from + width);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(spans, expected);

    // On the screen: the name's glyphs wholly in the type colour, and that
    // colour nowhere else on the line. A glyph's edge may reach a pixel
    // past its advance.
    const rt::Image screen = w.world.screen();
    const auto within = [&spans](double px, double slack) {
      return std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
        return px + 1 > span.first - slack && px < span.second + slack;
      });
    };
    int grey_in_name = 0, colour_outside = 0, colour_in_name = 0;
    // The list's frame line runs along the first row's top pixel.
    for (int py = static_cast<int>(line->y) + 1; py < static_cast<int>(line->y + line->height); ++py) {
      for (int px = static_cast<int>(line->x); px < static_cast<int>(line->x + line->width); ++px) {
        const rt::Rgba p = rt::unpack_rgba(screen.pixels[static_cast<std::size_t>(py) * screen.width + px]);
        if (is_ink_of(p, row.colour)) {
          if (within(px, 1))
            ++colour_in_name;
          else
            ++colour_outside;
        } else if (is_grey_ink(p) && within(px, -1)) {
          ++grey_in_name;
        }
      }
    }
    EXPECT_GT(colour_in_name, 20);
    EXPECT_EQ(colour_outside, 0);
    EXPECT_EQ(grey_in_name, 0);
  }
}

}  // namespace
