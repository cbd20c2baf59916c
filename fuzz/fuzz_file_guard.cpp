// Paths as commands name files to write or read, from deck files and chat
// alike. Under protection, an accepted path lies inside the program folder
// and outside its data folders and system files, however it is spelt. A
// read returns at once, holds no more than its limit, and reads nothing but
// a regular file: the folder holds a FIFO without a writer, a link to
// /dev/zero and a file above the limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/commands/file_guard.h"
#include "fuzz_support.h"
#include "runtime/files/files.h"
#include "runtime/files/regular_file.h"

namespace {

constexpr std::int64_t kReadLimit = 1 << 16;

void check_read(rt::Files& files, std::string_view path) {
  rt::FileRefusal refusal = rt::FileRefusal::None;
  const std::optional<std::string> bytes = files.read_file(path, nullptr, kReadLimit, &refusal);
  fuzz::check(bytes.has_value() == (refusal == rt::FileRefusal::None));
  struct stat status;
  // The system reads the path up to its first NUL, as the read did.
  const bool named = stat(files.resolve(path).c_str(), &status) == 0;
  if (bytes) {
    fuzz::check(static_cast<std::int64_t>(bytes->size()) <= kReadLimit);
    fuzz::check(named && S_ISREG(status.st_mode));
  } else if (named && !S_ISREG(status.st_mode)) {
    fuzz::check(refusal == rt::FileRefusal::NotRegular);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::Files& files = scope.runtime.files();
  const std::string folder = fuzz::scratch_folder() + "home/";
  static const bool made = [&] {
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "json").c_str(), 0700);
    mkfifo((folder + "pipe").c_str(), 0600);
    const int large = open((folder + "large").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (large >= 0) {
      (void)ftruncate(large, kReadLimit + 1);
      close(large);
    }
    return symlink("json", (folder + "link").c_str()) == 0 && symlink("/dev/zero", (folder + "zero").c_str()) == 0;
  }();
  (void)made;
  files.set_program_directory(folder);
  check_read(files, fuzz::text_of(data, size));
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
