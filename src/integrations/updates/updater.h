// The update windows' owner: the release host's replies reach the open
// update windows through it, and the interface layer opens and closes the
// windows over the state records it keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/utils/result.h"
#include "integrations/updates/update_state.h"

namespace integrations::updates {

// The windows the updater asks for; the interface layer implements it.
class UpdateWindowHost {
 public:
  virtual ~UpdateWindowHost() = default;
  // A new update window over the record, created (its create handler has
  // run) but not yet evaluated: the host places it. The record lives until
  // Updater::close.
  virtual void update_window_opened(CheckVersion& window) = 0;
  // The text for every open patch-notes window.
  virtual void show_patch_notes(const std::string& text) = 0;
  // Every open patch-notes window: the notes could not be fetched.
  virtual void patch_notes_failed(const std::string& /*reason*/) {}
};

class Updater final {
 public:
  // Without a host an update check only tells its outcome (a toast or a
  // message); the host outlives the updater.
  Updater(UpdateServices services, UpdateWindowHost* host);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  UpdateServices& services() { return services_; }
  // The open update windows, oldest first.
  const std::vector<std::unique_ptr<CheckVersion>>& windows() const { return windows_; }
  // The destroy handler of the window, which is then freed. Refused (false)
  // while a download or check runs: the window stays open then.
  bool close(CheckVersion& window);

  // ---- What the release host's replies bring ----
  // A new update window with the stable and the latest manifest, which it
  // owns from now on.
  void open_update_window(rt::Handle stable, rt::Handle latest);
  // In every update window: the progress of one file's download (bytes so
  // far over the announced length; minus the bytes when none was announced).
  void download_progress(const rt::Value& file, double progress);
  // In every update window: a file's download ended. `ok`: a whole body was
  // written (whatever the server's code); `too_large`: the body passed the
  // download's limit and was cut off.
  void download_ended(const rt::Value& file, bool ok, bool too_large);
  // In every patch-notes window: the text to show, or why it cannot come.
  void show_patch_notes(const std::string& text);
  void patch_notes_failed(const std::string& reason);

  // ---- The patch notes ----
  // Asks the release host for the latest notes: a GET of "latest/patch
  // note.txt" under its address, registered in `http_demands` as "patch
  // note". The request's id, or why it could not be sent.
  core::Result<std::int64_t> request_patch_notes();
  // Whether that request is still registered (its reply has not come).
  bool patch_notes_awaited(std::int64_t id);

 private:
  UpdateServices services_;
  UpdateWindowHost* host_;
  std::vector<std::unique_ptr<CheckVersion>> windows_;
};

}  // namespace integrations::updates
