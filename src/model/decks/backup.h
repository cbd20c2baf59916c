// Backup files (.dvb; older .kvb files read the same way): the five JSON
// files of json/, every deck thumbnail and every button image in one file,
// written from the main window's menu and restored from it. A restore puts
// the files back in place and ends the program, so the next start loads
// them.
//
// Layout: zero-terminated strings, nothing else: the version, the Base64 of
// each JSON file (empty when it did not exist), then for thumbnail/ and for
// image/ a name and the Base64 of its bytes per file, each list ended by an
// empty string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/utils/result.h"
#include "model/decks/decks.h"
#include "model/decks/restore_journal.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}

namespace model {

// A backup naming more files than this in one folder is refused.
inline constexpr std::size_t kMaxBackupFolderFiles = 10000;

// The content of a backup of the program folder as it is now.
std::string backup_content(rt::Runtime& runtime);

// Puts the files of a backup back in place. Everything is checked first: a
// backup that ends early, holds JSON file data that is not Base64 or names
// too many files is refused whole (a failure with the reason) and nothing is
// written. A thumbnail or image whose name is not a plain file name or
// whose data is not Base64 is skipped with its data; nothing is ever written
// outside its folder. A JSON file held as the empty string keeps its
// current content. The files go in place all together or, on failure, not
// at all (restore_journal.h).
core::Result<> restore_backup_content(rt::Runtime& runtime, std::string_view content, const RestoreHooks& hooks = {});

// `scr_backup_save`: asks for a file name and writes the backup there.
// False when cancelled or not written.
bool scr_backup_save(rt::Runtime& runtime);

// `scr_backup_load`: with decks loaded, asks whether to erase them; asks for
// a backup file, restores it, says so and ends the program. A backup that
// cannot be read or is refused is reported with a toast, nothing is
// written and the program goes on.
void scr_backup_load(rt::Runtime& runtime, core::CoreState& core, const Decks& decks, core::Alerts& alerts);

}  // namespace model
