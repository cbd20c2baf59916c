// The program folder as the updates touch it: where a listed file lies,
// whether it stays inside the folder once links are followed, its digest.
#pragma once

#include <string>
#include <string_view>

namespace rt {
class Runtime;
}

namespace integrations::updates {

struct UpdateServices;

// The `global_variable` entry "Architecture" ("x64" or "x86"): which file
// table is this machine's.
std::string architecture(UpdateServices& services);

// The absolute path of a file below the program folder.
std::string program_file(rt::Runtime& runtime, std::string_view local);
// Whether the absolute path, with the links of its existing part followed,
// lies inside the program folder; a final part that is itself a link
// counts as outside (it may lead anywhere).
bool stays_in_program_folder(rt::Runtime& runtime, const std::string& path);
// The SHA-1 of a listed file as installed: 40 lowercase digits, empty when
// it is missing, unreadable, or not inside the program folder.
std::string installed_sha1(rt::Runtime& runtime, std::string_view local);
// The temporary download file of a listed path.
std::string temporary_file(rt::Runtime& runtime, std::string_view path);

}  // namespace integrations::updates
