// Replies of the release host: the two update manifests, the downloads of
// an update's files and the patch notes. The update and patch-notes
// windows are reached through UpdateWindows, which the updater implements.
#pragma once

#include <string>

#include "net/http/http_router.h"
#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace net {

struct Network;

class UpdateWindows {
 public:
  virtual ~UpdateWindows() = default;
  // A new update window with the stable and the latest manifest, which it
  // owns from now on.
  virtual void open_update_window(rt::Handle stable, rt::Handle latest) = 0;
  // In every update window: the progress of one file's download (bytes so
  // far over the announced length; minus the bytes when none was announced).
  virtual void download_progress(const rt::Value& file, double progress) = 0;
  // In every update window: the download failed (the user has been told),
  // or the file is written and the next one may start.
  virtual void download_failed() = 0;
  virtual void download_finished() = 0;
  // In every patch-notes window: the text to show.
  virtual void show_patch_notes(const std::string& text) = 0;
};

struct UpdateReplyServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  core::CoreState& core;
  // The stable manifest is asked for through it, and registered there.
  Network& network;
  // The release host's base address (the setting).
  const std::string& update_address;
  UpdateWindows& windows;
};

// The "stable" a latest manifest without one gets.
inline constexpr const char* kDefaultStable = "5d41402abc4b2a76b9719d911017c592aa3f2c1e";

// Patch notes as the window shows them: a tab and hyphen become three
// spaces and a middle dot, any other tab three spaces.
std::string patch_note_text(std::string_view body);

// Sets the handlers of "Get Version", "Get Stable Version", "Updating" and
// "patch note".
void route_update_replies(HttpReplyRouter& router, UpdateReplyServices services);

}  // namespace net
