// Drawing a text box and its scroll bars.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/text_box/text_box_call.h"
#include "ui/widgets/scroll_bar.h"

namespace ui::text_box {

namespace {

struct StyleColours {
  rt::Colour fill, border, text, selection;
};

// By style, 0xBBGGRR.
constexpr StyleColours kStyles[] = {
    {0xEEEEEE, 0x111111, 0x000000, 0x808080}, {0x222222, 0xDDDDDD, 0xEEEEEE, 0x808080},
    {0x070707, 0xD5D5D5, 0xE1E1E1, 0x808080}, {0x555555, 0x555555, 0x888888, 0x808080},
    {0x555555, 0xBBBBBB, 0xBBBBBB, 0xC0C0C0}, {0x99E3E9, 0x111111, 0x000000, 0x60B0B0},
    {0xEEEEEE, 0x111111, 0x000000, 0x808080}, {0xF5BAAF, 0x111111, 0x000000, 0x756A4F},
    {0xBAF5AF, 0x111111, 0x000000, 0x6A754F}, {0xAFBAF5, 0x111111, 0x000000, 0x4F6A75},
    {0x555555, 0x555555, 0x888888, 0x808080},
};

const StyleColours& colours_of(int style) { return kStyles[std::clamp(style, 0, 10)]; }

long long lines_in(double height) { return static_cast<long long>(std::ceil(height / kLineHeight)); }

// Lines line .. line + count - 1 of the text with their line feeds, as a view.
std::string_view lines_view(std::string_view text, long long line, long long count) {
  std::size_t start = 0;
  for (long long i = 0; i < line; ++i) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  if (count <= 0) return {};
  std::size_t end = start;
  for (long long i = 0; i < count; ++i) {
    const std::size_t feed = text.find('\n', i == 0 ? start : end + 1);
    if (feed == std::string_view::npos) return text.substr(start);
    end = feed;
  }
  return text.substr(start, end - start);
}

// Characters this far outside the inside are still drawn, for the glyphs'
// overhang.
constexpr double kShownSlack = 16;

// Draws the rows with their first at (x, y), each cut to the characters that
// reach the box's inside: what a box costs a frame follows what it shows,
// not what it holds.
void draw_rows(const BoxCall& call, rt::Display& display, TextMeasure& measure, double x, double y,
               std::string_view rows) {
  if (rows.empty()) return;
  const double from = -x - kShownSlack, to = call.layout.width - x + kShownSlack;
  if (masked_style(call.layout.style)) {
    // A masked text shows one star a character, line breaks included, on one row.
    const std::size_t count = char_count(rows);
    const double star = measure.char_width("*");
    std::size_t first = 0, last = count;
    if (star > 0) {
      if (from > 0) first = std::min(count, static_cast<std::size_t>(std::floor(from / star)));
      last = std::min(count, first + static_cast<std::size_t>(std::ceil((to - std::max(from, 0.0)) / star)) + 1);
    }
    if (last > first) display.draw_text(x + star * static_cast<double>(first), y, std::string(last - first, '*'));
    return;
  }
  struct Row {
    std::string_view line;
    ShownPart part;
  };
  std::vector<Row> shown;
  bool cut_head = false, cut_tail = false;
  for (std::size_t start = 0;;) {
    const std::size_t feed = rows.find('\n', start);
    const std::string_view line = rows.substr(start, feed == std::string_view::npos ? rows.npos : feed - start);
    const ShownPart part = measure.shown_part(line, from, to);
    cut_head = cut_head || part.start > 0;
    cut_tail = cut_tail || part.end < line.size();
    shown.push_back({line, part});
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  if (!cut_head && !cut_tail) {
    display.draw_text(x, y, std::string(rows));
    return;
  }
  if (!cut_head) {
    // One text as before, each row ending where the inside does.
    std::string joined;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) joined += '\n';
      joined.append(shown[i].line.substr(0, shown[i].part.end));
    }
    display.draw_text(x, y, joined);
    return;
  }
  // Rows scrolled past their start: each from its first shown character,
  // a row apart as one text of several lines would be.
  const double step = display.string_height("M");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ShownPart& part = shown[i].part;
    if (part.end > part.start)
      display.draw_text(x + part.x, y + step * static_cast<double>(i),
                        std::string(shown[i].line.substr(part.start, part.end - part.start)));
  }
}

// The shared surface grows to the biggest box drawn, not the window: a box
// copies from it every frame, and a copy costs the surface's size.
void ensure_surface(BoxCall& call, rt::Display& display) {
  Context& context = call.context;
  const int width = static_cast<int>(std::ceil(call.layout.width)) + 6;
  const int height = static_cast<int>(std::ceil(call.layout.height)) + 6;
  const bool exists = display.surface_exists(context.text_surface);
  if (exists && display.surface_width(context.text_surface) >= width &&
      display.surface_height(context.text_surface) >= height)
    return;
  int new_width = width, new_height = height;
  if (exists) {
    new_width = std::max(width, display.surface_width(context.text_surface));
    new_height = std::max(height, display.surface_height(context.text_surface));
    display.surface_free(context.text_surface);
  }
  context.text_surface = display.surface_create(new_width, new_height);
}

void draw_focused_inside(BoxCall& call, rt::Display& display, TextMeasure& measure) {
  const Context& context = call.context;
  const SharedState& state = shared_state(call.context);
  const StyleColours& colours = colours_of(call.layout.style);
  const double height = call.layout.height;
  const double tx = state.text_x, ty = state.text_y;
  if (context.text_cursor[0] != context.text_cursor[1]) {
    const auto n = static_cast<long long>(count_line_feeds(call.before));
    double sy = kLineHeight * static_cast<double>(n) - 2;
    const double xe = measure.line_width(string_get_line(call.before + call.selected, n, 1));
    const double xs = measure.line_width(string_get_line(call.before, n, 1));
    display.set_colour(colours.selection);
    if (sy + ty + kLineHeight > 0 && sy + ty < height)
      display.draw_rectangle(xs + tx, sy + ty, xe + tx, sy + ty + kLineHeight, false);
    const auto m = static_cast<long long>(count_line_feeds(call.selected));
    for (long long i = 1; i <= m; ++i) {
      sy += kLineHeight;
      if (sy + ty + kLineHeight <= 0) continue;
      if (sy + ty >= height) break;
      const double w = measure.line_width(string_get_line(call.selected, i, 1));
      display.draw_rectangle(tx, sy + ty, w + tx + 3, sy + ty + kLineHeight, false);
    }
  }
  display.set_colour(colours.text);
  const auto first = static_cast<long long>(std::trunc(std::abs(ty - kTextOrigin))) / static_cast<long long>(kLineHeight);
  draw_rows(call, display, measure, tx, ty - 2 + kLineHeight * static_cast<double>(first),
            lines_view(call.text, first, lines_in(height)));
  if (caret_shown(call.context)) display.draw_text(call.caret_x - 4, call.caret_y - 23, "|");
}

// Composes the box's inside in the corner of `surface`.
void compose(BoxCall& call, rt::Display& display, rt::Handle surface) {
  Context& context = call.context;
  const BoxLayout& layout = call.layout;
  const StyleColours& colours = colours_of(layout.style);
  const bool popped = call.map_backed && call.caller_target != -1;
  if (popped) display.surface_reset_target();
  display.surface_set_target(surface);
  // Only the box's corner of the surface is used: clearing the rest of the
  // shared one would cost a window's worth of pixels per box.
  display.set_alpha(1);
  display.set_colour(colours.fill);
  display.set_blend_mode(rt::BlendMode::Normal);
  display.draw_rectangle(0, 0, layout.width + 5, layout.height + 5, false);
  if (call.focused()) {
    draw_focused_inside(call, display, measure_of(context));
  } else {
    display.set_colour(colours.text);
    draw_rows(call, display, measure_of(context), 4, 2, lines_view(call.text, 0, lines_in(layout.height)));
  }
  // Text past the right and bottom edges must not reach the window.
  display.set_blend_mode(rt::BlendMode::Subtractive);
  display.set_alpha(1);
  display.set_colour(rt::kColourWhite);
  display.draw_rectangle(layout.width, 0, layout.width + 5, layout.height + 5, false);
  display.draw_rectangle(0, layout.height, layout.width + 5, layout.height + 5, false);
  display.set_blend_mode(rt::BlendMode::Normal);
  display.surface_reset_target();
  if (popped) display.surface_set_target(call.caller_target);
}

// An unfocused box shows the same inside until its text, style, size or
// font changes: it is composed once in a surface of its own and copied after.
rt::Handle kept_look(BoxCall& call, rt::Display& display) {
  const BoxLayout& layout = call.layout;
  KeptLooks& looks = shared_state(call.context).kept_looks;
  KeptLook& look = looks.use(call.key);
  if (display.surface_exists(look.surface) && look.style == layout.style && look.font == display.font() &&
      look.width == layout.width && look.height == layout.height && look.text == call.text)
    return look.surface;
  const int width = static_cast<int>(std::ceil(layout.width)) + 6, height = static_cast<int>(std::ceil(layout.height)) + 6;
  if (display.surface_exists(look.surface) &&
      (display.surface_width(look.surface) != width || display.surface_height(look.surface) != height))
    display.surface_free(look.surface);
  if (!display.surface_exists(look.surface)) look.surface = display.surface_create(width, height);
  look.text = call.text;
  look.style = layout.style;
  look.font = display.font();
  look.width = layout.width;
  look.height = layout.height;
  compose(call, display, look.surface);
  looks.settle(call.key, display);
  return look.surface;
}

}  // namespace

bool caret_shown(Context& context) {
  const long long rate = static_cast<long long>(context.runtime().instances().frame_rate());
  const long long t = shared_state(context).timer;
  return rate > 0 && (t % rate < (rate >> 1) || t < rate);
}

void draw_stage(BoxCall& call) {
  Context& context = call.context;
  rt::Display& display = context.display();
  const BoxLayout& layout = call.layout;
  const StyleColours& colours = colours_of(layout.style);
  const double x = layout.x, y = layout.y, width = layout.width, height = layout.height;
  rt::Handle inside = rt::kNoHandle;
  if (call.focused()) {
    ensure_surface(call, display);
    compose(call, display, context.text_surface);
    inside = context.text_surface;
  } else if (display.rectangle_in_view(x, y, x + width, y + height)) {
    // Boxes scrolled out of a list or past the window's edge are many, and
    // their insides would change no pixel: they are neither composed nor kept.
    inside = kept_look(call, display);
  }
  display.set_alpha(call.caller_alpha);
  display.set_colour(colours.selection);
  display.draw_rectangle(x + 2, y + 2, x + width - 1, y + height - 1, true);
  if (inside != rt::kNoHandle) display.draw_surface_part(inside, 0, 0, width + 1, height + 1, x, y);
  display.set_colour(call.focused() ? colours.border ^ 0xFFFFFF : colours.border);
  display.draw_rectangle(x + 1, y + 1, x + width - 2, y + height - 2, true);
  display.set_colour(static_cast<rt::Colour>((colours.border + colours.fill) / 2));
  display.draw_rectangle(x + 2, y + 2, x + width - 3, y + height - 3, true);
}

void scroll_stage(BoxCall& call) {
  const BoxLayout& layout = call.layout;
  if (!layout.scroll_bars) return;
  Context& context = call.context;
  SharedState& state = shared_state(context);
  const double text_width = text_width_of(call);
  const double text_height = kLineHeight * static_cast<double>(call.line_count);
  const double bar_height = call.map_backed ? 10 : 15;
  const std::int64_t vertical_id = 2 * call.key, horizontal_id = 2 * call.key + 1;
  const Caller caller{call.owner.window_id, call.owner.allow_click};
  auto bar = [&](std::int64_t id, double left, double top, double width, double height, double range, double visible,
                 double position, bool vertical) {
    return scr_scroll_bar(context, caller, id, left, top, width, height, range, visible, position, vertical);
  };
  const bool tall = text_height > layout.height - 8 && layout.scroll_bars == 1;
  const bool wide = text_width > layout.width - 8;
  const double range_y = text_height - (layout.height - 8), range_x = text_width - (layout.width - 8);
  const bool live = call.focused() || (!layout.editable && context.text_box_id == kNoWidget);
  if (live) {
    // Halfway values go to the even neighbour.
    if (tall) {
      const double fraction = bar(vertical_id, layout.x + layout.width, layout.y, 15, layout.height, range_y, layout.height - 8,
                                  std::abs(state.text_y - kTextOrigin), true);
      state.text_y = std::nearbyint(kTextOrigin - fraction * range_y);
    } else {
      state.text_y = kTextOrigin;
    }
    if (wide) {
      const double fraction = bar(horizontal_id, layout.x, layout.y + layout.height, layout.width, bar_height, range_x,
                                  layout.width - 8, std::abs(state.text_x - kTextOrigin), false);
      state.text_x = std::nearbyint(kTextOrigin - fraction * range_x);
    } else {
      state.text_x = kTextOrigin;
    }
    return;
  }
  if (tall) bar(vertical_id, layout.x + layout.width, layout.y, 15, layout.height, range_y, layout.height - 8, 0, true);
  if (wide) bar(horizontal_id, layout.x, layout.y + layout.height, layout.width, bar_height, range_x, layout.width - 8, 0, false);
}

}  // namespace ui::text_box
