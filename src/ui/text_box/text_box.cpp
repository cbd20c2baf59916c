#include "ui/text_box/text_box.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/frame/picture.h"
#include "ui/text_box/text_box_call.h"

namespace ui::text_box {

SharedState& shared_state(Context& context) {
  if (!context.text_boxes) context.text_boxes = std::make_shared<SharedState>();
  return *context.text_boxes;
}

namespace {

constexpr std::int64_t kWindowPart = 0xFFFFF;
constexpr int kBoxShift = 24;
constexpr double kTabNoNext = 999999;

// A stored text is shared, not copied.
rt::Value read_map_text(const BoxCall& call, const rt::Value& value) {
  if (value.is_string()) return value;
  // A missing key shows empty and is not made by showing it.
  if (!value.is_number()) return rt::Value(std::string());
  // A focused box over a stored 0 starts empty, ready for typing.
  if (call.focused() && value.real() == 0) return rt::Value(std::string());
  return rt::Value(number_text(value.real()));
}

// The line feeds of a text, counted once for each of the few long texts
// shown lately and known again by their shared copy: a megabyte shown in
// every frame is not read in every frame.
std::size_t line_feeds_of(SharedState& state, const rt::Value& text) {
  const std::string_view bytes(text.string());
  if (bytes.size() < SharedState::kCountedTextBytes) return count_line_feeds(bytes);
  for (const SharedState::CountedText& counted : state.counted_texts)
    if (counted.text.held_text() == text.held_text()) return counted.feeds;
  SharedState::CountedText& slot = state.counted_texts[state.next_counted_text];
  state.next_counted_text = (state.next_counted_text + 1) % state.counted_texts.size();
  slot.text = text;
  slot.feeds = count_line_feeds(bytes);
  return slot.feeds;
}

void offer_for_tab(BoxCall& call) {
  Context& context = call.context;
  if (!call.layout.editable || context.text_box_tab != (call.owner.window_id & kWindowPart)) return;
  const std::int64_t focused_index = context.text_box_id >> kBoxShift;
  const double index = call.layout.box_index;
  const double length = static_cast<double>(char_count(call.text()));
  if (context.text_box_tab_min >= 0) {
    if (index > static_cast<double>(focused_index) && index < context.text_box_tab_min) {
      context.text_box_tab_min = index;
      context.text_box_tab_max = length;
    }
  } else if (index < static_cast<double>(focused_index) && index > std::abs(context.text_box_tab_min) - 2) {
    context.text_box_tab_min = -2 - index;
    context.text_box_tab_max = length;
  }
}

void new_text_box(Context& context, BoxOwner& owner, const BoxLayout& layout, rt::Handle map, const rt::KeyView* map_key,
                  MapForm form) {
  BoxCall call{context, owner, layout};
  call.map_backed = map_key != nullptr;
  call.key = box_key(owner.window_id, layout.box_index);
  rt::Display& display = context.display();
  call.caller_target = display.current_target();
  call.caller_alpha = display.alpha();
  const auto index = static_cast<std::size_t>(layout.box_index);
  if (call.map_backed) {
    call.share_text(read_map_text(call, context.runtime().maps().find(map, *map_key)));
  } else {
    if (owner.text_box.size() <= index) owner.text_box.resize(index + 1);
    call.set_text(owner.text_box[index]);
  }
  const bool focused_before = call.focused();
  offer_for_tab(call);
  mouse_stage(call);
  // The keys reach the window's pass through this box.
  if ((focused_before || call.focused()) && context.picture_in_pass) context.picture_in_pass->saw_focused_box();
  SharedState& state = shared_state(context);
  call.line_count = line_feeds_of(state, call.shared_text()) + 1;
  if (call.focused()) editing_stages(call);
  // The bars bound the view by the text as edited, not as it came in.
  if (call.edited) call.line_count = line_feeds_of(state, call.shared_text()) + 1;
  draw_stage(call);
  scroll_stage(call);
  // Only an edit writes; a map-backed box in the form the caller keeps the value in.
  if (!call.edited) return;
  if (!call.map_backed)
    owner.text_box[index] = call.text();
  else if (form == MapForm::Number)
    context.runtime().maps().set(map, *map_key, read_number(call.text()));
  else
    context.runtime().maps().set(map, *map_key, call.shared_text());
}

}  // namespace

bool BoxCall::focused() const { return context.text_box_id == key; }

TextMeasure& measure_of(Context& context) {
  if (!shared_state(context).measure) shared_state(context).measure = std::make_unique<DisplayMeasure>(context.display());
  return *shared_state(context).measure;
}

double text_width_of(BoxCall& call) {
  return shared_state(call.context).widest_lines.of(call.key, call.shared_text(), measure_of(call.context));
}

std::int64_t box_key(std::int64_t window_id, int box_index) {
  return (static_cast<std::int64_t>(box_index) << kBoxShift) | (window_id & kWindowPart);
}

bool masked_style(int style) { return style == 6 || style == 10; }

void scr_text_box(Context& context, BoxOwner& owner, const BoxLayout& layout) {
  new_text_box(context, owner, layout, rt::kNoHandle, nullptr, MapForm::Text);
}

void scr_text_box_from_map(Context& context, BoxOwner& owner, rt::Handle map, const rt::KeyView& key,
                           const BoxLayout& layout, MapForm form) {
  BoxLayout map_spec = layout;
  map_spec.number_box = false;
  new_text_box(context, owner, map_spec, map, &key, form);
}

std::string number_text(double number) {
  if (std::isnan(number) || std::isinf(number)) return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  std::string text(buffer, result.ptr);
  // Plain decimals: a typed text never holds an exponent.
  if (text.find('e') != std::string::npos) {
    char wide[400];  // the largest double in full
    const auto fixed = std::to_chars(wide, wide + sizeof wide, number, std::chars_format::fixed);
    if (fixed.ec == std::errc()) text.assign(wide, fixed.ptr);
  }
  return text;
}

double read_number(std::string_view text) {
  const std::string whole = "0" + std::string(text);
  std::size_t end = 0;
  while (end < whole.size() && whole[end] >= '0' && whole[end] <= '9') ++end;
  if (end + 1 < whole.size() && whole[end] == '.' && whole[end + 1] >= '0' && whole[end + 1] <= '9') {
    ++end;
    while (end < whole.size() && whole[end] >= '0' && whole[end] <= '9') ++end;
  }
  double value = 0;
  std::from_chars(whole.data(), whole.data() + end, value);
  return value;
}

}  // namespace ui::text_box
