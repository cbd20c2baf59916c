// The text of an X selection as it comes from another program, property by
// property: whole in one property, or announced by an INCR property and
// then handed over in pieces (ICCCM 2.7.2). Only what the properties say is
// read here, so any owner, however broken or hostile, is held to the limit
// and to what a text can be. The X traffic itself is x_selection.cpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One property as XGetWindowProperty gives it: `items` items of `format`
// bits, held by Xlib as chars, shorts or longs for 8, 16 and 32.
struct SelectionProperty {
  bool incr = false;  // of the type INCR; otherwise the text's own type
  int format = 0;
  unsigned long items = 0;
  const unsigned char* data = nullptr;
  // Bytes the server holds past those handed over.
  unsigned long bytes_after = 0;
};

class IncomingText {
 public:
  enum class State {
    Waiting,   // an INCR transfer: the next piece is awaited
    Done,      // the whole text is here
    TooLarge,  // it is, or says it will be, longer than the limit
    Broken,    // the owner answered with something that is no text
  };

  explicit IncomingText(std::size_t limit) : limit_(limit) {}

  // The property the owner's answer named.
  State first(const SelectionProperty& property);
  // A piece of an INCR transfer; the empty one ends it.
  State piece(const SelectionProperty& property);

  State state() const { return state_; }
  // Of an INCR transfer: the size the owner announced, a lower bound; 0
  // when it named none.
  std::uint64_t announced() const { return announced_; }
  std::string take() { return std::move(text_); }

 private:
  State add(const SelectionProperty& property);

  std::size_t limit_;
  State state_ = State::Waiting;
  bool incremental_ = false;
  std::uint64_t announced_ = 0;
  std::string text_;
};

}  // namespace platform
