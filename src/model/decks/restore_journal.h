// Putting the files of a backup in place all together or not at all. Each
// file is first written beside its target under a temporary name, the old
// target is kept beside it as a hard link, and a journal in the program
// folder lists them; only then are the temporaries renamed over the
// targets. A restore killed during the renames is finished by the next
// start (finish_interrupted_restore), or, when a file it wrote is gone,
// undone from the kept old files.
//
// The journal: zero-terminated strings, a header, then four per file: the
// temporary, the target (both relative to the program folder, in json/,
// thumbnail/ or image/), the SHA-256 of the new bytes, and "1" when an old
// target is kept or "0" when there was none.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/result.h"

namespace rt {
class Runtime;
}

namespace model {

// Where the journal of a restore under way lies, below the program folder.
inline constexpr const char* kRestoreJournal = "restore.journal";

// A file of a backup to put in place, relative to the program folder.
struct RestoredFile {
  std::string path;
  std::string bytes;
  // Holds secrets: written owner-only.
  bool secret = false;
};

struct RestoreEntry {
  std::string temporary;
  std::string target;
  std::string digest;
  bool had_old = false;
};

// A name of the form a restore gives its temporaries and kept old files in
// a folder: never a restored file's own.
bool is_restore_temporary(std::string_view name);

// The name under which an entry's old target is kept until the restore ends.
std::string kept_old_name(const RestoreEntry& entry);

std::string restore_journal_text(const std::vector<RestoreEntry>& entries);
// The entries of a journal; nullopt unless every entry names a temporary and
// a target of the forms a restore writes, in one of its folders.
std::optional<std::vector<RestoreEntry>> parse_restore_journal(std::string_view text);

struct RestoreHooks {
  // Asked before the rename of entry n; false stops the restore there and
  // leaves every file as it is, as a kill would.
  std::function<bool(std::size_t)> before_rename;
};

// Puts every file in place, or on failure none (the reason says why).
core::Result<> put_restored_files(rt::Runtime& runtime, const std::vector<RestoredFile>& files,
                                  const RestoreHooks& hooks = {});

// At start-up, before anything reads the restored files: finishes or undoes
// a restore that a kill interrupted. The key in the text table's
// programAlerts of the one message to show the user, or "" when no restore
// was under way: the texts are not loaded yet at that point.
std::string finish_interrupted_restore(rt::Runtime& runtime);

}  // namespace model
