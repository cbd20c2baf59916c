// The clipboard's text. Uses the desktop's clipboard when a window system is
// up, and otherwise keeps the text in the process, so a machine without a
// display (and every test) behaves the same. Under X the program holds and
// reads the clipboard on a connection of its own, for texts of any size up
// to kMaxBytes (SDL's took nothing of a megabyte or more from another
// program); elsewhere SDL's clipboard serves.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class XSelection;
}

namespace rt {
class Runtime;

class Clipboard {
 public:
  // The most a read takes: more than any share string the deck import
  // keeps (its pictures together are held far below it).
  static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
  // How long a read waits for the clipboard's owner: for each of its steps,
  // and in all. Meanwhile the frame's network work goes on.
  static constexpr std::chrono::milliseconds kStepWait{1000};
  static constexpr std::chrono::milliseconds kWholeWait{5000};

  // Why the desktop's text was not taken.
  enum class Failure { TooLarge, NoAnswer };

  explicit Clipboard(rt::Runtime& runtime);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // The text on the clipboard, "" when it holds none or could not be read
  // (which the failure report then tells).
  std::string text() const;
  // The same, but nullopt when it could not be read: the failure report has
  // told the user already, and a paste then has nothing more to say.
  std::optional<std::string> read_text() const;
  bool has_text() const;
  // False when the desktop refused the text.
  bool set_text(const std::string& text);

  // Told of every read that failed, on the frame thread.
  void set_failure_report(std::function<void(Failure)> report) { failure_report_ = std::move(report); }

 private:
  bool desktop_available() const;
  // The X connection, opened on first use; null where SDL is not on X or
  // no connection can be had.
  platform::XSelection* x_selection() const;
  void keep_serving() const;

  rt::Runtime& runtime_;
  std::string local_text_;
  std::function<void(Failure)> failure_report_;
  mutable std::unique_ptr<platform::XSelection> x_;
  mutable bool x_tried_ = false;
  mutable std::uint64_t serve_hook_ = 0;
};

}  // namespace rt
