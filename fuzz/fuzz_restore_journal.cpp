// The journal of a backup restore, read at start-up from the program
// folder: whatever it holds, start-up follows only entries of the forms a
// restore writes, touches no file outside json/, thumbnail/ and image/, and
// leaves no journal behind.
#include <filesystem>

#include "fuzz_support.h"
#include "model/decks/restore_journal.h"
#include "runtime/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::Scope scope;
  const std::string home = fuzz::scratch_folder() + "home/";
  fs::remove_all(home);
  for (const char* folder : {"json", "thumbnail", "image"}) fs::create_directories(home + folder);
  const auto put = [](const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(home + "settings.ini", "outside");
  put(fuzz::scratch_folder() + "beside", "outside");
  put(home + "json/.druvo-restore.0", "new");
  put(home + "image/.druvo-restore.1", "new");
  put(home + "image/logo.png", "old");
  put(home + "restore.journal", fuzz::text_of(data, size));
  scope.runtime.files().set_program_directory(home);

  if (const auto entries = model::parse_restore_journal(fuzz::text_of(data, size))) {
    for (const model::RestoreEntry& entry : *entries) {
      // A name may hold two dots ("logo..png" is a plain file name a
      // backup may carry); no part of the path may be a step up.
      fuzz::check(!entry.target.starts_with("/"));
      for (const auto& part : fs::path(entry.target)) fuzz::check(part != ".." && part != ".");
      fuzz::check(entry.temporary.substr(0, entry.temporary.find('/')) == entry.target.substr(0, entry.target.find('/')));
    }
  }
  model::finish_interrupted_restore(scope.runtime);
  fuzz::check(!fs::exists(home + "restore.journal"));
  std::ifstream settings(home + "settings.ini"), beside(fuzz::scratch_folder() + "beside");
  std::string a, b;
  std::getline(settings, a);
  std::getline(beside, b);
  fuzz::check(a == "outside" && b == "outside");
  return 0;
}
