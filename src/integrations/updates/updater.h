// The update windows' owner: the reply router reaches the open update
// windows through it (UpdateWindows), and the interface layer opens
// and closes the windows over the state records it keeps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "integrations/updates/update_state.h"
#include "integrations/updates/update_replies.h"

namespace integrations::updates {

// The windows the updater asks for; the interface layer implements it.
class UpdateWindowHost {
 public:
  virtual ~UpdateWindowHost() = default;
  // A new update window over the record, created (its create handler has
  // run) but not yet evaluated: the host places it and chooses its
  // `master_id`. The record lives until Updater::close.
  virtual void update_window_opened(CheckVersion& window) = 0;
  // The text for every open patch-notes window.
  virtual void show_patch_notes(const std::string& text) = 0;
  // Every open patch-notes window: the notes could not be fetched.
  virtual void patch_notes_failed(const std::string& /*reason*/) {}
};

// No windows: an update check only tells its outcome (a toast or a
// message).
class NoUpdateWindows final : public UpdateWindowHost {
 public:
  void update_window_opened(CheckVersion&) override {}
  void show_patch_notes(const std::string&) override {}
};

class Updater final : public UpdateWindows {
 public:
  Updater(UpdateServices services, UpdateWindowHost& host);
  ~Updater() override;
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  UpdateServices& services() { return services_; }
  // The open update windows, oldest first.
  const std::vector<std::unique_ptr<CheckVersion>>& windows() const { return windows_; }
  // The destroy handler of the window, which is then freed. Refused (false)
  // while a download or check runs: the window stays open then.
  bool close(CheckVersion& window);

  // UpdateWindows
  void open_update_window(rt::Handle stable, rt::Handle latest) override;
  void download_progress(const rt::Value& file, double progress) override;
  void download_ended(const rt::Value& file, bool ok, double http_status, bool too_large) override;
  void show_patch_notes(const std::string& text) override;
  void patch_notes_failed(const std::string& reason) override;

 private:
  UpdateServices services_;
  UpdateWindowHost& host_;
  std::vector<std::unique_ptr<CheckVersion>> windows_;
};

}  // namespace integrations::updates
