#include "runtime/dialogs/message_without_window.h"

#include <SDL.h>

#include "platform/environment.h"
#include "platform/shell.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

// Room for a few lines of the message beside its button.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 240;

// The dialog the program draws in its own window, in a window of its own:
// SDL and the system's fonts, nothing of the program's folder.
bool show_in_a_window_of_its_own(const std::string& title, const std::string& text, std::string* error) {
  Runtime runtime;
  Display& display = runtime.display();
  if (!display.open_window(kWindowWidth, kWindowHeight, title, error)) return false;
  if (display.headless()) {
    *error = "no window can be opened on the display";
    return false;
  }
  DialogRequest request;
  request.kind = DialogKind::Message;
  request.text = text;
  request.title = title;
  WindowDialogBackend(runtime).ask(request);
  return true;
}

}  // namespace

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
  std::string failure;
  if (show_in_a_window_of_its_own(title, text, &failure)) return true;
  failures += failure + "; ";
  // SDL may show its box before, or without, SDL_Init; it wants X fonts
  // that a server may lack.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0) return true;
  if (error) *error = failures + "SDL's message box: " + SDL_GetError();
  return false;
}

}  // namespace rt
