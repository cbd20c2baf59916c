// What the button appearance window edits of a button: its display text,
// colour, picture, border size and whether the picture is stretched; read
// from the button when the window opens, compared with it and written
// back on Save.
#pragma once

#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::button_appearance {

struct AppearanceValues {
  double color = 0xC0C0C0;
  double border = 2;
  std::string text;
  std::string image;  // the picture's file name in image/, "" for none
  bool stretch = false;
};

AppearanceValues values_of_button(rt::Runtime& runtime, rt::Handle button);
// Every value as the button keeps it: numbers within the program's
// tolerance, a stored 0 or 1 as the checkbox's false or true, texts exactly.
bool unchanged(rt::Runtime& runtime, rt::Handle button, const AppearanceValues& values);
// The five keys, whether each changed or not; nothing else of the button.
void write_values(rt::Runtime& runtime, rt::Handle button, const AppearanceValues& values);

}  // namespace ui::button_appearance
