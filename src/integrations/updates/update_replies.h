// Replies of the release host: the two update manifests, the downloads of
// an update's files and the patch notes. The update and patch-notes
// windows are reached through UpdateWindows, which the updater implements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
}

namespace integrations::updates {

class UpdateWindows {
 public:
  virtual ~UpdateWindows() = default;
  // A new update window with the stable and the latest manifest, which it
  // owns from now on.
  virtual void open_update_window(rt::Handle stable, rt::Handle latest) = 0;
  // In every update window: the progress of one file's download (bytes so
  // far over the announced length; minus the bytes when none was announced).
  virtual void download_progress(const rt::Value& file, double progress) = 0;
  // In every update window: a file's download ended. `ok`: a whole body
  // was written (whatever the server's code); `http_status` is the
  // server's code, 0 when no reply came; `too_large`: the body passed the
  // download's limit and was cut off.
  virtual void download_ended(const rt::Value& file, bool ok, double http_status, bool too_large) = 0;
  // In every patch-notes window: the text to show.
  virtual void show_patch_notes(const std::string& text) = 0;
  // In every patch-notes window: the notes could not be fetched, and why.
  virtual void patch_notes_failed(const std::string& /*reason*/) {}
};

struct UpdateReplyServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  core::CoreState& core;
  // The stable manifest is asked for through it, and registered there.
  net::Network& network;
  // The release host's base address (the setting).
  const std::string& update_address;
  UpdateWindows& windows;
};

// Whether updates may be fetched from the address: only over TLS, or in
// plain http from this machine itself (a local test host). The address is
// the release host's base (or any address under it).
bool update_address_allowed(std::string_view address);

// A GET of the release host (a manifest, patch notes, or a file when
// `download_path` is given, of at most `max_bytes`), never redirected off
// TLS; the request's id, or 0 (nothing sent) when the address is not
// allowed.
std::int64_t update_get(rt::Runtime& runtime, const std::string& url, const std::string& download_path = "",
                        std::uint64_t max_bytes = 0);
// The base address with a trailing '/'.
std::string update_base(const std::string& update_address);

// The "stable" a latest manifest without one gets.
inline constexpr const char* kDefaultStable = "5d41402abc4b2a76b9719d911017c592aa3f2c1e";

// Patch notes as the window shows them: a tab and hyphen become three
// spaces and a middle dot, any other tab three spaces.
std::string patch_note_text(std::string_view body);

// Sets the handlers of "Get Version", "Get Stable Version", "Updating" and
// "patch note".
void route_update_replies(net::HttpReplyRouter& router, UpdateReplyServices services);

}  // namespace integrations::updates
