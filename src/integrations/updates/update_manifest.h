// The update manifest as the program reads it, and the rules that turn a
// file table's path into the product it belongs to, the local file, the
// address on the release host and the temporary download file.
//
// A manifest comes from the network: every path it names is checked to
// stay inside the program folder before anything is read or written there.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/utils/result.h"
#include "integrations/updates/update_state.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace integrations::updates {

// The keys the program reads of a decoded manifest map.
UpdateManifest read_manifest(rt::Runtime& runtime, rt::Handle manifest);

// The file table of one architecture, from its JSON text. Fails (with a
// text for the user, from the texts of `core`) when the text is no JSON
// object or a path would lead outside the program folder; a digest that is
// no text reads as empty, which matches no file.
core::Result<FileTable> read_file_table(core::CoreState& core, std::string_view json);

// The digests of a table by path as listed, for lookups while the table
// lives.
std::unordered_map<std::string_view, std::string_view> digests_by_path(const FileTable& table);

// The file table's path with its first "*/" removed: the file's path
// below the program folder.
std::string local_path(std::string_view path);
// The product of a path: bridge/ first, then druvo deck/, else DRUVO Core
// (on the lower-cased path, from its first character).
int product_of(std::string_view path);
// The path on the release host: the first "*/" becomes the architecture's
// folder.
std::string remote_path(std::string_view path, std::string_view architecture);
// The name of the temporary download file below "update/", without ".dat":
// the local path lower-cased, keeping ASCII letters and digits only.
std::string temporary_name(std::string_view path);
// Whether a local path stays inside the program folder by its text: a
// relative path of named parts, no "..", ".", empty part, drive or
// backslash. Links are checked where the file is opened.
bool path_is_confined(std::string_view local);
// The path with every ASCII letter lower-cased.
std::string lower_ascii(std::string_view text);

}  // namespace integrations::updates
