// The download and installation of one product (user event 1): one run per
// file requested, then, once every file has arrived, the check of all of
// them against the release's digests and the installation. DRUVO Core ends
// with the start of the new program, by the same path and with the same
// rights as this one.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/percent_encoding.h"
#include "integrations/updates/running_programs.h"
#include "integrations/updates/update_files.h"
#include "integrations/updates/update_install.h"
#include "integrations/updates/update_manifest.h"
#include "integrations/updates/update_state.h"
#include "integrations/updates/release_host.h"
#include "platform/launcher.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace {

constexpr std::string_view kCoreExecutable = "DRUVO Core.exe";
constexpr std::string_view kExtensionLibrary = "DLLExtension.dll";
constexpr std::string_view kBridgePage = "bridge/bridge.html";

// The remote path as it goes into the address: each part escaped, so that
// a space, "#" or "?" in a file name stays part of the name.
std::string address_path(std::string_view remote) {
  std::string address;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = remote.find('/', start);
    address += core::percent_encode(remote.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) return address;
    address += '/';
    start = slash + 1;
  }
}

// The product's downloads: none is of use once its update has failed (a
// new attempt fetches every file again), and a hostile host's must not
// stay on the disk.
void discard_downloads(CheckVersion& window, UpdateServices& services) {
  if (window.update_on < 0 || window.update_on >= kProductCount) return;
  for (const std::string& path : window.update_target(window.update_on)) {
    std::error_code ignored;
    std::filesystem::remove(temporary_file(services.runtime, path), ignored);
  }
}

// The update window's text `key`, its placeholders filled with `values`.
template <core::ValueArgument... V>
std::string update_text(UpdateServices& services, std::string_view key, const V&... values) {
  return core::src_lan_message(services.core, "VersionCheck", key, values...);
}

// Ends the update: the window shows the failure.
void fail(CheckVersion& window, UpdateServices& services, std::string message, bool tell = true) {
  discard_downloads(window, services);
  window.failure = std::move(message);
  window.update_on = -1;
  window.download_request = 0;
  if (tell) services.alerts.scr_alert(window.failure);
}

// The setting's limit as it applies.
double file_limit_mb(const UpdateServices& services) {
  const double mb = services.update_file_limit_mb;
  return std::isfinite(mb) && mb > 0 ? mb : kDefaultFileLimitMb;
}

std::uint64_t file_limit_bytes(const UpdateServices& services) {
  // Kept within what the transfer's signed byte count can hold.
  return static_cast<std::uint64_t>(std::min(std::ceil(file_limit_mb(services) * 1048576.0), 4.0e18));
}

// Where each file of the product goes. The executable and the extension
// library come last, so that a program folder with the new executable
// already holds every other new file.
std::vector<Placement> placements_of(CheckVersion& window, UpdateServices& services,
                                     const std::vector<std::string>& list) {
  rt::Runtime& runtime = services.runtime;
  std::vector<Placement> placements;
  std::vector<Placement> last;
  for (const std::string& path : list) {
    const std::string local = local_path(path);
    Placement placement{temporary_file(runtime, path), program_file(runtime, local)};
    if (window.update_on == kProductBridge && lower_ascii(local) == kBridgePage) {
      if (services.bridge_path.empty()) services.bridge_path = program_file(runtime, "bridge/bridge.html");
      placement.target = runtime.files().resolve(services.bridge_path);
      placement.user_chosen = true;
    }
    if (window.update_on == kProductCore && (local == kCoreExecutable || local == kExtensionLibrary)) {
      placement.executable = local == kCoreExecutable;
      last.push_back(std::move(placement));
      continue;
    }
    placements.push_back(std::move(placement));
  }
  placements.insert(placements.end(), last.begin(), last.end());
  return placements;
}

// Starts the new program as this one was started and ends this one.
void restart(CheckVersion& window, UpdateServices& services) {
  rt::Runtime& runtime = services.runtime;
  rt::IniStore& ini = runtime.ini();
  const rt::Handle settings = ini.open("settings.ini");
  ini.write_real(settings, "settings", "already_running", 2);
  ini.close(settings);
  window.update_on = -1;
  if (services.restart_argv.empty()) {
    window.restart_started = static_cast<bool>(services.end_program);
    if (services.end_program)
      services.end_program();
    else
      fail(window, services, update_text(services, "restartByHand"));
    return;
  }
  const platform::StartResult started =
      services.launcher.start(services.restart_argv, runtime.files().program_directory());
  if (!started.started) {
    fail(window, services, update_text(services, "restartFailed", started.error));
    return;
  }
  window.restart_started = true;
  if (services.end_program) services.end_program();
}

void check_and_install(CheckVersion& window, UpdateServices& services) {
  rt::Runtime& runtime = services.runtime;
  if (!window.archi) {
    fail(window, services, update_text(services, "noFileList"));
    return;
  }
  const std::vector<std::string> list = window.update_target(window.update_on);
  const auto digests = digests_by_path(*window.archi);
  window.count = 0;
  for (const std::string& path : list) {
    window.file = path;
    const std::string computed = runtime.buffers().sha1_file(temporary_file(runtime, path));
    const auto listed = digests.find(path);
    const std::string expected = listed != digests.end() ? std::string(listed->second) : std::string();
    if (computed.empty() || computed != expected) {
      services.alerts.scr_alert(core::src_lan_message(services.core, "VersionCheck", "wrongHash", path));
      services.alerts.scr_alert(computed + "  " + expected);
      fail(window, services, update_text(services, "wrongFile", path), false);
      return;
    }
    ++window.count;
  }

  BridgeExtensions* extensions = window.update_on == kProductBridge ? services.bridge_extensions : nullptr;
  const std::vector<Placement> placements = placements_of(window, services, list);
  if (window.update_on == kProductDeck) {
    // A running DRUVO Deck would go on with its old files: it is asked to
    // close first, found by the very file that is replaced.
    std::vector<std::string> replaced;
    for (const Placement& placement : placements) replaced.push_back(placement.target);
    close_programs_running(replaced);
  }
  const bool replaces_page = std::any_of(placements.begin(), placements.end(), [](const Placement& p) { return p.user_chosen; });
  const rt::Handle names = extensions && replaces_page ? extensions->installed_extensions() : rt::kNoHandle;
  const core::Result<> installed = install_placements(runtime, services.core, placements);
  if (extensions && replaces_page) extensions->reinstall_extensions(names);
  if (!installed) {
    fail(window, services, installed.reason());
    return;
  }
  if (window.update_on == kProductCore) {
    restart(window, services);
    return;
  }
  window.update_on = -1;
  evaluate(window, services);
}

}  // namespace

void stop_update(CheckVersion& window, UpdateServices& services) {
  if (window.download_request != 0) {
    services.runtime.http().cancel(window.download_request);
    rt::MapStore& maps = services.runtime.maps();
    if (maps.exists(services.http_demands)) maps.remove(services.http_demands, static_cast<double>(window.download_request));
  }
  window.download_request = 0;
  discard_downloads(window, services);
  window.update_on = -1;
}

void start_update(CheckVersion& window, UpdateServices& services, int product) {
  if (window.update_on != -1 || product < 0 || product >= kProductCount) return;
  window.updating_list.clear();
  window.failure.clear();
  window.update_on = product;
  update_step(window, services);
}

void update_step(CheckVersion& window, UpdateServices& services) {
  const int product = window.update_on;
  if (product < 0 || product >= kProductCount) return;
  rt::Runtime& runtime = services.runtime;
  window.count = 0;
  window.url = update_base(services.update_address) + (window.beta ? "latest/" : "previous/");
  if (!window.archi) {
    fail(window, services, update_text(services, "noFileList"));
    return;
  }
  if (!update_address_allowed(window.url)) {
    fail(window, services, update_text(services, "notSecure"));
    return;
  }
  const std::vector<std::string>& list = window.update_target(product);
  for (const std::string& path : list) {
    window.file = path;
    if (window.updating_list.contains(path)) {
      ++window.count;
      continue;
    }
    rt::MapStore& maps = runtime.maps();
    runtime.files().directory_create("update");
    const std::int64_t id =
        maps.exists(services.http_demands)
            ? update_get(runtime, window.url + address_path(remote_path(path, architecture(services))),
                              temporary_file(runtime, path), file_limit_bytes(services))
            : 0;
    if (id == 0) {
      fail(window, services, update_text(services, "downloadNotStarted", path));
      return;
    }
    const rt::Handle demand = maps.create();
    maps.set(demand, "type", "Updating");
    maps.set(demand, "file", path);
    maps.set_map(services.http_demands, static_cast<double>(id), demand);
    window.updating_list[path] = 0;
    window.download_request = id;
    return;
  }
  window.download_request = 0;
  check_and_install(window, services);
}

void download_progress(CheckVersion& window, const std::string& file, double fraction) {
  if (window.update_on == -1 || file != window.file) return;
  const auto entry = window.updating_list.find(file);
  if (entry == window.updating_list.end()) return;
  // Without an announced length the share is unknown: the bar waits at 0.
  entry->second = std::isfinite(fraction) && fraction > 0 ? std::min(fraction, 1.0) : 0;
}

void download_ended(CheckVersion& window, UpdateServices& services, const std::string& file, bool ok,
                    bool too_large) {
  if (window.update_on == -1 || file != window.file) return;
  window.download_request = 0;
  if (too_large) {
    fail(window, services, update_text(services, "fileTooLarge", file, rt::number_to_text(file_limit_mb(services))));
    return;
  }
  if (!ok) {
    // The router has shown its toast already.
    fail(window, services,
         update_text(services, "downloadFailed", file), false);
    return;
  }
  window.updating_list[file] = 1;
  update_step(window, services);
}

}  // namespace integrations::updates
