// Mouse and keyboard events sent to the desktop as if the user made them.
// The X Test extension does it where an X display is reachable; the
// recording backend keeps them for tests and headless machines.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// X-level values: keysyms and X pointer button numbers (1 left, 2 middle,
// 3 right, 8 back, 9 forward).
class InputSynthesizer {
 public:
  virtual ~InputSynthesizer() = default;
  virtual bool move_pointer(int x, int y) = 0;
  virtual bool pointer_button(int x_button, bool down) = 0;
  virtual bool key(unsigned long keysym, bool down) = 0;
};

struct SynthesizedEvent {
  enum class Kind { Move, Button, Key };
  Kind kind;
  int x = 0;
  int y = 0;
  int button = 0;
  unsigned long keysym = 0;
  bool down = false;
  bool operator==(const SynthesizedEvent&) const = default;
};

class RecordingSynthesizer : public InputSynthesizer {
 public:
  bool move_pointer(int x, int y) override;
  bool pointer_button(int x_button, bool down) override;
  bool key(unsigned long keysym, bool down) override;
  const std::vector<SynthesizedEvent>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  std::vector<SynthesizedEvent> events_;
};

// Opens the display (nullptr or empty: $DISPLAY) and checks for the X Test
// extension; nullptr when either is missing.
std::unique_ptr<InputSynthesizer> open_xtest_synthesizer(const std::string& display_name = {});

// Windows virtual-key code (0-255) to an X keysym; 0 for a code with no key.
unsigned long keysym_for_virtual_key(int virtual_key);

// The program's mouse button number (1 left, 2 right, 3 middle, 4 back,
// 5 forward) to the X button; 0 for none (0 and anything else).
int x_button_for_mouse_button(int button);

}  // namespace platform
