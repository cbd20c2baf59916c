// The stages of a call that change focus, caret, selection and text.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/context.h"
#include "ui/text_box/text_box_call.h"
#include "ui/text_box/text_input.h"
#include "ui/widgets/click.h"

namespace ui::text_box {

namespace {

// Typing looks at the first character of the input alone for these two, so an input that starts
// with one of them makes a single deletion and the rest of it is not inserted.
constexpr char kBackspace = 8;
constexpr char kDelete = 127;

// Working caret and anchor of one call, as whole character positions.
struct Caret {
  // The anchor stays put while the caret moves, so either may be the larger. Equal values mean
  // that nothing is selected.
  long long caret = 0, anchor = 0;
};

// The context keeps both positions as doubles, caret at index 0 and anchor at index 1. The cast
// drops a fraction.
Caret read_caret(const Context& context) {
  return {static_cast<long long>(context.text_cursor[0]), static_cast<long long>(context.text_cursor[1])};
}

void write_caret(Context& context, Caret caret) {
  context.text_cursor[0] = static_cast<double>(caret.caret);
  context.text_cursor[1] = static_cast<double>(caret.anchor);
}

long long length_of(std::string_view text) { return static_cast<long long>(char_count(text)); }

// The result is a separate string, finished before a caller passes it to set_text, so the parts
// may be pieces of the very text that is being replaced.
std::string join(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string joined;
  joined.reserve(size);
  for (const std::string_view part : parts) joined.append(part);
  return joined;
}

// A negative position cast straight to an unsigned size would turn into a huge one.
std::size_t at_least_zero(long long value) { return value < 0 ? 0 : static_cast<std::size_t>(value); }

// The empty test matters because find reports an empty string as found at 0, which would put "no
// character" in every set.
bool set_has(std::string_view set, std::string_view character) {
  return !character.empty() && set.find(character) != std::string_view::npos;
}

std::string_view first_char(std::string_view text) { return char_slice(text, 0, 1); }
std::string_view last_char(std::string_view text) {
  // The count is checked for zero below because count - 1 would wrap around.
  const std::size_t count = char_count(text);
  return count == 0 ? std::string_view() : char_slice(text, count - 1, 1);
}

// Measures where the caret is drawn and how the text splits around the selection. Results are kept
// in caret_place without the scroll offset, so scrolling alone does not force a new measurement.
void caret_geometry(BoxCall& call, TextMeasure& measure) {
  Context& context = call.context;
  SharedState& state = shared_state(context);
  const Caret c = read_caret(context);
  const std::string_view text(call.text());
  SharedState::CaretPlace& place = state.caret_place;
  // Each input of the measurement is part of this test: box, caret, anchor, measure generation and
  // text. A new input must be added both here and to the values stored at the end of the block, or
  // a stale place would be reused.
  if (place.box != call.key || place.caret != c.caret || place.anchor != c.anchor ||
      place.generation != measure.generation() || !still_same(place.text, call.shared_text())) {
    // For "ab\ncd" with the caret at 4, the prefix is "ab\nc", the line is 1, the line's start is
    // byte 3 and its end byte 5, so the offset is taken in "cd" after one character.
    const std::string_view prefix = char_slice(text, 0, at_least_zero(c.caret));
    place.line = count_line_feeds(prefix);
    const std::size_t line_start = place.line == 0 ? 0 : prefix.rfind('\n') + 1;
    // The caret stands where its character is drawn, which in a line that
    // reads right to left in parts is not where the width of the line's
    // start up to it ends.
    const std::size_t line_end = std::min(text.find('\n', prefix.size()), text.size());
    place.head_width = caret_offset(text.substr(line_start, line_end - line_start),
                                    char_count(prefix.substr(line_start)), measure);
    // Sorted, because a selection made backwards has its caret before its anchor.
    const std::size_t lo = at_least_zero(std::min(c.caret, c.anchor)), hi = at_least_zero(std::max(c.caret, c.anchor));
    const std::string_view before = char_slice(text, 0, lo);
    // before and selected are byte counts, while caret and anchor count characters. In "éa" in
    // UTF-8 with lo at 1, before is 2.
    place.before = before.size();
    place.selected = char_slice(text.substr(before.size()), 0, hi - lo).size();
    place.box = call.key;
    place.caret = c.caret;
    place.anchor = c.anchor;
    place.generation = measure.generation();
    place.text = call.shared_text();
  }
  // Scroll is added here, outside the kept values. caret_y is the lower edge of the caret's line,
  // which is why follow_caret subtracts kLineHeight to get the upper edge.
  call.caret_x = place.head_width + state.text_x;
  call.caret_y = kLineHeight + kLineHeight * static_cast<double>(place.line) + state.text_y;
  call.show(call.shared_text(), place.before, place.selected);
}

// Scrolls the text until the caret is inside the box, covering about half of the remaining
// distance per call so the view glides. The caret's own coordinates shift by the same amount as
// the text.
void follow_caret(BoxCall& call) {
  SharedState& state = shared_state(call.context);
  const BoxLayout& layout = call.layout;
  if (call.caret_x < kTextOrigin) {
    // floor makes the step at least one pixel, so the glide ends. A caret 5 pixels too far left
    // gives d = -3, then 2 pixels are left and d is -1, then -1 again.
    const double d = std::floor((call.caret_x - kTextOrigin) / 2);
    state.text_x -= d;
    call.caret_x -= d;
  }
  if (call.caret_x > layout.width - 8) {
    // ceil plays the same part on the right side: 5 pixels beyond the margin gives a step of 3.
    const double d = std::ceil((call.caret_x + 8 - layout.width) / 2);
    state.text_x -= d;
    call.caret_x -= d;
  }
  const double text_width = text_width_of(call);
  // Keeps the text's end from drifting away from the right margin, with one pixel of tolerance
  // before it is pulled back.
  if (state.text_x < layout.width - 8 - text_width - 1) state.text_x = layout.width - 8 - text_width;
  // Must follow the clamp above, which can push a text narrower than the box to the right. This
  // one wins and puts such a text back at the origin.
  if (state.text_x > kTextOrigin) state.text_x = kTextOrigin;
  // Vertical scrolling is followed just in boxes that have scroll bars and can be edited.
  if (!(layout.scroll_bars && layout.editable)) return;
  if (call.caret_y - kLineHeight < kTextOrigin) {
    const double d = std::floor((call.caret_y - kLineHeight - kTextOrigin) / 2);
    state.text_y -= d;
    call.caret_y -= d;
  }
  if (call.caret_y > layout.height - 8) {
    const double d = std::ceil((call.caret_y + 8 - layout.height) / 2);
    state.text_y -= d;
    call.caret_y -= d;
  }
  const double lines_height = kLineHeight * static_cast<double>(call.line_count);
  // Same pair of clamps as for the width: first the end of the text, then the origin, so a text
  // with few lines stays at the top.
  if (state.text_y < layout.height - 8 - lines_height) state.text_y = layout.height - 8 - lines_height;
  if (state.text_y > kTextOrigin) state.text_y = kTextOrigin;
}

// Left and Right; with Ctrl, by words (spaces only separate them).
void arrow_keys(BoxCall& call, std::int64_t actions, Caret& c) {
  Context& context = call.context;
  SharedState& state = shared_state(context);
  const long long length = length_of(call.text());
  if (actions & action::kRight) {
    // editing_stages has already tested this value in the current call, so the view starts to
    // follow the moved caret on a later one.
    context.scroller_offset = -1;
    // -1 forgets the column kept for Up and Down, so the next vertical move measures it anew from
    // the new caret.
    state.text_cursor_memory = -1;
    if (state.modifier == 0) {
      c.caret += 1;
    } else {
      // The position counts from 1, so adding it lands just past the space. With "foo bar" after
      // the caret, space is 4 and the caret ends up before "bar". With no space left it goes to
      // the end of the text.
      const std::size_t space = string_pos_count(call.after, " ", 1);
      c.caret += space == 0 ? length_of(call.after) : static_cast<long long>(space);
    }
    if (c.caret > length) c.caret = length;
    // The anchor goes along, so an arrow key drops the selection.
    c.anchor = c.caret;
  }
  if (actions & action::kLeft) {
    context.scroller_offset = -1;
    state.text_cursor_memory = -1;
    if (state.modifier == 0) {
      c.caret = std::max(0LL, c.caret - 1);
    } else {
      const std::string_view before(call.before);
      const long long before_length = length_of(before);
      // The start of the word the caret is in, or of the one before it
      // when a space stands right before the caret.
      auto last_space_up_to = [&](long long limit) -> long long {
        // Gives the position just after the last space among the first limit characters, or 0
        // without a space. The limit is -1 when nothing stands before the caret.
        if (limit < 0) return 0;
        const std::string_view head = char_slice(before, 0, static_cast<std::size_t>(limit));
        const std::size_t found = head.rfind(' ');
        return found == std::string_view::npos ? 0 : length_of(head.substr(0, found)) + 1;
      };
      const long long last_space = last_space_up_to(before_length);
      // With "foo bar" before the caret the last space ends at 4, so the distance is 7 - 4 = 3.
      // With "foo " it ends at 4, the caret itself, so the search runs again over "foo", gives 0,
      // and the distance is 4.
      long long distance = last_space != before_length ? before_length - last_space
                                                        : before_length - last_space_up_to(before_length - 1);
      if (distance == 0) distance = before_length;
      c.caret -= distance;
      if (c.caret > length) c.caret = length;
    }
    c.anchor = c.caret;
  }
}

// The column a run of Up and Down keeps, in pixels: where the caret after
// the line's start `head` is drawn.
double target_column(SharedState& state, std::string_view line, const std::string& head, TextMeasure& measure) {
  if (state.text_cursor_memory != -1) return state.text_cursor_memory;
  state.text_cursor_memory = caret_offset(line, char_count(head), measure);
  return state.text_cursor_memory;
}

void lines_and_clipboard(BoxCall& call, std::int64_t actions, Caret& c, TextMeasure& measure) {
  Context& context = call.context;
  SharedState& state = shared_state(context);
  const std::string_view text(call.text());
  if (actions & action::kUp) {
    context.scroller_offset = -1;
    const std::string_view prefix = char_slice(text, 0, at_least_zero(c.caret));
    const auto n = static_cast<long long>(count_line_feeds(prefix));
    // n is the caret's line counted from 0. On the first line Up leaves the caret in place, but
    // still drops the selection below.
    if (n >= 1) {
      const std::string head = string_get_line(prefix, n, 1);
      // Goes to the end of the line above, then back from there to the column. In "abcd\nef" with
      // the caret at 6, head is "e", so the caret becomes 4. If the target falls at column 1 of
      // "abcd", 4 - (4 - 1) gives 1.
      c.caret -= length_of(head) + 1;
      const double target = target_column(state, string_get_line(text, n, 1), head, measure);
      const std::string above = string_get_line(text, n - 1, 1);
      c.caret -= length_of(above) - static_cast<long long>(column_at(above, target, measure));
    }
    c.anchor = c.caret;
  }
  if (actions & action::kDown) {
    context.scroller_offset = -1;
    const std::string_view prefix = char_slice(text, 0, at_least_zero(c.caret));
    // A line feed after the caret means there is a line below. Without one the caret stays.
    if (text.substr(prefix.size()).find('\n') != std::string_view::npos) {
      const auto n = static_cast<long long>(count_line_feeds(prefix));
      const std::string head = string_get_line(prefix, n, 1);
      const std::string line = string_get_line(text, n, 1);
      const double target = target_column(state, line, head, measure);
      // Lands on the first character of the next line: in "abcd\nef" from caret 1, 1 + 4 - 1 + 1
      // is 5. The column found in that line is then added.
      c.caret += length_of(line) - length_of(head) + 1;
      c.caret += static_cast<long long>(column_at(string_get_line(text, n + 1, 1), target, measure));
    }
    c.anchor = c.caret;
  }
  // Masked boxes never give their text away.
  const bool masked = masked_style(call.layout.style);
  if (actions & action::kCopy) {
    context.scroller_offset = -1;
    if (!masked) context.runtime().clipboard().set_text(std::string(call.selected));
  }
  if ((actions & action::kCut) && !masked && call.layout.editable) {
    context.scroller_offset = -1;
    // The selection is copied out before set_text removes it from the box.
    context.runtime().clipboard().set_text(std::string(call.selected));
    // The caret goes to the start of the removed range, whichever way the selection was made.
    c.caret = length_of(call.before);
    c.anchor = c.caret;
    call.set_text(join({call.before, call.after}));
    call.edited = true;
  }
  if (actions & action::kSelectAll) {
    context.scroller_offset = -1;
    c.anchor = 0;
    c.caret = length_of(call.text());
  }
}

// One history serves all boxes that share this state. A box that does not own it takes it over
// with its present text as the starting point, so an undo asked for in that same call restores
// nothing.
void undo_stage(BoxCall& call, std::int64_t actions, Caret& c) {
  UndoHistory& history = shared_state(call.context).text_undo_list;
  const bool record = actions & action::kUndoRecord, undo = actions & action::kUndo;
  if (!(record || undo)) return;
  if (history.owner_key() != call.key) {
    history.take_over(call.key, call.text(), static_cast<double>(c.caret), static_cast<double>(c.anchor));
    return;
  }
  // Typing runs after this stage, so a call that both records and types stores the text as it was
  // before the typing. A cut has already happened by now and is recorded with its result. With
  // both flags set, recording comes before the undo.
  if (record) history.record(call.text(), static_cast<double>(c.caret), static_cast<double>(c.anchor));
  // A read-only box keeps its text.
  if (!undo || !call.layout.editable) return;
  UndoHistory::Restored restored;
  if (!history.undo(restored)) return;
  call.set_text(std::move(restored.text));
  call.edited = true;
  c.caret = static_cast<long long>(restored.caret);
  c.anchor = static_cast<long long>(restored.anchor);
}

// The byte of a character position, found by stepping from the last one
// asked for: the caret walks below move a character at a time, so a key on
// a long line costs the line once, not once per step.
class CharWalk {
 public:
  explicit CharWalk(std::string_view text) : text_(text) {}
  // Whether the p-th character (1-based) is a line feed; false outside the text.
  bool feed_before(long long p) {
    // Position 0 has no character before it, which lets callers ask at the start of the text
    // without a check.
    if (p < 1) return false;
    const std::size_t at = byte_of(p - 1);
    return at < text_.size() && text_[at] == '\n';
  }

 private:
  std::size_t byte_of(long long position) {
    // Steps over a lead byte and then its continuation bytes, those of the form 10xxxxxx. In "éa"
    // one step goes from byte 0 to byte 2.
    while (position_ < position && byte_ < text_.size()) {
      ++byte_;
      while (byte_ < text_.size() && (static_cast<unsigned char>(text_[byte_]) & 0xC0) == 0x80) ++byte_;
      ++position_;
    }
    // byte_ is above 0 whenever this runs, because position_ is still greater than a position that
    // is never negative.
    while (position_ > position) {
      --byte_;
      while (byte_ > 0 && (static_cast<unsigned char>(text_[byte_]) & 0xC0) == 0x80) --byte_;
      --position_;
    }
    // When the text ended before the position was reached, the text's size is returned, which
    // feed_before takes as no line feed.
    return position_ == position ? byte_ : text_.size();
  }
  std::string_view text_;
  // These two move together: byte_ is where character number position_ starts. Changing one
  // without the other breaks later steps.
  long long position_ = 0;
  std::size_t byte_ = 0;
};

// Runs after cut and undo, so it reads the text they left. Nothing in here changes the text, which
// the walker needs since it holds a view and a remembered byte.
void home_end_page(BoxCall& call, std::int64_t actions, Caret& c) {
  SharedState& state = shared_state(call.context);
  const std::string_view text(call.text());
  const long long length = length_of(text);
  const double height = call.layout.height;
  CharWalk walk(text);
  auto is_feed = [&](long long p) { return walk.feed_before(p); };
  if (actions & action::kHome) {
    // Stops when the character left of the caret is a line feed. In "ab\ncd" the caret goes from 5
    // to 3, the start of "cd".
    for (long long steps = c.caret; steps > 0 && !is_feed(c.caret); --steps) --c.caret;
    c.anchor = c.caret;
  }
  if (actions & action::kEnd) {
    for (long long steps = length - c.caret; steps > 0; --steps) {
      ++c.caret;
      // Stepping over the feed means the caret is already on the next line, so it goes back one.
      // In "ab\ncd" from 0 it reaches 3 and returns to 2.
      if (is_feed(c.caret)) {
        --c.caret;
        break;
      }
    }
    c.anchor = c.caret;
  }
  if (actions & action::kPageUp) {
    state.text_y = std::min(state.text_y + height, kTextOrigin);
    long long p = c.caret;
    for (long long steps = p; steps > 0 && !is_feed(p); --steps) --p;
    // This column counts characters from the line's start, unlike Up and Down, which keep pixels.
    const long long column = c.caret - p;
    double running = kLineHeight;
    for (long long steps = c.caret; steps > 0; --steps) {
      if (is_feed(c.caret)) {
        running += kLineHeight;
        if (running > height) break;
      }
      --c.caret;
    }
    for (long long steps = c.caret; steps > 0; --steps) {
      --c.caret;
      if (is_feed(c.caret)) break;
    }
    for (long long steps = column; steps > 0; --steps) {
      ++c.caret;
      // The line is shorter than the column, so the caret stops at its end.
      if (is_feed(c.caret)) {
        --c.caret;
        break;
      }
    }
    c.anchor = c.caret;
  }
  if (actions & action::kPageDown) {
    state.text_y -= height;
    long long p = c.caret;
    for (long long steps = p; steps > 0 && !is_feed(p); --steps) --p;
    const long long column = c.caret - p;
    double running = kLineHeight;
    for (long long steps = length - c.caret; steps > 0; --steps) {
      ++c.caret;
      if (is_feed(c.caret)) {
        running += kLineHeight;
        if (running > height) break;
      }
    }
    // At the end of the text there is no column left to restore.
    if (c.caret != length)
      for (long long steps = column; steps > 0; --steps) {
        ++c.caret;
        if (is_feed(c.caret)) {
          --c.caret;
          break;
        }
      }
    c.anchor = c.caret;
  }
}

// Works on whole characters, so a multibyte one is kept or dropped complete. Forbidden wins over
// allowed, and an empty allowed set lets through whatever is not forbidden: with "123" allowed and
// "2" forbidden, "1a2" becomes "1".
std::string filter_input(std::string input, std::string_view allowed, std::string_view forbidden) {
  std::string kept;
  kept.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t size = char_slice(std::string_view(input).substr(at), 0, 1).size();
    const std::string_view character = std::string_view(input).substr(at, size);
    if (!set_has(forbidden, character) && (allowed.empty() || set_has(allowed, character))) kept += character;
    at += size;
  }
  return kept;
}

void warn_insert(Context& context) {
  // A handler that is set replaces the built-in message.
  if (shared_state(context).warn_insert_not_allowed) {
    shared_state(context).warn_insert_not_allowed();
    return;
  }
  context.dialogs().show_message_async(
      "Inserts (/$ $/) are not allowed in yellow boxes. Yellow box are Value box, you can type a variable name "
      "directly, no need for insert.",
      rt::Side::Program);
}

void typing(BoxCall& call, Caret& c) {
  Context& context = call.context;
  SharedState& state = shared_state(context);
  const BoxLayout& layout = call.layout;
  // A reference, so the filtering and cutting below change the context's own input.
  std::string& input = context.text_add_char;
  const bool value_box = call.map_backed && layout.style == 5;
  if (value_box) {
    // Tested before the filter runs, so the warning appears even if the character is then dropped.
    // It does not stop the insertion by itself.
    if (input == "$" && last_char(call.before) == "/") warn_insert(context);
    if (input == "/" && last_char(call.before) == "$") warn_insert(context);
  }
  context.scroller_offset = -1;
  // Where line feeds are forbidden, Enter gives up the focus. The rest of the stage still runs,
  // and the filter drops the line feed.
  if (input == "\n" && layout.forbidden_chars.find('\n') != std::string_view::npos) context.text_box_id = kNoWidget;
  state.text_cursor_memory = -1;
  // Taken before the first change, so that the comparison near the end marks the box as edited
  // just when the text really differs. Backspace at the start of the text does not.
  const rt::Value old_text = call.shared_text();
  const long long lo = length_of(call.before);
  const char first = input.empty() ? 0 : input[0];
  if (first == kBackspace || first == kDelete) {
    // With a selection, both keys remove exactly that: joining before and after leaves it out.
    if (c.caret != c.anchor) {
      call.set_text(join({call.before, call.after}));
      c.caret = c.anchor = lo;
    } else if (first == kBackspace && !call.before.empty()) {
      // before is not empty here, so lo - 1 cannot be negative. A whole character goes, however
      // many bytes it has.
      call.set_text(join({char_slice(call.before, 0, static_cast<std::size_t>(lo - 1)), call.after}));
      c.caret = c.anchor = lo - 1;
    } else if (first == kDelete && !call.after.empty()) {
      call.set_text(join({call.before, call.after.substr(first_char(call.after).size())}));
      c.caret = c.anchor = lo;
    }
  } else {
    input = filter_input(std::move(input), layout.allowed_chars, layout.forbidden_chars);
    if (state.pasted) {
      // The text a paste leaves stays within the bound; what was there stays whole.
      const std::size_t kept = call.before.size() + call.after.size();
      // The box may already hold more than the bound, and the unsigned subtraction would then
      // wrap. Such a box gets no room at all.
      const std::size_t room = kept < kMaxPasteBytes ? kMaxPasteBytes - kept : 0;
      if (input.size() > room) {
        input.resize(whole_chars_within(input, room));
        state.paste_cut = true;
      }
      // paste_cut may also have been set before this stage. Both flags are cleared afterwards so
      // that the next typed input is not treated as a paste.
      if (state.paste_cut) context.alert(context.text("programAlerts", "pasteCut"));
      state.pasted = state.paste_cut = false;
    }
    // An input that was filtered away completely leaves the selected text in place.
    if (!input.empty()) {
      call.set_text(join({call.before, input, call.after}));
      // The automatic closing below does not move this caret: "$" typed after a lone "/" gives
      // "/$$/" with the caret at 2, between the opening and the closing mark.
      c.caret = c.anchor = lo + length_of(input);
    }
  }
  // "$" typed right after "/" opens an insert and closes it too.
  if (state.auto_wrap && first_char(input) == "$" && last_char(call.before) == "/" &&
      (call.after.empty() || call.after[0] == ' ' || call.after[0] == '\n'))
    call.set_text(join({call.before, "$$/", call.after}));
  // The cut is made at the end of the whole text, not in the input: with a limit of 3, typing "x"
  // after the "a" of "abc" leaves "axb". Zero or less means no limit.
  if (layout.max_chars > 0 && length_of(call.text()) > layout.max_chars)
    call.set_text(std::string(char_slice(call.text(), 0, static_cast<std::size_t>(layout.max_chars))));
  if (call.text() != old_text.string()) call.edited = true;
  if (layout.number_box && !call.map_backed) {
    const auto index = static_cast<std::size_t>(layout.box_index);
    // The list grows on demand, so a box may store its number before boxes with lower indexes have
    // done so.
    if (call.owner.text_box_number.size() <= index) call.owner.text_box_number.resize(index + 1);
    // From the text after this input, so the last typed digit counts.
    call.owner.text_box_number[index] = read_number(call.text());
  }
}

}  // namespace

// Takes or gives up the focus on a press and places the caret. It writes the caret to the context,
// from where editing_stages reads it.
void mouse_stage(BoxCall& call) {
  Context& context = call.context;
  const BoxLayout& layout = call.layout;
  const Caller caller{call.owner.window_id, call.owner.allow_click};
  if (!caller.allow_click) return;
  const double m_x = context.m_x, m_y = context.m_y;
  const HitBox box = HitBox::open(layout.x, layout.y, layout.x + layout.width, layout.y + layout.height);
  if (layout.editable && hovers(context, caller, box) && context.input().window_focused()) context.current_cursor = -4;
  // A box that cannot be edited still takes the press if it has scroll bars.
  if (!left_pressed(context) || !(layout.editable || layout.scroll_bars)) return;
  SharedState& state = shared_state(context);
  state.text_cursor_memory = -1;
  // A press on a bar's strip beside or below the box counts as on the box.
  const double strip_beside = 15.0 * layout.scroll_bars;
  const double strip_below = (call.map_backed ? 9 : 15) * layout.scroll_bars;
  const HitBox with_strips = HitBox::open(layout.x, layout.y, layout.x + layout.width + strip_beside,
                                          layout.y + layout.height + strip_below);
  if (!hovers(context, caller, with_strips)) {
    // Without this test, a box that was not clicked would take the focus away from another one.
    if (call.focused()) {
      context.text_box_id = kNoWidget;
      state.text_x = state.text_y = kTextOrigin;
    }
    return;
  }
  context.scroller_offset = -1;
  if (!call.focused()) {
    context.text_box_id = call.key;
    // The scroll must be reset before the click is turned into a position below, since that
    // calculation subtracts text_x and text_y.
    state.text_x = state.text_y = kTextOrigin;
  }
  // A press on a strip sets a value other than -1, so the caret is not placed here and
  // editing_stages returns early.
  if (layout.scroll_bars && !hovers(context, caller, box)) context.scroller_point = -2;
  Caret c = read_caret(context);
  if (context.scroller_point == -1) {
    c.caret = static_cast<long long>(string_click_point(call.text(), m_x - layout.x - state.text_x,
                                                        m_y - layout.y - state.text_y, measure_of(context)));
    // With Shift held the anchor stays, so the press extends the selection up to the clicked
    // point.
    if (!context.input().key_down(rt::vk::kShift)) c.anchor = c.caret;
    write_caret(context, c);
  }
  UndoHistory& history = state.text_undo_list;
  if (history.owner_key() != context.text_box_id)
    history.take_over(call.key, call.text(), context.text_cursor[0], context.text_cursor[1]);
  // Also runs when the box already owned the history, so the history learns of the caret that this
  // press set.
  history.refresh_caret(context.text_cursor[0], context.text_cursor[1]);
}

// Passes one working caret through the stages in a fixed order: geometry first, then scrolling,
// keys and typing. It is written back once at the end, so a stage must change c and not the
// context's copy.
void editing_stages(BoxCall& call) {
  Context& context = call.context;
  TextMeasure& measure = measure_of(context);
  caret_geometry(call, measure);
  if (context.scroller_point != -1) return;
  Caret c = read_caret(context);
  const SharedState& state = shared_state(context);
  // While the button is held the caret follows the mouse and the anchor stays, which makes a drag
  // select. The point is computed before follow_caret scrolls, so it matches the offset the call
  // began with.
  if (left_down(context) && call.layout.editable)
    c.caret = static_cast<long long>(string_click_point(call.text(), context.m_x - call.layout.x - state.text_x,
                                                        context.m_y - call.layout.y - state.text_y, measure));
  // Uses the caret place measured at the top of this call. Moves made by the stages below are
  // measured by the next one.
  if (context.scroller_offset == -1) follow_caret(call);
  const auto actions = static_cast<std::int64_t>(context.text_action);
  if (actions != 0) {
    arrow_keys(call, actions, c);
    lines_and_clipboard(call, actions, c, measure);
    undo_stage(call, actions, c);
    home_end_page(call, actions, c);
  }
  if (!context.text_add_char.empty() && call.layout.editable) typing(call, c);
  write_caret(context, c);
}

}  // namespace ui::text_box
