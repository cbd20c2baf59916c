// Update manifests from the release host, scrambled as served or in clear,
// and file tables alone: whatever a manifest holds, every path the reader
// lets through stays inside the program folder, and every temporary name is
// letters and digits only.
#include <cstdlib>

#include "core/hashing/scramble.h"
#include "fuzz_support.h"
#include "integrations/updates/release_host.h"
#include "integrations/updates/update_manifest.h"
#include "runtime/json/json.h"

namespace {

void check(const core::Result<integrations::updates::FileTable>& table) {
  if (!table) return;
  for (const integrations::updates::FileEntry& entry : table.value()) {
    if (!integrations::updates::path_is_confined(integrations::updates::local_path(entry.path))) std::abort();
    for (const char c : integrations::updates::temporary_name(entry.path))
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  // The release host's reply is cut at this length.
  if (size > integrations::updates::kMaxManifestBytes) return 0;
  const std::string_view text = fuzz::text_of(data, size);
  const std::string clear = core::scr_hide_update(scope.runtime.buffers(), text, false);
  for (const std::string_view json : {std::string_view(clear), text}) {
    const rt::Handle map = rt::json::decode(scope.runtime, json, integrations::updates::kMaxManifestValues);
    if (map != rt::kNoHandle) {
      const integrations::updates::UpdateManifest manifest = integrations::updates::read_manifest(scope.runtime, map);
      scope.runtime.maps().destroy(map);
      for (const auto& [architecture, table] : manifest.file_tables) check(integrations::updates::read_file_table(scope.core, table));
    }
    check(integrations::updates::read_file_table(scope.core, json));
  }
  return 0;
}
