// What the user does with extensions: install one file, list the installed
// ones, uninstall one, reinstall all from the kept copies, install a folder.
// Each reads the Bridge page once, edits it in memory and writes it at most
// once, atomically, keeping the page it replaces as "<page>.backup"; a
// refusal leaves the page, the decks and the kept copies as they were. An
// install keeps its copy before it writes the page, so a page never lists
// an extension without its kept copy.
//
// Kept copies live in the program folder, whatever page is chosen:
// bridge/extensions/installed/<name>.dvx, and not_installed/ after an
// uninstall.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/result.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}  // namespace core

namespace extensions {

inline constexpr std::string_view kInstalledCopies = "bridge/extensions/installed/";
inline constexpr std::string_view kUninstalledCopies = "bridge/extensions/not_installed/";

struct ExtensionServices {
  ExtensionServices(rt::Runtime& runtime_, core::CoreState& core_, core::Alerts& alerts_)
      : runtime(runtime_), core(core_), alerts(alerts_) {}

  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  // The Bridge page every edit goes to (`bridge_path`); may be empty.
  std::string bridge_path;
  // `global_variable`: `bridge_connected` and the OBS connection "Main".
  rt::Handle global_variable = rt::kNoHandle;
  // `scr_install_deck` with the over_data text and the force flag; it tells
  // the user of its own problems.
  std::function<void(const std::string& over_text, bool force)> install_deck;
  // `scr_reset_bridge`: a connected Bridge reloads the page.
  std::function<void()> reset_bridge;
  // Fires trigger type 12 with the event map, which it takes over.
  std::function<void(rt::Handle event)> fire_extension_trigger;
};

// An extension trigger to fire: its name, and the folder of the file the
// extension came from, ending with its separator.
struct ExtensionTriggerEvent {
  std::string trigger;
  std::string path;
};

struct InstallFlags {
  // From the kept copies: no question, no requirement, no deck, no copy,
  // no reload, no trigger.
  bool reinstall = false;
  // The trigger events come back instead of firing; no reload.
  bool collect = false;
  // An installed copy is replaced without asking, requirements are skipped,
  // a deck of the same id is replaced.
  bool force = false;
};

// What an install that did not fail did.
struct InstallOutcome {
  // False when the user chose not to install the extension at all; one
  // that is installed already and that the user chose not to install again
  // stays installed, and counts as installed.
  bool installed = true;
  // The events collected (collect flag), else none.
  std::vector<ExtensionTriggerEvent> triggers;
};

// `scr_install_extension`. Unless reinstalling, asks first, naming what the
// extension brings. A failure holds the text to show.
core::Result<InstallOutcome> scr_install_extension(ExtensionServices& s, const std::string& path,
                                                                       InstallFlags flags = {});

// `scr_get_installed_extensions`: the installed names, newest first; nothing
// when there is no page, it holds no extension (toast `noExtension`) or it
// was damaged (toast `modifiedTwo`).
std::optional<std::vector<std::string>> scr_get_installed_extensions(ExtensionServices& s);

// `scr_delete_extension`: cuts the extension's blocks out of the page and
// moves its kept copy to the uninstalled ones; tells the user either way.
void scr_delete_extension(ExtensionServices& s, const std::string& name);

// `scr_reinstall_allext`: installs again, from the kept copies, every
// extension the list names. A name without a kept copy is reported.
void scr_reinstall_allext(ExtensionServices& s, const std::optional<std::vector<std::string>>& names);

// The extensions the page lists whose kept copy is missing, read without a
// word to the user; reinstalling all would pass them over.
std::vector<std::string> listed_without_copy(ExtensionServices& s);

// `scr_install_extfolder`: every .kv2 and then every .dvx file of the
// folder, one report at the end, one Bridge reload, then the triggers.
void scr_install_extfolder(ExtensionServices& s, const std::string& folder, bool force = false);

// The main menu's actions (the Bridge page must exist, the user picks the
// file): 201 install a file, 205 reinstall all, 211 install a folder.
void menu_install_extension(ExtensionServices& s);
void menu_reinstall_extensions(ExtensionServices& s);
void menu_install_extension_folder(ExtensionServices& s);

}  // namespace extensions
