#include "engine/commands/file_guard.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/utils/alerts.h"
#include "runtime/files/files.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Searched for anywhere in the path inside the program folder, in this order.
constexpr std::string_view kProtectedFolders[] = {"json/", "zentrovaxil/extensions/", "bridge/extensions/",
                                                  "thumbnail/"};
// "druvo" is the program itself here; the ".exe" names stay refused as well.
constexpr std::string_view kSystemFiles[] = {"settings.ini",
                                             "kaltozvirex 2.0.exe",
                                             "druvo core.exe",
                                             "druvo",
                                             "dllextension.dll",
                                             "zentrovaxil/zentrovaxil.html",
                                             "bridge/bridge.html",
                                             "druvo deck/druvo deck.exe"};

constexpr std::string_view kOutside =
    "DRUVO cannot modify or delete files outside of its own directory if Enhanced protection mode in Settings is "
    "enabled.";

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// "a.txt. " and "a.txt" name one file where the program's paths come from;
// ".." keeps its meaning, and a name of dots and spaces alone is dropped.
fs::path without_trailing_dots(const fs::path& path) {
  fs::path result;
  for (const fs::path& part : path) {
    std::string name = part.string();
    if (name == ".." || name == "/") {
      result /= name;
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) result /= name;
  }
  return result;
}

fs::path canonical_form(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

struct Resolved {
  fs::path target;
  std::string relative;  // inside the program folder: the path relative to it
  bool inside = false;
};

Resolved resolve(const rt::Files& files, std::string_view path) {
  Resolved resolved;
  resolved.target = canonical_form(without_trailing_dots(fs::path(files.resolve(path))));
  const fs::path folder = canonical_form(fs::path(files.program_directory()));
  const fs::path inside = resolved.target.lexically_relative(folder);
  const std::string relative = inside.generic_string();
  resolved.inside = !inside.empty() && relative != "." && relative != ".." && !relative.starts_with("../");
  if (resolved.inside) resolved.relative = relative;
  return resolved;
}

// The refusal for a place the program keeps for itself; empty when none.
std::string protected_place(const std::string& relative) {
  const std::string lower = lowered(relative);
  for (std::string_view folder : kProtectedFolders) {
    if (lower.find(folder) != std::string::npos) {
      return "DRUVO cannot modify or delete files inside the " + std::string(folder) +
             " directory if Enhanced protection mode in Settings is enabled. ";
    }
  }
  if (std::find(std::begin(kSystemFiles), std::end(kSystemFiles), lower) != std::end(kSystemFiles)) {
    return "DRUVO cannot modify or delete DRUVO system file " + relative +
           " if Enhanced protection mode in Settings is enabled.";
  }
  return {};
}

bool file_there(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool folder_there(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::string resolve_file_path(const rt::Files& files, std::string_view path) {
  return resolve(files, path).target.string();
}

GuardedPath guard_file_path(const rt::Files& files, std::string_view path, FileAction action,
                            bool enhanced_protection) {
  const Resolved resolved = resolve(files, path);
  GuardedPath guarded;
  guarded.inside = resolved.inside;
  guarded.name = resolved.inside ? resolved.relative : std::string(path);
  if (enhanced_protection && !resolved.inside) {
    guarded.refusal = kOutside;
    return guarded;
  }
  if (action == FileAction::Delete && !file_there(resolved.target)) {
    guarded.refusal = "File: " + guarded.name + " does not exist";
    return guarded;
  }
  if (enhanced_protection) {
    guarded.refusal = protected_place(resolved.relative);
    if (!guarded.refusal.empty()) return guarded;
  }
  if (action == FileAction::SaveBuffer) {
    // A bare file name has no folder to save into, as the command has always had it.
    const std::string given = rt::native_path(path);
    if (given.find('/') == std::string::npos || !folder_there(resolved.target.parent_path())) {
      guarded.refusal = "File path " + guarded.name + " does not exist";
      return guarded;
    }
  }
  guarded.path = resolved.target.string();
  return guarded;
}

bool protect_save_and_delete_files(rt::Files& files, core::Alerts& alerts, std::string_view path,
                                   FileAction action, bool enhanced_protection, std::string_view bytes) {
  const GuardedPath guarded = guard_file_path(files, path, action, enhanced_protection);
  if (!guarded.refusal.empty()) {
    alerts.scr_alert(guarded.refusal);
    return false;
  }
  if (action != FileAction::Delete) return files.write_file(guarded.path, bytes);
  if (!files.file_delete(guarded.path)) return false;
  alerts.scr_alert("Deleted File: " + (guarded.inside ? guarded.name : guarded.path));
  return true;
}

}  // namespace engine
