// Putting a verified set of downloaded files in place so that no moment
// leaves a mix of old and new files behind: the old files are kept (as
// hard links, or copies) until every new file is in place, each new file
// takes its name in one rename, and a journal in "update/" says what was
// being done. A failure puts the old files back at once; a program killed
// half-way puts them back at its next start (recover_interrupted_install).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/result.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace integrations::updates {

// One file to put in place: the verified download and its destination,
// both absolute.
struct Placement {
  std::string download;
  std::string target;
  // The destination may be outside the program folder (the Bridge page
  // the user chose); every other one must stay inside it.
  bool user_chosen = false;
  // Give the new file the executable bits even when no old file had them.
  bool executable = false;
};

// Installs all the placements or none: on failure the old files are back
// and the reason, in the texts of `core`, says what went wrong and what to
// do.
core::Result<> install_placements(rt::Runtime& runtime, core::CoreState& core, const std::vector<Placement>& placements);

// The journal of the installation under way, below the program folder.
inline constexpr const char* kInstallJournal = "update/install.journal";

// A journal as read back: its state line and, per placement, the target
// and where its old content is kept (empty: there was none).
struct InstallJournal {
  bool committed = false;
  std::vector<std::pair<std::string, std::string>> entries;
};
// The journal's text read whole: the header, a known state and every entry
// line complete (a target and its keep, each line ended). nullopt for a
// text that was cut or damaged anywhere.
std::optional<InstallJournal> read_install_journal(std::string_view text);

}  // namespace integrations::updates
