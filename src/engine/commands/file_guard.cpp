#include "engine/commands/file_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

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

// Names of a path in order, empty ones left out.
void push_names_reversed(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) names.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  pending.insert(pending.end(), names.rbegin(), names.rend());
}

std::string parent_of(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Follows the names of `rest` one by one from `folder` (absolute, links
// followed), as the system would: "." stays, ".." goes up from wherever the
// links led, a link is replaced by its target. Trailing dots and spaces of
// a name are dropped, since "a.txt. " and "a.txt" name one file where the
// program's paths come from. Past a missing name the rest is taken as
// written, until ".." leads back to where names exist.
std::string follow(std::string folder, std::string_view rest) {
  constexpr int kMaxLinks = 40;
  std::vector<std::string> pending;
  push_names_reversed(rest, pending);
  int links = 0;
  bool missing = false;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == "..") {
      // Going up out of a missing name lands where names exist again, and
      // links from there on lead where the write would go.
      folder = parent_of(folder);
      struct stat up;
      missing = lstat(folder.c_str(), &up) != 0;
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) continue;
    std::string next = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat status;
    if (!missing && lstat(next.c_str(), &status) != 0) missing = true;
    if (!missing && S_ISLNK(status.st_mode) && links < kMaxLinks) {
      ++links;
      std::string target(PATH_MAX, '\0');
      const ssize_t length = readlink(next.c_str(), target.data(), target.size());
      if (length > 0) {
        target.resize(static_cast<std::size_t>(length));
        if (target.front() == '/') folder = "/";
        push_names_reversed(target, pending);
        continue;
      }
    }
    folder = std::move(next);
  }
  return folder;
}

struct Resolved {
  std::string target;
  std::string relative;  // inside the program folder: the path relative to it
  bool inside = false;
};

Resolved resolve(const rt::Files& files, std::string_view path) {
  Resolved resolved;
  // The system reads a path up to its first NUL; so do the tests.
  const std::string written = files.resolve(path.substr(0, path.find('\0')));
  const std::string& folder = files.program_directory();
  const std::string& real_folder = files.resolved_program_directory();
  // The program folder's links are followed once, when it is set.
  if (written.starts_with(folder)) {
    resolved.target = follow(real_folder.substr(0, real_folder.size() - 1),
                             std::string_view(written).substr(folder.size()));
  } else {
    resolved.target = follow("/", written);
  }
  resolved.inside = resolved.target.size() > real_folder.size() && resolved.target.starts_with(real_folder);
  if (resolved.inside) resolved.relative = resolved.target.substr(real_folder.size());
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

bool file_there(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool folder_there(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::string resolve_file_path(const rt::Files& files, std::string_view path) {
  return resolve(files, path).target;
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
    if (given.find('/') == std::string::npos || !folder_there(parent_of(resolved.target))) {
      guarded.refusal = "File path " + guarded.name + " does not exist";
      return guarded;
    }
  }
  guarded.path = resolved.target;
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

std::string read_refusal_text(std::string_view path, rt::FileRefusal refusal) {
  switch (refusal) {
    case rt::FileRefusal::NotRegular:
      return "File: " + std::string(path) + " is not a regular file";
    case rt::FileRefusal::TooLarge:
      return "File: " + std::string(path) + " is larger than " + std::to_string(kMaxCommandFileBytes) + " bytes";
    case rt::FileRefusal::None:
    case rt::FileRefusal::Unreadable:
      break;
  }
  return {};
}

bool alert_read_refusal(core::Alerts& alerts, std::string_view path, rt::FileRefusal refusal) {
  const std::string text = read_refusal_text(path, refusal);
  if (text.empty()) return false;
  alerts.scr_alert(text);
  return true;
}

}  // namespace engine
