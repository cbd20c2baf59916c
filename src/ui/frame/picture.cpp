#include "ui/frame/picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/text/same_bytes.h"
#include "ui/context.h"
#include "ui/paint/deck_button.h"
#include "ui/text_box/text_box_state.h"

namespace ui::frame {

// The interface state every pass may read and change: added to its inputs
// before a pass (by add_shared_state), and taken after it to be left again
// as the pass left it when its draws are shown again.
// Change together with add_shared_state.
struct Picture::Shared {
  double window_width = 0, window_height = 0, interface_zoom = 0, shadows = 0;
  rt::Handle text_surface = rt::kNoHandle;
  double m_x = 0, m_y = 0;
  int text_left_click = 0, text_right_click = 0;
  bool LMBDoubleTap = false;
  std::int64_t hold_extra_button = 0;
  std::string text_add_char;
  double text_action = 0;
  std::string real_keyboard_lastchar;
  double current_cursor = 0, last_cursor = 0;
  std::int64_t slider_id = 0, scroller_id = 0;
  double scroller_offset = 0, scroller_point = 0;
  std::int64_t info_id = 0, info_window = 0, text_box_id = 0, text_box_tab = 0;
  double text_box_tab_min = 0, text_box_tab_max = 0;
  std::array<double, 2> text_cursor{};
  std::string show_menu_text;
  MenuCode show_menu_option;
  double text_cursor_memory = 0, text_x = 0, text_y = 0;
  int modifier = 0;

  static Shared of(const Context& c) {
    Shared s;
    s.window_width = c.window_width;
    s.window_height = c.window_height;
    s.interface_zoom = c.interface_zoom;
    s.shadows = c.shadows;
    s.text_surface = c.text_surface;
    s.m_x = c.m_x;
    s.m_y = c.m_y;
    s.text_left_click = c.text_left_click;
    s.text_right_click = c.text_right_click;
    s.LMBDoubleTap = c.LMBDoubleTap;
    s.hold_extra_button = c.hold_extra_button;
    s.text_add_char = c.text_add_char;
    s.text_action = c.text_action;
    s.real_keyboard_lastchar = c.real_keyboard_lastchar;
    s.current_cursor = c.current_cursor;
    s.last_cursor = c.last_cursor;
    s.slider_id = c.slider_id;
    s.scroller_id = c.scroller_id;
    s.scroller_offset = c.scroller_offset;
    s.scroller_point = c.scroller_point;
    s.info_id = c.info_id;
    s.info_window = c.info_window;
    s.text_box_id = c.text_box_id;
    s.text_box_tab = c.text_box_tab;
    s.text_box_tab_min = c.text_box_tab_min;
    s.text_box_tab_max = c.text_box_tab_max;
    s.text_cursor = c.text_cursor;
    s.show_menu_text = c.show_menu_text;
    s.show_menu_option = c.show_menu_option;
    if (c.text_boxes) {
      s.text_cursor_memory = c.text_boxes->text_cursor_memory;
      s.text_x = c.text_boxes->text_x;
      s.text_y = c.text_boxes->text_y;
      s.modifier = c.text_boxes->modifier;
    }
    return s;
  }

  // Only what a pass may change; the window's size and zoom are its inputs.
  // Without `typing`, what the keys move is left as it is: the pass neither
  // read it nor changed it.
  void leave_in(Context& c, bool typing) const {
    c.text_left_click = text_left_click;
    c.text_right_click = text_right_click;
    c.LMBDoubleTap = LMBDoubleTap;
    if (typing) {
      c.text_add_char = text_add_char;
      c.text_action = text_action;
      c.real_keyboard_lastchar = real_keyboard_lastchar;
      c.text_cursor = text_cursor;
      if (c.text_boxes) {
        c.text_boxes->text_cursor_memory = text_cursor_memory;
        c.text_boxes->text_x = text_x;
        c.text_boxes->text_y = text_y;
        c.text_boxes->modifier = modifier;
      }
    }
    c.current_cursor = current_cursor;
    c.last_cursor = last_cursor;
    c.slider_id = slider_id;
    c.scroller_id = scroller_id;
    c.scroller_offset = scroller_offset;
    c.scroller_point = scroller_point;
    c.info_id = info_id;
    c.info_window = info_window;
    c.text_box_id = text_box_id;
    c.text_box_tab = text_box_tab;
    c.text_box_tab_min = text_box_tab_min;
    c.text_box_tab_max = text_box_tab_max;
    c.show_menu_text = show_menu_text;
    c.show_menu_option = show_menu_option;
  }
};

namespace {

// What the keys move in the shared state: the typed text and the focused
// box's caret, scroll and modifier. Only the focused box reads it.
// Change together with Picture::Shared.
void add_typing_state(const Context& c, PictureInputs& in) {
  const text_box::SharedState* boxes = c.text_boxes.get();
  in.add(c.text_action, c.text_cursor[0], c.text_cursor[1], boxes ? boxes->text_cursor_memory : 0.0,
         boxes ? boxes->text_x : 0.0, boxes ? boxes->text_y : 0.0, boxes ? boxes->modifier : 0);
  in.add(c.text_add_char).add(c.real_keyboard_lastchar);
}

// The shared interface state a pass may read, read where it lies: a frame
// that finds it unchanged builds none of it. Without `typing`, the pass is
// one that the keys do not reach, and their part is left out.
// Change together with Picture::Shared.
void add_shared_state(const Context& c, PictureInputs& in, bool typing) {
  in.add(c.window_width, c.window_height, c.interface_zoom, c.shadows, c.text_surface, c.m_x, c.m_y,
         c.text_left_click, c.text_right_click, c.LMBDoubleTap, c.hold_extra_button, c.current_cursor,
         c.last_cursor, c.slider_id, c.scroller_id, c.scroller_offset, c.scroller_point, c.info_id, c.info_window,
         c.text_box_id, c.text_box_tab, c.text_box_tab_min, c.text_box_tab_max, typing);
  if (typing) add_typing_state(c, in);
  in.add(c.show_menu_text);
  if (const double* code = std::get_if<double>(&c.show_menu_option))
    in.add(c.show_menu_option.index(), *code);
  else
    in.add(c.show_menu_option.index()).add(std::get<std::string>(c.show_menu_option));
}

// The drawing state a pass starts from, and what the raw input says (of
// the pointer alone to a pass the keys do not reach).
void add_drawing_state(const Context& context, PictureInputs& in, bool typing) {
  const rt::Display& display = context.display();
  const rt::Display::DrawingState s = display.drawing_state();
  // The language every pass looks its labels up in: the program counts its
  // changes, compared with the rest in one run; a bare context (0 there) has
  // only the texts (each language names itself).
  const std::uint64_t* texts_changes = context.texts_changes;
  const rt::Input& input = context.input();
  in.add(s.colour, s.alpha, static_cast<int>(s.blend), s.texture_filter, s.font, static_cast<int>(s.halign),
         static_cast<int>(s.valign), display.gui_width(), display.gui_height(),
         typing ? input.changes() : input.pointer_changes(), reinterpret_cast<std::uintptr_t>(context.assets()),
         texts_changes ? *texts_changes : 0);
  if (!texts_changes) in.add(context.text("language", "code")).add(context.text("language", "dropdown"));
}

}  // namespace

PictureInputs::PictureInputs(Picture& picture) : room_of_(&picture) {
  if (picture.after_) {
    kept_ = next_ = picture.inputs_.bytes_.data();
    kept_end_ = kept_ + picture.inputs_.size_;
  }
}

void PictureInputs::put(const void* data, std::size_t n) {
  if (static_cast<std::size_t>(kept_end_ - next_) >= n && rt::same_bytes(next_, static_cast<const char*>(data), n)) {
    next_ += n;
    return;
  }
  write(data, n);
}

PictureInputs& PictureInputs::add(std::string_view text) {
  const std::size_t n = text.size();
  // The length and the bytes as one run where the kept ones go on, as in
  // most frames.
  if (static_cast<std::size_t>(kept_end_ - next_) >= sizeof n + n &&
      rt::same_bytes(next_, reinterpret_cast<const char*>(&n), sizeof n) &&
      rt::same_bytes(next_ + sizeof n, text.data(), n)) {
    next_ += sizeof n + n;
    return *this;
  }
  return add_apart(text);
}

PictureInputs& PictureInputs::add_texts(const std::string* texts, std::size_t n) {
  std::size_t i = 0;
  // While they go on where the kept ones do, each is compared in place.
  for (; i < n; ++i) {
    const std::size_t size = texts[i].size();
    if (static_cast<std::size_t>(kept_end_ - next_) < sizeof size + size ||
        !rt::same_bytes(next_, reinterpret_cast<const char*>(&size), sizeof size) ||
        !rt::same_bytes(next_ + sizeof size, texts[i].data(), size))
      break;
    next_ += sizeof size + size;
  }
  for (; i < n; ++i) add(std::string_view(texts[i]));
  return *this;
}

PictureInputs& PictureInputs::add_apart(std::string_view text) {
  const std::size_t n = text.size();
  put(&n, sizeof n);
  if (n != 0) put(text.data(), n);
  return *this;
}

void PictureInputs::take_room() {
  if (!room_of_) return;
  bytes_.swap(room_of_->room_);
  room_of_ = nullptr;
}

void PictureInputs::own() {
  take_room();
  size_ = static_cast<std::size_t>(next_ - kept_);
  if (bytes_.size() < size_) bytes_.resize(std::max(2 * bytes_.size(), size_ + 64));
  if (size_ > 0) std::memcpy(bytes_.data(), kept_, size_);
  kept_ = next_ = kept_end_ = nullptr;
}

void PictureInputs::write(const void* data, std::size_t n) {
  if (kept_)
    own();
  else
    take_room();
  if (bytes_.size() - size_ < n) bytes_.resize(std::max(2 * bytes_.size(), size_ + n + 64));
  std::memcpy(bytes_.data() + size_, data, n);
  size_ += n;
}

Picture::Picture() = default;
Picture::~Picture() = default;

void Picture::keep_room(PictureInputs& inputs) {
  if (inputs.bytes_.size() > room_.size()) room_.swap(inputs.bytes_);
}

void Picture::forget() {
  stretches_.clear();
  kept_ = {};
  after_.reset();
  deck_buttons_ = {};
}

bool Picture::show_kept(Context& context) {
  rt::Display& display = context.display();
  // Every stretch was kept from the same screen: where the display takes
  // the first, it takes them all.
  if (!display.can_draw_kept(stretches_.empty() ? kept_ : stretches_.front().kept)) return false;
  for (const Stretch& stretch : stretches_) {
    display.draw_kept(stretch.kept);
    const std::size_t from = display.screen_draws();
    stretch.live(context);
    display.drew_live(from);
  }
  display.draw_kept(kept_);
  return true;
}

bool Picture::draws_differ(const std::vector<Stretch>& stretches, const rt::Display::Kept& last) const {
  const auto differ = [](const rt::Display::Kept& a, const rt::Display::Kept& b) {
    const std::vector<rt::DrawCall>* x = a.logged_calls();
    const std::vector<rt::DrawCall>* y = b.logged_calls();
    if (!x || !y) return false;
    return !std::equal(x->begin(), x->end(), y->begin(), y->end(),
                       [](const rt::DrawCall& p, const rt::DrawCall& q) { return p.describe() == q.describe(); });
  };
  if (stretches.size() != stretches_.size()) return true;
  for (std::size_t i = 0; i < stretches.size(); ++i)
    if (differ(stretches[i].kept, stretches_[i].kept)) return true;
  return differ(last, kept_);
}

void Picture::live(Context& context, LiveDraw draw) {
  if (!in_pass_) {
    draw(context);
    return;
  }
  rt::Display& display = context.display();
  Stretch stretch{display.keep_since(mark_), std::move(draw)};
  if (stretch.kept.empty()) keepable_ = false;
  const std::size_t from = display.screen_draws();
  stretch.live(context);
  display.drew_live(from);
  stretches_.push_back(std::move(stretch));
  mark_ = display.keep_mark();
}

void Picture::draw(Context& context, PictureInputs inputs, PassRef pass, bool takes_keys) {
  // The keys reach a pass through the focused box, so a pass that drew it
  // last time reads them; and one that moved what they move reads it too.
  const bool typing = takes_keys || drew_focused_box_ || pass_changes_typing_;
  const std::size_t shared_from = inputs.size();
  add_shared_state(context, inputs, typing);
  const std::size_t shared_to = inputs.size();
  add_drawing_state(context, inputs, typing);
  const bool unchanged = after_ && inputs == inputs_;
  // Checked, a picture that would be kept is built again and compared.
  const bool checking = unchanged && context.check_kept_pictures;
  if (unchanged && !checking && show_kept(context)) [[likely]] {
    if (pass_changes_shared_) after_->leave_in(context, typing);
    if (context.deck_button_tiles) context.deck_button_tiles->keep(deck_buttons_);
    keep_room(inputs);
    return;
  }
  build(context, inputs, pass, checking, typing, shared_from, shared_to);
}

void Picture::saw_focused_box() {
  if (in_pass_) drew_focused_box_ = true;
}

void Picture::build(Context& context, PictureInputs& inputs, PassRef pass, bool checking, bool typing,
                    std::size_t shared_from, std::size_t shared_to) {
  rt::Display& display = context.display();
  const std::size_t buttons_mark = context.deck_button_tiles ? context.deck_button_tiles->drawn_mark() : 0;
  std::vector<Stretch> checked_stretches;
  rt::Display::Kept checked_kept;
  if (checking) {
    checked_stretches = std::move(stretches_);
    checked_kept = std::move(kept_);
  }
  forget();
  if (!checking) ++passes_;
  mark_ = display.keep_mark();
  keepable_ = true;
  drew_focused_box_ = false;
  PictureInputs typed_before;
  add_typing_state(context, typed_before);
  {
    in_pass_ = true;
    struct EndOfPass {
      bool& in_pass;
      Picture*& in_context;
      Picture* outer;
      ~EndOfPass() {
        in_pass = false;
        in_context = outer;
      }
    } const end_of_pass{in_pass_, context.picture_in_pass, context.picture_in_pass};
    context.picture_in_pass = this;
    pass();
  }
  kept_ = display.keep_since(mark_);
  if (checking && draws_differ(checked_stretches, checked_kept)) ++context.stale_pictures;
  // Most passes leave the shared state as they found it; then a frame that
  // shows their draws again has nothing to put back.
  {
    PictureInputs left;
    add_shared_state(context, left, typing);
    pass_changes_shared_ = left.size() != shared_to - shared_from ||
                           std::memcmp(left.data(), inputs.data() + shared_from, left.size()) != 0;
  }
  {
    PictureInputs typed_after;
    add_typing_state(context, typed_after);
    pass_changes_typing_ = !(typed_after == typed_before);
  }
  if (kept_.empty() || !keepable_) {
    forget();
    keep_room(inputs);
    return;
  }
  if (inputs.kept_ && inputs.kept_ == inputs_.bytes_.data()) {
    // A start of the kept inputs: they stay where they are.
    inputs_.size_ = inputs.size();
  } else {
    if (inputs.kept_) inputs.own();
    inputs_.bytes_.swap(inputs.bytes_);
    std::swap(inputs_.size_, inputs.size_);
  }
  keep_room(inputs);
  after_ = std::make_unique<Shared>(Shared::of(context));
  if (context.deck_button_tiles) deck_buttons_ = context.deck_button_tiles->drawn_since(buttons_mark);
}

}  // namespace ui::frame
