#include "engine/commands/file_guard.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "runtime/files/files.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProtectedFolders[] = {"json/", "zentrovaxil/extensions/", "bridge/extensions/",
                                                  "thumbnail/"};
constexpr std::string_view kSystemFiles[] = {"settings.ini",     "kaltozvirex 2.0.exe",
                                             "druvo core.exe",   "dllextension.dll",
                                             "zentrovaxil/zentrovaxil.html", "bridge/bridge.html",
                                             "druvo deck/druvo deck.exe"};

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

fs::path resolved(const std::string& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(fs::path(path), error);
  if (error) result = fs::path(path).lexically_normal();
  return result;
}

}  // namespace

GuardedPath guard_write_path(const rt::Files& files, std::string_view path, bool enhanced_protection) {
  const fs::path target = resolved(files.resolve(path));
  GuardedPath guarded;
  if (!enhanced_protection) {
    guarded.path = target.string();
    return guarded;
  }
  const fs::path folder = resolved(files.program_directory());
  const fs::path inside = target.lexically_relative(folder);
  const std::string relative = inside.generic_string();
  if (inside.empty() || relative == "." || relative.starts_with("..")) {
    guarded.refusal =
        "DRUVO cannot modify or delete files outside of its own directory if Enhanced protection mode in Settings "
        "is enabled.";
    return guarded;
  }
  const std::string lower = lowered(relative);
  for (std::string_view protected_folder : kProtectedFolders) {
    if (lower.find(protected_folder) != std::string::npos) {
      guarded.refusal = "DRUVO cannot modify or delete files inside the " + std::string(protected_folder) +
                        " directory if Enhanced protection mode in Settings is enabled. ";
      return guarded;
    }
  }
  if (std::find(std::begin(kSystemFiles), std::end(kSystemFiles), lower) != std::end(kSystemFiles)) {
    guarded.refusal = "DRUVO cannot modify or delete DRUVO system file " + relative +
                      " if Enhanced protection mode in Settings is enabled.";
    return guarded;
  }
  guarded.path = target.string();
  return guarded;
}

}  // namespace engine
