#include <filesystem>
#include <system_error>

#include "platform/environment.h"
#include "ui/assets.h"

namespace ui {

namespace {

// Made from the executable's folder: the installed layout first
// (PREFIX/bin/druvo beside PREFIX/share/druvo/), then the build tree's copy
// (build/share/druvo/ beside build/druvo, and beside the tests' and
// benchmarks' own folders one level down, which the first form finds).
std::vector<std::string> data_dirs_from(const std::string& executable_dir) {
  if (executable_dir.empty()) return {};
  namespace fs = std::filesystem;
  const fs::path here(executable_dir);
  std::vector<std::string> dirs;
  for (const fs::path& dir : {here / ".." / "share" / "druvo", here / "share" / "druvo"})
    dirs.push_back(dir.lexically_normal().string() + "/");
  return dirs;
}

// The first folder that holds the sprites; the installed one when none does.
std::string data_dir() {
  const std::vector<std::string> dirs = program_data_dirs();
  for (const std::string& dir : dirs) {
    std::error_code code;
    if (std::filesystem::is_directory(dir + "assets", code)) return dir;
  }
  return dirs.empty() ? std::string() : dirs.front();
}

}  // namespace

std::vector<std::string> program_data_dirs() { return data_dirs_from(platform::executable_dir()); }
std::string program_asset_dir() { return data_dir() + "assets/"; }
std::string program_bridge_page() { return data_dir() + "bridge/bridge.html"; }

}  // namespace ui
