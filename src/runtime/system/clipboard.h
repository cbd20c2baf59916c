// The clipboard's text. Uses the desktop's clipboard when a window system is
// up, and otherwise keeps the text in the process, so a machine without a
// display (and every test) behaves the same.
#pragma once

#include <string>

namespace rt {
class Runtime;

class Clipboard {
 public:
  explicit Clipboard(rt::Runtime& runtime);

  // The text on the clipboard, "" when it holds none.
  std::string text() const;
  bool has_text() const;
  // False when the desktop refused the text.
  bool set_text(const std::string& text);

 private:
  bool desktop_available() const;

  [[maybe_unused]] rt::Runtime& runtime_;
  std::string local_text_;
};

}  // namespace rt
