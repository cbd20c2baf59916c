#include "runtime/system/clipboard.h"

#include <SDL.h>

#include <cstring>

#include "platform/x_selection.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace rt {

Clipboard::Clipboard(rt::Runtime& runtime) : runtime_(runtime) {}

Clipboard::~Clipboard() = default;

// SDL's offscreen and dummy drivers have no clipboard of a desktop to share.
bool Clipboard::desktop_available() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "evdev") != 0;
}

platform::XSelection* Clipboard::x_selection() const {
  if (x_tried_) return x_.get();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
  x_tried_ = true;
  // The display SDL's window is on.
  x_ = platform::XSelection::open("");
  if (x_) {
    // Other programs' requests are answered in every frame while it holds
    // the clipboard or hands a text out; otherwise nothing comes.
    InstanceSystem& instances = runtime_.instances();
    serve_hook_ = instances.add_hook(FramePoint::SocketPoll, [this] {
      x_->serve();
      keep_serving();
    });
    keep_serving();
  }
  return x_.get();
}

void Clipboard::keep_serving() const {
  runtime_.instances().set_hook_asleep(serve_hook_, !x_->owns() && !x_->busy());
}

std::string Clipboard::text() const { return read_text().value_or(std::string()); }

std::optional<std::string> Clipboard::read_text() const {
  if (!desktop_available()) return local_text_;
  if (platform::XSelection* x = x_selection()) {
    platform::SelectionRead read =
        x->read(kMaxBytes, kStepWait, kWholeWait, [this] { runtime_.instances().run_network_work(); });
    keep_serving();
    using Outcome = platform::SelectionRead::Outcome;
    if (read.outcome == Outcome::TooLarge || read.outcome == Outcome::NoAnswer) {
      if (failure_report_) failure_report_(read.outcome == Outcome::TooLarge ? Failure::TooLarge : Failure::NoAnswer);
      return std::nullopt;
    }
    // A text ends at its first NUL, as it did through SDL.
    if (const std::size_t end = read.text.find('\0'); end != std::string::npos) read.text.resize(end);
    return std::move(read.text);
  }
  char* text = SDL_GetClipboardText();
  if (!text) return std::string();
  std::string result(text);
  SDL_free(text);
  return result;
}

bool Clipboard::has_text() const {
  if (!desktop_available()) return !local_text_.empty();
  if (x_selection()) return !text().empty();
  return SDL_HasClipboardText() == SDL_TRUE;
}

bool Clipboard::set_text(const std::string& text) {
  local_text_ = text;
  if (!desktop_available()) return true;
  if (platform::XSelection* x = x_selection()) {
    const bool owned = x->own(text);
    keep_serving();
    return owned;
  }
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace rt
