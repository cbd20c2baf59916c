// Drawing a text box and its scroll bars.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/frame/picture.h"
#include "ui/text_box/text_box_call.h"
#include "ui/text_box/text_lines.h"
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

// Characters this far outside the inside are still drawn, for the glyphs'
// overhang.
constexpr double kShownSlack = 16;

// The characters of a long line that reads right to left in parts which
// reach from `from` to `to` pixels of it, drawn where they stand: each
// stretch of them in one direction as a text of its own, which a mark of no
// width holds to that direction.
void draw_reordered_pieces(rt::Display& display, TextMeasure& measure, std::string_view line, double x, double y,
                           double from, double to) {
  const std::vector<CharPlace>& places = measure.char_places(line);
  std::vector<std::size_t> seen;
  for (std::size_t i = 0; i < places.size(); ++i)
    if (places[i].right > from && places[i].left < to) seen.push_back(i);
  std::sort(seen.begin(), seen.end(), [&](std::size_t a, std::size_t b) { return places[a].left < places[b].left; });
  for (std::size_t first = 0; first < seen.size();) {
    const bool right_to_left = places[seen[first]].right_to_left;
    std::size_t last = first;
    while (last + 1 < seen.size() && places[seen[last + 1]].right_to_left == right_to_left &&
           seen[last + 1] == (right_to_left ? seen[last] - 1 : seen[last] + 1))
      ++last;
    const std::size_t low = std::min(seen[first], seen[last]), high = std::max(seen[first], seen[last]);
    std::string piece = right_to_left ? "\u200F" : "\u200E";
    piece += char_slice(line, low, high - low + 1);
    display.draw_text(x + places[seen[first]].left, y, piece);
    first = last + 1;
  }
}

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
    bool reordered = false;
  };
  std::vector<Row> shown;
  bool cut_head = false, cut_tail = false;
  for (std::size_t start = 0;;) {
    const std::size_t feed = rows.find('\n', start);
    const std::string_view line = rows.substr(start, feed == std::string_view::npos ? rows.npos : feed - start);
    // A line that reads right to left in parts is not cut in stored order:
    // whole, or a long one in the pieces the box shows.
    const bool reordered = !measure.char_places(line).empty();
    const ShownPart part = reordered ? ShownPart{0, line.size(), 0} : measure.shown_part(line, from, to);
    const bool long_reordered = reordered && line.size() > DisplayMeasure::kLongLine;
    cut_head = cut_head || part.start > 0 || long_reordered;
    cut_tail = cut_tail || part.end < line.size();
    shown.push_back({line, part, long_reordered});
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
    if (shown[i].reordered) {
      draw_reordered_pieces(display, measure, shown[i].line, x, y + step * static_cast<double>(i), from, to);
      continue;
    }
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

void draw_focused_inside(BoxCall& call, rt::Display& display, TextMeasure& measure, bool caret) {
  const Context& context = call.context;
  const SharedState& state = shared_state(call.context);
  const StyleColours& colours = colours_of(call.layout.style);
  const double height = call.layout.height;
  const double tx = state.text_x, ty = state.text_y;
  if (context.text_cursor[0] != context.text_cursor[1]) {
    const auto n = static_cast<long long>(count_line_feeds(call.before));
    double sy = kLineHeight * static_cast<double>(n) - 2;
    // The selection follows the text before it in the text the keys found.
    const std::string_view shown(call.shown.string());
    const std::string_view through(shown.data(), call.before.size() + call.selected.size());
    const std::string head = string_get_line(call.before, n, 1);
    const std::string head_through = string_get_line(through, n, 1);
    display.set_colour(colours.selection);
    // A line that reads right to left in parts shows its selected characters
    // where they are drawn, in as many pieces as they fall into.
    const auto spans = [&](long long line, std::size_t from, std::size_t to) {
      return reordered_spans(lines_view(shown, line, 1), from, to, measure);
    };
    if (sy + ty + kLineHeight > 0 && sy + ty < height) {
      const auto pieces = spans(n, char_count(head), char_count(head_through));
      if (pieces.empty()) {
        const double xe = measure.line_width(head_through), xs = measure.line_width(head);
        display.draw_rectangle(xs + tx, sy + ty, xe + tx, sy + ty + kLineHeight, false);
      }
      for (const auto& [left, right] : pieces)
        display.draw_rectangle(left + tx, sy + ty, right + tx, sy + ty + kLineHeight, false);
    }
    const auto m = static_cast<long long>(count_line_feeds(call.selected));
    for (long long i = 1; i <= m; ++i) {
      sy += kLineHeight;
      if (sy + ty + kLineHeight <= 0) continue;
      if (sy + ty >= height) break;
      const std::string selected_line = string_get_line(call.selected, i, 1);
      auto pieces = spans(n + i, 0, char_count(selected_line));
      if (pieces.empty()) {
        const double w = measure.line_width(selected_line);
        display.draw_rectangle(tx, sy + ty, w + tx + 3, sy + ty + kLineHeight, false);
        continue;
      }
      pieces.back().second += 3;
      for (const auto& [left, right] : pieces)
        display.draw_rectangle(left + tx, sy + ty, right + tx, sy + ty + kLineHeight, false);
    }
  }
  display.set_colour(colours.text);
  const auto first = static_cast<long long>(std::trunc(std::abs(ty - kTextOrigin))) / static_cast<long long>(kLineHeight);
  draw_rows(call, display, measure, tx, ty - 2 + kLineHeight * static_cast<double>(first),
            lines_view(call.text(), first, lines_in(height)));
  if (caret) display.draw_text(call.caret_x - 4, call.caret_y - 23, "|");
}

// Composes the box's inside in the corner of `surface`; a focused box's
// caret with it when `caret`.
void compose(BoxCall& call, rt::Display& display, rt::Handle surface, bool caret) {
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
    draw_focused_inside(call, display, measure_of(context), caret);
  } else {
    display.set_colour(colours.text);
    draw_rows(call, display, measure_of(context), 4, 2, lines_view(call.text(), 0, lines_in(layout.height)));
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

// Whether a focused box's look shows the text before and in the selection
// that the call does; the same shared copy shows them unread.
bool same_parts(KeptLook& look, const BoxCall& call) {
  if (look.before != call.before.size() || look.selected != call.selected.size()) return false;
  if (look.shown.held_text() == call.shown.held_text()) return true;
  const std::string_view kept(look.shown.string());
  if (kept.substr(0, look.before) != call.before || kept.substr(look.before, look.selected) != call.selected)
    return false;
  look.shown = call.shown;
  return true;
}

// A box shows the same inside until its text, style, size or font changes
// (a focused one: its selection or scroll, too): it is composed once in a
// surface of its own and copied after. A focused box keeps two looks, with
// its caret and without, under two keys.
rt::Handle kept_look(BoxCall& call, rt::Display& display, bool caret, std::int64_t look_key) {
  const BoxLayout& layout = call.layout;
  Context& context = call.context;
  KeptLooks& looks = shared_state(context).kept_looks;
  KeptLook& look = looks.use(look_key);
  const bool focused = call.focused();
  const SharedState& state = shared_state(context);
  if (display.surface_exists(look.surface) && look.style == layout.style && look.font == display.font() &&
      look.width == layout.width && look.height == layout.height && look.focused == focused &&
      (!focused || (look.cursor_start == context.text_cursor[0] && look.cursor_end == context.text_cursor[1] &&
                    look.text_x == state.text_x && look.text_y == state.text_y && look.caret == caret &&
                    look.caret_x == call.caret_x && look.caret_y == call.caret_y && same_parts(look, call))) &&
      still_same(look.text, call.shared_text()))
    return look.surface;
  const int width = static_cast<int>(std::ceil(layout.width)) + 6, height = static_cast<int>(std::ceil(layout.height)) + 6;
  if (display.surface_exists(look.surface) &&
      (display.surface_width(look.surface) != width || display.surface_height(look.surface) != height))
    display.surface_free(look.surface);
  if (!display.surface_exists(look.surface)) look.surface = display.surface_create(width, height);
  look.text = call.shared_text();
  look.style = layout.style;
  look.font = display.font();
  look.width = layout.width;
  look.height = layout.height;
  look.focused = focused;
  look.cursor_start = context.text_cursor[0];
  look.cursor_end = context.text_cursor[1];
  look.text_x = state.text_x;
  look.text_y = state.text_y;
  look.caret = caret;
  look.caret_x = call.caret_x;
  look.caret_y = call.caret_y;
  look.shown = call.shown;
  look.before = call.before.size();
  look.selected = call.selected.size();
  compose(call, display, look.surface, caret);
  looks.settle(look_key, display);
  return look.surface;
}

bool whole(double v) { return v == std::floor(v); }

// The look of a focused box with its caret hidden, kept beside the one
// with it: a blink then shows one or the other, composing neither.
constexpr std::int64_t kCaretHiddenLook = std::int64_t{1} << 62;

// Where a focused box's two looks differ: the caret's glyph with a margin,
// in the look's pixels, within the part of it that is copied. Empty when the
// copy could not be cut into whole pixels (the box off the pixel grid,
// smooth sampling, a target other than the screen, text not aligned from
// its top left) or the caret lies outside: the box is then drawn as it
// always was, composed with the caret in each frame.
struct CaretPart {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

CaretPart caret_part(const BoxCall& call, rt::Display& display) {
  const BoxLayout& layout = call.layout;
  if (display.current_target() != -1 || display.texture_filter() || display.halign() != rt::HAlign::Left ||
      display.valign() != rt::VAlign::Top || !whole(layout.x) || !whole(layout.y) || !whole(layout.width) ||
      !whole(layout.height))
    return {};
  constexpr double kMargin = 2;
  const double caret_x = call.caret_x - 4, caret_y = call.caret_y - 23;
  CaretPart part;
  part.left = std::max(0.0, std::floor(caret_x) - kMargin);
  part.top = std::max(0.0, std::floor(caret_y) - kMargin);
  part.right = std::min(layout.width + 1, std::ceil(caret_x + display.string_width("|")) + kMargin);
  part.bottom = std::min(layout.height + 1, std::ceil(caret_y + display.string_height("|")) + kMargin);
  return part;
}

// What a focused box's looks are composed of, held by its blink: a look
// that a frame needs and that is not up to date is composed then, so a box
// being typed into composes one look a frame, as it always did.
struct HeldBox {
  BoxOwner owner;
  BoxLayout layout;
  std::int64_t key = 0;
  rt::Value text, shown;  // shared with the box
  std::size_t before = 0, selected = 0;
  double caret_x = 0, caret_y = 0;
  bool map_backed = false;
  rt::Handle caller_target = -1;

  static std::shared_ptr<const HeldBox> of(const BoxCall& call) {
    auto held = std::make_shared<HeldBox>();
    // The inside reads nothing of the owner.
    held->owner.window_id = call.owner.window_id;
    held->layout = call.layout;
    // Only what the inside shows is held: no rules for typing.
    held->layout.allowed_chars = {};
    held->layout.forbidden_chars = {};
    held->key = call.key;
    held->text = call.shared_text();
    held->shown = call.shown;
    held->before = call.before.size();
    held->selected = call.selected.size();
    held->caret_x = call.caret_x;
    held->caret_y = call.caret_y;
    held->map_backed = call.map_backed;
    held->caller_target = call.caller_target;
    return held;
  }
  // The look with the caret shown or not, composed when it is not up to date;
  // the drawing state is left as it was.
  rt::Handle look(Context& context, bool caret) const {
    BoxOwner scratch = owner;
    BoxCall call(context, scratch, layout);
    call.key = key;
    call.share_text(text);
    call.show(shown, before, selected);
    call.caret_x = caret_x;
    call.caret_y = caret_y;
    call.map_backed = map_backed;
    call.caller_target = caller_target;
    return look_of(call, caret);
  }
  static rt::Handle look_of(BoxCall& call, bool caret) {
    rt::Display& display = call.context.display();
    const std::int64_t key = call.key;
    const rt::Colour colour = display.colour();
    const double alpha = display.alpha();
    const rt::BlendMode blend = display.blend_mode();
    const rt::Handle surface = kept_look(call, display, caret, caret ? key : key | kCaretHiddenLook);
    display.set_colour(colour);
    display.set_alpha(alpha);
    display.set_blend_mode(blend);
    return surface;
  }
};

// A focused box's inside copied with its caret on the frame clock: the
// copy around the caret once, and the caret's few pixels from the look
// with it or the one without, chosen as each frame is drawn. A window that
// shows its kept picture blinks the caret without drawing anything else,
// and a blink changes no pixel outside the caret's.
void draw_blinking_inside(BoxCall& call, rt::Display& display, const CaretPart& part) {
  const BoxLayout& layout = call.layout;
  const double x = layout.x, y = layout.y, width = layout.width + 1, height = layout.height + 1;
  // Around the caret the two looks are the same: that part comes from the
  // one with the caret whatever the clock says, and stays the same draw.
  const rt::Handle now = HeldBox::look_of(call, true);
  if (part.top > 0) display.draw_surface_part(now, 0, 0, width, part.top, x, y);
  if (part.bottom < height) display.draw_surface_part(now, 0, part.bottom, width, height - part.bottom, x, y + part.bottom);
  const double band = part.bottom - part.top;
  if (part.left > 0) display.draw_surface_part(now, 0, part.top, part.left, band, x, y + part.top);
  if (part.right < width)
    display.draw_surface_part(now, part.right, part.top, width - part.right, band, x + part.right, y + part.top);
  Context& context = call.context;
  if (!context.picture_in_pass) {
    const rt::Handle look = HeldBox::look_of(call, caret_shown(context));
    display.draw_surface_part(look, part.left, part.top, part.right - part.left, band, x + part.left, y + part.top);
    return;
  }
  // Drawn again by the clock while the window's picture is kept.
  auto caret = [held = HeldBox::of(call), part, band, x, y](Context& frame) {
    const rt::Handle look = held->look(frame, caret_shown(frame));
    frame.display().draw_surface_part(look, part.left, part.top, part.right - part.left, band, x + part.left,
                                      y + part.top);
  };
  context.picture_in_pass->live(context, caret);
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
  CaretPart blinking;
  if (call.focused()) {
    ensure_surface(call, display);
    blinking = caret_part(call, display);
    if (blinking.empty()) {
      compose(call, display, context.text_surface, caret_shown(context));
      inside = context.text_surface;
      // The caret blinks with the whole box: the window is built in every frame.
      if (context.picture_in_pass) context.picture_in_pass->follow_clock();
    }
  } else if (display.rectangle_in_view(x, y, x + width, y + height)) {
    // Boxes scrolled out of a list or past the window's edge are many, and
    // their insides would change no pixel: they are neither composed nor kept.
    inside = kept_look(call, display, false, call.key);
  }
  display.set_alpha(call.caller_alpha);
  display.set_colour(colours.selection);
  display.draw_rectangle(x + 2, y + 2, x + width - 1, y + height - 1, true);
  if (inside != rt::kNoHandle) display.draw_surface_part(inside, 0, 0, width + 1, height + 1, x, y);
  if (!blinking.empty()) draw_blinking_inside(call, display, blinking);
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
