// Backup files restored from the main window's menu: checked whole, then
// written into the program folder.
#include "fuzz_support.h"
#include "model/decks/backup.h"
#include "runtime/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  const std::string home = fuzz::scratch_folder() + "home/";
  std::filesystem::create_directories(home + "json");
  scope.runtime.files().set_program_directory(home);
  const core::Result<> restored = model::restore_backup_content(scope.runtime, fuzz::text_of(data, size));
  if (!restored) fuzz::check(!restored.reason().empty());
  return 0;
}
