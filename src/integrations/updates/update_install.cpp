#include "integrations/updates/update_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/texts/texts.h"
#include "integrations/updates/update_files.h"
#include "integrations/updates/update_state.h"
#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalHeader = "druvo update journal 1";
constexpr std::string_view kPending = "pending";
constexpr std::string_view kCommitted = "committed";

// One line of the journal: the destination and where its old content is
// kept; no keep: there was no old file, the new one goes again.
struct JournalEntry {
  std::string target;
  std::string kept;
};

std::string journal_text(std::string_view state, const std::vector<JournalEntry>& entries) {
  std::string text = std::string(kJournalHeader) + "\n" + std::string(state) + "\n";
  for (const JournalEntry& entry : entries) text += entry.target + "\t" + entry.kept + "\n";
  return text;
}

bool write_journal(rt::Runtime& runtime, std::string_view state, const std::vector<JournalEntry>& entries,
                   std::string* error) {
  return rt::atomic_write(runtime.files().resolve(kInstallJournal), journal_text(state, entries), error);
}

std::string kept_folder(rt::Runtime& runtime) { return runtime.files().resolve("update/kept"); }

// Puts back the old content of every entry: a kept file takes its name
// again in one rename, a file that was new goes. The entries not reached
// yet hold their old content already.
void put_back(const std::vector<JournalEntry>& entries) {
  std::error_code ignored;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!entry->kept.empty()) {
      if (fs::exists(fs::symlink_status(entry->kept, ignored))) fs::rename(entry->kept, entry->target, ignored);
    } else {
      fs::remove(entry->target, ignored);
    }
  }
}

void finish(rt::Runtime& runtime) {
  std::error_code ignored;
  fs::remove_all(kept_folder(runtime), ignored);
  fs::remove(runtime.files().resolve(kInstallJournal), ignored);
}

std::string system_reason(const std::error_code& error) { return error.message(); }

// Keeps the old file under `kept` without moving it away: its name holds
// the old content until the new file takes it.
bool keep_old(const std::string& target, const std::string& kept, std::string* error) {
  if (::link(target.c_str(), kept.c_str()) == 0) return true;
  std::error_code copy_error;
  if (fs::copy_file(target, kept, fs::copy_options::overwrite_existing, copy_error)) return true;
  *error = system_reason(copy_error);
  return false;
}

}  // namespace

core::Result<> install_placements(rt::Runtime& runtime, core::CoreState& core, const std::vector<Placement>& placements) {
  const auto failure = [&core]<core::ValueArgument... V>(std::string_view key, const V&... values) {
    return core::fail(core::src_lan_message(core, "VersionCheck", key, values...));
  };
  std::error_code error;
  finish(runtime);  // nothing of an earlier installation is pending here
  std::string no_folder;
  if (!runtime.files().directory_create(kept_folder(runtime), &no_folder)) return failure("installNoFolder", no_folder);

  std::vector<JournalEntry> entries;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Placement& placement = placements[i];
    const fs::path target(placement.target);
    // Checked first: a planted link must not get folders made outside.
    if (!placement.user_chosen && !stays_in_program_folder(runtime, placement.target))
      return failure("installOutsideFolder", placement.target);
    runtime.files().directory_create(target.parent_path().string());
    const bool had_old = fs::exists(fs::symlink_status(target, error));
    entries.push_back({placement.target, had_old ? kept_folder(runtime) + "/" + std::to_string(i) + ".old" : ""});
  }
  std::string reason;
  if (!write_journal(runtime, kPending, entries, &reason)) {
    finish(runtime);
    return failure("installNoJournal", reason);
  }

  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Placement& placement = placements[i];
    const JournalEntry& entry = entries[i];
    mode_t mode = placement.executable ? 0755 : 0644;
    if (!entry.kept.empty()) {
      struct stat old {};
      if (::stat(entry.target.c_str(), &old) == 0) mode = (old.st_mode & 07777) | (placement.executable ? 0111 : 0);
      if (!keep_old(entry.target, entry.kept, &reason)) {
        put_back(std::vector<JournalEntry>(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i)));
        finish(runtime);
        return failure("installNoKeep", entry.target, reason);
      }
    }
    ::chmod(placement.download.c_str(), mode);
    fs::rename(placement.download, entry.target, error);
    if (error) {
      put_back(std::vector<JournalEntry>(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i) + 1));
      finish(runtime);
      return failure("installNoReplace", entry.target, system_reason(error));
    }
  }
  // From here on the new version stands: a kill now only leaves clean-up.
  write_journal(runtime, kCommitted, entries, nullptr);
  finish(runtime);
  return {};
}

std::optional<InstallJournal> read_install_journal(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines[0] != kJournalHeader) return std::nullopt;
  InstallJournal journal;
  if (lines[1] == kCommitted) journal.committed = true;
  else if (lines[1] != kPending) return std::nullopt;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || line.find('\t', tab + 1) != std::string_view::npos)
      return std::nullopt;
    journal.entries.emplace_back(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
  }
  return journal;
}

namespace {

// Whether the entry is one an installation of this program wrote: a target
// inside the program folder (or the Bridge page the user chose), kept, if
// at all, where its place in the journal puts it.
bool entry_is_ours(rt::Runtime& runtime, const std::string& bridge_page, std::size_t index, const JournalEntry& entry) {
  if (!entry.kept.empty() && entry.kept != kept_folder(runtime) + "/" + std::to_string(index) + ".old") return false;
  if (entry.target.empty() || entry.target.front() != '/') return false;
  return stays_in_program_folder(runtime, entry.target) || (!bridge_page.empty() && entry.target == bridge_page);
}

std::string chosen_bridge_page(rt::Runtime& runtime) {
  rt::IniStore& ini = runtime.ini();
  const rt::Handle settings = ini.open("settings.ini");
  const std::string page = ini.read_string(settings, "settings", "bridge_path", "");
  ini.close(settings);
  return page.empty() ? std::string() : runtime.files().resolve(page);
}

// Moves the kept copies and the journal together out of the way of the
// next start and installation, which would delete them; the folder it
// made, or empty when they stay where they are.
std::string set_aside(rt::Runtime& runtime, const std::string& journal) {
  std::error_code error;
  for (int n = 1; n < 1000; ++n) {
    const std::string folder = kept_folder(runtime) + "-" + std::to_string(n);
    if (fs::exists(fs::symlink_status(folder, error))) continue;
    if (fs::exists(fs::symlink_status(kept_folder(runtime), error))) {
      fs::rename(kept_folder(runtime), folder, error);
    } else if (!runtime.files().directory_create(folder)) {
      return {};
    }
    if (error) return {};
    fs::rename(journal, folder + "/install.journal", error);
    return error ? std::string() : folder;
  }
  return {};
}

}  // namespace

std::string recover_interrupted_install(rt::Runtime& runtime) {
  const std::string journal = runtime.files().resolve(kInstallJournal);
  std::error_code ignored;
  if (!fs::exists(fs::symlink_status(journal, ignored))) {
    fs::remove_all(kept_folder(runtime), ignored);
    return {};
  }
  const std::optional<std::string> text = runtime.files().read_file(journal);
  std::optional<InstallJournal> read = text ? read_install_journal(*text) : std::nullopt;
  if (read && read->committed) {
    finish(runtime);
    return {};
  }
  std::vector<JournalEntry> entries;
  if (read) {
    const std::string bridge_page = chosen_bridge_page(runtime);
    for (auto& [target, kept] : read->entries) {
      entries.push_back({std::move(target), std::move(kept)});
      if (!entry_is_ours(runtime, bridge_page, entries.size() - 1, entries.back())) read.reset();
      if (!read) break;
    }
  }
  if (!read) {
    // Nothing is put back on a guess, and the only old copies stay.
    const std::string folder = set_aside(runtime, journal);
    return "An update was interrupted, and its journal (" + journal +
           ") cannot be read whole, so no file was put back. The old files it kept are in " +
           (folder.empty() ? kept_folder(runtime) : folder) +
           ": if the program misbehaves, put them back by hand or install the update again.";
  }
  put_back(entries);
  finish(runtime);
  return "An update was interrupted before it finished; the previous version was kept. Check for updates to "
         "install it again.";
}

}  // namespace integrations::updates
