#include "model/decks/restore_journal.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/hashing/sha256_text.h"
#include "model/decks/backup.h"
#include "model/decks/deck_share_checks.h"
#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace model {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr std::string_view kJournalHeader = "DRUVO backup restore 1"sv;
constexpr std::string_view kTemporaryStem = ".druvo-restore."sv;
constexpr std::string_view kKeptSuffix = ".old"sv;
constexpr const char* kRestoreFolders[] = {"json", "thumbnail", "image"};
constexpr std::string_view kRestoredJsonNames[] = {"decks_data.json", "global_variable.json", "obsinfo.json",
                                                   "twitch.json", "youtube.json"};
// Five JSON files and two folders of at most kMaxBackupFolderFiles each.
constexpr std::size_t kMostEntries = 5 + 2 * kMaxBackupFolderFiles;

bool is_digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ".druvo-restore.N", with ".old" after it for a kept old file.
bool is_restore_temporary_name(std::string_view name, bool kept) {
  if (!name.starts_with(kTemporaryStem)) return false;
  name.remove_prefix(kTemporaryStem.size());
  if (kept) {
    if (!name.ends_with(kKeptSuffix)) return false;
    name.remove_suffix(kKeptSuffix.size());
  }
  return is_digits(name);
}

std::pair<std::string_view, std::string_view> split_relative(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

bool is_restore_folder(std::string_view folder) {
  for (const char* known : kRestoreFolders)
    if (folder == known) return true;
  return false;
}

bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A target a restore writes: one of the JSON files in json/, a plain name in
// the temporary's own folder otherwise.
bool is_restore_target(std::string_view folder, std::string_view name) {
  if (folder == "json") {
    for (const std::string_view known : kRestoredJsonNames)
      if (name == known) return true;
    return false;
  }
  return name.size() <= 255 && is_plain_file_name(name) && !is_restore_temporary(name);
}

std::optional<std::string> digest_of(rt::Files& files, const std::string& path) {
  const std::optional<std::string> bytes = files.read_file(path);
  if (!bytes) return std::nullopt;
  return core::sha256(*bytes);
}

bool exists_here(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

void remove_quietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The temporaries and kept old files of restores that ended or were undone
// before they could remove them.
void sweep_restore_leftovers(rt::Files& files) {
  for (const char* folder : kRestoreFolders) {
    std::error_code ec;
    fs::directory_iterator listing(files.resolve(folder), ec);
    if (ec) continue;
    for (const fs::directory_entry& entry : listing) {
      const std::string name = entry.path().filename().string();
      if (!is_restore_temporary_name(name, false) && !is_restore_temporary_name(name, true)) continue;
      std::error_code type_error;
      if (entry.symlink_status(type_error).type() == fs::file_type::regular) remove_quietly(entry.path().string());
    }
  }
}

void sync_restore_folders(rt::Files& files) {
  for (const char* folder : kRestoreFolders) rt::SyncCalls::system().sync_folder(files.resolve(folder));
}

// Puts the kept old files back for the entries already renamed and throws
// away every temporary and kept file; an entry without an old file loses
// the new one.
void undo_entries(rt::Files& files, const std::vector<RestoreEntry>& entries, const std::vector<bool>& renamed) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string target = files.resolve(entries[i].target);
    const std::string kept = files.resolve(kept_old_name(entries[i]));
    if (renamed[i]) {
      std::error_code ec;
      if (entries[i].had_old) {
        if (exists_here(kept)) fs::rename(kept, target, ec);
      } else {
        fs::remove(target, ec);
      }
    }
    remove_quietly(files.resolve(entries[i].temporary));
    remove_quietly(kept);
  }
  sync_restore_folders(files);
}

// The renames are done: the kept old files go, then the journal.
void end_restore(rt::Files& files, const std::vector<RestoreEntry>& entries) {
  sync_restore_folders(files);
  remove_quietly(files.resolve(kRestoreJournal));
  for (const RestoreEntry& entry : entries) remove_quietly(files.resolve(kept_old_name(entry)));
}

void undo_restore(rt::Files& files, const std::vector<RestoreEntry>& entries, const std::vector<bool>& renamed) {
  undo_entries(files, entries, renamed);
  remove_quietly(files.resolve(kRestoreJournal));
}

}  // namespace

bool is_restore_temporary(std::string_view name) { return name.starts_with(kTemporaryStem); }

std::string kept_old_name(const RestoreEntry& entry) { return entry.temporary + std::string(kKeptSuffix); }

std::string restore_journal_text(const std::vector<RestoreEntry>& entries) {
  std::string text(kJournalHeader);
  text += '\0';
  for (const RestoreEntry& entry : entries) {
    for (const std::string_view field : {std::string_view(entry.temporary), std::string_view(entry.target),
                                         std::string_view(entry.digest), entry.had_old ? "1"sv : "0"sv}) {
      text += field;
      text += '\0';
    }
  }
  return text;
}

std::optional<std::vector<RestoreEntry>> parse_restore_journal(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
    if (fields.size() > 1 + 4 * kMostEntries) return std::nullopt;
  }
  if (fields.empty() || fields[0] != kJournalHeader || (fields.size() - 1) % 4 != 0) return std::nullopt;
  std::vector<RestoreEntry> entries;
  std::set<std::string_view> temporaries, targets;
  for (std::size_t at = 1; at < fields.size(); at += 4) {
    const auto [temporary_folder, temporary_name] = split_relative(fields[at]);
    const auto [target_folder, target_name] = split_relative(fields[at + 1]);
    if (!is_restore_folder(temporary_folder) || !is_restore_temporary_name(temporary_name, false) ||
        target_folder != temporary_folder || !is_restore_target(target_folder, target_name) ||
        !is_hex_digest(fields[at + 2]) || (fields[at + 3] != "0" && fields[at + 3] != "1"))
      return std::nullopt;
    // Two entries of one file would put back the wrong old one.
    if (!temporaries.insert(fields[at]).second || !targets.insert(fields[at + 1]).second) return std::nullopt;
    entries.push_back({std::string(fields[at]), std::string(fields[at + 1]), std::string(fields[at + 2]),
                       fields[at + 3] == "1"});
  }
  return entries;
}

core::Result<> put_restored_files(rt::Runtime& runtime, const std::vector<RestoredFile>& restored,
                                  const RestoreHooks& hooks) {
  using core::fail;
  rt::Files& files = runtime.files();
  sweep_restore_leftovers(files);
  if (restored.empty()) return {};
  std::vector<RestoreEntry> entries;
  const auto give_up = [&](const std::string& reason) {
    undo_entries(files, entries, std::vector<bool>(entries.size(), false));
    return fail(reason);
  };
  for (const RestoredFile& file : restored) {
    const std::string folder(split_relative(file.path).first);
    RestoreEntry entry{folder + "/" + std::string(kTemporaryStem) + std::to_string(entries.size()), file.path,
                       core::sha256(file.bytes), false};
    const std::string target = files.resolve(entry.target);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::is_directory(status)) return give_up("a folder is in the way of \"" + entry.target + "\"");
    entry.had_old = fs::exists(status);
    std::string error;
    entries.push_back(entry);
    const bool written = file.secret ? files.write_private_file(entry.temporary, file.bytes, &error)
                                     : files.write_file(entry.temporary, file.bytes, &error);
    if (!written) return give_up(error.empty() ? "a file was not written" : error);
    if (!entry.had_old) continue;
    // The replaced file's permissions stay, as a save in place keeps them.
    if (!file.secret && fs::is_regular_file(status))
      fs::permissions(files.resolve(entry.temporary), status.permissions(), ec);
    const std::string kept = files.resolve(kept_old_name(entry));
    fs::create_hard_link(target, kept, ec);
    if (ec) {
      // A file system without hard links keeps a copy.
      ec.clear();
      fs::copy_file(target, kept, fs::copy_options::copy_symlinks, ec);
    }
    if (ec) return give_up("the old \"" + target + "\" could not be kept: " + ec.message());
  }
  sync_restore_folders(files);
  std::string error;
  if (!files.write_file(kRestoreJournal, restore_journal_text(entries), &error)) return give_up(error);

  std::vector<bool> renamed(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (hooks.before_rename && !hooks.before_rename(i)) return fail("the restore was stopped");
    std::error_code ec;
    fs::rename(files.resolve(entries[i].temporary), files.resolve(entries[i].target), ec);
    if (ec) {
      undo_restore(files, entries, renamed);
      return fail("\"" + entries[i].target + "\" could not be replaced: " + ec.message());
    }
    renamed[i] = true;
  }
  end_restore(files, entries);
  return {};
}

std::string finish_interrupted_restore(rt::Runtime& runtime) {
  rt::Files& files = runtime.files();
  const std::string journal = files.resolve(kRestoreJournal);
  if (!exists_here(journal)) {
    sweep_restore_leftovers(files);
    return {};
  }
  const std::optional<std::string> text = files.read_file(journal);
  const std::optional<std::vector<RestoreEntry>> entries = text ? parse_restore_journal(*text) : std::nullopt;
  if (!entries) {
    remove_quietly(journal);
    sweep_restore_leftovers(files);
    return "restoreJournalUnreadable";
  }
  // An entry is still to rename (its temporary is whole), renamed already
  // (the target holds the new bytes), or lost.
  std::vector<bool> renamed(entries->size(), false);
  bool lost = false;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const RestoreEntry& entry = (*entries)[i];
    if (exists_here(files.resolve(entry.temporary))) {
      lost = lost || digest_of(files, entry.temporary) != entry.digest;
    } else if (digest_of(files, entry.target) == entry.digest) {
      renamed[i] = true;
    } else {
      lost = true;
    }
  }
  if (!lost) {
    for (std::size_t i = 0; i < entries->size(); ++i) {
      if (renamed[i]) continue;
      std::error_code ec;
      fs::rename(files.resolve((*entries)[i].temporary), files.resolve((*entries)[i].target), ec);
      if (ec) {
        lost = true;
        break;
      }
      renamed[i] = true;
    }
  }
  if (lost) {
    undo_restore(files, *entries, renamed);
    return "restoreUndone";
  }
  end_restore(files, *entries);
  return "restoreFinished";
}

}  // namespace model
