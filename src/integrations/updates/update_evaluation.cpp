// The update window's create and destroy handlers, the evaluation of the
// release in view (user event 0) and the check of a product's installed
// files (user event 2).
#include <cmath>

#include "core/core_state.h"
#include "core/dates/unix_time.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/version.h"
#include "integrations/updates/update_files.h"
#include "integrations/updates/update_manifest.h"
#include "integrations/updates/update_state.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/files/regular_file.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace {

constexpr std::string_view kDeckDataFile = "druvo deck/data.win";
constexpr std::string_view kDeckMarker = "Version ";
constexpr std::string_view kBridgeMarker = "<!--Zentrovaxil V";

// The four bytes after the marker, or nullopt when the marker is not there.
// A byte that breaks a partial match is not tried as the marker's first
// byte again: "VVersion 1.23" holds no version. Fewer than four bytes after
// the marker give the ones there are.
std::optional<std::string> scan_marker(std::string_view bytes, std::string_view marker) {
  std::size_t matched = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != marker[matched]) {
      matched = 0;
      continue;
    }
    if (++matched == marker.size()) return std::string(bytes.substr(i + 1, 4));
  }
  return std::nullopt;
}

// A file read whole for its version marker; nullopt when it does not exist.
std::optional<std::string> read_whole(rt::Runtime& runtime, const std::string& path) {
  if (!runtime.files().file_exists(path)) return std::nullopt;
  return runtime.files().read_file(path).value_or(std::string());
}

bool equals(const std::optional<std::string>& release, const std::string& installed) {
  return release && *release == installed;
}

void postpone_startup_check(CheckVersion& window, UpdateServices& services) {
  window.twoDaysAfter = core::unix_timestamp(services.core.date_time) + 172800;
  rt::IniStore& ini = services.runtime.ini();
  const rt::Handle settings = ini.open("settings.ini");
  ini.write_real(settings, "settings", "autoCheckUpdatesLast", window.twoDaysAfter);
  ini.close(settings);
  services.checkVersionStartup = 2;
}

// Whether a product's installed files differ from the release in view.
bool product_differs(const CheckVersion& window, int product, rt::Runtime& runtime) {
  if (window.archi) {
    const auto digests = digests_by_path(*window.archi);
    for (const std::string& path : window.update_target(product)) {
      if (product == kProductBridge && path.find("bridge.html") != std::string::npos) continue;
      const auto listed = digests.find(path);
      if (listed == digests.end() || listed->second != installed_sha1(runtime, local_path(path))) return true;
    }
  }
  if (product == kProductBridge) {
    const UpdateManifest* shown = window.shown_manifest();
    if (!shown || !equals(shown->bridge, window.bridge_version)) return true;
  }
  return false;
}

}  // namespace

void check_version_create(CheckVersion& window, UpdateServices& services) {
  window = CheckVersion{};
  rt::IniStore& ini = services.runtime.ini();
  const rt::Handle settings = ini.open("settings.ini");
  window.beta = ini.read_real(settings, "settings", "most_recent", 1) > 0.5;
  ini.close(settings);
  window.beta_click = false;
  window.update_on = -1;
  window.initial_check = 0;
}

void check_version_open(CheckVersion& window, UpdateServices& services, rt::Handle stable, rt::Handle latest) {
  rt::MapStore& maps = services.runtime.maps();
  window.version_list = read_manifest(services.runtime, stable);
  window.beta_list = read_manifest(services.runtime, latest);
  window.version_list->beta = false;
  if (maps.exists(stable)) maps.destroy(stable);
  if (maps.exists(latest) && latest != stable) maps.destroy(latest);
  evaluate(window, services);
}

void check_version_destroy(CheckVersion& window, UpdateServices& services) {
  // Nothing is installed and nothing of the update stays behind.
  stop_update(window, services);
  window.version_list.reset();
  window.beta_list.reset();
  window.archi.reset();
  window.core_update_list.clear();
  window.druvodeck_update_list.clear();
  window.bridge_update_list.clear();
  window.updating_list.clear();
  services.checkVersionStartup = 0;
}

void set_release(CheckVersion& window, UpdateServices& services, bool beta) {
  if (window.update_on != -1) return;  // the file list of a running update stays
  window.beta = beta;
  rt::IniStore& ini = services.runtime.ini();
  const rt::Handle settings = ini.open("settings.ini");
  ini.write_real(settings, "settings", "most_recent", beta ? 1 : 0);
  ini.close(settings);
  window.beta_click = true;
  evaluate(window, services);
  window.beta_click = false;
}

void evaluate(CheckVersion& window, UpdateServices& services) {
  rt::Runtime& runtime = services.runtime;
  const UpdateManifest* shown = window.shown_manifest();
  if (!shown) return;
  const UpdateManifest& release = *shown;
  window.failure.clear();

  window.core = equals(release.core, std::string(core::kProgramVersion)) ? 1 : 0;

  window.druvodeck_version = "Unknown";
  if (const auto data = read_whole(runtime, runtime.files().resolve(kDeckDataFile))) {
    if (auto version = scan_marker(*data, kDeckMarker)) window.druvodeck_version = *version;
  } else {
    window.druvodeck_version.clear();
  }
  window.druvodeck = equals(release.druvodeck, window.druvodeck_version) ? 1 : 0;
  if (window.druvodeck_version.empty()) {
    window.druvodeck_version = "Missing";
    window.druvodeck = kStatusNotInstalled;
  }

  window.bridge_version.clear();
  if (const auto page = read_whole(runtime, runtime.files().resolve(services.bridge_path));
      page && !services.bridge_path.empty()) {
    if (auto version = scan_marker(*page, kBridgeMarker)) window.bridge_version = *version;
    window.bridge = equals(release.bridge, window.bridge_version) ? 1 : 0;
  } else {
    window.bridge_version = "Missing";
    window.bridge = kStatusNotInstalled;
  }

  window.archi.reset();
  window.core_update_list.clear();
  window.druvodeck_update_list.clear();
  window.bridge_update_list.clear();
  const auto table_text = release.file_tables.find(architecture(services));
  if (table_text == release.file_tables.end()) return;
  core::Result<FileTable> table = read_file_table(services.core, table_text->second);
  if (!table) {
    window.failure = table.reason();
    services.alerts.scr_alert(window.failure);
    return;
  }
  window.archi = std::move(table).value();
  for (const FileEntry& entry : *window.archi) window.update_target(product_of(entry.path)).push_back(entry.path);

  window.initial_check = 1;
  for (int product = 0; product < kProductCount; ++product) {
    window.update_on = product;
    verify_product(window, services);
  }
  window.update_on = -1;

  window.druvodeck = 0;
  if (!(window.initial_check & kProductFlag[kProductDeck])) {
    if (window.druvodeck_version != "Missing") {
      window.druvodeck = kStatusMatches;
      window.druvodeck_version = release.druvodeck.value_or("");
    } else {
      window.druvodeck = kStatusNotInstalled;
    }
  } else if (window.druvodeck_version == "Missing") {
    window.druvodeck = kStatusNotInstalled;
  }

  const bool core_and_bridge_agree =
      equals(release.core, std::string(core::kProgramVersion)) && equals(release.bridge, window.bridge_version);
  const auto text = [&](std::string_view key) { return core::src_lan_message(services.core, "VersionCheck", key); };
  if (window.initial_check == 1) {
    if (core_and_bridge_agree && window.druvodeck == kStatusMatches)
      services.alerts.scr_alert(text("versionsCheck"));
    else
      services.alerts.scr_alert(text("wrongVersionNumber"));
  } else if (core_and_bridge_agree) {
    services.alerts.scr_alert(text("differentFiles"));
  } else if (window.beta_click) {
    // A release switch says nothing: the user is looking at the window.
  } else if (services.checkVersionStartup == 0) {
    runtime.dialogs().show_message_async(text("newVersion"), rt::Side::Program);
  } else if (runtime.dialogs().show_question(text("newVersionStartUp"))) {
    services.checkVersionStartup = 0;
  } else {
    postpone_startup_check(window, services);
  }
  window.initial_check = 0;
}

void verify_product(CheckVersion& window, UpdateServices& services) {
  const int product = window.update_on;
  if (product < 0 || product >= kProductCount) return;
  const bool differs = product_differs(window, product, services.runtime);
  if (window.initial_check > 0) {
    if (differs) window.initial_check |= kProductFlag[static_cast<std::size_t>(product)];
    return;
  }
  if (differs) {
    update_step(window, services);
    return;
  }
  services.runtime.dialogs().show_message_async(product == kProductCore
                                                    ? std::string("All Good")
                                                    : core::src_lan_message(services.core, "VersionCheck", "allGood"),
                                                rt::Side::Program);
  window.update_on = -1;
}

void start_verify(CheckVersion& window, UpdateServices& services, int product) {
  if (window.update_on != -1) return;
  window.updating_list.clear();
  window.failure.clear();
  window.update_on = product;
  verify_product(window, services);
}

}  // namespace integrations::updates
