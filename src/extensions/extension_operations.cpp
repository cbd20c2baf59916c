/*
 * Installs, uninstalls and reinstalls extensions by editing the text of the Bridge page and
 * keeping a copy of each extension file on disk. Single, folder and repeated installs share
 * scr_install_extension, and the flags choose which questions, checks and follow-up steps it
 * skips. It edits the page in memory and writes it once, after the checks and questions. The
 * blocks in the page decide what counts as installed; the copies serve reinstalling. No list of
 * extensions is held between calls: page and folders are read anew.
 */
#include "extensions/extension_operations.h"

#include <algorithm>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/shown_text.h"
#include "core/version.h"
#include "extensions/bridge_page.h"
#include "extensions/extension_deck.h"
#include "extensions/extension_file.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace extensions {
namespace {

constexpr const char* kFileFilter = "DRUVO Extension|*.kv2;*.dvx";

std::string text(ExtensionServices& s, std::string_view key) { return core::src_lan_message(s.core, "Bridge", key); }

template <typename... V>
std::string text(ExtensionServices& s, std::string_view key, const V&... values) {
  return core::src_lan_message(s.core, "Bridge", key, values...);
}

// An empty path means that no page is chosen, and the file system is not asked about it.
bool page_exists(ExtensionServices& s) {
  return !s.bridge_path.empty() && s.runtime.files().file_exists(s.bridge_path);
}

// The name goes into the path as it stands, so it must have passed name_problem before the path is
// used on disk. An install gets that from read_extension_file; the other callers that touch the
// disk check it themselves.
std::string installed_copy(std::string_view name) {
  return std::string(kInstalledCopies) + std::string(name) + ".dvx";
}
std::string uninstalled_copy(std::string_view name) {
  return std::string(kUninstalledCopies) + std::string(name) + ".dvx";
}

// The folder part of a path, with its separator.
std::string folder_of(std::string_view path) {
  // Both separators count, so "C:\ext/a.dvx" gives "C:\ext/"; a bare file name gives an empty
  // folder.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Replaces the page in one atomic write, after keeping the page it replaces
// beside it. A page that cannot be backed up is not replaced.
core::Result<> write_page(ExtensionServices& s, std::string_view old_page, std::string_view new_page) {
  // Each call writes the same backup file, so it holds the page from just before the latest
  // change, not the one from before a series of installs. When either write fails, error carries
  // the reason into the message.
  rt::Files& files = s.runtime.files();
  std::string error;
  if (!files.write_file(s.bridge_path + ".backup", old_page, &error) ||
      !files.write_file(s.bridge_path, new_page, &error))
    return core::fail(text(s, "pageNotWritten", error));
  return {};
}

bool global_truth(ExtensionServices& s, std::string_view key) {
  const rt::MapStore& maps = s.runtime.maps();
  // The map may not exist yet; that reads as false, as does a key whose value is not a number.
  if (!maps.exists(s.global_variable)) return false;
  const rt::Value value = maps.find(s.global_variable, key);
  return value.is_number() && value.real() > 0.5;
}

// The "Main" OBS connection is connected and reports at least the version.
bool obs_meets(ExtensionServices& s, std::string_view version) {
  const rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.global_variable) || !maps.is_map(s.global_variable, "Main")) return false;
  const rt::Handle main = maps.find(s.global_variable, "Main").handle();
  const rt::Value connected = maps.find(main, "connected");
  if (!connected.is_number() || connected.real() != 1) return false;
  if (!maps.has(main, "obs_websocket_version")) return false;
  // An equal version is enough, since only a strictly higher requirement fails. A required "5.0.1"
  // compares as 501 and a reported "5.1.0" as 510, so the check passes.
  return !version_higher(version, maps.find(main, "obs_websocket_version").to_text());
}

// The requirement checks, in their order; the first unmet one's text.
std::optional<std::string> unmet_requirement(ExtensionServices& s, const ExtensionFile& file,
                                             std::string_view page) {
  // The page given here is the one in memory, from which the blocks of an earlier install of the
  // same extension are already cut. The extension_trigger names are looked up in it, while
  // required_extension is checked against the page on disk.
  const OverData& over = file.over;
  if (over.bridge_version != "0" && version_higher(over.bridge_version, core::kProgramVersion))
    return text(s, "wrongVersion", core::shown_name(over.bridge_version));
  if (over.required_extension) {
    // An empty list is met without asking for the installed names, because that call reads the
    // page and can raise an alert. Without a list of installed names the first required name
    // counts as missing.
    const auto installed = over.required_extension->empty() ? std::nullopt : scr_get_installed_extensions(s);
    for (const std::string& required : *over.required_extension)
      if (!installed || std::find(installed->begin(), installed->end(), required) == installed->end())
        return text(s, "requiresExtension", core::shown_name(required));
  }
  if (over.bridge && !global_truth(s, "bridge_connected")) return text(s, "bridgeConnectedNeeded");
  if (over.obswebsocket && !obs_meets(s, *over.obswebsocket))
    return text(s, "OBSWSVersionNeeded", core::shown_name(*over.obswebsocket));
  if (over.extension_trigger)
    for (const std::string& name : *over.extension_trigger)
      if (!holds_line(page, block_header(BlockKind::External, name)))
        return text(s, "wrongVersionCancelled", core::shown_name(name));
  return std::nullopt;
}

std::string page_problem_text(ExtensionServices& s, PageProblem problem) {
  // NoLineFeed leaves the switch for the final return, so the function ends in a text for whatever
  // value it gets.
  switch (problem) {
    case PageProblem::NoHeader: return text(s, "versionNotBridge");
    case PageProblem::NoMarker: return text(s, "modified", "insert sections");
    case PageProblem::NoLineFeed: break;
  }
  return text(s, "noLineFeeds");
}

void fire(ExtensionServices& s, const ExtensionTriggerEvent& event) {
  // Checked first, so no maps are created when nobody would receive them.
  if (!s.fire_extension_trigger) return;
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle map = maps.create();
  maps.set(map, "trigger", event.trigger);
  const rt::Handle data = maps.create();
  maps.set(data, "path", event.path);
  // The path map hangs under the outer map, so the handler gets both through the one handle.
  maps.set_map(map, "trigger_data", data);
  s.fire_extension_trigger(map);
}

// What the installed copy of a name held before an install replaced it.
struct EarlierCopy {
  // Kept apart from bytes so that restore_copy can tell a copy that was absent, which it deletes,
  // from one that could not be read, for which it has nothing to write back.
  bool existed = false;
  std::optional<std::string> bytes;  // nothing when it could not be read
};

// Keeps the file's bytes as the installed copy, before the page is written:
// a page never lists an extension whose copy a kill left unwritten, and a
// copy the page does not list is passed over.
core::Result<EarlierCopy> keep_copy(ExtensionServices& s, const std::string& name, std::string_view bytes) {
  rt::Files& files = s.runtime.files();
  EarlierCopy earlier;
  // The earlier bytes must be read before the write below replaces them, as they are the only
  // source restore_copy has.
  earlier.existed = files.file_exists(installed_copy(name));
  if (earlier.existed) earlier.bytes = files.read_file(installed_copy(name));
  std::string error;
  if (!files.directory_create(kInstalledCopies, &error) || !files.write_file(installed_copy(name), bytes, &error))
    return core::fail(text(s, "copyNotKept", core::shown_name(name), error));
  return earlier;
}

// The install did not go through: the copy is what it was.
void restore_copy(ExtensionServices& s, const std::string& name, const EarlierCopy& earlier) {
  rt::Files& files = s.runtime.files();
  if (!earlier.existed)
    files.file_delete(installed_copy(name));
  else if (earlier.bytes)
    (void)files.write_file(installed_copy(name), *earlier.bytes);
}

}  // namespace

core::Result<InstallOutcome> scr_install_extension(ExtensionServices& s, const std::string& path, InstallFlags flags) {
  rt::Files& files = s.runtime.files();
  std::string error;
  // The refusal tells a file over the size limit from other read failures, which report the
  // system's own error. The limit of 8 << 20 bytes shifted back by 20 shows as 8 in the message.
  rt::FileRefusal refusal = rt::FileRefusal::None;
  const auto bytes = files.read_file(path, &error, kMaxExtensionFileBytes, &refusal);
  if (!bytes && refusal == rt::FileRefusal::TooLarge)
    return core::fail(text(s, "extensionTooLarge", std::to_string(kMaxExtensionFileBytes >> 20)));
  if (!bytes) return core::fail(error);
  auto read = read_extension_file(*bytes, s.core, s.runtime);
  if (!read) return read.failure();
  // A reference into read, which therefore has to stay alive and unmoved until the end of the
  // function.
  const ExtensionFile& file = read.value();
  // Has to pass before any section goes into the page: later installs and uninstalls find blocks
  // by searching the page's text, and a fence inside a section would mislead them.
  if (const auto fence = fence_in_sections(file))
    return core::fail(text(s, "fenceInSection", fence->section, fence->fence));

  const auto page_read = page_exists(s) ? files.read_file(s.bridge_path, &error) : std::nullopt;
  if (!page_read) return core::fail(text(s, "missing"));
  // stored_page stays as it was read, because it is what the backup receives; all editing happens
  // on the copy named page.
  const std::string& stored_page = *page_read;
  // Header and markers are checked before the first question, so the user is not asked about a
  // page that cannot take the extension anyway.
  if (stored_page.find(kPageHeader) == std::string::npos) return core::fail(text(s, "versionNotBridge"));
  for (std::string_view marker : kMarkers)
    if (stored_page.find(marker) == std::string::npos) return core::fail(text(s, "modified", "insert sections"));

  std::string page = stored_page;
  // The header line of the external block marks an extension as installed. Its old blocks are cut
  // before the new ones go in, so the page does not end up with two sets under one name. The cut
  // is in memory only, and a refusal or a declined question further down leaves the file
  // untouched.
  if (holds_line(page, block_header(BlockKind::External, file.name))) {
    if (!flags.reinstall && !flags.force &&
        !s.runtime.dialogs().show_question(text(s, "alreadyInstalled", core::shown_name(file.name)),
                                           rt::QuestionDefault::No))
      return InstallOutcome{};
    const auto blocks = find_blocks(page, file.name);
    if (!std::holds_alternative<Blocks>(blocks)) return core::fail(text(s, "modified", "the end section"));
    page = cut_blocks(page, std::get<Blocks>(blocks));
  }

  if (!flags.reinstall && !flags.force)
    if (auto unmet = unmet_requirement(s, file, page)) return core::fail(std::move(*unmet));

  // The points are offsets into the page after the cut. Taking them earlier would place the new
  // blocks wrongly, since the cut shifts the text behind it, and page must not change again before
  // insert_blocks uses them.
  const auto points = insertion_points(page);
  if (!std::holds_alternative<std::array<std::size_t, 4>>(points))
    return core::fail(page_problem_text(s, std::get<PageProblem>(points)));

  // Only a deck makes an extension without script worth installing; an
  // extension that writes nothing and brings nothing changes nothing.
  const bool page_written = writes_blocks(file);
  // A reinstall leaves decks alone, as it only puts blocks back into the page. An extension with
  // deck data but no section text passes the next check on a first install.
  const bool imports_deck = !file.over.donot_include_deck && !flags.reinstall && file.over.has_deck_data;
  if (!page_written && !imports_deck) return core::fail(text(s, "emptyExtension"));

  // An extension is code the user chooses to run: they see what it brings
  // before any of it is written, imported or fired.
  EarlierCopy earlier;
  // Only a reinstall skips this question; force does not. The summary is read just when the deck
  // would really be imported, so the question does not announce a deck the install leaves out.
  if (!flags.reinstall) {
    const DeckSummary deck = imports_deck ? summarize_deck(s.runtime, file.over_text) : DeckSummary{};
    if (!s.runtime.dialogs().show_question(install_question(s.core, file, deck)))
      return InstallOutcome{.installed = false, .triggers = {}};
    auto kept = keep_copy(s, file.name, *bytes);
    if (!kept) return kept.failure();
    earlier = std::move(kept.value());
  }
  if (page_written) {
    const std::string new_page = insert_blocks(page, std::get<std::array<std::size_t, 4>>(points), file);
    // A failed write puts the copy back, so page and copy both stay at the earlier state. A
    // reinstall kept no new copy and has nothing to restore.
    if (auto written = write_page(s, stored_page, new_page); !written) {
      if (!flags.reinstall) restore_copy(s, file.name, earlier);
      return written.failure();
    }
  }
  // Runs once the page is written, so a failed install does not cost the user the uninstalled
  // copy.
  if (!flags.reinstall && files.file_exists(uninstalled_copy(file.name))) files.file_delete(uninstalled_copy(file.name));
  // Comes after the page write, whose failure returns above: no deck is imported for an extension
  // that did not get into the page.
  if (imports_deck && s.install_deck) s.install_deck(file.over_text, flags.force);

  std::vector<ExtensionTriggerEvent> collected;
  if (!flags.reinstall) {
    // The reset comes before the triggers below. When collecting, both are left to the caller, so
    // a folder of ten extensions causes one reset instead of ten. An extension that wrote no
    // blocks needs none.
    if (page_written && !flags.collect && s.reset_bridge) s.reset_bridge();
    if (file.over.extension_triggers)
      for (const std::string& trigger : *file.over.extension_triggers) {
        // The event carries the folder the extension file was installed from, with its separator:
        // "C:/ext/a.dvx" gives "C:/ext/".
        ExtensionTriggerEvent event{trigger, folder_of(path)};
        if (flags.collect)
          collected.push_back(std::move(event));
        else
          fire(s, event);
      }
  }
  s.alerts.scr_alert(text(s, "extensionInstalled", file.name));
  return InstallOutcome{.triggers = std::move(collected)};
}

std::optional<std::vector<std::string>> scr_get_installed_extensions(ExtensionServices& s) {
  // A missing or unreadable page gives nothing silently, while a page without extensions or with
  // damaged sections also raises an alert. Callers that must stay quiet read the names themselves,
  // as listed_without_copy does.
  if (!page_exists(s)) return std::nullopt;
  const auto page = s.runtime.files().read_file(s.bridge_path);
  if (!page) return std::nullopt;
  InstalledNames installed = read_installed_names(*page);
  switch (installed.outcome) {
    case InstalledNames::Outcome::Listed: return std::move(installed.names);
    case InstalledNames::Outcome::NoExtension: s.alerts.scr_alert(text(s, "noExtension")); break;
    case InstalledNames::Outcome::Modified: s.alerts.scr_alert(text(s, "modifiedTwo")); break;
  }
  return std::nullopt;
}

void scr_delete_extension(ExtensionServices& s, const std::string& name) {
  rt::Files& files = s.runtime.files();
  if (!page_exists(s)) return s.alerts.scr_alert(text(s, "missing"));
  std::string error;
  const auto page = files.read_file(s.bridge_path, &error);
  if (!page)
    return (void)s.runtime.dialogs().show_message_async(text(s, "pageNotWritten", error), rt::Side::Program);
  const auto blocks = find_blocks(*page, name);
  if (const auto* missing = std::get_if<std::string>(&blocks))
    return (void)s.runtime.dialogs().show_message_async(text(s, "modified", *missing), rt::Side::Program);
  // The page is written before the copy moves: if the write fails, the extension is still listed
  // and its copy is still in the installed folder.
  if (auto written = write_page(s, *page, cut_blocks(*page, std::get<Blocks>(blocks))); !written)
    return (void)s.runtime.dialogs().show_message_async(written.reason(), rt::Side::Program);
  // A name from a hand-edited page must not lead the copy's move elsewhere.
  if (!name_problem(name) && files.file_exists(installed_copy(name))) {
    // An older uninstalled copy of the same name is removed so that the rename finds its target
    // free. If the move fails there is only an alert, since the blocks have already left the page.
    if (files.file_exists(uninstalled_copy(name))) files.file_delete(uninstalled_copy(name));
    if (!files.directory_create(kUninstalledCopies, &error) ||
        !files.file_rename(installed_copy(name), uninstalled_copy(name), &error))
      s.alerts.scr_alert(text(s, "copyNotMoved", name, error));
  }
  s.alerts.scr_alert(text(s, "extensionUninstalled", name));
}

void scr_reinstall_allext(ExtensionServices& s, const std::optional<std::vector<std::string>>& names) {
  rt::Files& files = s.runtime.files();
  if (!page_exists(s)) return s.alerts.scr_alert(text(s, "reinstallFailed"));
  if (!names) return s.alerts.scr_alert(text(s, "reinstallMissingExtension"));
  std::vector<std::string> reinstalled;
  for (std::string copy : files.list_directory(kInstalledCopies, "*.dvx")) {
    // The full file name is kept for the path, because copy loses its ending to be compared with
    // the names from the page.
    const std::string file_name = copy;
    for (std::size_t at = copy.find(".dvx"); at != std::string::npos; at = copy.find(".dvx", at)) copy.erase(at, 4);
    if (std::find(names->begin(), names->end(), copy) == names->end()) continue;
    (void)scr_install_extension(s, std::string(kInstalledCopies) + file_name, InstallFlags{.reinstall = true});
    reinstalled.push_back(copy);
  }
  // An extension the page held whose copy is gone would vanish from a new
  // page without a word.
  for (const std::string& name : *names)
    if (std::find(reinstalled.begin(), reinstalled.end(), name) == reinstalled.end())
      s.alerts.scr_alert(text(s, "reinstallMissingCopy", name, files.program_directory() + installed_copy(name)));
}

// Reads the names directly instead of through scr_get_installed_extensions, so it raises no
// alerts. An empty answer can also mean that there was no page to read.
std::vector<std::string> listed_without_copy(ExtensionServices& s) {
  std::vector<std::string> missing;
  if (!page_exists(s)) return missing;
  const auto page = s.runtime.files().read_file(s.bridge_path);
  if (!page) return missing;
  InstalledNames installed = read_installed_names(*page);
  for (std::string& name : installed.names)
    // A name that could not be a file name in the folder has no copy there.
    if (name_problem(name) || !s.runtime.files().file_exists(installed_copy(name))) missing.push_back(std::move(name));
  return missing;
}

void scr_install_extfolder(ExtensionServices& s, const std::string& folder, bool force) {
  std::vector<ExtensionTriggerEvent> triggers;
  std::vector<std::string> failures;
  for (std::string_view pattern : {"*.kv2", "*.dvx"})
    for (const std::string& name : s.runtime.files().list_directory(folder, pattern)) {
      // A refused or declined extension goes into the report and the loop carries on with the next
      // file. Collected triggers wait until all files are in, so one can concern an extension
      // installed later in the same run.
      auto answer = scr_install_extension(s, folder + "/" + name, InstallFlags{.collect = true, .force = force});
      if (!answer)
        failures.push_back(core::shown_name(name) + " --> " + answer.reason());
      else if (!answer.value().installed)
        failures.push_back(core::shown_name(name) + " --> " + text(s, "installDeclined"));
      else
        for (ExtensionTriggerEvent& event : answer.value().triggers) triggers.push_back(std::move(event));
    }
  if (failures.empty()) {
    s.runtime.dialogs().show_message_async(text(s, "extensionsInstalledSuccess"), rt::Side::Program);
  } else {
    std::string report = "DRUVO encountered the following errors installing the selected Extensions:\n";
    for (const std::string& failure : failures) report += "\n" + failure;
    report += "\n\n The Extensions listed above were not installed. Please try again.";
    s.runtime.dialogs().show_message_async(report, rt::Side::Program);
  }
  // One reset for the whole folder, before the triggers fire, in the same order as a single
  // install.
  if (s.reset_bridge) s.reset_bridge();
  for (const ExtensionTriggerEvent& event : triggers) fire(s, event);
}

void menu_install_extension(ExtensionServices& s) {
  rt::DialogService& dialogs = s.runtime.dialogs();
  if (!page_exists(s)) return (void)dialogs.show_message_async(text(s, "selectFirst"), rt::Side::Program);
  const std::string chosen = dialogs.get_open_filename(kFileFilter, "");
  if (chosen.empty()) return;
  // With default flags the installer resets the Bridge, fires the triggers and shows the success
  // alert itself, which leaves only a failure to report here. A declined question ends without a
  // message.
  const auto answer = scr_install_extension(s, chosen);
  if (!answer)
    dialogs.show_message_async(text(s, "failedToInstallExtension") + "\n" + answer.reason(), rt::Side::Program);
}

// The names are read from the page first; if that gives nothing, scr_reinstall_allext stops with
// its own alert.
void menu_reinstall_extensions(ExtensionServices& s) { scr_reinstall_allext(s, scr_get_installed_extensions(s)); }

void menu_install_extension_folder(ExtensionServices& s) {
  rt::DialogService& dialogs = s.runtime.dialogs();
  if (!page_exists(s)) return (void)dialogs.show_message_async(text(s, "selectFirst"), rt::Side::Program);
  // The dialog picks files, not folders, so the user is told to choose one file and only its
  // folder is used.
  dialogs.show_message(text(s, "selectFileToInstallWholeFolder"));
  const std::string chosen = dialogs.get_open_filename(kFileFilter, "");
  if (chosen.empty()) return;
  std::string folder = folder_of(chosen);
  // scr_install_extfolder adds its own "/" between folder and name, so the separator folder_of
  // keeps is dropped: "C:\ext\" becomes "C:\ext".
  if (!folder.empty()) folder.pop_back();
  // Yes skips the already-installed question and the requirement checks for the whole folder; each
  // extension still asks its own install question.
  const bool force = dialogs.show_question(text(s, "forceInstallFolder"), rt::QuestionDefault::No);
  scr_install_extfolder(s, folder, force);
}

}  // namespace extensions
