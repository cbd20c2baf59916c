// Paths as commands name files to write, from deck files and chat alike.
// Under protection, an accepted path lies inside the program folder and
// outside its data folders and system files, however it is spelt.
#include <sys/stat.h>

#include "engine/commands/file_guard.h"
#include "fuzz_support.h"
#include "runtime/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::Files& files = scope.runtime.files();
  const std::string folder = fuzz::scratch_folder() + "home/";
  static const bool made = [&] {
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "json").c_str(), 0700);
    return symlink("json", (folder + "link").c_str()) == 0;
  }();
  (void)made;
  files.set_program_directory(folder);
  const engine::GuardedPath guarded =
      engine::guard_file_path(files, fuzz::text_of(data, size), engine::FileAction::Write, true);
  fuzz::check(guarded.path.empty() != guarded.refusal.empty());
  if (guarded.path.empty()) return 0;
  const std::string& home = files.resolved_program_directory();
  fuzz::check(guarded.path.find('\0') == std::string::npos);
  fuzz::check(guarded.path.size() > home.size() && guarded.path.starts_with(home));
  std::string relative = guarded.path.substr(home.size());
  for (char& c : relative) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  fuzz::check(relative.find("json/") == std::string::npos && relative != "settings.ini");
  fuzz::check(engine::resolve_file_path(files, guarded.path) == guarded.path);
  return 0;
}
