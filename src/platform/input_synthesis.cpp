#include "platform/input_synthesis.h"

#include "platform/x_errors.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace platform {

namespace {

struct KeyPair {
  int virtual_key;
  unsigned long keysym;
};

// Windows virtual-key codes as the program stores them, to X keysyms.
// Letters map to the unshifted keysym: the key, not the character.
constexpr KeyPair kNamedKeys[] = {
    {0x08, XK_BackSpace},   {0x09, XK_Tab},          {0x0C, XK_Clear},        {0x0D, XK_Return},
    {0x10, XK_Shift_L},     {0x11, XK_Control_L},    {0x12, XK_Alt_L},        {0x13, XK_Pause},
    {0x14, XK_Caps_Lock},   {0x15, XK_Hangul},       {0x19, XK_Hangul_Hanja}, {0x1C, XK_Henkan},
    {0x1D, XK_Muhenkan},    {0x1B, XK_Escape},       {0x20, XK_space},        {0x21, XK_Prior},
    {0x22, XK_Next},        {0x23, XK_End},          {0x24, XK_Home},         {0x25, XK_Left},
    {0x26, XK_Up},          {0x27, XK_Right},        {0x28, XK_Down},         {0x29, XK_Select},
    {0x2A, XK_Print},       {0x2B, XK_Execute},      {0x2C, XK_Print},        {0x2D, XK_Insert},
    {0x2E, XK_Delete},      {0x2F, XK_Help},         {0x5B, XK_Super_L},      {0x5C, XK_Super_R},
    {0x5D, XK_Menu},        {0x5F, XF86XK_Sleep},    {0x6A, XK_KP_Multiply},  {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator}, {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal},   {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},    {0x91, XK_Scroll_Lock},  {0xA0, XK_Shift_L},      {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},   {0xA3, XK_Control_R},    {0xA4, XK_Alt_L},        {0xA5, XK_Alt_R},
    {0xA6, XF86XK_Back},    {0xA7, XF86XK_Forward},  {0xA8, XF86XK_Refresh},  {0xA9, XF86XK_Stop},
    {0xAA, XF86XK_Search},  {0xAB, XF86XK_Favorites}, {0xAC, XF86XK_HomePage}, {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume}, {0xAF, XF86XK_AudioRaiseVolume}, {0xB0, XF86XK_AudioNext},
    {0xB1, XF86XK_AudioPrev}, {0xB2, XF86XK_AudioStop}, {0xB3, XF86XK_AudioPlay}, {0xB4, XF86XK_Mail},
    {0xB5, XF86XK_AudioMedia}, {0xB6, XF86XK_MyComputer}, {0xB7, XF86XK_Calculator},
    {0xBA, XK_semicolon},   {0xBB, XK_equal},        {0xBC, XK_comma},        {0xBD, XK_minus},
    {0xBE, XK_period},      {0xBF, XK_slash},        {0xC0, XK_grave},        {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},   {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},   {0xE2, XK_less},
};

constexpr std::array<unsigned long, 256> make_key_table() {
  std::array<unsigned long, 256> table{};
  for (int digit = 0; digit <= 9; ++digit) {
    table[0x30 + digit] = XK_0 + digit;
    table[0x60 + digit] = XK_KP_0 + digit;
  }
  for (int letter = 0; letter < 26; ++letter) table[0x41 + letter] = XK_a + letter;
  // 0x88-0x8F have no Windows key; the key chooser offers them as F25-F32.
  for (int f = 0; f < 32; ++f) table[0x70 + f] = XK_F1 + f;
  for (const auto& pair : kNamedKeys) table[pair.virtual_key] = pair.keysym;
  return table;
}

constexpr std::array<unsigned long, 256> kKeyTable = make_key_table();

class XTestSynthesizer : public InputSynthesizer {
 public:
  explicit XTestSynthesizer(Display* display) : display_(display) {}
  ~XTestSynthesizer() override { XCloseDisplay(display_); }

  bool move_pointer(int x, int y) override {
    bool ok = XTestFakeMotionEvent(display_, -1, x, y, CurrentTime) != 0;
    XFlush(display_);
    return ok;
  }

  bool pointer_button(int x_button, bool down) override {
    bool ok = XTestFakeButtonEvent(display_, static_cast<unsigned>(x_button), down, CurrentTime) != 0;
    XFlush(display_);
    return ok;
  }

  bool key(unsigned long keysym, bool down) override {
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) return false;  // the keyboard map has no such key
    bool ok = XTestFakeKeyEvent(display_, code, down, CurrentTime) != 0;
    XFlush(display_);
    return ok;
  }

 private:
  Display* display_;
};

}  // namespace

bool RecordingSynthesizer::move_pointer(int x, int y) {
  events_.push_back({SynthesizedEvent::Kind::Move, x, y, 0, 0, false});
  return true;
}

bool RecordingSynthesizer::pointer_button(int x_button, bool down) {
  events_.push_back({SynthesizedEvent::Kind::Button, 0, 0, x_button, 0, down});
  return true;
}

bool RecordingSynthesizer::key(unsigned long keysym, bool down) {
  events_.push_back({SynthesizedEvent::Kind::Key, 0, 0, 0, keysym, down});
  return true;
}

std::unique_ptr<InputSynthesizer> open_xtest_synthesizer(const std::string& display_name) {
  keep_going_on_x_errors();
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<XTestSynthesizer>(display);
}

unsigned long keysym_for_virtual_key(int virtual_key) {
  if (virtual_key < 0 || virtual_key > 255) return 0;
  return kKeyTable[static_cast<std::size_t>(virtual_key)];
}

int x_button_for_mouse_button(int button) {
  switch (button) {
    case 1: return 1;  // left
    case 2: return 3;  // right
    case 3: return 2;  // middle
    case 4: return 8;  // back
    case 5: return 9;  // forward
    default: return 0;
  }
}

}  // namespace platform
