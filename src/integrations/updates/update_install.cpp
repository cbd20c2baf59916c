#include "integrations/updates/update_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/texts/texts.h"
#include "integrations/updates/update_files.h"
#include "integrations/updates/update_state.h"
#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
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
  fs::create_directories(kept_folder(runtime), error);
  if (error) return failure("installNoFolder", system_reason(error));

  std::vector<JournalEntry> entries;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Placement& placement = placements[i];
    const fs::path target(placement.target);
    fs::create_directories(target.parent_path(), error);
    if (!placement.user_chosen && !stays_in_program_folder(runtime, placement.target))
      return failure("installOutsideFolder", placement.target);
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

std::string recover_interrupted_install(rt::Runtime& runtime) {
  const std::string journal = runtime.files().resolve(kInstallJournal);
  const std::optional<std::string> text = runtime.files().read_file(journal);
  if (!text) {
    std::error_code ignored;
    fs::remove_all(kept_folder(runtime), ignored);
    return {};
  }
  std::istringstream lines(*text);
  std::string header, state, line;
  std::getline(lines, header);
  std::getline(lines, state);
  std::vector<JournalEntry> entries;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    entries.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  if (header != kJournalHeader || state != kPending) {
    finish(runtime);
    return {};
  }
  put_back(entries);
  finish(runtime);
  return "An update was interrupted before it finished; the previous version was kept. Check for updates to "
         "install it again.";
}

}  // namespace integrations::updates
