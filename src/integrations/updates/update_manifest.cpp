#include "integrations/updates/update_manifest.h"

#include <cctype>
#include <set>

#include "core/texts/texts.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace {

std::optional<std::string> text_of(const rt::Value& value) {
  if (!value.is_string()) return std::nullopt;
  return value.string();
}

// Longest path and most files a release may list: far beyond any real
// release (a few hundred files), and within what a manifest of
// kMaxManifestBytes can hold.
constexpr std::size_t kMaxPathBytes = 512;
constexpr std::size_t kMaxFiles = 20000;

}  // namespace

UpdateManifest read_manifest(rt::Runtime& runtime, rt::Handle manifest) {
  UpdateManifest read;
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(manifest)) return read;
  read.core = text_of(maps.find(manifest, "core"));
  read.druvodeck = text_of(maps.find(manifest, "druvodeck"));
  read.bridge = text_of(maps.find(manifest, "bridge"));
  const rt::Value beta = maps.find(manifest, "beta");
  read.beta = beta.is_number() && beta.real() > 0.5;
  read.stable = maps.find(manifest, "stable").string();
  for (const auto& item : maps.items(manifest)) {
    if (!item.key.is_string() || !item.value.is_string()) continue;
    const std::string& key = item.key.string();
    if (key == "x64" || key == "x86") read.file_tables[key] = item.value.string();
  }
  return read;
}

core::Result<FileTable> read_file_table(core::CoreState& core, std::string_view json) {
  // The root and a digest per path, with room for a table just past
  // kMaxFiles to be told as too long below rather than as unreadable.
  const std::optional<rt::Value> decoded = rt::json::decode_value(json, 2 * kMaxFiles + 2);
  if (!decoded || !decoded->is_struct())
    return core::fail(core::src_lan_message(core, "VersionCheck", "fileListUnreadable"));
  FileTable table;
  std::set<std::string> seen;
  for (const auto& [name, digest] : decoded->struct_ref()->members()) {
    const std::string local = local_path(name);
    if (name.size() > kMaxPathBytes || !path_is_confined(local))
      return core::fail(core::src_lan_message(core, "VersionCheck", "fileOutsideFolder", std::string(name.substr(0, 200))));
    if (table.size() >= kMaxFiles) return core::fail(core::src_lan_message(core, "VersionCheck", "tooManyFiles"));
    // Two paths for one local file would install it twice from two downloads.
    if (!seen.insert(lower_ascii(local)).second) continue;
    table.push_back({std::string(name), digest.is_string() ? digest.string() : std::string()});
  }
  return table;
}

std::unordered_map<std::string_view, std::string_view> digests_by_path(const FileTable& table) {
  std::unordered_map<std::string_view, std::string_view> digests;
  digests.reserve(table.size());
  for (const FileEntry& entry : table) digests.emplace(entry.path, entry.sha1);
  return digests;
}

std::string local_path(std::string_view path) {
  std::string local(path);
  if (const std::size_t star = local.find("*/"); star != std::string::npos) local.erase(star, 2);
  return local;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

int product_of(std::string_view path) {
  const std::string lower = lower_ascii(path);
  if (lower.starts_with("bridge/")) return kProductBridge;
  if (lower.starts_with("druvo deck/")) return kProductDeck;
  return kProductCore;
}

std::string remote_path(std::string_view path, std::string_view architecture) {
  std::string remote(path);
  if (const std::size_t star = remote.find("*/"); star != std::string::npos)
    remote.replace(star, 2, std::string(architecture) + "/");
  return remote;
}

std::string temporary_name(std::string_view path) {
  std::string name;
  for (const char c : lower_ascii(local_path(path)))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  return name;
}

bool path_is_confined(std::string_view local) {
  if (local.empty() || local.find('\\') != std::string_view::npos) return false;
  for (const char c : local)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  if (local.find(':') != std::string_view::npos) return false;  // a drive, or a stream name on Windows
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = local.find('/', start);
    const std::string_view part = local.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace integrations::updates
