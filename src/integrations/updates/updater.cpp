/*
 * Owns the records of the open update windows and passes each download report on to all of them,
 * leaving it to the window functions to act on it. It also sends the patch notes request, whose
 * reply comes back through the router to the host. Calls to the host are skipped when there is
 * none.
 */
#include "integrations/updates/updater.h"

#include <algorithm>

#include "core/texts/texts.h"
#include "integrations/updates/release_host.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::updates {

Updater::Updater(UpdateServices services, UpdateWindowHost* host) : services_(std::move(services)), host_(host) {}

Updater::~Updater() {
  // Unlike close, this does not ask can_close, so a window with a running download gets its
  // destroy handler too.
  for (auto& window : windows_) check_version_destroy(*window, services_);
}

void Updater::open_update_window(rt::Handle stable, rt::Handle latest) {
  // Each record is allocated on its own, so the reference the host receives stays valid when the
  // vector grows.
  windows_.push_back(std::make_unique<CheckVersion>());
  CheckVersion& window = *windows_.back();
  check_version_create(window, services_);
  if (host_) host_->update_window_opened(window);
  check_version_open(window, services_, stable, latest);
}

bool Updater::close(CheckVersion& window) {
  if (!window.can_close()) return false;
  // Found by address before the destroy handler runs, so a record this updater does not own is
  // refused untouched.
  const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == &window; });
  if (found == windows_.end()) return false;
  check_version_destroy(window, services_);
  windows_.erase(found);
  return true;
}

void Updater::download_progress(const rt::Value& file, double progress) {
  for (auto& window : windows_) updates::download_progress(*window, file.to_text(), progress);
}

void Updater::download_ended(const rt::Value& file, bool ok, bool too_large) {
  // A window may end the program (a DRUVO Core update) or be closed by what
  // it runs: walk a copy.
  std::vector<CheckVersion*> open;
  for (auto& window : windows_) open.push_back(window.get());
  for (CheckVersion* window : open) updates::download_ended(*window, services_, file.to_text(), ok, too_large);
}

void Updater::show_patch_notes(const std::string& text) {
  if (host_) host_->show_patch_notes(text);
}

void Updater::patch_notes_failed(const std::string& reason) {
  if (host_) host_->patch_notes_failed(reason);
}

core::Result<std::int64_t> Updater::request_patch_notes() {
  const auto failure = [this](std::string_view key, const std::string& value = "") {
    return core::fail(core::src_lan_message(services_.core, "PatchNotes", key, value));
  };
  const std::string& address = services_.update_address;
  if (address.empty()) return failure("noHost");
  if (!update_address_allowed(address)) return failure("hostNotSecure", address);
  rt::MapStore& maps = services_.runtime.maps();
  // Checked before sending, because the reply is matched to its handler through this map.
  if (!maps.exists(services_.http_demands)) return failure("notConnected");
  // The space written as a URL writes it: a raw one is no valid request line.
  const std::int64_t id = update_get(services_.runtime, update_base(address) + "latest/patch%20note.txt", "",
                                     kMaxPatchNotesBytes, true);
  if (id == 0) return failure("notSent");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "patch note");
  // Stored under the request's id, the key that patch_notes_awaited looks for.
  maps.set_map(services_.http_demands, static_cast<double>(id), demand);
  return id;
}

bool Updater::patch_notes_awaited(std::int64_t id) {
  rt::MapStore& maps = services_.runtime.maps();
  return maps.exists(services_.http_demands) && maps.has(services_.http_demands, static_cast<double>(id));
}

}  // namespace integrations::updates
