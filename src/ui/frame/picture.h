// A window's picture, kept between frames: while nothing the window's
// drawing pass depends on has changed, the frame shows the draws the last
// pass made again instead of running the pass. An unchanged window then
// costs the comparison of its inputs, whatever it shows.
//
// The window names what its pass reads besides the interface state every
// window shares (the Context's input, cursor, drag and focus, size and zoom,
// the drawing state, the raw input, the language: the Picture adds those
// itself), in the same order each frame:
//
//   frame::PictureInputs inputs;
//   inputs.add(state.selected_deck).add(deck_name).add(fps);
//   state.picture.draw(context, std::move(inputs), [&] { ... the pass ... });
//
// A pass must be a function of those inputs: what it draws, and what it
// leaves in the shared state and the window's own. Something that changes
// by itself (an animation, a clock) is an input too, and then the window is
// built in every frame in which it moves; unless it is one draw that only
// the clock moves (a pulsing glow, a number the program rewrites in every
// frame), made through live(): then a frame that finds the inputs
// unchanged shows the kept draws before it, makes that draw again, and
// shows the kept draws after it.
//
// The inputs are written by hand beside the pass; the tests hold them to
// it: with Context::check_kept_pictures on, as in every ui test world, a
// frame that would show the kept draws builds them again and counts a
// difference, so a value drawn but left out fails the test that changes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/borrowed_call.h"
#include "runtime/graphics/display.h"
#include "ui/paint/deck_button.h"

namespace ui {
class Context;
}

namespace ui::frame {

class Picture;

class PictureInputs {
 public:
  PictureInputs() = default;
  // Compared with the picture's kept inputs as they are added, and written
  // (into the room the picture's last comparison left over) only from the
  // first that differs: while they match, as in most frames, nothing is
  // written and the room stays with the picture.
  explicit PictureInputs(Picture& picture);
  // A copy holds its inputs itself, whatever the picture does next.
  PictureInputs(const PictureInputs& other) : bytes_(other.data(), other.size()), size_(other.size()) {}
  PictureInputs& operator=(const PictureInputs& other) {
    if (this != &other) {
      bytes_.assign(other.data(), other.size());
      size_ = other.size();
      kept_ = next_ = kept_end_ = nullptr;
      room_of_ = nullptr;
    }
    return *this;
  }
  // The one moved from is empty, room and all.
  PictureInputs(PictureInputs&& other) noexcept { take(other); }
  PictureInputs& operator=(PictureInputs&& other) noexcept {
    take(other);
    return *this;
  }

  template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  PictureInputs& add(T value) {
    put(&value, sizeof(T));
    return *this;
  }
  // The same as adding each in turn, compared as one.
  template <class... T>
    requires(sizeof...(T) > 1 && ((std::is_arithmetic_v<T> || std::is_enum_v<T>) && ...))
  PictureInputs& add(T... values) {
    unsigned char packed[(sizeof(T) + ...)];
    std::size_t at = 0;
    ((std::memcpy(packed + at, &values, sizeof(T)), at += sizeof(T)), ...);
    put(packed, sizeof(packed));
    return *this;
  }
  // The same as adding each element in turn.
  template <class T, std::size_t N>
    requires std::is_arithmetic_v<T>
  PictureInputs& add(const std::array<T, N>& values) {
    put(values.data(), sizeof(values));
    return *this;
  }
  // The same as adding each element in turn, compared as one.
  template <class T>
    requires std::is_arithmetic_v<T>
  PictureInputs& add(std::span<const T> values) {
    if (!values.empty()) put(values.data(), values.size_bytes());
    return *this;
  }
  // Each text with its length, so two texts never read as one.
  [[gnu::noinline]] PictureInputs& add(std::string_view text);
  PictureInputs& add(const char* text) { return add(std::string_view(text)); }
  // The same as adding each text in turn: one call for a row of labels (an
  // array of them converts).
  PictureInputs& add(std::span<const std::string> texts) { return add_texts(texts.data(), texts.size()); }

  bool operator==(const PictureInputs& other) const {
    const std::size_t n = size();
    return n == other.size() && (n == 0 || data() == other.data() || std::memcmp(data(), other.data(), n) == 0);
  }

 private:
  friend class Picture;
  const char* data() const { return kept_ ? kept_ : bytes_.data(); }
  std::size_t size() const { return kept_ ? static_cast<std::size_t>(next_ - kept_) : size_; }
  // While every input so far is what the kept inputs hold there (kept_
  // set), the inputs are the kept ones up to next_; else the first size_
  // bytes of bytes_, the rest of which is room. Out of line: one copy of
  // the compare serves every add of every window.
  [[gnu::noinline]] void put(const void* data, std::size_t n);
  // Out of line, and not folded into put: a frame whose inputs changed has
  // a pass to run anyway, and put's matching path then needs no frame.
  [[gnu::noinline]] void write(const void* data, std::size_t n);
  // A text that is not where the kept inputs go on: its length and its
  // bytes each put on their own.
  [[gnu::noinline]] PictureInputs& add_apart(std::string_view text);
  [[gnu::noinline]] PictureInputs& add_texts(const std::string* texts, std::size_t n);
  // Copies what matched into bytes_, which holds the inputs from then on.
  void own();
  // Takes the picture's room into bytes_, before the first write.
  void take_room();
  void take(PictureInputs& other) noexcept {
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
    size_ = std::exchange(other.size_, 0);
    kept_ = std::exchange(other.kept_, nullptr);
    next_ = std::exchange(other.next_, nullptr);
    kept_end_ = std::exchange(other.kept_end_, nullptr);
    room_of_ = std::exchange(other.room_of_, nullptr);
  }
  std::string bytes_;
  std::size_t size_ = 0;
  const char* kept_ = nullptr;
  const char* next_ = nullptr;
  const char* kept_end_ = nullptr;
  Picture* room_of_ = nullptr;  // whose room bytes_ takes on the first write
};

class Picture {
 public:
  Picture();
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // A pass as draw borrows it: it lives for the call.
  using PassRef = rt::BorrowedCall;
  // The window's drawing pass for this frame: the kept draws again when the
  // inputs and the shared state are what they were before the last pass
  // ran, else `pass`, whose screen draws are kept for the frames after.
  // A window that takes no input now (`takes_keys` false) is reached by
  // the keys only through a focused box its pass draws: unless its last
  // pass drew one, what the keys change (the raw keys, the typed text, the
  // focused box's caret) is no input of it, and a key typed into another
  // window's box leaves its picture kept.
  void draw(Context& context, PictureInputs inputs, PassRef pass, bool takes_keys = true);
  // In a pass: it drew the focused text box (the box tells it).
  void saw_focused_box();
  // A draw that follows the clock, or a value the program rewrites in
  // place every frame, made now and, while the picture is kept, again in
  // each frame that shows it, in the same place among its draws and with
  // the drawing state the pass had there. It reads nothing but what it
  // holds, the clock and the runtime's containers: the window's state is
  // not at hand then.
  // Outside a pass (or in a window that keeps no picture) it only draws.
  using LiveDraw = std::function<void(Context&)>;
  void live(Context& context, LiveDraw draw);
  // In a pass: it drew something the clock moves other than through live();
  // nothing of it is kept, and the next frame runs the pass again.
  void follow_clock() {
    if (in_pass_) keepable_ = false;
  }
  // The next frame runs the pass whatever its inputs.
  void forget();
  // Passes run so far: an unchanged frame runs none.
  long long passes() const { return passes_; }

 private:
  friend class PictureInputs;
  // Gives inputs' room to the next frame's inputs.
  void keep_room(PictureInputs& inputs);

  struct Shared;
  // The kept draws up to a live draw, and the draw.
  struct Stretch {
    rt::Display::Kept kept;
    LiveDraw live;
  };
  // Runs the pass (checking: again, to compare its draws with the kept ones)
  // and keeps what it drew. Out of line: the frames that show the kept
  // draws again, most of them, run only the comparison before it.
  [[gnu::noinline]] void build(Context& context, PictureInputs& inputs, PassRef pass, bool checking, bool typing,
                               std::size_t shared_from, std::size_t shared_to);
  // Whether the kept draws were shown again, live draws included; false,
  // having shown nothing, when the display can't take them.
  bool show_kept(Context& context);
  // Whether the draws a pass kept in `stretches` and `last` differ from the
  // ones kept now, where the draw log recorded both.
  bool draws_differ(const std::vector<Stretch>& stretches, const rt::Display::Kept& last) const;

  PictureInputs inputs_;
  std::string room_;
  std::vector<Stretch> stretches_;
  rt::Display::Kept kept_;  // after the last live draw
  // While a pass runs: where its next kept stretch starts, and whether all
  // its stretches could be kept.
  rt::Display::KeepMark mark_;
  bool in_pass_ = false;
  bool keepable_ = true;
  // Whether the last pass left the shared state other than it found it;
  // whether it did so in what the keys move; whether it drew the focused box.
  bool pass_changes_shared_ = true;
  bool pass_changes_typing_ = false;
  bool drew_focused_box_ = false;
  std::unique_ptr<Shared> after_;
  // The composed deck buttons the pass drew: kept while its draws are.
  // Here rather than in after_, which an unchanged frame need not read.
  paint::DeckButtonTiles::Drawn deck_buttons_;
  long long passes_ = 0;
};

}  // namespace ui::frame
