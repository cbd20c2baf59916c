#include "runtime/graphics/input.h"

#include <SDL.h>

#include <utility>

#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace {

constexpr std::size_t kMaxTypedCharacters = 1024;

// Keys by place on the keyboard (SDL scancode) to virtual-key code.
struct ScancodeKey {
  SDL_Scancode scancode;
  int code;
};
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_NONUSHASH, 220},   {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_APOSTROPHE, 222},  {SDL_SCANCODE_GRAVE, 192},       {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},       {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_PRINTSCREEN, 44},  {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_INSERT, 45},       {SDL_SCANCODE_HOME, 36},         {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_RIGHT, 39},        {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_UP, 38},           {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_ENTER, 13},     {SDL_SCANCODE_NONUSBACKSLASH, 226}, {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_LCTRL, 162},       {SDL_SCANCODE_LSHIFT, 160},      {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_LGUI, 91},         {SDL_SCANCODE_RCTRL, 163},       {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_RALT, 165},        {SDL_SCANCODE_RGUI, 92},         {SDL_SCANCODE_MODE, 165},
    {SDL_SCANCODE_MUTE, 173},        {SDL_SCANCODE_VOLUMEDOWN, 174},  {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_AUDIOMUTE, 173},   {SDL_SCANCODE_AUDIONEXT, 176},   {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},   {SDL_SCANCODE_AUDIOPLAY, 179},
};

// Keypad digits and point: with Num Lock, the digits; without, the keys
// printed beneath them.
struct KeypadKey {
  SDL_Scancode scancode;
  int with_num_lock;
  int without_num_lock;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, 96, 45},  {SDL_SCANCODE_KP_1, 97, 35},      {SDL_SCANCODE_KP_2, 98, 40},
    {SDL_SCANCODE_KP_3, 99, 34},  {SDL_SCANCODE_KP_4, 100, 37},     {SDL_SCANCODE_KP_5, 101, 12},
    {SDL_SCANCODE_KP_6, 102, 39}, {SDL_SCANCODE_KP_7, 103, 36},     {SDL_SCANCODE_KP_8, 104, 38},
    {SDL_SCANCODE_KP_9, 105, 33}, {SDL_SCANCODE_KP_PERIOD, 110, 46},
};

// Punctuation a layout puts on a letter's place (a French comma where the
// US M is) keeps the code of that punctuation.
struct PunctuationKey {
  char character;
  int code;
};
constexpr PunctuationKey kPunctuationKeys[] = {
    {',', 188}, {'.', 190}, {';', 186}, {'/', 191}, {'-', 189}, {'=', 187},
    {'[', 219}, {']', 221}, {'\\', 220}, {'\'', 222}, {'`', 192},
};

int mouse_button_from_sdl(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return static_cast<int>(MouseButton::Left);
    case SDL_BUTTON_RIGHT: return static_cast<int>(MouseButton::Right);
    case SDL_BUTTON_MIDDLE: return static_cast<int>(MouseButton::Middle);
    case SDL_BUTTON_X1: return static_cast<int>(MouseButton::Side1);
    case SDL_BUTTON_X2: return static_cast<int>(MouseButton::Side2);
    default: return 0;
  }
}

std::size_t utf8_length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Start of the last UTF-8 character of text (text not empty).
std::size_t last_character_start(const std::string& text) {
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

int virtual_key_from_sdl(std::int32_t keycode, int scancode, bool num_lock) {
  // Letters follow the layout, as Windows names them.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    for (const auto& key : kPunctuationKeys)
      if (keycode == key.character) return key.code;
    return 'A' + (scancode - SDL_SCANCODE_A);  // a non-Latin layout: by place
  }
  // The digit row is the digits on every layout, as on Windows.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + (scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return 124 + (scancode - SDL_SCANCODE_F13);
  for (const auto& key : kKeypadKeys)
    if (scancode == key.scancode) return num_lock ? key.with_num_lock : key.without_num_lock;
  for (const auto& key : kScancodeKeys)
    if (scancode == key.scancode) return key.code;
  return 0;
}

namespace detail {
// Whether the X connection holds events Xlib has read, or its socket has
// data: defined last, away from the X headers' macros.
// look_at_socket false: the socket was found idle this frame already.
bool x11_events_waiting(void* display, bool look_at_socket);
int x11_socket(void* display);
}  // namespace detail

namespace {
// A tenth of a second at 60 frames a second.
constexpr int kFramesBetweenPumps = 6;
// With an X connection, which tells when events come, SDL's own work
// between them needs the pump this often once the window has been quiet
// that long; a pump costs more than the rest of an idle frame.
constexpr int kQuietFramesBetweenPumps = 30;
}  // namespace

Input::Input(rt::Runtime& runtime) : runtime_(runtime) {}

Input::~Input() { stop_watching_window_events(); }

void Input::set_sdl_event_observer(std::function<void(const SDL_Event&)> observer) {
  observer_ = std::move(observer);
}

void Input::watch_window_events(void* x11_connection, bool sourceless) {
  if (!window_watched_) SDL_AddEventWatch(&Input::note_pushed, this);
  window_watched_ = true;
  x11_connection_ = x11_connection;
  x11_socket_ = x11_connection ? detail::x11_socket(x11_connection) : -1;
  pump_every_frame_ = !x11_connection && !sourceless;
  frames_unpumped_ = frames_unlooked_ = frames_since_x_events_ = 0;
  // What came before the watch is in the queue uncounted.
  looks_left_ = 2;
}

void Input::stop_watching_window_events() {
  if (window_watched_) SDL_DelEventWatch(&Input::note_pushed, this);
  window_watched_ = false;
  x11_connection_ = nullptr;
  x11_socket_ = -1;
  pump_every_frame_ = true;
}

int Input::note_pushed(void* input, SDL_Event*) {
  static_cast<Input*>(input)->pushed_.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

[[gnu::hot]] int Input::pump_sdl_events() {
  if (!window_watched_) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
    SDL_PumpEvents();
    return take_sdl_events();
  }
  // One pump, then the queue as it stands: what SDL_PollEvent does over a
  // whole loop, without the marker event it queues and takes off again
  // every frame to find the loop's end. Without X events waiting, or
  // without a source of events at all, the pump would find none; it still
  // runs every few frames, for what SDL does on its own time there (a focus
  // change it holds back a moment, keeping the screen saver off, a signal
  // turned into a quit). What it holds back follows X events (a focus
  // change, an input method's answer): with an X connection the quicker pace
  // lasts a while after them, and a quiet window is pumped less often.
  ++frames_unpumped_;
  if (frames_since_x_events_ < kQuietFramesBetweenPumps) ++frames_since_x_events_;
  const bool quiet = x11_connection_ && frames_since_x_events_ >= kQuietFramesBetweenPumps;
  const bool x_events = x11_connection_ && detail::x11_events_waiting(
                                               x11_connection_, x11_seen_idle_frame_ != runtime_.instances().frame_count());
  if (x_events) frames_since_x_events_ = 0;
  if (pump_every_frame_ || x_events || frames_unpumped_ >= (quiet ? kQuietFramesBetweenPumps : kFramesBetweenPumps)) {
    frames_unpumped_ = 0;
    SDL_PumpEvents();
  }
  // Every event SDL queues passes the watch first; one pushed from another
  // thread enters the queue a moment after, so the next frame looks again.
  // Every few frames the queue is looked at anyway, for what came in by
  // another way: without a source, in the pump's frame.
  const bool due = ++frames_unlooked_ >= kFramesBetweenPumps;
  if (due) frames_unlooked_ = 0;
  const std::uint32_t pushed = pushed_.load(std::memory_order_relaxed);
  if (pushed != pushed_seen_) {
    pushed_seen_ = pushed;
    looks_left_ = 2;
  } else if (looks_left_ == 0 && !due) {
    return 0;
  }
  if (looks_left_ > 0) --looks_left_;
  return take_sdl_events();
}

void Input::x11_socket_seen_idle() { x11_seen_idle_frame_ = runtime_.instances().frame_count(); }

int Input::take_sdl_events() {
  int taken = 0;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    ++taken;
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool num_lock = (event.key.keysym.mod & KMOD_NUM) != 0;
        const int code = virtual_key_from_sdl(event.key.keysym.sym, event.key.keysym.scancode, num_lock);
        if (code == 0) break;
        if (event.type == SDL_KEYUP)
          queue_.push_back({EventKind::KeyUp, code});
        else
          queue_.push_back({EventKind::KeyDown, code});  // auto-repeat too: it types
        break;
      }
      case SDL_TEXTINPUT:
        queue_.push_back({EventKind::Text, 0, 0, event.text.text});
        break;
      case SDL_MOUSEMOTION:
        // Only where a move ends counts: a pointer moved all through a
        // modal dialog, whose frames take nothing, leaves one move.
        if (!queue_.empty() && queue_.back().kind == EventKind::Move) {
          queue_.back().a = event.motion.x;
          queue_.back().b = event.motion.y;
        } else {
          queue_.push_back({EventKind::Move, event.motion.x, event.motion.y});
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int button = mouse_button_from_sdl(event.button.button);
        if (button == 0) break;
        queue_.push_back({EventKind::Move, event.button.x, event.button.y});
        queue_.push_back({event.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp, button,
                          event.button.clicks});
        break;
      }
      case SDL_MOUSEWHEEL: {
        int steps = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps != 0) queue_.push_back({EventKind::Wheel, steps});
        break;
      }
      case SDL_QUIT:
        close_requested_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          window_focused_ = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          ++changes_;
          ++pointer_changes_;
        }
        if (observer_) observer_(event);
        break;
      default:
        if (observer_) observer_(event);
        break;
    }
  }
  return taken;
}

[[gnu::hot]] void Input::begin_frame() {
  if (keyboard_given_back_) end_keyboard_hold();
  // Nothing came and nothing is left to clear: the tables stay untouched.
  if (!had_edges_ && queue_.empty()) return;
  pressed_.fill(false);
  released_.fill(false);
  any_pressed_ = any_released_ = false;
  button_pressed_.fill(false);
  button_released_.fill(false);
  double_click_.fill(false);
  wheel_up_ = wheel_down_ = false;
  frame_text_.clear();
  // Events injected while applying (none today) wait for the next frame.
  std::vector<Event> events;
  events.swap(queue_);
  std::size_t taken = 0;
  bool pointer = false;
  FrameChanges changes;
  while (taken < events.size() && takes_this_frame(events[taken], changes)) {
    const EventKind kind = events[taken].kind;
    pointer = pointer || kind == EventKind::Move || kind == EventKind::ButtonDown || kind == EventKind::ButtonUp ||
              kind == EventKind::Wheel;
    apply(events[taken++]);
  }
  queue_.insert(queue_.begin(), events.begin() + static_cast<std::ptrdiff_t>(taken), events.end());
  if (taken > 0 || had_edges_) ++changes_;
  if (pointer || had_pointer_edges_) ++pointer_changes_;
  had_edges_ = taken > 0;
  had_pointer_edges_ = pointer;
}

// A frame shows each button and key at most one change: a press and its
// release that came between two frames are a press in this frame and a
// release in the next, so a click as quick as a touchpad tap is still seen
// as a press. A key let go after a press in the same frame waits too, so the
// frame sees the keys that were held when the press came (Ctrl+N typed by a
// script lets go of Ctrl first). A pointer move after a button change waits,
// so the press and the release each hit where they happened.
bool Input::takes_this_frame(const Event& event, FrameChanges& changes) const {
  switch (event.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp: {
      if (event.a <= vk::kAnyKey || event.a >= kKeys) return true;
      const bool down = event.kind == EventKind::KeyDown;
      if (down_[event.a] == down) return true;  // a repeat changes nothing
      if (changes.keys[event.a] || (!down && changes.any_press)) return false;
      changes.keys[event.a] = true;
      changes.any_press = changes.any_press || down;
      return true;
    }
    case EventKind::ButtonDown:
    case EventKind::ButtonUp: {
      const bool down = event.kind == EventKind::ButtonDown;
      if (button_down_[event.a] == down) return true;
      if (changes.buttons[event.a]) return false;
      changes.buttons[event.a] = true;
      changes.any_button = true;
      changes.any_press = changes.any_press || down;
      return true;
    }
    case EventKind::Move:
      return !changes.any_button || (event.a == mouse_x_ && event.b == mouse_y_);
    case EventKind::Text:
    case EventKind::Wheel:
      return true;
  }
  return true;
}

void Input::apply(const Event& event) {
  switch (event.kind) {
    case EventKind::KeyDown: apply_key_down(event.a); break;
    case EventKind::KeyUp: apply_key_up(event.a); break;
    case EventKind::Text: add_text(event.text); break;
    case EventKind::Move:
      mouse_x_ = event.a;
      mouse_y_ = event.b;
      break;
    case EventKind::ButtonDown:
      if (!button_down_[event.a]) button_pressed_[event.a] = true;
      button_down_[event.a] = true;
      if (event.b >= 2) double_click_[event.a] = true;
      last_button_ = static_cast<MouseButton>(event.a);
      break;
    case EventKind::ButtonUp:
      if (button_down_[event.a]) button_released_[event.a] = true;
      button_down_[event.a] = false;
      break;
    case EventKind::Wheel:
      if (event.a > 0) wheel_up_ = true;
      if (event.a < 0) wheel_down_ = true;
      break;
  }
}

void Input::apply_key_down(int code) {
  if (code <= vk::kAnyKey || code >= kKeys) return;
  if (!down_[code]) {  // a repeat of a held key is no new press
    pressed_[code] = any_pressed_ = true;
    ++keys_held_;
  }
  down_[code] = true;
  // Windows reports the two Shift, Ctrl and Alt keys by their shared code,
  // and hotkeys recorded there hold that code.
  if (code == vk::kLeftShift || code == vk::kRightShift)
    last_key_ = vk::kShift;
  else if (code == vk::kLeftControl || code == vk::kRightControl)
    last_key_ = vk::kControl;
  else if (code == vk::kLeftAlt || code == vk::kRightAlt)
    last_key_ = vk::kAlt;
  else
    last_key_ = code;
  update_generic(vk::kShift, vk::kLeftShift, vk::kRightShift);
  update_generic(vk::kControl, vk::kLeftControl, vk::kRightControl);
  update_generic(vk::kAlt, vk::kLeftAlt, vk::kRightAlt);

  // Keys that type a control character, as the system delivers them (its
  // auto-repeat included); Backspace also takes a character off the buffer.
  switch (code) {
    case vk::kBackspace:
      if (!typed_text_.empty()) typed_text_.erase(last_character_start(typed_text_));
      last_char_ = "\b";
      return;
    case vk::kTab: last_char_ = "\t"; return;
    case vk::kEnter: last_char_ = "\r"; return;
    case vk::kEscape: last_char_ = "\x1b"; return;
    default: break;
  }
  if (code >= 'A' && code <= 'Z' && down_[vk::kControl] && !down_[vk::kAlt])
    last_char_ = std::string(1, static_cast<char>(code - 'A' + 1));
}

void Input::apply_key_up(int code) {
  if (code <= vk::kAnyKey || code >= kKeys) return;
  if (down_[code]) {
    released_[code] = any_released_ = true;
    --keys_held_;
  }
  down_[code] = false;
  update_generic(vk::kShift, vk::kLeftShift, vk::kRightShift);
  update_generic(vk::kControl, vk::kLeftControl, vk::kRightControl);
  update_generic(vk::kAlt, vk::kLeftAlt, vk::kRightAlt);
}

// Shift, Ctrl and Alt are down while either of their two keys is.
void Input::update_generic(int generic, int left, int right) {
  const bool now = down_[left] || down_[right];
  if (now && !down_[generic]) {
    pressed_[generic] = any_pressed_ = true;
    ++keys_held_;
  }
  if (!now && down_[generic]) {
    released_[generic] = any_released_ = true;
    --keys_held_;
  }
  down_[generic] = now;
}

void Input::add_text(const std::string& utf8) {
  std::string printable;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) printable += c;
  }
  if (printable.empty()) return;
  frame_text_ += printable;
  typed_text_ += printable;
  last_char_ = printable.substr(last_character_start(printable));
  std::size_t excess = utf8_length(typed_text_);
  if (excess > kMaxTypedCharacters) {
    excess -= kMaxTypedCharacters;
    std::size_t cut = 0;
    while (excess > 0 && cut < typed_text_.size()) {
      ++cut;
      while (cut < typed_text_.size() && (static_cast<unsigned char>(typed_text_[cut]) & 0xC0) == 0x80) ++cut;
      --excess;
    }
    typed_text_.erase(0, cut);
  }
}

void Input::set_typed_text(std::string text) {
  (hidden() ? held_typed_text_ : typed_text_) = std::move(text);
  ++changes_;
}

void Input::hold_keyboard() {
  keyboard_given_back_ = false;
  if (keyboard_held_) return;
  keyboard_held_ = true;
  held_typed_text_ = std::exchange(typed_text_, {});
  held_last_char_ = std::exchange(last_char_, {});
  ++changes_;
}

void Input::give_back_keyboard() { keyboard_given_back_ = keyboard_held_; }

void Input::end_keyboard_hold() {
  keyboard_held_ = keyboard_given_back_ = false;
  typed_text_ = std::exchange(held_typed_text_, {});
  last_char_ = std::exchange(held_last_char_, {});
  ++changes_;
}

bool Input::key_down(int code) const {
  const bool none = keys_held_ == 0 || hidden();
  if (code == vk::kNoKey) return none;
  if (code == vk::kAnyKey) return !none;
  return !none && code > vk::kAnyKey && code < kKeys && down_[code];
}

bool Input::key_pressed(int code) const {
  const bool none = !any_pressed_ || hidden();
  if (code == vk::kNoKey) return none;
  if (code == vk::kAnyKey) return !none;
  return !none && code > vk::kAnyKey && code < kKeys && pressed_[code];
}

bool Input::key_released(int code) const {
  const bool none = !any_released_ || hidden();
  if (code == vk::kNoKey) return none;
  if (code == vk::kAnyKey) return !none;
  return !none && code > vk::kAnyKey && code < kKeys && released_[code];
}

std::vector<int> Input::keys_down() const {
  std::vector<int> codes;
  if (keys_held_ == 0 || hidden()) return codes;
  for (int code = 2; code < kKeys; ++code)
    if (down_[code]) codes.push_back(code);
  return codes;
}

std::vector<int> Input::keys_pressed() const {
  std::vector<int> codes;
  if (!any_pressed_ || hidden()) return codes;
  for (int code = 2; code < kKeys; ++code)
    if (pressed_[code]) codes.push_back(code);
  return codes;
}

std::vector<int> Input::keys_released() const {
  std::vector<int> codes;
  if (!any_released_ || hidden()) return codes;
  for (int code = 2; code < kKeys; ++code)
    if (released_[code]) codes.push_back(code);
  return codes;
}

bool Input::in_set(const std::array<bool, kButtons>& set, MouseButton button) {
  bool any = false;
  for (int i = 1; i < kButtons; ++i) any = any || set[i];
  if (button == MouseButton::Any) return any;
  if (button == MouseButton::None) return !any;
  const int index = static_cast<int>(button);
  return index > 0 && index < kButtons && set[index];
}

bool Input::mouse_down(MouseButton button) const { return in_set(button_down_, button); }
bool Input::mouse_pressed(MouseButton button) const { return in_set(button_pressed_, button); }
bool Input::mouse_released(MouseButton button) const { return in_set(button_released_, button); }
bool Input::mouse_double_clicked(MouseButton button) const { return in_set(double_click_, button); }

void Input::inject_key_down(int code) {
  if (code == vk::kShift) code = vk::kLeftShift;
  if (code == vk::kControl) code = vk::kLeftControl;
  if (code == vk::kAlt) code = vk::kLeftAlt;
  queue_.push_back({EventKind::KeyDown, code});
}

void Input::inject_key_up(int code) {
  if (code == vk::kShift) code = vk::kLeftShift;
  if (code == vk::kControl) code = vk::kLeftControl;
  if (code == vk::kAlt) code = vk::kLeftAlt;
  queue_.push_back({EventKind::KeyUp, code});
}

void Input::inject_text(const std::string& utf8) { queue_.push_back({EventKind::Text, 0, 0, utf8}); }

void Input::inject_mouse_move(int x, int y) { queue_.push_back({EventKind::Move, x, y}); }

void Input::inject_mouse_button(MouseButton button, bool down, int clicks) {
  const int index = static_cast<int>(button);
  if (index <= 0 || index >= kButtons) return;
  queue_.push_back({down ? EventKind::ButtonDown : EventKind::ButtonUp, index, clicks});
}

void Input::inject_wheel(int steps) {
  if (steps != 0) queue_.push_back({EventKind::Wheel, steps});
}

}  // namespace rt

// Last in the file: the X headers define None, Bool, Status and more.
#include <X11/Xlib.h>
#include <poll.h>

int rt::detail::x11_socket(void* connection) { return ConnectionNumber(static_cast<::Display*>(connection)); }

bool rt::detail::x11_events_waiting(void* connection, bool look_at_socket) {
  ::Display* display = static_cast<::Display*>(connection);
  // The queue's length as it stands, read without the display's lock: only
  // this thread uses the connection.
  if (XQLength(display) > 0) return true;
  if (!look_at_socket) return false;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  // An error says nothing: the pump finds out.
  return poll(&socket, 1, 0) != 0;
}
