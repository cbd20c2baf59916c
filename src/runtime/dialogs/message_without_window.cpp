#include "runtime/dialogs/message_without_window.h"

#include <SDL.h>

#include "platform/environment.h"
#include "platform/shell.h"

namespace rt {

bool display_named() { return !platform::env_get("DISPLAY").empty() || !platform::env_get("WAYLAND_DISPLAY").empty(); }

bool show_message_without_window(const std::string& title, const std::string& text, std::string* error) {
  if (!display_named()) {
    if (error) *error = "no display";
    return false;
  }
  std::string failures;
  if (const auto zenity = platform::find_program("zenity")) {
    const platform::RunResult shown =
        platform::run_program({*zenity, "--error", "--no-markup", "--text=" + text, "--title=" + title});
    // Exit code 1 is the window closed, which a display zenity cannot open
    // gives too.
    if (shown.started && (shown.exit_code == 0 || shown.exit_code == 1) &&
        shown.errors.find("cannot open display") == std::string::npos)
      return true;
    failures = shown.started ? "zenity ended with exit code " + std::to_string(shown.exit_code) + ": " + shown.errors
                             : shown.error;
    while (!failures.empty() && failures.back() == '\n') failures.pop_back();
    failures += "; ";
  }
  // SDL may show its box before, or without, SDL_Init.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0) return true;
  if (error) *error = failures + "SDL's message box: " + SDL_GetError();
  return false;
}

}  // namespace rt
