// The X clipboard (the CLIPBOARD selection) on a connection of its own, both
// ways and of any size: a large text comes and goes in pieces by the INCR
// protocol, which SDL's clipboard does not speak, so that SDL gave nothing
// for a text of a megabyte or more from another program and could not hand
// out more than the server takes in one request. Frame thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct SelectionRead {
  enum class Outcome {
    Text,      // the text, maybe empty
    Empty,     // no program holds a text there
    TooLarge,  // longer than the limit; nothing taken
    NoAnswer,  // its owner did not hand it over in time, or broke off
  };
  Outcome outcome = Outcome::Empty;
  std::string text;
};

class XSelection {
 public:
  // A read given up leaves its window to the owner, which may still be
  // writing its pieces into it; the window goes once the owner has been
  // quiet this long since its last piece.
  static constexpr std::chrono::milliseconds kGivenUpQuiet{30'000};

  // On the display named (or $DISPLAY for ""); null where none answers.
  static std::unique_ptr<XSelection> open(const std::string& display_name,
                                          std::chrono::milliseconds given_up_quiet = kGivenUpQuiet);
  ~XSelection();
  XSelection(const XSelection&) = delete;
  XSelection& operator=(const XSelection&) = delete;

  // Takes the clipboard (and the primary selection, as SDL did) with
  // `text`, handed to whoever asks from serve() on. False when the server
  // gave it to someone else.
  bool own(std::string text);
  // Whether this connection still holds the clipboard: another program's
  // copy takes it away.
  bool owns();

  // Answers the requests of other programs and carries their transfers on,
  // without waiting. Whenever `owns()` or `busy()`.
  void serve();
  // A transfer to another program is under way, or the owner of a read
  // given up may still be writing its pieces.
  bool busy() const;

  // The clipboard's text. Waits for its owner at most `stall` between two
  // of its steps and `whole` in all, running `meanwhile` while it waits;
  // a text longer than `limit` bytes is refused as soon as that shows.
  SelectionRead read(std::size_t limit, std::chrono::milliseconds stall, std::chrono::milliseconds whole,
                     const std::function<void()>& meanwhile);

  // Beyond this a text goes out in pieces of this size.
  std::size_t piece_bytes() const;

 private:
  struct State;
  explicit XSelection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
