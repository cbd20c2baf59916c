#include "runtime/system/clipboard.h"

#include <SDL.h>

#include <cstring>

namespace rt {

Clipboard::Clipboard(rt::Runtime& runtime) : runtime_(runtime) {}

// SDL's offscreen and dummy drivers have no clipboard of a desktop to share.
bool Clipboard::desktop_available() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "evdev") != 0;
}

std::string Clipboard::text() const {
  if (!desktop_available()) return local_text_;
  char* text = SDL_GetClipboardText();
  if (!text) return std::string();
  std::string result(text);
  SDL_free(text);
  return result;
}

bool Clipboard::has_text() const {
  if (!desktop_available()) return !local_text_.empty();
  return SDL_HasClipboardText() == SDL_TRUE;
}

bool Clipboard::set_text(const std::string& text) {
  local_text_ = text;
  if (!desktop_available()) return true;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace rt
