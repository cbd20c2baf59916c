#include "integrations/updates/update_files.h"

#include <filesystem>
#include <system_error>

#include "integrations/updates/update_manifest.h"
#include "integrations/updates/update_state.h"
#include "runtime/containers/maps.h"
#include "runtime/buffers/buffers.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace fs = std::filesystem;

std::string architecture(UpdateServices& services) {
  rt::MapStore& maps = services.runtime.maps();
  if (!maps.exists(services.global_variable)) return {};
  return maps.find(services.global_variable, "Architecture").string();
}

std::string program_file(rt::Runtime& runtime, std::string_view local) {
  return runtime.files().resolve(local);
}

bool stays_in_program_folder(rt::Runtime& runtime, const std::string& path) {
  std::error_code error;
  const fs::path file(path);
  if (fs::is_symlink(fs::symlink_status(file, error))) return false;
  const fs::path folder = fs::weakly_canonical(file.parent_path(), error);
  if (error) return false;
  const std::string inside = folder.string() + "/";
  const std::string& root = runtime.files().resolved_program_directory();
  return inside.compare(0, root.size(), root) == 0;
}

std::string installed_sha1(rt::Runtime& runtime, std::string_view local) {
  if (!path_is_confined(local)) return {};
  const std::string path = program_file(runtime, local);
  if (!stays_in_program_folder(runtime, path)) return {};
  return runtime.buffers().sha1_file(path);
}

std::string temporary_file(rt::Runtime& runtime, std::string_view path) {
  return runtime.files().resolve("update/" + temporary_name(path) + ".dat");
}

}  // namespace integrations::updates
